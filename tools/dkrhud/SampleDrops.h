// The sample items that lie on the ground in the play scene and in the world labels'
// benchmark: a rare blade with three sockets, a scroll, a magic cap with two, a plain
// flask and a plain blade, from the sample content's item types.
#pragma once

#include "Resource/ResourceManager.h"
#include "items/Components.h"
#include "items/Item.h"
#include "items/ItemRegistration.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace HudScenes {

struct SampleDrop {
    const wchar_t* path;
    // Below 0: the item keeps the rarity its type gives.
    int32_t rarity;
    // One linked group of these colours (none: no sockets).
    std::vector<int32_t> sockets;
};

inline const std::array<SampleDrop, 5>& SampleDrops()
{
    static const std::array<SampleDrop, 5> drops{{{L"Metadata/Items/Weapons/OneHandSwords/RustedBlade", 2, {1, 2, 3}},
                                                  {L"Metadata/Items/Currency/ScrollOfWisdom", -1, {}},
                                                  {L"Metadata/Items/Armours/Helmets/LeatherCap", 1, {3, 4}},
                                                  {L"Metadata/Items/Flasks/SmallLifeFlask", 0, {}},
                                                  {L"Metadata/Items/Weapons/OneHandSwords/RustedBlade", 0, {}}}};
    return drops;
}

// The item of a drop, identified.
inline std::unique_ptr<Items::Item> MakeSampleDrop(const SampleDrop& drop, Resource::ResourceManager& resources)
{
    auto item = std::make_unique<Items::Item>(Items::GetItemObjectType(drop.path, resources));
    if (auto* mods = item->Get<Items::Mods>(); mods != nullptr && drop.rarity >= 0) {
        mods->mods.rarity = static_cast<uint8_t>(drop.rarity);
        mods->mods.identified = true;
    }
    if (auto* sockets = item->Get<Items::Sockets>(); sockets != nullptr && !drop.sockets.empty()) {
        for (size_t i = 0; i < drop.sockets.size(); ++i) sockets->colours[i] = drop.sockets[i];
        sockets->groups = {static_cast<uint8_t>(drop.sockets.size())};
    }
    return item;
}

}  // namespace HudScenes
