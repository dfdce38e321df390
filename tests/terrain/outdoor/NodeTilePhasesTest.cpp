/*
 * Runs the passes that pick tiles for graph nodes, from node lists sorted by kind to tiles
 * standing in the map. The choosing passes add to a shared vector of placements, and the
 * whole-phase calls also put the tiles down, move the nodes onto the exits and pin them. Tests
 * that need lists finish the graph before calling Lists(), because the lists are taken from the
 * graph as it stands. Sides count clockwise from the top, 0 to 3, and a map cell is 23 units wide.
 */
#include "terrain/outdoor/NodeTilePhases.h"

#include <gmock/gmock.h>

#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/NodeTileFixture.h"
#include "terrain/outdoor/Repulsion.h"

using namespace Terrain::Generation::Outdoor;
using Terrain::Generation::CriticalTerrainGenerationError;

namespace OutdoorTest {
namespace {

using Terrain::Generation::Dungeon::NoSide;

class NodeTilePhases : public NodeTileTest {
protected:
    // The text of the CriticalTerrainGenerationError that `run` throws, "" for none.
    template <class Run> static std::string CriticalError(Run&& run)
    {
        // Only the critical type is caught; an unrelated exception leaves the helper and reaches
        // the test. A run that throws nothing gives an empty text, so the substring checks fail on
        // it.
        try {
            run();
        } catch (const CriticalTerrainGenerationError& error) {
            return error.what();
        }
        return "";
    }
};

// Every case starts at (12, 12), so a place that is kept shows as 12 on both axes. A new y is 10 -
// 1 = 9 at snap 3 and at snap 1 alike, because 9 is a multiple of both.
TEST_F(NodeTilePhases, RecentringSnapsToTheNearestMultipleAndKeepsAPlaceThatIsTaken)
{
    const TileHandle tile = TerrainTest::MakeTileFile(files_, L"Art/square.tdt", 2, 2);
    struct Case {
        int32_t nodeCell;
        int32_t snap;
        bool taken;
        int32_t x;
    };
    const Case cases[] = {
        // Node cell - half the width: 7 snaps down to 6, 8 up to 9.
        {8, 3, false, 6},
        {9, 3, false, 9},
        {8, 1, false, 7},
        // The re-centred tile would overlap a placed one: the old place stays.
        {8, 3, true, 12},
    };
    for (const Case& c : cases) {
        graph_.nodes.clear();
        OutdoorNode& node = Node(23 * c.nodeCell + 5, 23 * 10 + 5);
        Lists();
        // The blocker goes in after Lists() has made the generator. Cell (7, 9) lies under a 2 x 2
        // tile at (6, 9) but not under the old place, which covers cells 12 and 13.
        if (c.taken) Block(7, 9);
        std::vector<NodeTilePlacement> placements{Placement(tile, node, {12, 12}, {NoSide, NoSide, NoSide, NoSide}, c.snap)};
        RecentrePlacements(placements, *generator_);
        EXPECT_EQ(placements[0].position.x, c.x) << c.nodeCell << " " << c.snap << " " << c.taken;
        EXPECT_EQ(placements[0].position.y, c.taken ? 12 : 9);
    }
}

// The node's cell is (0, 10), so centring alone would give x = 0 - 1 = -1. The big edge on the
// left side needs three cells between the tile and the border, which makes x 3, also a multiple of
// the snap.
TEST_F(NodeTilePhases, RecentringKeepsTheEdgesMarginFromTheBorder)
{
    const TileHandle tile = MakeNodeTile(L"Art/bigleft.tdt", 2, 2, {{{}, {}, {}, {L"big", 1}}});
    OutdoorNode& node = Node(10, 240);
    Lists();
    std::vector<NodeTilePlacement> placements{Placement(tile, node, {12, 12}, {3, NoSide, NoSide, NoSide}, 3)};
    RecentrePlacements(placements, *generator_);
    EXPECT_EQ(placements[0].position, (Point{3, 9}));
}

TEST_F(NodeTilePhases, TheFirstPhaseTilesSpecialNodesAndLeavesVirtualJunctionsWithoutATileTileless)
{
    AddNodeTile(L"Art/camp.tdt", 1, 1, {{{}, {L"path", 1}, {}, {L"path", 1}}}, L"camp");
    OutdoorNode& camp = Junction(15, 15, {{-1, 0}, {1, 0}});
    camp.type = L"camp";
    OutdoorNode& ford = Junction(5, 15, {{0, -1}, {1, 0}});
    OutdoorNode& roadEnd = Node(ford.x, ford.y + 200);
    Edge(ford, roadEnd, L"road");
    NodeLists& lists = Lists();
    // One road edge is enough to make a node virtual: ford has two path edges beside it, roadEnd
    // has nothing else.
    ASSERT_EQ(lists.virtualNodes, (std::vector<OutdoorNode*>{&ford, &roadEnd}));
    std::vector<NodeTilePlacement> placements;
    const DrawCheck draws;
    TileSpecialAndVirtualNodes(lists, placements);
    // The tileless nodes add no draw. An extra one would shift all later draws, and with them the
    // map that a seed gives.
    EXPECT_TRUE(draws.Drew({1}));
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0].name, L"Art/camp.tdt");
    EXPECT_EQ(placements[0].node, &camp);
    EXPECT_EQ(lists.tilelessVirtualNodes, (std::vector<OutdoorNode*>{&ford, &roadEnd}));
}

