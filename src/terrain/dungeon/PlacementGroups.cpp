// Filing placement entries into groups and shuffling the groups.
#include "terrain/dungeon/PlacementGroups.h"

#include "terrain/Room.h"

namespace Terrain::Generation::Dungeon {

// Two entries fall into the same group when neither orders before the other, that is when all four
// criteria agree; id and skip play no part. An entry without an edge type counts as chiral 0 with
// an empty name, so a null handle is not dereferenced.
bool PlacementKeyLess::operator()(const PlacementEntry& a, const PlacementEntry& b) const
{
    if (a.priority != b.priority) return a.priority;
    if (a.rank != b.rank) return a.rank > b.rank;
    const uint32_t chiralA = a.edgeType ? a.edgeType->data.chiral : 0;
    const uint32_t chiralB = b.edgeType ? b.edgeType->data.chiral : 0;
    if (chiralA != chiralB) return chiralA > chiralB;
    static const std::wstring none;
    const std::wstring& nameA = a.edgeType ? a.edgeType->data.name : none;
    const std::wstring& nameB = b.edgeType ? b.edgeType->data.name : none;
    return nameA < nameB;
}

void AddPlacementEntry(PlacementGroups& groups, PlacementEntry entry)
{
    if (entry.skip) {
        ++groups.skipped;
        return;
    }
    const bool border = entry.edgeType == GetRoomExitEdgeType();
    auto& map = border ? groups.m2 : groups.m1;
    const auto found = map.find(entry);
    // Moving the entry is fine here because the map holds its own copy of the group's first entry
    // as the key.
    if (found != map.end()) found->second.push_back(std::move(entry));
    else map.emplace(entry, std::vector<PlacementEntry>{entry});
}

void ShufflePlacementGroups(PlacementGroups& groups)
{
    // The order of groups and maps fixes the order of random draws, so changing it changes the
    // results for a given generator state.
    for (auto& [key, list] : groups.m1) ShuffleEntries(list);
    for (auto& [key, list] : groups.m2) ShuffleEntries(list);
}

}  // namespace Terrain::Generation::Dungeon
