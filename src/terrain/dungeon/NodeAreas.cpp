// Node room areas and the heights they ask of the cells around them.
#include "terrain/dungeon/NodeAreas.h"

#include <algorithm>
#include <string>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Doors.h"
#include "terrain/dungeon/NodeSides.h"
#include "terrain/dungeon/RoomGrid.h"
#include "terrain/dungeon/TypedNodeRooms.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Random draws before PlaceUntypedNode falls back to the first size of its list.
constexpr uint32_t NodeSizeTries = 5;

bool HasDescription(const GraphNode& node, std::wstring_view word)
{
    return std::find(node.descriptions.begin(), node.descriptions.end(), word) != node.descriptions.end();
}

const DungeonEdge* EdgeAt(const GraphNode& node, uint32_t slot)
{
    // The cast is unchecked, so each edge of a node must really be a DungeonEdge; a null slot
    // stays null, and callers test for that.
    return static_cast<const DungeonEdge*>(node.edges[slot]);
}

struct NodeFlags {
    uint8_t accessible = 0;
    uint8_t impenetrable = 0;
};

// A type or a description alone makes the node impenetrable, even without edges. Accessibility
// comes only from edges here; PlaceTypedNode can still add it from a description.
NodeFlags FlagsOf(const GraphNode& node)
{
    NodeFlags flags;
    flags.impenetrable = !node.type.empty() || !node.descriptions.empty();
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot) {
        const DungeonEdge* edge = EdgeAt(node, slot);
        if (edge == nullptr) continue;
        if (edge->isImpenetrable) flags.impenetrable = 1;
        if (edge->isAccessible) flags.accessible = 1;
    }
    return flags;
}

// Whether the rectangle lies in the grid on free cells, and (when asked) holds no other
// node's cell.
bool SizeFits(const DungeonLayoutState& layout, const GraphNode& node, Utility::Point cell, const WeightedRoomSize& size,
              bool testOtherNodes)
{
    const RoomList& grid = *layout.grid;
    // Negative cells must go first, because the tests below cast to unsigned.
    if (cell.x < 0 || cell.y < 0) return false;
    // The sums are 64-bit so that a huge size cannot wrap round and seem to fit. IsAreaFree then
    // runs only on a rectangle known to lie inside the grid.
    if (uint64_t(cell.x) + size.width > grid.gridWidth || uint64_t(cell.y) + size.height > grid.gridHeight) return false;
    if (!IsAreaFree(grid, uint32_t(cell.x), uint32_t(cell.y), size.width, size.height)) return false;
    if (!testOtherNodes) return true;
    for (const auto& other : layout.graph->nodes) {
        if (other.get() == &node) continue;
        const Utility::Point at = NodeCell(*layout.graph, *other);
        // The far sides are exclusive: a width of 3 at x = 4 covers columns 4 to 6, so another
        // node at x = 7 does not clash.
        if (at.x >= cell.x && at.y >= cell.y && int64_t(at.x) < int64_t(cell.x) + size.width &&
            int64_t(at.y) < int64_t(cell.y) + size.height)
            return false;
    }
    return true;
}