TEST_F(NodeTilePhases, TheWholeFirstPhasePlacesTheTilesAndPinsTheirNodes)
{
    AddNodeTile(L"Art/camp.tdt", 1, 1, {{{}, {L"path", 1}, {}, {L"path", 1}}}, L"camp");
    OutdoorNode& camp = Junction(15, 15, {{-1, 0}, {1, 0}});
    camp.type = L"camp";
    NodeLists& lists = Lists();
    PlaceSpecialAndVirtualNodeTiles(lists);
    EXPECT_EQ(TileAt(15, 15), L"Art/camp.tdt");
    EXPECT_TRUE(camp.pinned);
    // Split at the two exits: the camp keeps its first edge and a new node the second.
    EXPECT_EQ(At(camp), (Point{345, 356}));
    // Cell 15 starts at unit 23 x 15 = 345. The left exit is at x 345 and the right one at 345 +
    // 22 = 367, both at offset 1, which is 11 units down: 345 + 11 = 356.
    EXPECT_EQ(At(*graph_.nodes.back()), (Point{367, 356}));
    EXPECT_TRUE(static_cast<const OutdoorNode&>(*graph_.nodes.back()).pinned);
}

// The key gives one cell for path, three for big and 2 x 3 = 6 for the virtual road; the side
// without an edge adds nothing. In units the rectangle is (92, 207) to (345, 276).
TEST_F(NodeTilePhases, APlacementsRectangleIsWidenedByTheEdgesOnItsKeyAndAVirtualOneCountsTwice)
{
    const TileHandle tile =
        MakeNodeTile(L"Art/wide.tdt", 2, 2, {{{L"path", 1}, {L"big", 1}, {}, {L"road", 1, 4}}});
    OutdoorNode& node = Node(250, 250);
    const NodeTileRect rect(Placement(tile, node, {10, 10}, {NoSide, NoSide, NoSide, NoSide}, 3));
    EXPECT_EQ((std::vector<int32_t>{rect.x0, rect.y0, rect.x1, rect.y1}),
              (std::vector<int32_t>{23 * (10 - 6), 23 * (10 - 1), 23 * (12 + 3), 23 * 12}));
    EXPECT_EQ(rect.node, &node);
}

