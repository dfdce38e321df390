// The placer, the filing of edges into groups, the border reservation and the special
// rooms of dungeon room placement.
#include <tuple>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/PlacementGroups.h"
#include "terrain/dungeon/RoomGrid.h"
#include "terrain/dungeon/RoomPlacer.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Rooms that a special room never replaces: special rooms themselves.
bool KeepsItsRoom(const Room& room)
{
    return room.isSpecial != 0 || room.specialIndex >= 0;
}

// Whether the special room's perimeter under one orientation matches the instance's
// slots: exits of the default edge type may meet an empty slot, any other slot must be
// the same.
bool SlotsMatch(const RoomEdges& special, const RoomInstance& instance, const EdgeTypeHandle& roomEdge,
                bool specialHasRoomEdge)
{
    const std::vector<RoomEdgeSlot>& slots = instance.doors.slots;
    // Checked before the loop, since the slots are compared index by index and need lists of equal
    // length.
    if (special.width != instance.widthUnits || special.height != instance.heightUnits ||
        special.slots.size() != slots.size())
        return false;
    bool instanceHasRoomEdge = false;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].edgeType == roomEdge) instanceHasRoomEdge = true;
        const RoomEdgeSlot& want = special.slots[i];
        if (want.edgeType == roomEdge) {
            // A room exit in the special room passes if the instance has the identical slot or one
            // without an edge type; a slot holding some other edge rejects the orientation.
            if (!(slots[i] == want) && slots[i].edgeType) return false;
        } else if (!(slots[i] == want)) {
            return false;
        }
    }
    // Because exits may face empty slots, a special room could match without a single usable exit.
    // If it has exits, at least one slot of the instance must therefore be an exit too.
    return instanceHasRoomEdge || !specialHasRoomEdge;
}

}  // namespace

// Turns a group back into edges by using each entry's id as an index into registered, keeping the
// shuffled order of the group.
std::vector<DungeonEdge*> DungeonEdgeLists::EdgesOf(const std::vector<PlacementEntry>& group) const
{
    std::vector<DungeonEdge*> edges;
    edges.reserve(group.size());
    for (const PlacementEntry& entry : group) edges.push_back(registered[entry.id]);
    return edges;
}

void RegisterDungeonEdge(DungeonEdgeLists& lists, DungeonEdge& edge)
{
    // Void edges are kept in their own list and get no id, so the ids stay in step with
    // registered.
    if (edge.isVoid) {
        lists.voidEdges.push_back(&edge);
        return;
    }
    PlacementEntry entry;
    entry.edgeType = edge.edgeType;
    entry.rank = static_cast<int32_t>(edge.impenetrability);
    entry.priority = edge.isImpenetrable != 0;
    // Must be read before the push below: the current size is the index this edge is about to get,
    // which EdgesOf relies on.
    entry.id = static_cast<uint32_t>(lists.registered.size());
    lists.registered.push_back(&edge);
    AddPlacementEntry(lists.groups, entry);
}

void ShuffleEdgeGroups(DungeonEdgeLists& lists)
{
    ShufflePlacementGroups(lists.groups);
}

DungeonRoomPlacer::DungeonRoomPlacer(DungeonGraph& graph, const MasterFile& master, RoomSetHandle roomSet,
                                     uint32_t sizePercent, Utility::Point offset, std::wstring graphName)
    : graph(graph), roomSet(std::move(roomSet)), sizePercent(sizePercent), offset(offset),
      graphName(std::move(graphName)), unitSize(master.roomUnitSize), overlap(master.roomOverlap)
{
    if (!master.outerEdgeType.empty()) outerEdgeType = GetEdgeTypeResource(master.outerEdgeType);
}

// Replaces whatever message was stored, unlike FailStep, so the latest group failure is the one
// reported.
void DungeonRoomPlacer::FailGroup(const std::wstring& message)
{
    failed = true;
    failMessage = message;
}

void DungeonRoomPlacer::FailStep(const std::wstring& message)
{
    failed = true;
    // A message already set by a failed group is more specific than that of the step around it, so
    // it is kept.
    if (failMessage.empty()) failMessage = message;
}

