// Rooms for typed graph nodes and the areas of special sub-graphs.
#include "terrain/dungeon/TypedNodeRooms.h"

#include <algorithm>
#include <string>

#include "app/Random.h"
#include "file/FileAccess.h"
#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/NodeAreas.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Finds a placement for a typed graph node, starting in ChooseTypedNodeRoom. A node of type
// "graph" gets an empty room handle and a scaled area. Other nodes have their edges turned into
// slots, which the room set matches to candidate rooms, and one is picked at random among those
// that fit the grid. The grid is only read here. The caller gets the result as a RoomPlacement
// plus the moved cell, and failures are thrown as CriticalTerrainGenerationError.
[[noreturn]] void ThrowNoMatch(Utility::Point cell, const std::wstring& type)
{
    throw CriticalTerrainGenerationError() << L"No suitable match found for room at position " << cell
                                           << L" with type \"" << type << L"\".";
}

// A plain unsigned decimal number that fits 32 bits.
bool ReadUnsigned(const std::wstring& text, uint32_t& out)
{
    // Ten digits are enough for 4294967295, and ten nines still fit the 64-bit sum, so the range
    // test after the loop sees the true value. On failure `out` is left as it was.
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + uint64_t(c - L'0');
    }
    if (value > 0xffffffffu) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

RoomPlacement ChooseSpecialGraphArea(DungeonLayoutState& layout, DungeonNode& node, Utility::Point& cell)
{
    uint32_t columns = 0, rows = 0;
    if (node.descriptions.size() != 3 || !ReadUnsigned(node.descriptions[1], columns) ||
        !ReadUnsigned(node.descriptions[2], rows))
        throw CriticalTerrainGenerationError() << L"Could not parse special graph node";
    // This is a reference into the node, so choosing a file from a folder below replaces the
    // folder path in descriptions[0] with that file's path.
    std::wstring& graphPath = node.descriptions[0];
    if (File::DirectoryExists(graphPath)) {
        std::vector<std::wstring> entries;
        File::ListDirectory(graphPath, entries);
        std::erase_if(entries, [](const std::wstring& entry) { return !IsDungeonGraphPath(entry); });
        if (entries.empty()) throw CriticalTerrainGenerationError() << L"No suitable graphs found in subdir";
        // Sorting makes the random index name the same file whatever order the folder listing
        // comes in, so one seed keeps giving one graph.
        std::sort(entries.begin(), entries.end());
        graphPath = entries[Utility::RandomBelow(static_cast<uint32_t>(entries.size()))];
    }
    // Loaded only so that a missing graph fails here rather than when it is laid out.
    (void)GetDungeonGraphResource(graphPath);
    // The fraction is dropped: 5 columns at 150 percent give 7. Scaling comes before the clamp,
    // because the clamp has to work with the size that is really reserved.
    columns = static_cast<uint32_t>(layout.sizePercent * columns / 100);
    rows = static_cast<uint32_t>(layout.sizePercent * rows / 100);
    cell = ClampToGrid(*layout.grid, cell, columns, rows);
    return RoomPlacement{RoomHandle(), 0, columns, rows};
}

}  // namespace

std::vector<RoomEdgeSlot> NodeEdgeKeys(const GraphNode& node)
{
    std::vector<RoomEdgeSlot> keys;
    for (const GraphEdge* edge : node.edges) {
        if (edge == nullptr) continue;
        RoomEdgeSlot key;
        // The step is measured from this node up to the higher end: with ends at 2 and 5 the lower
        // node gets 3 and the higher one 0. A missing end counts as height 0.
        const int32_t higher = std::max(edge->first ? edge->first->height : 0, edge->second ? edge->second->height : 0);
        key.height = higher - node.height;
        // The flag is 1 for the first end of an edge with chirality 0 and 0 for its second end; a
        // non-zero chirality swaps the two. Two different end nodes thus get opposite values.
        key.SetEdgeType(edge->edgeType, uint8_t((edge->first == &node) != (edge->chirality != 0)));
        keys.push_back(std::move(key));
    }
    return keys;
}

Utility::Point ClampToGrid(const RoomList& grid, Utility::Point cell, uint32_t columns, uint32_t rows)
{
    if (grid.gridWidth < columns || grid.gridHeight < rows)
        throw CriticalTerrainGenerationError()
            << L"Room is too big to place: " << Utility::Point{int32_t(columns), int32_t(rows)} << L" > "
            << Utility::Point{int32_t(grid.gridWidth), int32_t(grid.gridHeight)};
    // The size test above has to come first, or these limits could fall below zero. In a grid 10
    // wide a room of 4 columns has maxX 6, so x = 8 becomes 6 and x = -1 becomes 0.
    const int32_t maxX = int32_t(grid.gridWidth - columns), maxY = int32_t(grid.gridHeight - rows);
    return {std::min(std::max(cell.x, 0), maxX), std::min(std::max(cell.y, 0), maxY)};
}