// The push on a node falls off linearly over 138 units from the widened tile. Bend is 345 - 300 =
// 45 above it, so it moves by (138 - 45) x 23 / (138 + 23) = 13.28, cut to 13, where 23 is half
// the rectangle's height.
TEST_F(NodeTilePhases, TheWholeSecondPhasePushesNodesWithMoreThanOneEdgeAndPlaces)
{
    AddNodeTile(L"Art/tee.tdt", 1, 1, {{{}, {L"path", 1}, {L"path", 1}, {L"path", 1}}});
    OutdoorNode& tee = Junction(15, 15, {{-1, 0}, {1, 0}, {0, 1}});
    // Above the tee's tile (units 322-391 across, 345-391 down with its edges' cells).
    OutdoorNode& bend = Node(356, 300);
    Edge(bend, Node(100, 300), L"path");
    Edge(bend, Node(600, 300), L"path");
    // Left of it, with one edge.
    OutdoorNode& end = Node(300, 356);
    // End is only 322 - 300 = 22 units from the widened tile, well within range; having a single
    // edge is what keeps it in place in this phase.
    Edge(end, Node(100, 356), L"path");
    NodeLists& lists = Lists();
    ASSERT_EQ(lists.plainNodes, (std::vector<OutdoorNode*>{&tee}));
    const size_t before = graph_.nodes.size();
    const DrawCheck draws;
    PlacePlainNodeTiles(lists);
    EXPECT_TRUE(draws.Drew({1}));
    EXPECT_EQ(At(bend), (Point{356, 287})) << "pushed up by (300 - 345 + 138) x -23 / 161";
    EXPECT_EQ(At(end), (Point{300, 356}));
    EXPECT_EQ(TileAt(15, 15), L"Art/tee.tdt");
    // Three edges need three exits: the tee itself takes one and a new node each of the other two.
    EXPECT_EQ(graph_.nodes.size(), before + 2);
    EXPECT_TRUE(tee.pinned);
}

// The tile set stays empty here. Both passes throw instead of leaving the node bare, and neither
// adds a placement before it does.
TEST_F(NodeTilePhases, ANodeThatMustHaveATileAndFindsNoneIsACriticalError)
{
    OutdoorNode& camp = Junction(15, 15, {{-1, 0}, {1, 0}});
    camp.type = L"camp";
    NodeLists& special = Lists();
    std::vector<NodeTilePlacement> placements;
    EXPECT_THAT(CriticalError([&] { TileSpecialAndVirtualNodes(special, placements); }),
                testing::HasSubstr("Could not tilise special node at (356, 356) with type \"camp\""));

    graph_.nodes.clear();
    graph_.edges.clear();
    Junction(15, 15, {{-1, 0}, {0, 1}, {1, 0}});
    // Lists() replaces the stored lists, so `special` refers to a destroyed object from here on
    // and must not be used again.
    NodeLists& plain = Lists();
    EXPECT_THAT(CriticalError([&] { TilePlainNodes(plain, placements); }),
                testing::HasSubstr("Failed to place non-virtual node at (356, 356)"));
    EXPECT_TRUE(placements.empty());
}

// The map is 30 x 23 = 690 units wide, so the pinned coordinate is -1 or 690, one unit outside. A
// node in a corner cell moves on both axes, and the edge's offset points back into the map.
TEST_F(NodeTilePhases, ABorderEndNodeIsPinnedJustBeyondTheMapEdgeInsteadOfTiled)
{
    struct Case {
        Point at;
        Point toward;
        Point pinned;
        Point offset;
    };
    const Case cases[] = {
        {{5, 240}, {1, 0}, {-1, 240}, {1, 0}},
        {{240, 10}, {0, 1}, {240, -1}, {0, 1}},
        {{685, 685}, {-1, -1}, {690, 690}, {-1, -1}},
    };
    for (const Case& c : cases) {
        graph_.nodes.clear();
        graph_.edges.clear();
        OutdoorNode& end = Node(c.at.x, c.at.y);
        // The border node is passed as the second end, which is why the inward direction is looked
        // for in endOffset.
        OutdoorEdge& edge = Edge(Node(c.at.x + 200 * c.toward.x, c.at.y + 200 * c.toward.y), end, L"path");
        NodeLists& lists = Lists();
        ASSERT_EQ(lists.plainNodes, (std::vector<OutdoorNode*>{&end}));
        std::vector<NodeTilePlacement> placements;
        const DrawCheck draws;
        TilePlainNodes(lists, placements);
        EXPECT_TRUE(draws.Drew({}));
        EXPECT_TRUE(placements.empty());
        EXPECT_EQ(At(end), c.pinned);
        EXPECT_EQ(edge.endOffset, c.offset);
        EXPECT_TRUE(end.pinned);
    }
}