// Reserves an area without a room, sized by one edge type: the first in slot order that is not the
// plain room exit, or the room exit if there is no such edge. Slot order therefore decides which
// size list a node with several special edges uses.
void PlaceUntypedNode(DungeonLayoutState& layout, const DungeonNode& node, Utility::Point cell, NodeFlags flags)
{
    EdgeTypeHandle edgeType;
    for (uint32_t slot = 0; slot < NodeEdgeSlots && !edgeType; ++slot) {
        const DungeonEdge* edge = EdgeAt(node, slot);
        if (edge != nullptr && ResourcePath(edge->edgeType) != RoomExitEdgeTypePath) edgeType = edge->edgeType;
    }
    if (!edgeType) edgeType = GetRoomExitEdgeType();
    const std::wstring path = ResourcePath(edgeType);
    const auto& sizesByEdge = layout.roomSet->data.sizesByEdge;
    const auto found = sizesByEdge.find(path);
    if (found == sizesByEdge.end() || found->second.IsEmpty())
        throw CriticalTerrainGenerationError() << L"No rooms found for " << path;
    const WeightedRoomSizes& sizes = found->second;
    const RoomInstanceSettings settings{node.height, {}, edgeType, flags.accessible, flags.impenetrable};
    auto place = [&](const WeightedRoomSize& size) {
        PlaceRoom(*layout.grid, RoomPlacement{RoomHandle(), 0, size.width, size.height}, uint32_t(cell.x),
                  uint32_t(cell.y), settings);
    };
    // The same size may be drawn more than once. The first that fits ends the drawing, so the
    // number of random picks depends on what is already placed.
    for (uint32_t attempt = 0; attempt < NodeSizeTries; ++attempt) {
        const WeightedRoomSize& size = sizes.PickRandom();
        if (SizeFits(layout, node, cell, size, true)) return place(size);
    }
    // The fallback gives up only the test for other nodes: the area may now cover another node's
    // cell, but must still be inside the grid and free. Failing that, generation stops.
    const WeightedRoomSize& first = sizes.First();
    if (!SizeFits(layout, node, cell, first, false))
        throw CriticalTerrainGenerationError() << L"Overlapping nodes at " << cell;
    place(first);
}

// Finds rooms whose sides match the node's edges, picks one and keeps only its outline and exits.
// The placed area has no room of its own yet, but its doors are those of the picked room.
void PlaceTemplateNode(DungeonLayoutState& layout, const DungeonNode& node, Utility::Point cell, NodeFlags flags)
{
    RoomList& grid = *layout.grid;
    if (node.Degree() == 0) throw CriticalTerrainGenerationError() << L"Template nodes must have at least one edge";
    SideAssignment sides{};
    // Success means that every edge has a side to itself, so no entry of sideTypes below is
    // written twice.
    if (!AssignEdgesToSides(node, sides))
        throw CriticalTerrainGenerationError() << L"Failed to calculate template node edge-to-side";
    EdgeTypeHandle sideTypes[4];
    EdgeTypeHandle firstEdgeType;
    bool seenEdge = false;
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot) {
        const DungeonEdge* edge = EdgeAt(node, slot);
        if (edge == nullptr) continue;
        // A separate flag is needed because the first edge's type may be unset; testing the handle
        // instead would let a later edge replace it.
        if (!seenEdge) firstEdgeType = edge->edgeType;
        seenEdge = true;
        if (sides[slot] < 4) sideTypes[sides[slot]] = edge->edgeType;
    }
    const std::vector<OrientedRoomRef> candidates = layout.roomSet->data.FindMatchingRooms(std::wstring(), sideTypes);
    if (candidates.empty()) throw CriticalTerrainGenerationError() << L"No matching rooms found for template node";
    // The candidates were checked for being empty, so there is at least one index to draw.
    const OrientedRoomRef& pick = candidates[Utility::RandomBelow(static_cast<uint32_t>(candidates.size()))];
    // A room larger than the grid would be moved off its top-left corner.
    if (pick.width > grid.gridWidth || pick.height > grid.gridHeight)
        throw CriticalTerrainGenerationError()
            << L"Room is too big to place: " << Utility::Point{int32_t(pick.width), int32_t(pick.height)} << L" > "
            << Utility::Point{int32_t(grid.gridWidth), int32_t(grid.gridHeight)};
    uint32_t x = uint32_t(cell.x), y = uint32_t(cell.y);
    // Slides the room back inside the grid: 6 columns at x = 17 in a grid of 20 would end at 23,
    // so x becomes 14. The size check above keeps the subtraction from going below zero.
    if (uint64_t(x) + pick.width > grid.gridWidth) x = grid.gridWidth - pick.width;
    if (uint64_t(y) + pick.height > grid.gridHeight) y = grid.gridHeight - pick.height;
    PlaceRoom(grid, RoomPlacement{RoomHandle(), pick.orientation, pick.width, pick.height}, x, y,
              RoomInstanceSettings{node.height, {}, firstEdgeType, flags.accessible, flags.impenetrable});
    // The instance exists only once PlaceRoom has run, so it is found again through the cell at
    // the area's top-left corner. Cell values from FirstInstanceCell up are indices into the room
    // list, shifted by that constant.
    const uint32_t value = GridCell(grid, int32_t(x), int32_t(y));
    if (value < FirstInstanceCell)
        throw CriticalTerrainGenerationError() << L"Trying to place template room over void or something";
    RoomInstance& instance = grid.rooms[value - FirstInstanceCell];
    // The exits are turned the same way as the area, so that doors and sizes agree. The two sizes
    // are read before the exits are moved into the instance.
    RoomEdges oriented = pick.room->data.exits.Orient(pick.orientation);
    instance.widthUnits = oriented.width;
    instance.heightUnits = oriented.height;
    instance.doors = std::move(oriented);
}

