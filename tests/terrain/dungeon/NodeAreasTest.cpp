/*
 * Drives PlaceNodeRoom through the kinds of graph node (void, untyped, template, special graph and
 * typed) and checks which cells of the room grid each one claims. A test adds nodes to the
 * fixture's graph, builds a layout around a room set, places a node and reads the result from
 * layout.grid, where a cell holds FirstInstanceCell plus the index of its room instance. The
 * heights that rooms ask of cells around them are tested on the same grid. ErrorOf turns a thrown
 * error into text, which is empty when nothing was thrown.
 */
#include "terrain/dungeon/NodeAreas.h"

#include <gtest/gtest.h>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Draws.h"
#include "terrain/dungeon/PlacementFixture.h"
#include "terrain/dungeon/TypedNodeRooms.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using TerrainTest::ErrorOf;
using Utility::Point;

namespace {

class NodeAreas : public DungeonTest::PlacementFixture {
protected:
    // Sizes for the default room edge type, as a room set's size list holds them.
    RoomSetHandle SetWithRoomSizes(const std::vector<WeightedRoomSize>& sizes)
    {
        // The sizes go straight into an otherwise empty set, under the edge type that a node
        // without edges looks up.
        RoomSetHandle set = AddSet(L"");
        for (const WeightedRoomSize& size : sizes) set->data.sizesByEdge[std::wstring(RoomExitEdgeTypePath)].Add(size);
        return set;
    }
    // A graph file that loads.
    void AddGraph(const std::wstring& path)
    {
        files_.Add(path, L"version 16\r\nSize: 2 2\r\nResolution: 2 2\r\nMasterFile: \"m.tsi\"\r\nNodes: 0\r\nEdges: 0\r\n"
                         L"\"\" \"\" \"\"\r\nDefault%: 0 0 0\r\n");
    }
};

}  // namespace

TEST_F(NodeAreas, AVoidNodeGetsNothingEvenWhenTyped)
{
    DungeonTest::DrawCheck draws;
    DungeonNode& node = Node(2, 2, L"hall");
    // The set does hold a room of the node's type, so it is this mark alone that stops the
    // placement, and it does so before anything is drawn.
    node.isVoid = 1;
    DungeonLayoutState layout = Layout(AddSet(L"\"Rooms/hall.arm\"\r\n"));
    PlaceNodeRoom(layout, node);
    EXPECT_TRUE(layout.grid->rooms.empty());
    EXPECT_TRUE(draws.Drew({}));
}

TEST_F(NodeAreas, AnUntypedNodeTakesADrawnSizeThatLeavesOtherNodesOut)
{
    struct Case {
        std::vector<WeightedRoomSize> sizes;
        bool reserveNeighbour;
        std::vector<uint32_t> draws;
        uint32_t columns;
        std::string error;
    };
    // A draw's bound is the total weight of the sizes. From (3, 2) a 2 x 1 area also covers (4,
    // 2), where the second node stands, so that size is refused on each of the five draws. The
    // columns value is the expected width and is not compared in the cases that expect an error.
    const Case cases[] = {
        // 1 x 1 fits at once.
        {{{1, 1, 3}}, false, {3}, 1, ""},
        // Five draws of a size that covers the other node, then the first size anyway.
        {{{2, 1, 4}}, false, {4, 4, 4, 4, 4}, 2, ""},
        // ... unless its cells are not free.
        {{{2, 1, 4}}, true, {4, 4, 4, 4, 4}, 0, "Overlapping nodes at (3, 2)"},
        {{}, false, {}, 0, "No rooms found for Metadata/Terrain/Dungeon/rooms.et"},
    };
    for (const Case& c : cases) {
        graph_.Clear();
        DungeonNode& node = Node(3, 2);
        Node(4, 2);
        DungeonLayoutState layout = Layout(SetWithRoomSizes(c.sizes));
        // Blocks the very cell that the 2 x 1 area needs, so even the last resort of taking the
        // first size fails.
        if (c.reserveNeighbour) Reserve(*layout.grid, 4, 2);
        DungeonTest::DrawCheck draws;
        const std::string error = ErrorOf([&] { PlaceNodeRoom(layout, node); });
        SCOPED_TRACE(c.columns);
        EXPECT_TRUE(draws.Drew(c.draws));
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(layout.grid->rooms.size(), 1u);
        const RoomInstance& instance = layout.grid->rooms[0];
        EXPECT_EQ(instance.widthUnits, c.columns);
        // The node has no edges to take a type from, so its instance gets the default one.
        EXPECT_EQ(ResourcePath(instance.edgeType), RoomExitEdgeTypePath);
        // The node claims an area but no room is chosen for it yet.
        EXPECT_FALSE(instance.room);
        EXPECT_EQ(GridCell(*layout.grid, 3, 2), FirstInstanceCell);
    }
}