TEST_F(NodeTilePhases, DescribedNodesArePlacedAtOnceAndThoseWithoutATileAreLeft)
{
    AddNodeTile(L"Art/well.tdt", 1, 1, {});
    OutdoorNode& well = Node(23 * 4 + 5, 23 * 6 + 5);
    well.descriptions = {L"Metadata/well.dsc"};
    NodeLists& lists = Lists();
    ASSERT_EQ(lists.describedNodes, (std::vector<OutdoorNode*>{&well}));
    TileDescribedNodes(lists);
    EXPECT_EQ(TileAt(4, 6), L"Art/well.tdt");
    EXPECT_EQ(*map_.GetCellTags(4, 6), well.descriptions);
    EXPECT_TRUE(well.pinned);

    // With no tiles to choose from, a described node is skipped without an error, unlike the
    // special and plain nodes above.
    tileSet_ = TileSet();
    OutdoorNode& stone = Node(23 * 8, 23 * 8);
    stone.descriptions = {L"Metadata/stone.dsc"};
    NodeLists& bare = Lists();
    TileDescribedNodes(bare);
    EXPECT_EQ(TileAt(8, 8), L"");
    EXPECT_FALSE(stone.pinned);
}

// Orientation 8 leaves the choice to the entries, each of which then offers its own orientation,
// here 2 and 5. A lower value, such as 3, overrides both entries and skips the test of the edges,
// so even the linked node gets this exitless room twice.
TEST_F(NodeTilePhases, RoomEntriesTakeAFixedOrientationOrMustFitTheEdgesOfAnOrientationAnyNode)
{
    const RoomHandle room = MakeRoom(L"Rooms/hut.arm");
    const std::vector<OrientedRoomRef> entries{MakeOrientedRoomRef(room, 2), MakeOrientedRoomRef(room, 5)};
    OutdoorNode& lone = Node(100, 100);
    OutdoorNode& linked = Junction(10, 10, {{1, 0}});
    struct Case {
        OutdoorNode* node;
        uint32_t orientation;
        Terrain::Generation::Dungeon::SideAssignment sides;
        std::vector<uint32_t> orientations;
        const char* what;
    };
    const Case cases[] = {
        {&linked, 3, {1, NoSide, NoSide, NoSide}, {3, 3}, "a fixed orientation for every entry"},
        {&lone, 8, {NoSide, NoSide, NoSide, NoSide}, {2, 5}, "no edges: every entry fits"},
        {&linked, 8, {1, NoSide, NoSide, NoSide}, {}, "the room has no edge on the right"},
    };
    for (const Case& c : cases) {
        c.node->orientation = c.orientation;
        const std::vector<NodeTileCandidate> found = RoomCandidates(entries, *c.node, c.sides);
        std::vector<uint32_t> orientations;
        for (const NodeTileCandidate& candidate : found) {
            orientations.push_back(candidate.orientation);
            EXPECT_EQ(candidate.name, L"Rooms/hut.arm") << c.what;
            // The key has to be turned by the candidate's final orientation, not by the one stored
            // in the entry.
            EXPECT_EQ(candidate.key.Words(), MakeOrientedTileKey(room->data.key, candidate.orientation).Words())
                << c.what;
        }
        EXPECT_EQ(orientations, c.orientations) << c.what;
    }
}

// The tile is in the set under orientation 0 only, yet the node's own orientation decides. Each
// side moves on by one: the first edge leaves left, 3 + 1 wraps to 0, and the second leaves right,
// 1 + 1 = 2.
TEST_F(NodeTilePhases, AFixedOrientationTileTurnsTheNodesSidesToItsKey)
{
    AddNodeTile(L"Art/straight.tdt", 1, 1, {{{}, {L"path", 1}, {}, {L"path", 1}}});
    OutdoorNode& node = Junction(10, 10, {{-1, 0}, {1, 0}});
    node.orientation = 1;
    NodeLists& lists = Lists();
    const NodeTilePlacement p = FindNodeTilePlacement(lists, node);
    EXPECT_EQ(p.name, L"Art/straight.tdt");
    EXPECT_EQ(p.orientation, 1u);
    // Turned a quarter, the tile's openings are at the top and the bottom.
    EXPECT_TRUE(p.key.edges[0] && p.key.edges[2] && !p.key.edges[1] && !p.key.edges[3]);
    EXPECT_EQ(p.sides, (Terrain::Generation::Dungeon::SideAssignment{0, 2, NoSide, NoSide}));
}

}  // namespace
}  // namespace OutdoorTest
