/*
 * Covers putting down a single tile for a node: snapping its position, searching for a free place,
 * stamping the map and tying the node's edges to the tile's exits. PlaceNodeTile does the whole
 * sequence and changes the placement passed in, the node, its edges and the map, while FitNodeTile
 * is used for the search alone. Placements are built by hand, so no tile is picked from a set.
 * Offsets along a side take three steps per cell: 1, 4 and 7 are the middles of cells 0, 1 and 2,
 * each 11 units in.
 */
#include "terrain/outdoor/NodeTiles.h"

#include <gmock/gmock.h>

#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/NodeTileFixture.h"

using namespace Terrain::Generation::Outdoor;
using Terrain::Generation::TerrainGenerationFailure;
using Terrain::Generation::Dungeon::SideAssignment;

namespace OutdoorTest {
namespace {

using Terrain::Generation::Dungeon::NoSide;

// With n = 3, 4 leaves remainder 1 and goes down to 3, while 8 leaves 2 and goes up to 9. An n of
// 0 has to return the point unchanged, since there is nothing to divide by.
TEST(SnapToGrid, RoundsEachCoordinateToTheNearestMultiple)
{
    struct Case {
        int32_t n;
        Point in;
        Point out;
    };
    const Case cases[] = {
        {3, {4, 7}, {3, 6}}, {3, {8, 5}, {9, 6}}, {3, {9, 0}, {9, 0}},
        // A remainder of exactly n / 2 rounds down.
        {2, {5, 7}, {4, 6}},
        {1, {4, 7}, {4, 7}},  {0, {4, 7}, {4, 7}},
    };
    for (const Case& c : cases) EXPECT_EQ(SnapToGrid(c.n, c.in), c.out) << c.n << " " << c.in.x << "," << c.in.y;
}

class NodeTiles : public NodeTileTest {};

// Position (4, 7) becomes (3, 6), and the placement itself is updated, so callers see the final
// place. Cell (5, 7) tells the two apart: only a tile left at (4, 7) would cover it.
TEST_F(NodeTiles, ASnapThreeTileIsSnappedBeforeItIsPlaced)
{
    const TileHandle tile = MakeNodeTile(L"Art/bigend.tdt", 2, 2, {{{}, {L"big", 1}, {}, {}}});
    OutdoorNode& node = Junction(5, 8, {{1, 0}}, L"big");
    NodeLists& lists = Lists();
    NodeTilePlacement p = Placement(tile, node, {4, 7}, {1, NoSide, NoSide, NoSide}, 3);
    PlaceNodeTile(p, lists);
    EXPECT_EQ(p.position, (Point{3, 6}));
    EXPECT_EQ(TileAt(3, 6), L"Art/bigend.tdt");
    EXPECT_EQ(TileAt(4, 7), L"Art/bigend.tdt");
    EXPECT_EQ(TileAt(5, 7), L"");
    // The edge leaves at offset 1 of the right side: (23 x 2 - 1, 11) from the tile.
    EXPECT_EQ(At(node), (Point{69 + 45, 138 + 11}));
    EXPECT_TRUE(node.pinned);
}

// Each round blocks the start and the first `taken` places, so the next place on the spiral is the
// only right answer. With snap 2 and one place taken, (10, 8) is occupied and the tile goes to (10
// + 2, 10 - 2) = (12, 8). Scaling the steps keeps the tile on its grid.
TEST_F(NodeTiles, ATakenPlaceIsLeftAlongASpiralInStepsOfTheSnap)
{
    const TileHandle tile = TerrainTest::MakeTileFile(files_, L"Art/dot.tdt", 1, 1);
    // The spiral's first steps from (10, 10).
    const Point spiral[] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {-1, -2}, {0, -2}};
    for (const int32_t snap : {1, 2}) {
        for (size_t taken = 0; taken < std::size(spiral); ++taken) {
            graph_.nodes.clear();
            OutdoorNode& node = Node(241, 241);
            NodeLists& lists = Lists();
            Block(10, 10);
            for (size_t k = 0; k < taken; ++k) Block(10 + snap * spiral[k].x, 10 + snap * spiral[k].y);
            NodeTilePlacement p = Placement(tile, node, {10, 10}, {NoSide, NoSide, NoSide, NoSide}, snap);
            ASSERT_TRUE(FitNodeTile(p, lists));
            EXPECT_EQ(p.position, (Point{10 + snap * spiral[taken].x, 10 + snap * spiral[taken].y}))
                << "snap " << snap << ", " << taken << " taken";
        }
    }
}

// The node has an edge, unlike the one in the next test, which settles for a taken cell. With all
// nine cells of the 3 x 3 map blocked the search must end in a failure rather than go on outside
// the map.
TEST_F(NodeTiles, ATileWithNoFreePlaceFailsAsOverlapping)
{
    // The size has to be set before Lists() builds the generator over the graph.
    graph_.width = graph_.height = 3;
    const TileHandle tile = TerrainTest::MakeTileFile(files_, L"Art/dot.tdt", 1, 1);
    OutdoorNode& node = Node(34, 34);
    Edge(node, Node(60, 34), L"path");
    NodeLists& lists = Lists();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) Block(x, y);
    NodeTilePlacement p = Placement(tile, node, {1, 1}, {NoSide, NoSide, NoSide, NoSide}, 1);
    try {
        PlaceNodeTile(p, lists);
        FAIL() << "placed";
    } catch (const TerrainGenerationFailure& failure) {
        EXPECT_THAT(failure.what(), testing::HasSubstr("Overlapping node tiles at (1, 1)"));
    }
}

