// A list of entries with integer weights and their running total. A pick is one
// RandomBelow(total) draw walked over the entries in order, subtracting weights; a list
// whose total is 0 gives the empty entry without a draw. Fill tiles, tile sets, room
// sets, doodads, critters and decals all pick through it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/Random.h"

namespace Terrain {

// Totals stay below 2^31 so that RandomBelow can draw over them.
inline constexpr uint64_t MaxWeightTotal = 0x7fffffff;

// Entry is a value type with a `weight` member; a default-made Entry is the empty one.
template <class Entry> class WeightedList {
public:
    // Appends the entry; false (the list unchanged) when the total would pass
    // MaxWeightTotal.
    bool Add(Entry entry)
    {
        const uint64_t total = uint64_t(total_) + entry.weight;
        if (total > MaxWeightTotal) return false;
        total_ = static_cast<uint32_t>(total);
        entries_.push_back(std::move(entry));
        return true;
    }

    const Entry& PickRandom() const
    {
        if (total_ == 0) return Empty();
        uint32_t r = Utility::RandomBelow(total_);
        for (const Entry& entry : entries_) {
            if (r < entry.weight) return entry;
            r -= entry.weight;
        }
        return entries_.back();
    }

    const Entry& First() const { return entries_.empty() ? Empty() : entries_.front(); }

    static const Entry& Empty()
    {
        static const Entry empty{};
        return empty;
    }

    const std::vector<Entry>& Entries() const { return entries_; }
    uint32_t Total() const { return total_; }
    bool IsEmpty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
    uint32_t total_ = 0;
};

}  // namespace Terrain