TEST_F(NodeAreas, ATemplateNodeNearTheBorderMovesLeftOverEarlierCells)
{
    RoomSetHandle set = AddSet(L"");
    const RoomHandle hall = GetRoomResource(L"Rooms/hall.arm");
    const EdgeTypeHandle hallEdge = GetEdgeTypeResource(L"Metadata/hall.et");
    OrientedRoom shaped;
    // Assigns just the base part; members that OrientedRoom itself adds keep their defaults until
    // they are set.
    static_cast<OrientedRoomRef&>(shaped) = MakeOrientedRoomRef(hall, 0);
    shaped.sides[3] = hallEdge.Get();
    // Template nodes look for their shape among the rooms without a type, hence the empty key.
    set->data.roomsByType[L""].push_back(shaped);

    DungeonNode& node = Node(9, 2);
    node.descriptions = {L"template"};
    node.height = 2;
    DungeonNode& other = Node(5, 2);
    Edge(node, 0, other, 0, L"Metadata/hall.et").isAccessible = 1;
    DungeonLayoutState layout = Layout(set);
    // Occupies the node's own cell beforehand as instance 0, cell value 2.
    PlaceRoom(*layout.grid, RoomPlacement{{}, 0, 1, 1}, 9, 2, {});
    PlaceNodeRoom(layout, node);

    ASSERT_EQ(layout.grid->rooms.size(), 2u);
    // The shape is two cells wide and the grid ends at column 9, so the area starts at 10 - 2 = 8.
    // Both cells hold 3, the value of instance 1, so the earlier instance has lost its cell but
    // stays in the list.
    EXPECT_EQ(GridCell(*layout.grid, 8, 2), 3u);
    EXPECT_EQ(GridCell(*layout.grid, 9, 2), 3u);
    const RoomInstance& instance = layout.grid->rooms[1];
    EXPECT_EQ((Point{int32_t(instance.x), int32_t(instance.y)}), (Point{8, 2}));
    EXPECT_FALSE(instance.room);
    // The height comes from the node, while the accessible mark was set on its edge.
    EXPECT_EQ(instance.heightOffset, 2);
    EXPECT_EQ(instance.accessible, 1);
    EXPECT_EQ(instance.impenetrable, 1);
    EXPECT_EQ(instance.edgeType, hallEdge);
    // The doors are copied from the exits of the matched room, although the instance doesn't name
    // that room.
    EXPECT_EQ(instance.doors.slots, hall->data.exits.slots);

    // No room of that shape, no edges, and a room wider than the grid.
    set->data.roomsByType.clear();
    EXPECT_NE(ErrorOf([&] { PlaceNodeRoom(layout, node); }).find("No matching rooms found for template node"),
              std::string::npos);
    DungeonNode& lone = Node(1, 1);
    lone.descriptions = {L"template"};
    // The set has no rooms at this point, so getting this error shows that edges are checked
    // before a shape is looked up.
    EXPECT_NE(ErrorOf([&] { PlaceNodeRoom(layout, lone); }).find("Template nodes must have at least one edge"),
              std::string::npos);
    // The list took a copy, so the widened shape has to be added again. Moving an area of 11
    // columns can't fit it into 10.
    shaped.width = 11;
    set->data.roomsByType[L""].push_back(shaped);
    EXPECT_NE(ErrorOf([&] { PlaceNodeRoom(layout, node); }).find("Room is too big to place: (11, 1) > (10, 8)"),
              std::string::npos);
}

