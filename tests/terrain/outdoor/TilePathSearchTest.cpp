#include "terrain/outdoor/TilePathSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "terrain/TileFixture.h"
#include "terrain/outdoor/GeneratorFixture.h"

namespace {

using namespace Terrain;
using namespace Terrain::Generation::Outdoor;
using OutdoorTest::DrawCheck;
using Utility::Point;

class TilePaths : public OutdoorTest::Generator {
protected:
    // A map of mapW x mapH cells with a view of w x h at (x0, y0), and the grid over it.
    TilePathGrid& MakeGrid(int32_t w, int32_t h, int32_t x0 = 0, int32_t y0 = 0, int32_t mapW = 0, int32_t mapH = 0)
    {
        map_.SetSize(mapW ? mapW : x0 + w, mapH ? mapH : y0 + h);
        view_ = TileMapView{&map_, x0, y0, w, h};
        grid_ = std::make_unique<TilePathGrid>(view_);
        grid_->output = &cells_;
        return *grid_;
    }
    Terrain::TileHandle TileOf(const std::wstring& path, int32_t w, int32_t h)
    {
        return TerrainTest::MakeTileFile(files_, path, w, h);
    }
    // The centre of a view cell in world units.
    static Point Centre(int32_t x, int32_t y) { return {x * 23 + 11, y * 23 + 11}; }
    static bool Adjacent(Point a, Point b, int32_t s) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) == s; }

    std::unique_ptr<TilePathGrid> grid_;
    std::vector<Point> cells_;
};