// Places the room chosen for the node's type, then asks heights of the surrounding cells where
// that applies.
void PlaceTypedNode(DungeonLayoutState& layout, DungeonNode& node, Utility::Point cell, NodeFlags flags)
{
    const RoomPlacement placement = ChooseTypedNodeRoom(layout, node, cell);
    if (HasDescription(node, L"accessible")) flags.accessible = 1;
    RoomList& grid = *layout.grid;
    PlaceRoom(grid, placement, uint32_t(cell.x), uint32_t(cell.y),
              RoomInstanceSettings{node.height, node.descriptions, EdgeTypeHandle(), flags.accessible,
                                   flags.impenetrable});
    // Heights are noted only in a grid with room overlap and only for an actual room, since they
    // are read from its exits and corners.
    if (grid.roomOverlap == 0 || !placement.room) return;
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot) {
        const DungeonEdge* edge = EdgeAt(node, slot);
        // One edge with a nonzero chiral value is enough to leave out the heights for the whole
        // room.
        if (edge != nullptr && edge->edgeType && edge->edgeType->data.chiral != 0) return;
    }
    AddRequiredHeightsAround(layout, GridCell(grid, cell.x, cell.y));
}

}  // namespace

// Multiplies before dividing, so only the final result is cut down: width 40, x = 3 and resolution
// 8 give 120 / 8 = 15.
Utility::Point NodeCell(const DungeonGraph& graph, const GraphNode& node)
{
    if (graph.xResolution == 0 || graph.yResolution == 0)
        throw CriticalTerrainGenerationError() << L"Graph resolution of 0";
    // Unsigned 32-bit arithmetic, wrapping as the layouts were made with.
    const uint32_t x = graph.width * uint32_t(node.x) / graph.xResolution;
    const uint32_t y = graph.height * uint32_t(node.y) / graph.yResolution;
    return {int32_t(x), int32_t(y)};
}

// Turns a slot number of the unturned room into an index on the placed perimeter. A and B give the
// starting offset in widths and heights; orientations 0 to 3 count forward from it, 4 to 7
// backward.
Utility::Point RoomSlotOutsideCell(uint32_t j, uint32_t orientation, uint32_t w, uint32_t h, Utility::Point at,
                                   uint32_t columns, uint32_t rows)
{
    static constexpr uint32_t A[8] = {0, 0, 1, 1, 1, 1, 2, 2};
    static constexpr uint32_t B[8] = {0, 1, 1, 2, 0, 1, 1, 2};
    const uint32_t o = orientation & 7;
    const uint32_t count = 2 * (w + h);
    const uint32_t s = A[o] * w + B[o] * h;
    // With w = 3 and h = 2 the perimeter is 10. Orientation 1 starts at 2, so slot 9 gives 11 % 10
    // = 1; orientation 4 starts at 3, so slot 0 gives (10 + 3 - 0 - 1) % 10 = 2. Adding count
    // first keeps the unsigned subtraction from wrapping for j below count.
    const uint32_t index = (o < 4 ? s + j : count + s - j - 1) % count;
    return RoomBorderPosition(index, at, columns, rows);
}