// The tile is dropped but the node is still handled: its descriptions go to the cell's tags and it
// is pinned where it stands, 5 x 23 + 4 = 119 and 6 x 23 + 4 = 142.
TEST_F(NodeTiles, AnEdgelessNodeOverATakenCellKeepsTheCellsTileAndRecordsItsDescriptions)
{
    const TileHandle tile = TerrainTest::MakeTileFile(files_, L"Art/dot.tdt", 1, 1);
    OutdoorNode& node = Node(5 * 23 + 4, 6 * 23 + 4);
    node.descriptions = {L"Metadata/well.dsc"};
    NodeLists& lists = Lists();
    Block(5, 6);
    NodeTilePlacement p = Placement(tile, node, {5, 6}, {NoSide, NoSide, NoSide, NoSide}, 0);
    PlaceNodeTile(p, lists);
    EXPECT_EQ(TileAt(5, 6), L"Art/blocker.tdt");
    ASSERT_TRUE(map_.GetCellTags(5, 6));
    EXPECT_EQ(*map_.GetCellTags(5, 6), node.descriptions);
    EXPECT_TRUE(node.pinned);
    EXPECT_EQ(At(node), (Point{119, 142}));

    // On a free cell the tile is placed and the cell records the descriptions too.
    NodeTilePlacement free = Placement(tile, node, {7, 6}, {NoSide, NoSide, NoSide, NoSide}, 0);
    PlaceNodeTile(free, lists);
    EXPECT_EQ(TileAt(7, 6), L"Art/dot.tdt");
    EXPECT_EQ(*map_.GetCellTags(7, 6), node.descriptions);
}

// The tile covers units 230 to 298 on both axes. The hub can keep only one edge on its exit, so
// three new nodes take the others, and each of the four ends up with a single edge.
TEST_F(NodeTiles, AFourEdgeJunctionBecomesFourPinnedNodesOnTheExits)
{
    const TileHandle tile =
        MakeNodeTile(L"Art/cross.tdt", 3, 3, {{{L"path", 4}, {L"path", 4}, {L"path", 4}, {L"path", 4}}});
    OutdoorNode& hub = Node(264, 264);
    OutdoorNode& up = Node(264, 30);
    OutdoorNode& right = Node(500, 264);
    OutdoorNode& down = Node(264, 500);
    OutdoorNode& left = Node(30, 264);
    // Route points inside the tile are cut from the hub's end: leading points of an
    // edge that starts there, trailing ones of an edge that ends there.
    OutdoorEdge& e0 = Edge(hub, up, L"path", {{260, 250}, {262, 200}, {262, 240}});
    OutdoorEdge& e1 = Edge(hub, right, L"path", {{290, 264}, {320, 264}});
    OutdoorEdge& e2 = Edge(down, hub, L"path", {{264, 400}, {264, 290}, {264, 350}});
    OutdoorEdge& e3 = Edge(left, hub, L"path", {{100, 264}});
    NodeLists& lists = Lists();
    const size_t before = graph_.nodes.size();
    NodeTilePlacement p = Placement(tile, hub, {10, 10}, {0, 1, 2, 3}, 1);
    PlaceNodeTile(p, lists);
    ASSERT_EQ(graph_.nodes.size(), before + 3);
    // Offset 4 is cell 1 at 11 points in: the middle of each side.
    const Point exits[] = {{264, 230}, {298, 264}, {264, 298}, {230, 264}};
    const OutdoorEdge* edges[] = {&e0, &e1, &e2, &e3};
    for (size_t i = 0; i < 4; ++i) {
        // The end at the tile is whichever one is not a far node: e0 and e1 start there, e2 and e3
        // end there. The hub cannot be compared directly, as it holds just one of the edges now.
        const GraphNode* end = edges[i]->first == &up || edges[i]->first == &right || edges[i]->first == &down ||
                                       edges[i]->first == &left
                                   ? edges[i]->second
                                   : edges[i]->first;
        EXPECT_EQ(At(*end), exits[i]) << i;
        EXPECT_TRUE(static_cast<const OutdoorNode*>(end)->pinned) << i;
        EXPECT_EQ(end->Degree(), 1u) << i;
    }
    // Cutting from the start stops at the first point outside the tile, (262, 200), so (262, 240)
    // behind it stays although it is inside.
    EXPECT_EQ(e0.points, (std::vector<Point>{{262, 200}, {262, 240}}));
    EXPECT_EQ(e1.points, (std::vector<Point>{{320, 264}}));
    // On an edge that ends at the hub, the first inside point (264, 290) is cut together with what
    // follows it, including (264, 350).
    EXPECT_EQ(e2.points, (std::vector<Point>{{264, 400}}));
    EXPECT_EQ(e3.points, (std::vector<Point>{{100, 264}}));
    // The offsets point out of the tile, and they belong to the edge's start or end according to
    // which one meets the hub.
    EXPECT_EQ(e0.startOffset, (Point{0, -1}));
    EXPECT_EQ(e1.startOffset, (Point{1, 0}));
    EXPECT_EQ(e2.endOffset, (Point{0, 1}));
    EXPECT_EQ(e3.endOffset, (Point{-1, 0}));
    for (int32_t y = 10; y < 13; ++y)
        for (int32_t x = 10; x < 13; ++x) EXPECT_EQ(TileAt(x, y), L"Art/cross.tdt");
}