TEST(TilePathHelpers, SnapToBlockDividesTowardsZero)
{
    struct Case {
        Point point;
        int32_t s;
        Point block;
    };
    const Case cases[] = {
        {{50, 70}, 1, {2, 3}},   {{50, 70}, 3, {0, 3}},   {{160, 206}, 3, {6, 6}},
        {{-5, -22}, 3, {0, 0}},  {{-30, -23}, 1, {-1, -1}}, {{-30, -46}, 3, {0, 0}},
        {{-69, -92}, 3, {-3, -3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapToBlock(c.point, c.s), c.block) << c.point.x << "," << c.point.y << " s " << c.s;
}

TEST(TilePathHelpers, LinesAreFourConnectedAndWalkedFromTheirStart)
{
    const auto walk = [](Point p, Point q) {
        std::vector<Point> points;
        WalkLine4(p, q, [&](Point at) { points.push_back(at); });
        return points;
    };
    EXPECT_EQ(walk({0, 0}, {3, 1}), (std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}));
    // Backwards the minor step falls elsewhere: the walk is not the reverse.
    EXPECT_EQ(walk({3, 1}, {0, 0}), (std::vector<Point>{{3, 1}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(walk({0, 0}, {1, 3}), (std::vector<Point>{{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(walk({4, 4}, {4, 4}), (std::vector<Point>{{4, 4}}));
}

TEST(TilePathHelpers, NoiseKeysWrapTo32Bits)
{
    // The largest key passes 2^31: the sum is taken modulo 2^32.
    EXPECT_EQ(NoiseKey(0), 800040001u);
    EXPECT_EQ(NoiseKey(16383), 2647518145u);
    EXPECT_GT(NoiseKey(16383), uint32_t(std::numeric_limits<int32_t>::max()));
    // (1001 K1 + 2001 K2) mod 2^32 = 3323049402; mod 707 = 225; / 101 = 2.
    EXPECT_EQ(CellNoise({1000, 2000}, NoiseKey(16383), NoiseKey(0)), 2u);
    EXPECT_EQ(CellNoise({0, 0}, NoiseKey(16383), NoiseKey(0)), 6u);
}

TEST_F(TilePaths, PlacedTileGroupsAreBlockedAndAddressedByTheirOrigin)
{
    // A 2 x 1 tile turned once covers a 1 x 2 group at map (3, 3), view (2, 2).
    MakeGrid(6, 6, 1, 1);
    map_.PlaceTileGroup(3, 3, TileOf(L"Art/long.tdt", 2, 1), 0, 1);
    TilePathGrid grid(view_);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(grid.At({x, y}).blocked, (x == 2 && (y == 2 || y == 3)) ? 1 : 0) << x << "," << y;
    EXPECT_EQ(SnapToTileOrigin(grid, {2, 3}), (Point{2, 2}));
    EXPECT_EQ(SnapToTileOrigin(grid, {3, 3}), (Point{3, 3}));
    // Above, below, left, right; the cell right of (1, 3) lies in the group.
    EXPECT_EQ(TilePathNeighbours(grid, {1, 3}), (std::vector<Point>{{1, 2}, {1, 4}, {0, 3}, {2, 2}}));
    // A cell of the group looks around the whole group.
    EXPECT_EQ(TilePathNeighbours(grid, {2, 2}),
              (std::vector<Point>{{2, 1}, {2, 4}, {1, 2}, {3, 2}, {1, 3}, {3, 3}}));
}

TEST_F(TilePaths, EdgeLinesStampEachBlockOncePerRunAndEaseDownToARest)
{
    TilePathGrid& grid = MakeGrid(5, 6);
    OutdoorNode& a = Node(-40, 10);
    OutdoorNode& b = Node(100, 10);
    // Size 3: blocks (0, 0) and (3, 0); the part left of the map stamps nothing; the
    // second block reaches past the view's right border and is clipped.
    OutdoorEdge& edge = Edge(a, b, L"cliff", {{20, 10}});
    StampEdgeLines(grid, edge);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(grid.At({x, y}).cost, y < 3 ? 80u : 0u) << x << "," << y;
    EaseEdgeLines(grid, edge);
    EXPECT_EQ(grid.At({4, 2}).cost, 20u);
    EaseEdgeLines(grid, edge);
    EXPECT_EQ(grid.At({4, 2}).cost, 20u);
    EaseSegment(grid, {100, 10}, {20, 10}, 1, true);
    EXPECT_EQ(grid.At({1, 0}).cost, 0u);
    EXPECT_EQ(grid.At({1, 1}).cost, 20u);
    EaseSegment(grid, {100, 10}, {20, 10}, 1, false);
    EXPECT_EQ(grid.At({1, 0}).cost, 0u);
}

TEST_F(TilePaths, PathInteriorsAndBlocks)
{
    TilePathGrid& grid = MakeGrid(8, 4);
    PathInfo path;
    for (int32_t x = 0; x < 6; ++x) path.cells.push_back({x, 1});
    StampPathInterior(grid, path);
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(grid.At({x, 1}).cost, (x == 0 || x == 5) ? 0u : 80u) << x;

    grid.step = 3;
    ClaimBlock(grid, {6, 2});  // 2 x 2 of it inside
    EXPECT_EQ(grid.At({7, 3}).blocked, 1);
    EXPECT_EQ(grid.At({7, 3}).cost, 80u);
    EXPECT_EQ(grid.At({5, 3}).blocked, 0);
    EXPECT_FALSE(IsBlockBlocked(grid, {3, 0}));
    EXPECT_TRUE(IsBlockBlocked(grid, {5, 0}));
    // (1 + 4 x 80) / 9; the path's last cell (5, 1) has no stamp.
    EXPECT_EQ(AverageBlockCost(grid, {5, 1}), 35u);
    ReleaseBlock(grid, 3, {6, 2});
    EXPECT_EQ(grid.At({7, 3}).blocked, 0);
    EXPECT_EQ(grid.At({7, 3}).cost, 0u);

    grid.step = 1;
    for (const Point& cell : path.cells) ClaimBlock(grid, cell);
    UnblockPathInterior(grid, path, 1);
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(grid.At({x, 1}).blocked, (x == 2 || x == 3) ? 0 : 1) << x;
}

TEST_F(TilePaths, SearchEndsFollowTheChainsEdgeType)
{
    TilePathGrid& grid = MakeGrid(9, 9);
    map_.PlaceTileGroup(3, 3, TileOf(L"Art/square.tdt", 2, 2), 0, 0);
    OutdoorEdge road, trail;
    road.edgeType = Type(L"road");
    trail.edgeType = Type(L"path");
    PathInfo path;
    path.firstEdge = &road;
    SetSearchEnds(grid, path, Centre(4, 4));
    EXPECT_EQ(grid.output, &path.cells);
    EXPECT_EQ(grid.step, 3);
    EXPECT_EQ(grid.wiggle, 0);
    EXPECT_EQ(grid.goal, (Point{3, 3}));  // block (3, 3) holds the group's origin
    path.firstEdge = &trail;
    SetSearchEnds(grid, path, Centre(4, 4));
    EXPECT_EQ(grid.step, 1);
    EXPECT_EQ(grid.wiggle, 1);
    EXPECT_EQ(grid.goal, (Point{3, 3}));  // (4, 4) lies in the group at (3, 3)
}

TEST_F(TilePaths, ASearchStartingOnItsTargetDrawsNothing)
{
    TilePathGrid& grid = MakeGrid(6, 6);
    const std::vector<Point> waypoints{{30, 30}, {40, 25}, {120, 120}};
    const DrawCheck draws;
    ASSERT_TRUE(FindTilePath(grid, waypoints[0], waypoints, 1, 3));
    EXPECT_TRUE(draws.Drew({}));
    EXPECT_EQ(cells_, (std::vector<Point>{{1, 1}}));
    EXPECT_EQ(grid.At({1, 1}).blocked, 1);
    EXPECT_EQ(grid.At({1, 1}).cost, 80u);
    // Also with an empty seed range, against the waypoint where the range starts; the
    // target already ending the output is not added again.
    ASSERT_TRUE(FindTilePath(grid, waypoints[0], waypoints, 1, 1));
    EXPECT_EQ(cells_, (std::vector<Point>{{1, 1}}));
    EXPECT_TRUE(draws.Drew({}));
    // A target beyond the view claims nothing outside the grid.
    const std::vector<Point> outside{{-30, 200}, {-40, 190}};
    ASSERT_TRUE(FindTilePath(grid, outside[0], outside, 1, 2));
    EXPECT_EQ(cells_.back(), (Point{-1, 8}));
}

TEST_F(TilePaths, UnusableSeedsStillDrawTwice)
{
    // The view starts at map column 3: cells left of it are map cells, not grid cells.
    TilePathGrid& grid = MakeGrid(6, 6, 3, 0, 9, 6);
    map_.PlaceTileGroup(3 + 4, 4, TileOf(L"Art/one.tdt", 1, 1), 0, 0);
    ClaimBlock(grid, {4, 0});
    const Point target = Centre(0, 2);
    const std::vector<Point> seeds{
        Centre(4, 0),   // blocked
        Centre(4, 4),   // holds a tile
        Centre(-2, 2),  // left of the view, over an empty map cell
        Centre(6, 1),   // right of the view
    };
    cells_ = {{5, 5}};
    std::vector<uint32_t> costs;
    for (const TilePathCell& cell : grid.cells) costs.push_back(cell.cost);

    const DrawCheck draws;
    EXPECT_FALSE(FindTilePath(grid, target, seeds, 0, seeds.size()));
    EXPECT_TRUE(draws.Drew({16384, 16384}));
    EXPECT_EQ(cells_, (std::vector<Point>{{5, 5}}));
    for (size_t i = 0; i < costs.size(); ++i) EXPECT_EQ(grid.cells[i].cost, costs[i]) << i;

    // The blocked block is taken once it is the goal of the chain.
    grid.goal = {4, 0};
    EXPECT_TRUE(FindTilePath(grid, target, seeds, 0, seeds.size()));
    EXPECT_EQ(cells_.front(), (Point{5, 5}));
    EXPECT_EQ(cells_[1], (Point{0, 2}));
    EXPECT_EQ(cells_.back(), (Point{4, 0}));
}

TEST_F(TilePaths, ASearchRunsFromTheTargetToASeedAroundTiles)
{
    MakeGrid(8, 8);
    // A wall across column 3, rows 0-5.
    for (int32_t y = 0; y < 6; ++y) map_.PlaceTileGroup(3, y, TileOf(L"Art/one.tdt", 1, 1), 0, 0);
    TilePathGrid walled(view_);
    walled.output = &cells_;
    const std::vector<Point> seeds{Centre(6, 0)};
    ASSERT_TRUE(FindTilePath(walled, Centre(0, 0), seeds, 0, 1));
    ASSERT_GE(cells_.size(), 2u);
    EXPECT_EQ(cells_.front(), (Point{0, 0}));
    EXPECT_EQ(cells_.back(), (Point{6, 0}));
    for (size_t i = 0; i < cells_.size(); ++i) {
        EXPECT_FALSE(cells_[i].x == 3 && cells_[i].y < 6) << i;
        EXPECT_EQ(walled.At(cells_[i]).blocked, 1) << i;
        if (i > 0) EXPECT_TRUE(Adjacent(cells_[i - 1], cells_[i], 1)) << i;
    }
}

TEST_F(TilePaths, RoadsHaveNoNoiseAndNoPreferredSeed)
{
    struct Case {
        const wchar_t* type;
        bool wiggle;
    };
    for (const Case c : {Case{L"road", false}, Case{L"cliff", true}}) {
        cells_.clear();
        TilePathGrid& grid = MakeGrid(12, 12);
        for (TilePathCell& cell : grid.cells) cell.cost = 90;
        OutdoorEdge edge;
        edge.edgeType = Type(c.type);
        PathInfo path;
        path.firstEdge = &edge;
        SetSearchEnds(grid, path, Centre(11, 11));
        const std::vector<Point> seeds{Centre(9, 6)};

        Utility::SetRandomState(777);
        const uint32_t k1 = NoiseKey(Utility::RandomBelow(16384));
        const uint32_t k2 = NoiseKey(Utility::RandomBelow(16384));
        Utility::SetRandomState(777);
        ASSERT_TRUE(FindTilePath(grid, Centre(1, 1), seeds, 0, 1));
        ASSERT_EQ(path.cells.front(), (Point{0, 0}));
        ASSERT_EQ(path.cells.back(), (Point{9, 6}));

        // Every block costs (1 + 9 x 90) / 9 = 90; the first seed starts at 0 only
        // with the wiggle.
        const uint32_t seedG = grid.At({9, 6}).g;
        EXPECT_EQ(seedG, c.wiggle ? 0u : 9001u) << c.type;
        uint32_t expected = seedG, noise = 0;
        for (size_t i = path.cells.size() - 1; i-- > 0;) {
            const uint32_t n = c.wiggle ? CellNoise(path.cells[i], k1, k2) : 0;
            EXPECT_TRUE(Adjacent(path.cells[i], path.cells[i + 1], 3));
            noise += n;
            expected += 100 * (90 + n + 3);
        }
        EXPECT_EQ(grid.At({0, 0}).g, expected) << c.type;
        EXPECT_EQ(noise > 0, c.wiggle) << c.type;
    }
}

TEST(TraceStacks, PushesSkipRepeatedCountsAndRaiseTheFloor)
{
    TraceStack stack;
    stack.PushStart(1, 2);
    stack.Push(3, 2);
    EXPECT_EQ(stack.waypoints, (std::vector<uint32_t>{1}));
    for (uint32_t i = 2; i <= 10; ++i) stack.Push(i + 1, i + 1);
    EXPECT_EQ(stack.waypoints.size(), 10u);
    EXPECT_EQ(stack.floor, 0u);
    stack.Push(20, 20);
    stack.Push(21, 21);
    EXPECT_EQ(stack.floor, 2u);
}

TEST_F(TilePaths, BacktrackingStopsAtTheFloor)
{
    TilePathGrid& grid = MakeGrid(20, 1);
    for (int32_t x = 0; x < 13; ++x) {
        cells_.push_back({x, 0});
        ClaimBlock(grid, {x, 0});
    }
    TraceStack stack;
    stack.PushStart(1, 1);
    for (uint32_t i = 2; i <= 12; ++i) stack.Push(i, i);  // 12 entries: floor 2
    ASSERT_EQ(stack.floor, 2u);

    uint32_t waypoint = 99;
    ASSERT_TRUE(BacktrackTrace(grid, stack, cells_, 1, waypoint));
    EXPECT_EQ(waypoint, 11u);
    EXPECT_EQ(cells_.size(), 11u);
    EXPECT_EQ(grid.At({11, 0}).blocked, 0);
    EXPECT_EQ(grid.At({12, 0}).cost, 0u);
    EXPECT_EQ(grid.At({10, 0}).blocked, 1);
    // Down to the entry just above the floor, then no further.
    int backtracks = 1;
    while (BacktrackTrace(grid, stack, cells_, 1, waypoint)) ++backtracks;
    EXPECT_EQ(backtracks, 9);
    EXPECT_EQ(waypoint, 3u);
    EXPECT_TRUE(cells_.empty());
    // The first two cells stay claimed.
    EXPECT_EQ(grid.At({0, 0}).blocked, 1);
    EXPECT_EQ(grid.At({1, 0}).blocked, 1);
    EXPECT_EQ(grid.At({2, 0}).blocked, 0);
}

TEST_F(TilePaths, AFirstFailureEndsTheTrace)
{
    TilePathGrid& grid = MakeGrid(4, 1);
    uint32_t waypoint = 1;
    // A loop has nothing to back up to: its cells stay.
    TraceStack loop;
    cells_ = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_FALSE(BacktrackTrace(grid, loop, cells_, 1, waypoint));
    EXPECT_EQ(cells_.size(), 3u);
    // An open chain pops its start entry and gives up.
    TraceStack open;
    open.PushStart(1, 1);
    EXPECT_FALSE(BacktrackTrace(grid, open, cells_, 1, waypoint));
    EXPECT_TRUE(cells_.empty());
    EXPECT_TRUE(open.waypoints.empty());
}

}  // namespace