TEST_F(NodeAreas, CellsAskedForTwoHeightsAreReserved)
{
    DungeonLayoutState layout = Layout(AddSet(L""));
    PlaceRoom(*layout.grid, RoomPlacement{{}, 0, 1, 1}, 0, 0, {});
    AddRequiredHeight(layout, {2, 2}, 1);
    // Asking for the same height again is no conflict and changes nothing.
    AddRequiredHeight(layout, {2, 2}, 1);
    AddRequiredHeight(layout, {3, 3}, 1);
    // A second, different height drops the recorded one and reserves the free cell, so nothing can
    // be asked of it later.
    AddRequiredHeight(layout, {3, 3}, -1);
    // Column 10 is just past the last column, and the request is ignored.
    AddRequiredHeight(layout, {10, 3}, 1);
    // An occupied cell keeps its room but loses the height.
    AddRequiredHeight(layout, {0, 0}, 1);
    AddRequiredHeight(layout, {0, 0}, 2);
    EXPECT_EQ(layout.requiredHeights.size(), 1u);
    EXPECT_EQ(layout.requiredHeights.at({2, 2}), 1);
    // A recorded height alone doesn't occupy the cell.
    EXPECT_EQ(GridCell(*layout.grid, 2, 2), FreeCell);
    EXPECT_EQ(GridCell(*layout.grid, 3, 3), ReservedCell);
    EXPECT_EQ(GridCell(*layout.grid, 0, 0), FirstInstanceCell);
    // A reserved cell takes no further height.
    AddRequiredHeight(layout, {3, 3}, 5);
    EXPECT_EQ(layout.requiredHeights.count({3, 3}), 0u);
}

TEST_F(NodeAreas, ATypedRoomAsksItsExitsHeightsOfTheCellsBeyond)
{
    // The 1 x 1 end room opens on top at height 0 and is closed elsewhere; turned by
    // 90 degrees its opening faces right.
    DungeonLayoutState layout = Layout(AddSet(L""));
    const RoomHandle end = GetRoomResource(L"Rooms/end.arm");
    // The settings start with the height offset 3. The room stands well inside the grid, so all
    // eight cells around it exist.
    PlaceRoom(*layout.grid, RoomPlacement{end, 1, 1, 1}, 4, 4, RoomInstanceSettings{3, {}, {}, 0, 1});
    // Takes the cell value of the instance, not its index in the list.
    AddRequiredHeightsAround(layout, FirstInstanceCell);
    // The offset 3 plus the exit height 0 gives 3, and the cells beside closed sides are asked for
    // it as well.
    for (const Point cell : {Point{4, 3}, Point{5, 4}, Point{4, 5}, Point{3, 4}})
        EXPECT_EQ(layout.requiredHeights.at(cell), 3) << cell.x << "," << cell.y;
    // The corners next to the opening are open; the two far ones are closed.
    EXPECT_EQ(layout.requiredHeights.count({3, 3}) + layout.requiredHeights.count({5, 3}) +
                  layout.requiredHeights.count({5, 5}) + layout.requiredHeights.count({3, 5}),
              2u);
}

