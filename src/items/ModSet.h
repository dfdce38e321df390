// The mods of an item or object: rarity, identified flag, implicit mods, name words and
// explicit mods, with the stat lists they grant.
#pragma once

#include "data/ModTables.h"
#include "stats/SortedStatList.h"
#include "stats/StatDescriptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Network {
class SocketStream;
}

namespace Items {

class ModSet {
public:
    ModSet() = default;
    // Bound to a stat description file (which may be none).
    explicit ModSet(Stats::StatDescriptionFileHandle descriptions, bool identified = false)
        : identified(identified), descriptions_(std::move(descriptions))
    {
    }

    // 8-bit rarity, 32-bit identified, the implicit mods; when identified the name word
    // keys (8-bit count) and the explicit mods. Mods and word keys are looked up in the
    // tables of the default resource manager. A short stream stops the read where it
    // is and leaves the stat lists as they were; an unknown mod key raises
    // std::runtime_error "Deserialised a mod that we don't recognise".
    void Read(Network::SocketStream& stream);
    void Write(Network::SocketStream& stream) const;

    const Stats::SortedStatList& ImplicitStats() const { return implicitStats_; }
    const Stats::SortedStatList& ExplicitStats() const { return explicitStats_; }
    const Stats::StatDescriptionFileHandle& Descriptions() const { return descriptions_; }
    // Every description of the bound file, in file order, over the implicit (explicit)
    // stats; none without a file.
    std::vector<std::wstring> ImplicitTexts() const;
    std::vector<std::wstring> ExplicitTexts() const;

    uint8_t rarity = 0;
    bool identified = false;
    std::vector<Data::RowRef<Data::Words_Row>> nameWords;
    std::vector<Data::ItemMod> implicitMods;
    std::vector<Data::ItemMod> explicitMods;

private:
    Stats::SortedStatList implicitStats_;
    Stats::SortedStatList explicitStats_;
    Stats::StatDescriptionFileHandle descriptions_;
};

// The base name with each explicit mod's display name before it (generation kind 1) or
// after it (kind 2), one blank at each join, in mod order.
std::wstring BuildMagicItemName(std::wstring baseName, const ModSet& mods);
// The word texts one after another, nothing between them; a missing word adds nothing.
std::wstring JoinNameWords(const std::vector<Data::RowRef<Data::Words_Row>>& words);

}  // namespace Items
