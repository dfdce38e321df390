/*
 * Exercises the choice of a tile for an outdoor node, from the search by edge sides to the final
 * orientation. A junction's edges become a key of sides and edge types, that key selects candidate
 * tiles, and a random start decides which of them is tried first against the map and its
 * neighbours. Separate cases cover the steps around the search: margins to the border, openings of
 * adjacent tiles, border-facing sides and free turning. Cases run in loops over shared fixture
 * state, so they clear the graph they reuse, fill it before calling Lists(), and put neighbouring
 * tiles or blocks on the map only afterwards.
 */
#include "terrain/outdoor/NodeTileCandidates.h"

#include <algorithm>

#include "app/Random.h"
#include "terrain/outdoor/NodeTileFixture.h"

using namespace Terrain::Generation::Outdoor;
using Terrain::Generation::Dungeon::SideAssignment;

namespace OutdoorTest {
namespace {

using Terrain::Generation::Dungeon::NoSide;

class NodeTileCandidates : public NodeTileTest {};

TEST_F(NodeTileCandidates, AThreeEdgeJunctionWithATypeMovesAnEdgeIntoTheFreeSideEitherWay)
{
    // Sides count clockwise: 0 top, 1 right, 2 bottom, 3 left. Entry i of `sides` is the side
    // taken by the node's edge i, with NoSide for unused entries.
    struct Case {
        std::wstring type;
        std::array<TileSide, 4> tile;
        SideAssignment sides;
        size_t candidates;
    };
    const TileSide path{L"path", 1};
    const Case cases[] = {
        // The edge after the free left side moves back into it...
        {L"camp", {{{}, path, path, path}}, {3, 1, 2, NoSide}, 1},
        // ...else the edge before it moves forward.
        {L"camp", {{path, path, {}, path}}, {0, 1, 3, NoSide}, 1},
        // An untyped junction keeps its sides and finds nothing.
        {L"", {{{}, path, path, path}}, {0, 1, 2, NoSide}, 0},
    };
    for (const Case& c : cases) {
        graph_.nodes.clear();
        graph_.edges.clear();
        // A fresh set keeps the previous case's tile from matching; with it left in, the second
        // junction could still find the first tile.
        tileSet_ = TileSet();
        OutdoorNode& node = Junction(10, 10, {{0, -1}, {1, 0}, {0, 1}});
        node.type = c.type;
        // Each case its own file: a loaded tile stays cached by its path.
        AddNodeTile(L"Art/three" + std::to_wstring(&c - cases) + L".tdt", 1, 1, c.tile, c.type);
        NodeLists& lists = Lists();
        SideKey key;
        ASSERT_TRUE(SideEdgeTypesOfNode(node, key));
        // The starting assignment is pinned here because the search rewrites the key in place. Any
        // difference afterwards, such as edge 0 going from side 0 to side 3, comes from
        // FindNodeTileCandidates.
        ASSERT_EQ(key.sides, (SideAssignment{0, 1, 2, NoSide}));
        const std::vector<NodeTileCandidate> found = FindNodeTileCandidates(lists, node, key);
        EXPECT_EQ(found.size(), c.candidates) << c.sides[0];
        EXPECT_EQ(key.sides, c.sides);
        // The edge types must move along with the sides: after {0, 1, 2} becomes {3, 1, 2},
        // types[3] is set and types[0] is empty.
        for (uint32_t s = 0; s < 4; ++s)
            EXPECT_EQ(bool(key.types[s]), std::find(c.sides.begin(), c.sides.end(), s) != c.sides.end()) << s;
    }
}

TEST_F(NodeTileCandidates, OneDrawPicksTheFirstCandidateTriedAndTheRingGoesOnFromThere)
{
    // Five tiles of one key whose right openings lie at thirds 0, 1, 2, 1 and 0; the
    // tile right of the node's cell has its left opening in the middle, so only the
    // second and the fourth line up.
    const int32_t right[] = {0, 1, 2, 1, 0};
    for (int i = 0; i < 5; ++i)
        AddNodeTile(L"Art/ring" + std::to_wstring(i) + L".tdt", 1, 1, {{{}, {L"path", right[i]}, {}, {L"path", 1}}});
    const TileHandle neighbour = MakeNodeTile(L"Art/beside.tdt", 1, 1, {{{}, {}, {}, {L"path", 1}}});
    // Indexed by the drawn start. Start 2 rejects ring2 and takes ring3; start 4 rejects ring4,
    // wraps to ring0, rejects that too and ends at ring1.
    const std::wstring expected[] = {L"Art/ring1.tdt", L"Art/ring1.tdt", L"Art/ring3.tdt", L"Art/ring3.tdt",
                                     L"Art/ring1.tdt"};
    for (uint32_t start = 0; start < 5; ++start) {
        // Looks for a seed whose first RandomBelow(5) gives the wanted start. The search uses up
        // that draw, so the same seed is handed to DrawCheck below and the placement sees it
        // again.
        uint32_t seed = 1;
        for (;; ++seed) {
            Utility::SetRandomState(seed);
            if (Utility::RandomBelow(5) == start) break;
        }
        graph_.nodes.clear();
        graph_.edges.clear();
        OutdoorNode& node = Junction(10, 10, {{-1, 0}, {1, 0}});
        NodeLists& lists = Lists();
        map_.PlaceTileGroup(11, 10, neighbour, 0, 0);
        const DrawCheck draws(seed);
        const NodeTilePlacement p = FindNodeTilePlacement(lists, node);
        // The bound is the number of tiles matching the key, not the two that line up, and
        // rejected candidates cost no further draw.
        EXPECT_TRUE(draws.Drew({5}));
        EXPECT_EQ(p.name, expected[start]) << "start " << start;
        EXPECT_EQ(p.position, (Point{10, 10}));
        EXPECT_EQ(p.sides, (SideAssignment{3, 1, NoSide, NoSide}));
        EXPECT_EQ(p.node, &node);
        EXPECT_EQ(p.snap, 1);
    }
}

TEST_F(NodeTileCandidates, AnOpeningThatDoesNotMeetTheNeighboursOpeningConflicts)
{
    // The candidate's right opening in the middle of its one cell; the neighbour's
    // left opening counted up from its bottom, on a one- or two-cell side.
    struct Case {
        int32_t height;
        int32_t facing;
        bool conflict;
        const char* what;
    };
    // Counted from the top, the neighbour's opening lies at third 3 * height - 1 - facing, and it
    // must equal the candidate's 1. Height 1 with facing 0 gives 2, a conflict; height 2 with
    // facing 4 gives 6 - 1 - 4 = 1, a match; height 2 with facing 1 gives 4, a conflict.
    const Case cases[] = {
        {1, 1, false, "in line"},
        {1, 0, true, "one third further down"},
        {1, 2, true, "one third further up"},
        {2, 4, false, "in line on the lower cell of a two-cell side"},
        {2, 1, true, "a cell too low"},
    };
    for (const Case& c : cases) {
        graph_.nodes.clear();
        const TileHandle beside = MakeNodeTile(L"Art/beside" + std::to_wstring(&c - cases) + L".tdt", 1, c.height,
                                               {{{}, {}, {}, {L"path", c.facing}}});
        NodeLists& lists = Lists();
        map_.PlaceTileGroup(11, 10, beside, 0, 0);
        NodeTileCandidate candidate;
        candidate.key.width = candidate.key.height = 1;
        candidate.key.edges[1] = Type(L"path");
        candidate.key.offsetA[1] = 1;
        EXPECT_EQ(NeighbourOpeningConflict(lists, {10, 10}, candidate), c.conflict) << c.what;
        // A side without an edge type looks at nothing.
        candidate.key.edges[1] = EdgeTypeHandle();
        // Holds for the rows that conflicted above as well, since the neighbour and the offset are
        // unchanged and just the edge type is gone.
        EXPECT_FALSE(NeighbourOpeningConflict(lists, {10, 10}, candidate)) << c.what;
    }
}

TEST(ClampToEdgeMargins, KeepsEdgesTheirSizeAndVirtualOnesTwiceThatFromTheBorder)
{
    struct Case {
        uint32_t graphWidth;
        uint32_t side;
        const wchar_t* edge;
        int32_t snap;
        Point in;
        Point out;
    };
    // The tile is 3 x 3. On the right, big stops at 30 - 3 - 3 = 24 and the virtual road at 30 - 3
    // - 6 = 21. In the graph 8 wide, the road's left margin of 6 would push the tile past the
    // right border, so it ends at 8 - 3 = 5.
    const Case cases[] = {
        {30, 3, L"big", 3, {0, 10}, {3, 10}},   {30, 3, L"road", 3, {0, 10}, {6, 10}},
        {30, 3, L"road", 3, {8, 10}, {8, 10}},  {8, 3, L"road", 3, {0, 10}, {5, 10}},
        {30, 1, L"big", 3, {27, 10}, {24, 10}}, {30, 1, L"road", 3, {27, 10}, {21, 10}},
        {30, 0, L"big", 3, {10, 1}, {10, 3}},   {30, 2, L"path", 1, {10, 29}, {10, 26}},
    };
    TerrainTest::PackedFiles files;
    files.Add(L"Metadata/floor.gt", L"Floor 1 1 1 0");
    files.Add(L"Metadata/path.et", L"Path Metadata/floor.gt Metadata/floor.gt 0 1 0");
    files.Add(L"Metadata/big.et", L"Big Metadata/floor.gt Metadata/floor.gt 0 3 0");
    // The road names path.et as its border edges, so that file has to be in the pack as well.
    files.Add(L"Metadata/road.et",
              L"Road Metadata/floor.gt Metadata/floor.gt 0 3 0 virtual Metadata/path.et 0 Metadata/path.et 0 0 0");
    for (const Case& c : cases) {
        OutdoorGraph graph;
        graph.width = c.graphWidth;
        graph.height = 30;
        TileKey key;
        key.width = key.height = 3;
        key.edges[c.side] = GetEdgeTypeResource(std::wstring(L"Metadata/") + c.edge + L".et");
        Point at = c.in;
        ClampToEdgeMargins(key, at, c.snap, graph);
        EXPECT_EQ(at, c.out) << c.side << " " << std::wstring(c.edge).size() << " " << c.in.x << "," << c.in.y;
    }
}

TEST_F(NodeTileCandidates, TheBottomBorderIsJudgedByTheColumnPlusTheHeightAgainstTheViewWidth)
{
    // A height different from the width of 30 keeps the sums apart: a tile 3 high touches the
    // bottom at row 17, while column + height reaches 30 at column 27.
    graph_.height = 20;
    Lists();
    NodeTilePlacement p;
    p.key.width = 2;
    p.key.height = 3;
    struct Case {
        Point at;
        uint32_t side;
        bool faces;
    };
    const Case cases[] = {
        {{0, 5}, 3, true},    {{1, 5}, 3, false},  {{5, 0}, 0, true},   {{5, 1}, 0, false},
        {{28, 5}, 1, true},   {{27, 5}, 1, false},
        // At the bottom and at column + height = 30 both.
        {{27, 17}, 2, true},
        // At the bottom only: not seen.
        {{10, 17}, 2, false},
        // Column + height = 30 above the bottom: seen.
        {{27, 5}, 2, true},
    };
    for (const Case& c : cases) {
        // The side sits in the second entry behind a NoSide, so a scan that stopped at the first
        // unused entry would miss it.
        p.position = c.at;
        EXPECT_EQ(BorderFacingSides({NoSide, c.side, NoSide, NoSide}, p, view_), c.faces)
            << c.at.x << "," << c.at.y << " side " << c.side;
    }
}

TEST_F(NodeTileCandidates, AnOrientationAnyTileTurnsToItsEdgesUnlessThatFacesAnEdgeOntoTheBorder)
{
    // The edge leaves the tile's right side but points down: a quarter turn forward
    // would carry it onto the bottom side.
    struct Case {
        uint32_t graphWidth;
        Point at;
        bool turns;
        const char* what;
    };
    // The tile is 1 x 1, so the turned edge on side 2 is judged by column + 1 against 30: column
    // 29 refuses the turn in both rows, column 10 allows it even at the bottom.
    const Case cases[] = {
        {30, {10, 10}, true, "inside the map"},
        {30, {29, 29}, false, "in the bottom-right corner"},
        {30, {10, 29}, true, "at the bottom, column + height short of the view width"},
        {30, {29, 10}, false, "above the bottom at column + height = view width"},
    };
    const TileHandle tile = MakeNodeTile(L"Art/bend.tdt", 1, 1, {{{}, {L"path", 1}, {}, {}}});
    for (const Case& c : cases) {
        graph_.nodes.clear();
        graph_.edges.clear();
        graph_.width = c.graphWidth;
        OutdoorNode& node = Junction(c.at.x, c.at.y, {{0, 1}});
        Lists();
        NodeTilePlacement p = Placement(tile, node, c.at, {1, NoSide, NoSide, NoSide}, 1);
        ChooseFreeOrientation(p, view_);
        // Side, orientation and key describe the same turn and have to change together; a refused
        // turn leaves all of them as they were.
        EXPECT_EQ(p.sides[0], c.turns ? 2u : 1u) << c.what;
        EXPECT_EQ(p.orientation, c.turns ? 1u : 0u) << c.what;
        EXPECT_EQ(bool(p.key.edges[2]), c.turns) << c.what;
        EXPECT_EQ(bool(p.key.edges[1]), !c.turns) << c.what;
    }
}

TEST_F(NodeTileCandidates, ANodeWithoutAFittingCandidateGetsAnEmptyPlacementAfterOneDraw)
{
    AddNodeTile(L"Art/straight.tdt", 1, 1, {{{}, {L"path", 1}, {}, {L"path", 1}}});
    OutdoorNode& node = Junction(10, 10, {{-1, 0}, {1, 0}});
    // These edges leave downwards and to the right, which the straight left-to-right tile cannot
    // match, so this node has no candidate. The other node matches it but has its cell blocked.
    OutdoorNode& lonely = Junction(20, 20, {{0, 1}, {1, 0}});
    Lists();
    Block(10, 10);
    const DrawCheck draws;
    EXPECT_TRUE(FindNodeTilePlacement(*lists_, node).Empty());
    EXPECT_TRUE(draws.Drew({1}));
    // No candidate at all: no draw.
    EXPECT_TRUE(FindNodeTilePlacement(*lists_, lonely).Empty());
    // The expected list covers both searches since `draws` was made, so the second one adds no
    // entry.
    EXPECT_TRUE(draws.Drew({1}));
}

}  // namespace
}  // namespace OutdoorTest