TEST_F(NodeAreas, SpecialGraphNodesReserveTheirScaledArea)
{
    // b is added before a, yet a draw of 0 must give a: the candidates are ordered by name and not
    // by when they were added.
    AddGraph(L"Graphs/Special/b.dgr");
    AddGraph(L"Graphs/Special/a.dgr");
    // This folder holds a file, but not one ending in .dgr, so it offers no suitable graph.
    files_.Add(L"Graphs/Outdoor/a.tgr", L"x");
    struct Case {
        std::vector<std::wstring> descriptions;
        std::string error;
    };
    // The descriptions are a graph file or folder, then a width and a height. A missing or
    // negative size fails to parse.
    const Case cases[] = {
        {{L"Graphs/Special", L"10", L"7"}, ""},
        {{L"Graphs/Special/a.dgr", L"10"}, "Could not parse special graph node"},
        {{L"Graphs/Special/a.dgr", L"10", L"-7"}, "Could not parse special graph node"},
        {{L"Graphs/Outdoor", L"1", L"1"}, "No suitable graphs found in subdir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        graph_.Clear();
        // The scaled area is 15 x 10 in a grid of 20 x 12, so its origin can be at most (5, 2),
        // and the node's (18, 3) is pulled back to that.
        DungeonNode& node = Node(18, 3, L"graph");
        node.descriptions = c.descriptions;
        DungeonLayoutState layout = Layout(AddSet(L""), 20, 12);
        layout.sizePercent = 150;
        DungeonTest::DrawCheck draws(7);
        const std::string error = ErrorOf([&] { PlaceNodeRoom(layout, node); });
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(error, "");
        EXPECT_TRUE(draws.Drew({2}));
        // Restarting from the same seed repeats the draw and tells which graph was picked.
        Utility::SetRandomState(7);
        const std::wstring chosen = Utility::RandomBelow(2) == 0 ? L"Graphs/Special/a.dgr" : L"Graphs/Special/b.dgr";
        ASSERT_EQ(layout.grid->rooms.size(), 1u);
        const RoomInstance& instance = layout.grid->rooms[0];
        // The chosen file replaces the folder, while the sizes stay as written, before scaling.
        EXPECT_EQ(instance.names, (std::vector<std::wstring>{chosen, L"10", L"7"}));
        // At 150 percent 10 becomes 15, and 7 becomes 10.5, which is cut to 10.
        EXPECT_EQ(std::make_pair(instance.widthUnits, instance.heightUnits), std::make_pair(15u, 10u));
        // Moved back into the grid.
        EXPECT_EQ((Point{int32_t(instance.x), int32_t(instance.y)}), (Point{5, 2}));
        EXPECT_FALSE(instance.room);
    }
}

TEST_F(NodeAreas, TypedNodesTakeARoomOfTheirTypeThatFits)
{
    const RoomSetHandle set = AddSet(L"\"Rooms/hall.arm\"\r\n");
    const RoomList grid = MakeRoomGrid(L"graph", 10, 8, 10, 1);
    EXPECT_EQ(ErrorOf([&] { ClampToGrid(grid, {0, 0}, 12, 3); }),
              "\"Critical Terrain Generation Error\": Room is too big to place: (12, 3) > (10, 8)");
    // The largest x is 10 - 2 = 8, and a negative y is raised to 0.
    EXPECT_EQ(ClampToGrid(grid, {9, -2}, 2, 1), (Point{8, 0}));

    // Only candidates of the node's own orientation are taken.
    const RoomHandle hall = GetRoomResource(L"Rooms/hall.arm");
    DungeonNode& turned = Node(4, 4, L"hall");
    turned.orientation = 2;
    Point at;
    // The room itself would fit; its only candidate has orientation 0 while the node asks for 2.
    const std::vector<OrientedRoomRef> upright{MakeOrientedRoomRef(hall, 0)};
    EXPECT_NE(ErrorOf([&] { PickMatchingRoom(grid, upright, turned, {4, 4}, 0, at); })
                  .find("No suitable match found for room at position (4, 4) with type \"hall\"."),
              std::string::npos);

    // "graphs" is an ordinary room type.
    DungeonNode& graphs = Node(2, 3, L"graphs");
    graphs.descriptions = {L"x"};
    DungeonLayoutState layout = Layout(set);
    EXPECT_NE(ErrorOf([&] { PlaceNodeRoom(layout, graphs); })
                  .find("No suitable match found for room at position (2, 3) with type \"graphs\"."),
              std::string::npos);

    DungeonTest::DrawCheck draws;
    turned.descriptions = {L"accessible"};
    PlaceNodeRoom(layout, turned);
    // The failed attempt with the other node left no instance in this layout.
    ASSERT_EQ(layout.grid->rooms.size(), 1u);
    const RoomInstance& placed = layout.grid->rooms[0];
    EXPECT_EQ(placed.room, hall);
    EXPECT_EQ(placed.orientation, 2u);
    EXPECT_EQ(placed.accessible, 1);
    EXPECT_EQ(placed.impenetrable, 1);
    EXPECT_EQ(placed.names, turned.descriptions);
    // One draw over all the hall candidates, those of other orientations included, is enough: a
    // pick that doesn't fit leads to no second draw.
    const uint32_t candidates = static_cast<uint32_t>(set->data.FindRoomsWithExits(L"hall", {}).size());
    EXPECT_TRUE(draws.Drew({candidates}));
}