bool FitsWithExits(const RoomList& grid, const OrientedRoomRef& candidate, Utility::Point position,
                   uint32_t edgeCount)
{
    if (!IsAreaFreeOrReserved(grid, uint32_t(position.x), uint32_t(position.y), candidate.width, candidate.height))
        return false;
    const RoomEdges& exits = candidate.room->data.exits;
    bool anyExit = false;
    uint32_t open = 0;
    for (uint32_t j = 0; j < exits.slots.size(); ++j) {
        if (!exits.slots[j].edgeType) continue;
        anyExit = true;
        const Utility::Point cell = RoomSlotOutsideCell(j, candidate.orientation, exits.width, exits.height, position,
                                                        candidate.width, candidate.height);
        if (cell.x < 0 || cell.y < 0 || uint32_t(cell.x) >= grid.gridWidth || uint32_t(cell.y) >= grid.gridHeight)
            continue;
        // The room itself may cover reserved cells, but an exit that opens onto one does not
        // count. An exit onto a cell held by another room does count.
        if (GridCell(grid, cell.x, cell.y) == ReservedCell) continue;
        // Returns as soon as enough exits are found. With an edgeCount of 0 a room that has exits
        // still needs one usable exit.
        if (++open >= edgeCount) return true;
    }
    return !anyExit;
}

const OrientedRoomRef& PickMatchingRoom(const RoomList& grid, const std::vector<OrientedRoomRef>& candidates,
                                        const GraphNode& node, Utility::Point cell, uint32_t edgeCount,
                                        Utility::Point& position)
{
    const uint32_t count = static_cast<uint32_t>(candidates.size());
    // The list must not be empty, since the index below is taken modulo its size. With 5
    // candidates and start 3 the order is 3, 4, 0, 1, 2, so each is tried at most once.
    const uint32_t start = Utility::RandomBelow(count);
    for (uint32_t i = 0; i < count; ++i) {
        const OrientedRoomRef& candidate = candidates[(start + i) % count];
        if (node.orientation != Utility::kAnyOrientation && node.orientation != candidate.orientation) continue;
        const Utility::Point at = ClampToGrid(grid, cell, candidate.width, candidate.height);
        if (!FitsWithExits(grid, candidate, at, edgeCount)) continue;
        // Written only on success. The returned reference points into `candidates`, which has to
        // outlive its use.
        position = at;
        return candidate;
    }
    ThrowNoMatch(cell, node.type);
}

bool IsNextToSameRoom(const RoomList& grid, Utility::Point cell, const RoomHandle& room, uint32_t columns,
                      uint32_t rows)
{
    // The same clamp as in PickMatchingRoom, so the sides visited are those of the rectangle that
    // was picked.
    const Utility::Point at = ClampToGrid(grid, cell, columns, rows);
    bool found = false;
    VisitRectangleSides(grid, at.x, at.y, int32_t(columns), int32_t(rows), [&](Utility::Point, uint32_t value) {
        // Lower values mark cells without an instance, so they are tested before the subtraction;
        // FirstInstanceCell + 2 means rooms[2].
        if (value >= FirstInstanceCell && grid.rooms[value - FirstInstanceCell].room == room) found = true;
    });
    return found;
}

RoomPlacement ChooseTypedNodeRoom(DungeonLayoutState& layout, DungeonNode& node, Utility::Point& cell)
{
    if (node.type == L"graph") return ChooseSpecialGraphArea(layout, node, cell);
    const std::vector<RoomEdgeSlot> edges = NodeEdgeKeys(node);
    const std::vector<OrientedRoomRef> candidates = layout.roomSet->data.FindRoomsWithExits(node.type, edges);
    if (candidates.empty()) ThrowNoMatch(cell, node.type);
    const RoomList& grid = *layout.grid;
    const uint32_t edgeCount = static_cast<uint32_t>(edges.size());
    Utility::Point position = cell;
    const OrientedRoomRef* pick = &PickMatchingRoom(grid, candidates, node, cell, edgeCount, position);
    // One more draw lowers the chance of equal rooms side by side, but its result is taken even if
    // it is the same room again. It starts from the original cell, which is why `cell` is
    // overwritten only afterwards.
    if (IsNextToSameRoom(grid, cell, pick->room, pick->width, pick->height))
        pick = &PickMatchingRoom(grid, candidates, node, cell, edgeCount, position);
    cell = position;
    return RoomPlacement{pick->room, pick->orientation, pick->width, pick->height};
}

}  // namespace Terrain::Generation::Dungeon