void AddRequiredHeight(DungeonLayoutState& layout, Utility::Point cell, int32_t height)
{
    RoomList& grid = *layout.grid;
    // A reserved cell takes no more requests, so a conflict once found is not undone by a later
    // height.
    if (!InsideGrid(grid, cell) || GridCell(grid, cell.x, cell.y) == ReservedCell) return;
    // The first request stays: a second for height 2 after a 2 changes nothing, while a 3 after a
    // 2 reserves the cell and drops its entry.
    const auto [entry, added] = layout.requiredHeights.try_emplace(cell, height);
    if (added || entry->second == height) return;
    Reserve(grid, cell.x, cell.y);
    layout.requiredHeights.erase(entry);
}

void AddRequiredHeightsAround(DungeonLayoutState& layout, uint32_t value)
{
    RoomList& grid = *layout.grid;
    // Expects the cell's grid value, not a plain index. A value that names no instance makes at()
    // throw.
    const RoomInstance& instance = grid.rooms.at(value - FirstInstanceCell);
    const Room& room = instance.room->data;
    const std::vector<RoomEdgeSlot>& slots = room.exits.slots;
    const uint32_t count = static_cast<uint32_t>(slots.size());
    const Utility::Point at{int32_t(instance.x), int32_t(instance.y)};
    const int32_t height = instance.heightOffset;
    for (uint32_t j = 0; j < count; ++j) {
        const Utility::Point cell = RoomSlotOutsideCell(j, instance.orientation, room.exits.width, room.exits.height, at,
                                                        instance.widthUnits, instance.heightUnits);
        if (!InsideGrid(grid, cell)) continue;
        const RoomEdgeSlot& slot = slots[j];
        // Slots form a ring, so the first and last are neighbours; count is added before
        // subtracting 1 to keep j = 0 from wrapping.
        const bool belowNeighbour =
            slot.height < slots[(j + 1) % count].height || slot.height < slots[(j + count - 1) % count].height;
        // An exit-less slot lower than a slot beside it blocks the cell outside and cancels any
        // height noted there. All other slots ask for their own height raised by the instance's:
        // slot height 2 in a room at 3 asks for 5.
        if (!slot.edgeType && belowNeighbour) {
            Reserve(grid, cell.x, cell.y);
            layout.requiredHeights.erase(cell);
        } else {
            AddRequiredHeight(layout, cell, slot.height + height);
        }
    }
    // The perimeter slots do not reach the four diagonal cells, so these take their heights from
    // the room's corners.
    const int32_t x = at.x, y = at.y, w = int32_t(instance.widthUnits), h = int32_t(instance.heightUnits);
    const uint32_t k = OrientationRow(instance.orientation);
    // Top-left, bottom-left, top-right, bottom-right, with the placed corner each is.
    const std::pair<Utility::Point, uint32_t> corners[4] = {
        {{x - 1, y - 1}, 0}, {{x - 1, y + h}, 3}, {{x + w, y - 1}, 1}, {{x + w, y + h}, 2}};
    for (const auto& [cell, placed] : corners) {
        // Corner heights are stored for the unturned room, so the placed corner is mapped back
        // first. Orientation 1 uses row 3, where the placed top-left is the room's own corner 3.
        // An open corner asks for nothing.
        const uint32_t own = PlacedCornerTable[k][placed];
        if (!RoomCornerOpen(room, own)) AddRequiredHeight(layout, cell, room.key.cornerHeights[own] + height);
    }
}

void PlaceNodeRoom(DungeonLayoutState& layout, DungeonNode& node)
{
    if (node.isVoid) return;
    const NodeFlags flags = FlagsOf(node);
    const Utility::Point cell = NodeCell(*layout.graph, node);
    // The template description is tested before the type, so a node with both is placed as a
    // template.
    if (HasDescription(node, L"template"))
        PlaceTemplateNode(layout, node, cell, flags);
    else if (!node.type.empty())
        PlaceTypedNode(layout, node, cell, flags);
    else
        PlaceUntypedNode(layout, node, cell, flags);
}

}  // namespace Terrain::Generation::Dungeon