// The road is a virtual edge, so it leaves through two openings instead of one. The position (9,
// 9) is already a multiple of 3 and stays.
TEST_F(NodeTiles, AVirtualEdgeGetsItsTwoBorderPointsOnItsSide)
{
    const TileHandle tile = MakeNodeTile(L"Art/roadend.tdt", 3, 3, {{{}, {L"road", 1, 7}, {}, {}}});
    OutdoorNode& node = Junction(10, 10, {{1, 0}}, L"road");
    OutdoorEdge& road = static_cast<OutdoorEdge&>(*node.edges[0]);
    NodeLists& lists = Lists();
    NodeTilePlacement p = Placement(tile, node, {9, 9}, {1, NoSide, NoSide, NoSide}, 3);
    ASSERT_EQ(p.key.offsetA[1], 1);
    ASSERT_EQ(p.key.offsetB[1], 7);
    PlaceNodeTile(p, lists);
    // Offsets 1 and 7 of the right side: 11 and 23 x 2 + 11 points down the border.
    const Point a{207 + 68, 207 + 11}, b{207 + 68, 207 + 57};
    const auto& ends = road.virtualEnds[0];
    EXPECT_TRUE((ends[0] == a && ends[1] == b) || (ends[0] == b && ends[1] == a));
    // Going right, the first point ends on the left hand: above.
    EXPECT_EQ(ends[0], a);
    // The node stands midway between the two border points: (218 + 264) / 2 = 241.
    EXPECT_EQ(At(node), (Point{275, 241}));
    EXPECT_EQ(road.startOffset, (Point{1, 0}));
    EXPECT_TRUE(road.endStarted[0]);
}

TEST_F(NodeTiles, ARoomIsStampedAndRecordedForItsNode)
{
    const RoomHandle room = MakeRoom(L"Rooms/hut.arm");
    OutdoorNode& node = Node(23 * 6 + 5, 23 * 4 + 5);
    node.height = 2;
    node.descriptions = {L"Metadata/hut.dsc"};
    NodeLists& lists = Lists();
    // Filled in by hand because Placement() takes a tile, not a room. The key must be turned by
    // the same orientation that is stored beside it.
    NodeTilePlacement p;
    p.name = L"Rooms/hut.arm";
    p.key = MakeOrientedTileKey(room->data.key, 1);
    p.orientation = 1;
    p.position = {6, 4};
    p.node = &node;
    PlaceNodeTile(p, lists);
    ASSERT_EQ(graph_.placedRooms.size(), 1u);
    const PlacedRoom& placed = graph_.placedRooms[0];
    EXPECT_EQ(placed.room.Get(), room.Get());
    EXPECT_EQ((Point{placed.x, placed.y}), (Point{6, 4}));
    EXPECT_EQ(placed.orientation, 1);
    EXPECT_EQ(placed.node, &node);
    // The height comes from the node; the placement is not given one.
    EXPECT_EQ(placed.height, 2);
    ASSERT_TRUE(map_.GetCellTags(6, 4));
    EXPECT_EQ(*map_.GetCellTags(6, 4), node.descriptions);
    EXPECT_TRUE(node.pinned);
}

}  // namespace
}  // namespace OutdoorTest