void ReserveBorderCells(RoomList& grid)
{
    const int32_t columns = int32_t(grid.gridWidth), rows = int32_t(grid.gridHeight);
    for (int32_t x = 0; x < rows; ++x) {
        Reserve(grid, x, 0);
        Reserve(grid, x, rows - 1);
    }
    for (int32_t y = 0; y < rows; ++y) {
        Reserve(grid, 0, y);
        Reserve(grid, columns - 1, y);
    }
}

// Collects the instances the room could replace, each with one matching orientation, then draws
// one of them evenly. Returns false and leaves the grid unchanged if nothing matches.
bool PlaceSpecialRoom(RoomList& grid, const RoomHandle& room)
{
    const Room& special = room->data;
    const EdgeTypeHandle roomEdge = GetRoomExitEdgeType();
    std::vector<RoomEdges> oriented;
    // The perimeter is turned once per orientation here, rather than again for each instance in
    // the grid.
    for (uint32_t o = 0; o < 8; ++o) oriented.push_back(special.exits.Orient(o));
    bool specialHasRoomEdge = false;
    for (const RoomEdgeSlot& slot : special.exits.slots)
        if (slot.edgeType == roomEdge) specialHasRoomEdge = true;

    std::vector<std::pair<uint32_t, uint32_t>> candidates;
    for (uint32_t n = 0; n < grid.rooms.size(); ++n) {
        const RoomInstance& instance = grid.rooms[n];
        if (!instance.accessible || !instance.room) continue;
        const Room& placed = instance.room->data;
        if (KeepsItsRoom(placed)) continue;
        // A plain special room may only stand in for a plain room with the same ground at its
        // first corner.
        if (special.isPlain && (!placed.isPlain || !(placed.key.groundTypes[0] == special.key.groundTypes[0])))
            continue;
        // Steps by two because even orientations keep width and height while odd ones exchange
        // them. It stops at the first match.
        auto tryOrientations = [&](uint32_t first) {
            for (uint32_t o = first; o < 8; o += 2) {
                if (!SlotsMatch(oriented[o], instance, roomEdge, specialHasRoomEdge)) continue;
                candidates.emplace_back(n, o);
                return true;
            }
            return false;
        };
        bool matched = false;
        if (special.exits.width == instance.widthUnits && special.exits.height == instance.heightUnits)
            matched = tryOrientations(0);
        // For a square instance both size tests hold, and the odd orientations are tried only if
        // the even ones failed. Each instance thus adds at most one candidate and no instance gets
        // a better chance in the draw.
        if (!matched && special.exits.width == instance.heightUnits && special.exits.height == instance.widthUnits)
            tryOrientations(1);
    }
    if (candidates.empty()) return false;
    const auto [n, orientation] = candidates[Utility::RandomBelow(static_cast<uint32_t>(candidates.size()))];
    // Only the room and its orientation change. Position, size, slots and height stay as they
    // were, which is why the perimeter had to match beforehand.
    grid.rooms[n].orientation = orientation;
    grid.rooms[n].room = room;
    return true;
}

// Each list before the last supplies one room, the first in shuffled order that can be placed, and
// empty lists are passed over. From the last list all rooms must be placed. A failure throws,
// leaving earlier replacements in the grid.
void PlaceSpecialRooms(RoomList& grid, const RoomSet& roomSet)
{
    const auto& lists = roomSet.specialRooms;
    if (lists.empty()) return;
    for (size_t j = 0; j + 1 < lists.size(); ++j) {
        if (lists[j].empty()) continue;
        // Shuffles a copy, since the room set is shared and const.
        std::vector<RoomHandle> order = lists[j];
        ShuffleEntries(order);
        bool placed = false;
        for (const RoomHandle& room : order) {
            if ((placed = PlaceSpecialRoom(grid, room))) break;
        }
        if (placed) continue;
        if (lists[j].size() >= 2) throw TerrainGenerationFailure() << L"Failed to place a special" << j << L"room";
        throw TerrainGenerationFailure() << L"Failed to place special room " << ResourcePath(lists[j][0]);
    }
    for (const RoomHandle& room : lists.back())
        if (!PlaceSpecialRoom(grid, room))
            throw TerrainGenerationFailure() << L"Failed to place special room " << ResourcePath(room);
}

}  // namespace Terrain::Generation::Dungeon
