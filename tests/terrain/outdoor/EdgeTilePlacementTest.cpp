#include "terrain/outdoor/EdgeTilePlacement.h"


#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/EdgeTilingFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;
using OutdoorTest::Point;
using Utility::PointF;

namespace {

using Placement = OutdoorTest::EdgeTiles;

}  // namespace

TEST(EdgeOffsets, SmoothedOffsetFollowsTheBendAcrossTheSide)
{
    // The threshold is a sixth of a block: 11.5 for s = 3, 3.83 for s = 1.
    struct Case {
        uint32_t side;
        float v;
        int32_t s;
        int32_t offset;
    };
    const Case cases[] = {
        {0, -12.0f, 3, 1}, {0, 11.5f, 3, 4},  {0, 12.0f, 3, 7},  {1, -12.0f, 3, 1}, {1, 0.0f, 3, 4},
        {2, -12.0f, 3, 7}, {2, 12.0f, 3, 1},  {3, -11.5f, 3, 4}, {3, 12.0f, 3, 1},  {0, -4.0f, 1, 0},
        {0, 3.8f, 1, 1},   {0, 4.0f, 1, 2},   {2, 4.0f, 1, 0},   {3, -4.0f, 1, 2},  {4, 100.0f, 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " v " << c.v << " s " << c.s);
        // Sides 0 and 2 read dx, sides 1 and 3 dy.
        const PointF d = c.side % 2 == 0 ? PointF{c.v, 1000.0f} : PointF{1000.0f, c.v};
        EXPECT_EQ(SmoothEdgeOffset(c.side, d, c.s), c.offset);
    }
}

TEST(EdgeOffsets, DisplacementsAreZeroAlongAStraightRunAndBendWithTheChain)
{
    const std::vector<Point> straight{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}};
    const std::vector<PointF> flat = ComputeDisplacements(straight, 1, false);
    // The ends are padded with five copies of the end cells: the curve runs along the
    // line, shifted towards the middle at the ends, never across it.
    ASSERT_EQ(flat.size(), 4u);
    for (const PointF& d : flat) EXPECT_EQ(d.y, 0.0f);
    EXPECT_GT(flat[0].x, 0.0f);
    EXPECT_FLOAT_EQ(flat[0].x, -flat[3].x);
    EXPECT_FLOAT_EQ(flat[1].x, -flat[2].x);
    // Three blocks of 3 turning down: the first step is pulled down towards the turn
    // by 130 / 512 of the 69 units the bend drops.
    const std::vector<Point> corner{{0, 0}, {3, 0}, {3, 3}};
    const std::vector<PointF> bent = ComputeDisplacements(corner, 3, false);
    ASSERT_EQ(bent.size(), 2u);
    EXPECT_FLOAT_EQ(bent[0].x, 0.0f);
    EXPECT_NEAR(bent[0].y, 130.0f * 69.0f / 512.0f, 1e-3f);
    EXPECT_TRUE(ComputeDisplacements({{2, 2}}, 1, false).empty());

    // A loop has one entry per cell; a square loop's four are its turns of one another.
    const std::vector<PointF> ring = ComputeDisplacements({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, true);
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_FLOAT_EQ(ring[0].x, -ring[2].x);
    EXPECT_FLOAT_EQ(ring[0].y, -ring[2].y);
    EXPECT_FLOAT_EQ(ring[1].x, -ring[0].y);
    EXPECT_FLOAT_EQ(ring[1].y, ring[0].x);
}

