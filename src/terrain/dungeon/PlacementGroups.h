// Room placement groups: the entries the dungeon room placement has to place, filed
// into groups by key and visited in key order, each group shuffled with the global
// generator. Entries on the room border edge are kept apart from all others and
// shuffled after them.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "app/Random.h"
#include "terrain/EdgeType.h"

namespace Terrain::Generation::Dungeon {

struct PlacementEntry {
    EdgeTypeHandle edgeType;
    int32_t rank = 0;
    bool priority = false;
    bool skip = false;
    // What the placement knows the entry by; groups never read it.
    uint32_t id = 0;
};

// Priority entries first, then the larger rank, the larger chiral value of the edge
// type, the smaller edge type name.
struct PlacementKeyLess {
    bool operator()(const PlacementEntry& a, const PlacementEntry& b) const;
};

struct PlacementGroups {
    uint32_t skipped = 0;
    // Keyed by the first entry filed in each group.
    std::map<PlacementEntry, std::vector<PlacementEntry>, PlacementKeyLess> m1;
    std::map<PlacementEntry, std::vector<PlacementEntry>, PlacementKeyLess> m2;
};

void AddPlacementEntry(PlacementGroups& groups, PlacementEntry entry);
// Shuffles every group of m1 in key order, then every group of m2.
void ShufflePlacementGroups(PlacementGroups& groups);

// For i from 0 to n - 2: exchange entry i with entry i + RandomBelow(n - i).
template <class T> void ShuffleEntries(std::vector<T>& list)
{
    const size_t n = list.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const size_t j = i + Utility::RandomBelow(static_cast<uint32_t>(n - i));
        std::swap(list[i], list[j]);
    }
}

}  // namespace Terrain::Generation::Dungeon
