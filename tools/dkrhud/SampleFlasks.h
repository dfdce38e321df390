// Plain flasks in the local player's flask inventory: what the HUD scenes and the HUD
// benchmark show in the flask bar, in a session of its own or one given.
#pragma once

#include "ingameui/hud/FlaskBar.h"
#include "items/ItemComponentRegistry.h"
#include "items/ItemComponentTypes.h"
#include "items/ItemRegistration.h"
#include "network/instance/InstanceSession.h"
#include "objects/types/ComponentLookup.h"

#include <array>
#include <initializer_list>
#include <memory>

namespace HudScenes {

// The local player's flask inventory (five slots) of the session, with plain flasks in
// the slots asked for; the flasks' item type.
inline Items::ItemObjectTypeHandle PutSampleFlasks(Network::InstanceSession& session, std::initializer_list<int32_t> slots)
{
    Items::InventoryGrid::Header header;
    header.kind = UI::FlaskBar::FlaskInventoryKind;
    header.width = 5;
    header.height = 1;
    auto grid = std::make_shared<Items::InventoryGrid>(header);
    const Items::ItemComponentKind kinds[] = {Items::ItemComponentKind::Base, Items::ItemComponentKind::Charges,
                                              Items::ItemComponentKind::Flask};
    auto& manager = Resource::GetDefaultResourceManager();
    const std::wstring path = L"Metadata/Items/Flasks/SampleFlask";
    Items::ItemObjectTypeHandle type = manager.FindHandle<Items::ItemObjectTypeResource>(path);
    if (!type) {
        auto built = Items::BuildItemObjectType(path, kinds);
        auto* base = Game::FindComponentTypeAs<Items::BaseType>(*built, "Base");
        base->xSize = base->ySize = 1;
        type = Items::ItemObjectTypeHandle(
            manager.Add(std::make_unique<Items::ItemObjectTypeResource>(&manager, std::move(built))));
    }
    for (const int32_t slot : slots) {
        auto placement = std::make_shared<Items::PlacedItem>();
        placement->item = std::make_shared<Items::Item>(type);
        placement->itemId = static_cast<uint32_t>(slot + 1);
        placement->PlaceAt(slot, 0);
        grid->PlaceItem(placement);
    }
    session.Inventories(0).ApplyAdd(40, grid, 0, 0);
    return type;
}

struct SampleFlasks {
    explicit SampleFlasks(std::initializer_list<int32_t> slots) : type(PutSampleFlasks(session, slots)) {}

    InGame::ClientWorld world;
    Network::InstanceSession session{world, Network::SocketStream::InMemory(), 1, L"Sample",
                                     Network::SessionKeyBlock(std::array<uint8_t, 64>{})};
    Items::ItemObjectTypeHandle type;
};

}  // namespace HudScenes