TEST_F(Placement, StraightTileTakesAllFourCornersFromItsSidesATurnCopiesTheFourth)
{
    OutdoorNode& a = Node(0, 0);
    OutdoorEdge& bank = Edge(a, Node(100, 0), L"bank");
    struct Case {
        uint32_t p;
        uint32_t q;
        bool reversed;
        uint8_t chirality;
        // Ground per corner: 'A' floor, 'B' grass.
        const char* corners;
    };
    const Case cases[] = {
        {3, 1, false, 0, "BBAA"},  // left to right: B above
        {3, 1, true, 0, "AABB"},   {3, 1, false, 1, "AABB"}, {0, 2, false, 0, "ABBA"},
        {3, 2, false, 0, "BBBA"},  // corner 2 copies corner 3
        {0, 1, false, 0, "ABAA"},  // corner 3 copies corner 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << " -> " << c.q << (c.reversed ? " reversed" : ""));
        bank.chirality = c.chirality;
        TileKey key;
        SetEdgeTileCorners(key, c.p, c.q, bank, c.reversed);
        for (uint32_t n = 0; n < 4; ++n) {
            EXPECT_EQ(key.groundTypes[n], c.corners[n] == 'A' ? Floor() : Grass()) << "corner " << n;
            EXPECT_EQ(key.cornerHeights[n], 0);
        }
    }
    TileKey key;
    EXPECT_EQ(TerrainTest::ErrorOf([&] { SetEdgeTileCorners(key, 2, 2, bank, false); }),
              "\"Critical Terrain Generation Error\": Edge tilization failure: side indices are equal!?");
}

TEST_F(Placement, SideCornerBTakesTheLowByteOfTheHeightStep)
{
    files_.Add(L"Metadata/ledge.et", L"Ledge Metadata/floor.gt Metadata/grass.gt 258 1 0");
    OutdoorEdge& ledge = Edge(Node(0, 0), Node(100, 0), L"ledge");
    TileKey key;
    SetSideCorners(key, 1, ledge, false);
    EXPECT_EQ(key.groundTypes[1], Floor());
    EXPECT_EQ(key.cornerHeights[1], 0);
    EXPECT_EQ(key.groundTypes[2], Grass());
    EXPECT_EQ(key.cornerHeights[2], 2);
}

TEST_F(Placement, SideTowardsMeasuresPlacedTileGroups)
{
    MakeGenerator();
    TerrainTest::MakeTileFile(files_, L"Art/node.tdt", 3, 3);
    map_.PlaceTileGroup(6, 6, GetTileResource(L"Art/node.tdt"), 0, 0);
    struct Case {
        Point u;
        Point o;
        int32_t s;
        uint32_t side;
    };
    const Case cases[] = {
        {{3, 3}, {4, 3}, 1, 1}, {{3, 3}, {3, 4}, 1, 2}, {{3, 3}, {3, 2}, 1, 0}, {{3, 3}, {2, 3}, 1, 3},
        {{3, 3}, {6, 3}, 3, 1}, {{3, 6}, {6, 6}, 3, 1},
        // The node tile's group spans 3 cells: its left neighbour is 1 x 1.
        {{5, 7}, {6, 6}, 1, 1}, {{6, 6}, {9, 7}, 1, 1}, {{6, 6}, {7, 5}, 1, 0}, {{7, 9}, {6, 6}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.u.x << ", " << c.u.y << ") to (" << c.o.x << ", " << c.o.y << ")");
        EXPECT_EQ(SideTowards(view_, c.u, c.o, c.s), c.side);
    }
    EXPECT_EQ(TerrainTest::ErrorOf([&] { SideTowards(view_, {1, 1}, {3, 3}, 1); }),
              "\"Critical Terrain Generation Error\": Cannot find side: tiles are not adjacent (1, 1) & (3, 3)");
}

namespace {

class Tiling : public OutdoorTest::EdgeTiles {
protected:
    static PathInfo Path(OutdoorEdge& edge, std::vector<Point> cells, bool loop)
    {
        PathInfo path;
        path.firstEdge = &edge;
        path.cells = std::move(cells);
        path.loop = loop;
        return path;
    }
};

}  // namespace

TEST_F(Tiling, OpenChainLeavesItsEndCellsToTheNodesALoopTilesEveryCell)
{
    RoadTile(L"Art/straight.tdt", 1, 1, 3);
    RoadTile(L"Art/turn.tdt", 1, 0, 1);
    OutdoorEdge& road = Edge(Node(0, 0), Node(500, 0), L"smallroad");
    EdgeTilingContext& context = MakeContext();

    TiliseEdgePath(context, Path(road, {{2, 2}, {3, 2}, {4, 2}, {4, 3}, {4, 4}, {5, 4}}, false));
    EXPECT_EQ(TilesOnMap(), 4);
    EXPECT_FALSE(map_.GetTile(2, 2));
    EXPECT_FALSE(map_.GetTile(5, 4));
    for (const Point& cell : std::vector<Point>{{3, 2}, {4, 2}, {4, 3}, {4, 4}}) EXPECT_TRUE(map_.GetTile(cell.x, cell.y));

    // Not a fill edge type: nothing is recorded for the fill pass.
    EXPECT_TRUE(context.placedEdgeTiles.empty());

    const std::vector<EdgeRule> rules{{Type(L"path"), 0}, {Type(L"smallroad"), 0}};
    context.fillEdgeTypes = &rules;
    TiliseEdgePath(context, Path(road, {{10, 10}, {11, 10}, {12, 10}, {12, 11}, {11, 11}, {10, 11}}, true));
    EXPECT_EQ(TilesOnMap(), 4 + 6);
    EXPECT_EQ(TerrainTest::TileNameAt(map_, 10, 10), L"Art/turn.tdt");
    EXPECT_EQ(TerrainTest::TileNameAt(map_, 11, 10), L"Art/straight.tdt");
    ASSERT_EQ(context.placedEdgeTiles.size(), 6u);
    EXPECT_EQ(context.placedEdgeTiles[5].x, 10);
    EXPECT_EQ(context.placedEdgeTiles[5].y, 11);
    EXPECT_EQ(context.placedEdgeTiles[5].edgeRule, 1u);
}

TEST_F(Tiling, CentredEdgesSitInTheMiddleOfTheSide)
{
    // Found only with offsets 4 (s = 3) and 1 (s = 1): any other key has no tile.
    RoadTile(L"Art/big.tdt", 3, 1, 3);
    RoadTile(L"Art/small.tdt", 1, 1, 3);
    OutdoorEdge& big = Edge(Node(0, 0), Node(500, 0), L"bigroad");
    OutdoorEdge& small = Edge(Node(0, 100), Node(500, 100), L"smallroad");
    EdgeTilingContext& context = MakeContext();
    TiliseEdgePath(context, Path(big, {{0, 3}, {3, 3}, {6, 3}, {9, 3}}, false));
    TiliseEdgePath(context, Path(small, {{0, 9}, {1, 9}, {2, 9}}, false));
    EXPECT_EQ(TerrainTest::TileNameAt(map_, 3, 3), L"Art/big.tdt");
    EXPECT_EQ(TerrainTest::TileNameAt(map_, 8, 5), L"Art/big.tdt");
    EXPECT_EQ(map_.GetGroupOrigin(8, 5), (Point{6, 3}));
    EXPECT_EQ(TerrainTest::TileNameAt(map_, 1, 9), L"Art/small.tdt");
    EXPECT_EQ(TilesOnMap(), 3);
}

TEST_F(Tiling, AKeyWithoutTilesFailsAtTheFirstCellThatNeedsIt)
{
    RoadTile(L"Art/straight.tdt", 1, 1, 3);
    OutdoorEdge& road = Edge(Node(0, 0), Node(500, 0), L"smallroad");
    EdgeTilingContext& context = MakeContext();
    // The straight cells are placed; the turn at (4, 2) has no tile.
    EXPECT_EQ(TerrainTest::ErrorOf([&] {
                  TiliseEdgePath(context, Path(road, {{2, 2}, {3, 2}, {4, 2}, {4, 3}, {4, 4}}, false));
              }),
              "\"Critical Terrain Generation Error\": Could not find matching edge tiles");
    EXPECT_EQ(TerrainTest::TileNameAt(map_, 3, 2), L"Art/straight.tdt");
    EXPECT_EQ(TilesOnMap(), 1);

    // An edge without a type (a graph may name none) has no tiles either.
    OutdoorEdge& bare = Edge(Node(0, 200), Node(500, 200), L"smallroad");
    bare.edgeType = EdgeTypeHandle();
    EXPECT_EQ(TerrainTest::ErrorOf([&] { TiliseEdgePath(context, Path(bare, {{2, 8}, {3, 8}, {4, 8}}, false)); }),
              "\"Critical Terrain Generation Error\": Could not find matching edge tiles");
}
