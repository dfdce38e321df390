#include "terrain/outdoor/EdgeRouting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "GeneratorFixture.h"
#include "platform/Text.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TileFixture.h"

using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;

namespace OutdoorTest {
namespace {

class Routing : public Generator {
protected:
    // A node in the middle of the routing cell.
    OutdoorNode& CellNode(int32_t x, int32_t y) { return Node(x * 23 + 11, y * 23 + 11); }
    EdgeRouter& Router()
    {
        router_ = std::make_unique<EdgeRouter>(MakeGenerator());
        return *router_;
    }
    // The cells whose count or cost is not 0, with what they hold.
    std::map<std::pair<int32_t, int32_t>, std::pair<uint32_t, int32_t>> Marked() const
    {
        std::map<std::pair<int32_t, int32_t>, std::pair<uint32_t, int32_t>> marked;
        for (size_t i = 0; i < router_->costs.size(); ++i) {
            const RoutingCostCell& cell = router_->costs[i];
            const Point at = router_->CellAt(i);
            if (cell.count != 0 || cell.cost != 0) marked[{at.x, at.y}] = {cell.count, cell.cost};
        }
        return marked;
    }
    std::vector<Point> PathBack(Point goal) const
    {
        std::vector<Point> path{goal};
        for (uint32_t p = router_->nodes[router_->Index(goal)].predecessor; p != 0; p = router_->nodes[p - 1].predecessor)
            path.push_back(router_->CellAt(p - 1));
        return path;
    }
    // Tiles on the map of the router made last, and the router's cells over them.
    void Block(std::initializer_list<Point> cells)
    {
        if (!block_) block_ = TerrainTest::MakeTileFile(files_, L"Art/block.tdt", 1, 1);
        for (const Point at : cells) {
            map_.PlaceTileGroup(at.x, at.y, block_, 0, 0);
            router_->costs[router_->Index(at)].occupied = 1;
        }
    }
    std::string Permute()
    {
        try {
            router_->PermuteOutdoorEdges();
        } catch (const TerrainGenerationFailure& error) {
            return Platform::Utf8FromWide(error.Details());
        }
        return "";
    }

    std::unique_ptr<EdgeRouter> router_;
    TileHandle block_;
};

TEST_F(Routing, GridIsTheResolutionInCellsAndTheBordersCostMore)
{
    struct Case {
        uint32_t xResolution, yResolution;
        int32_t width, height;
        // The extra price of each cell, row-major.
        std::vector<int32_t> border;
    };
    const Case cases[] = {
        {4 * 23 + 22, 3 * 23, 4, 3, {1024, 1024, 1024, 1024, 1024, 0, 0, 1024, 1024, 1024, 1024, 1024}},
        // One row is both the top and the bottom row.
        {3 * 23, 23, 3, 1, {2048, 2048, 2048}},
        {1 * 23, 3 * 23, 1, 3, {1024, 2048, 1024}},
    };
    for (const Case& c : cases) {
        graph_.xResolution = c.xResolution;
        graph_.yResolution = c.yResolution;
        EdgeRouter& router = Router();
        ASSERT_EQ(router.width, c.width);
        ASSERT_EQ(router.height, c.height);
        const DrawCheck draws(7);
        router.ResetCosts();
        Utility::SetRandomState(7);
        for (size_t i = 0; i < c.border.size(); ++i)
            EXPECT_EQ(router.costs[i].cost, int32_t(Utility::RandomBelow(1024)) + c.border[i]) << i;
        EXPECT_TRUE(draws.Drew(std::vector<uint32_t>(c.border.size(), 1024)));
    }
}

TEST_F(Routing, ACorridorCountsItsLineAndPricesItsSides)
{
    struct Case {
        uint32_t radius;
        std::vector<int32_t> prices;
    };
    const Case cases[] = {
        {3, {2000, 1333, 666}},
        {4, {2000, 1500, 1000, 500}},
        {6, {2000, 1666, 1333, 1000, 666, 333}},
        {1, {2000}},
    };
    for (const Case& c : cases) {
        Router();
        // Steep: priced along the rows.
        AddSegmentCorridor(*router_, {10, 8}, {10, 5}, +1, c.radius);
        std::map<std::pair<int32_t, int32_t>, std::pair<uint32_t, int32_t>> expected;
        for (int32_t y = 5; y <= 8; ++y) {
            expected[{10, y}] = {1, 0};
            for (int32_t k = 1; k <= int32_t(c.radius); ++k) {
                expected[{10 - k, y}] = {0, c.prices[size_t(k - 1)]};
                expected[{10 + k, y}] = {0, c.prices[size_t(k - 1)]};
            }
        }
        EXPECT_EQ(Marked(), expected) << c.radius;
        AddSegmentCorridor(*router_, {10, 8}, {10, 5}, -1, c.radius);
        EXPECT_TRUE(Marked().empty());
    }
}

TEST_F(Routing, ACorridorWalksItsLineAndStopsAtTheGrid)
{
    struct Case {
        Point p, q;
        std::vector<Point> line;
    };
    const Case cases[] = {
        {{15, 12}, {10, 10}, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12}}},
        // The same cells whichever end comes first.
        {{10, 10}, {15, 12}, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12}}},
        {{12, 15}, {10, 10}, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}, {12, 15}}},
        // Only the cells inside count.
        {{2, 3}, {-4, 3}, {{0, 3}, {1, 3}, {2, 3}}},
        {{40, 40}, {35, 40}, {}},
    };
    for (const Case& c : cases) {
        Router();
        AddSegmentCorridor(*router_, c.p, c.q, +1, 1);
        std::vector<Point> counted;
        for (size_t i = 0; i < router_->costs.size(); ++i)
            if (router_->costs[i].count != 0) counted.push_back(router_->CellAt(i));
        std::sort(counted.begin(), counted.end(), [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        EXPECT_EQ(counted, c.line);
    }
    // Off-grid side cells are skipped: at x = 1 with radius 3 only the left cell x = 0 is priced.
    Router();
    AddSegmentCorridor(*router_, {1, 4}, {1, 3}, +1, 3);
    EXPECT_EQ(router_->costs[router_->Index({0, 3})].cost, 2000);
    EXPECT_EQ(router_->costs[router_->Index({4, 3})].cost, 666);
    // A radius far beyond the grid prices only what lies inside; 1999.999998 rounds to
    // 2000 in single precision before the floor.
    AddSegmentCorridor(*router_, {5, 21}, {5, 20}, +1, 4000000000u);
    EXPECT_EQ(router_->costs[router_->Index({0, 20})].cost, 2000);
    EXPECT_EQ(router_->costs[router_->Index({29, 21})].cost, 2000);
}

TEST_F(Routing, WaypointsAndRadiiOfAnEdge)
{
    OutdoorNode& a = Node(50, 70);
    OutdoorNode& b = Node(-5, 690);
    OutdoorEdge& edge = Edge(a, b, L"path", {{46, 47}, {-30, 100}});
    edge.startOffset = {1, -1};
    edge.endOffset = {0, -2};
    EXPECT_EQ(RoutingWaypoint(edge, 0), (Point{3, 2}));
    EXPECT_EQ(RoutingWaypoint(edge, 1), (Point{2, 2}));
    // Division truncates towards 0.
    EXPECT_EQ(RoutingWaypoint(edge, 2), (Point{-1, 4}));
    EXPECT_EQ(RoutingWaypoint(edge, 3), (Point{0, 28}));

    const struct {
        const wchar_t* type;
        uint32_t maxWidth;
        uint32_t radius;
    } cases[] = {{L"path", 0, 3}, {L"cliff", 100, 5}, {L"road", 0, 3}, {L"road", 45, 4}, {L"road", 46, 5}};
    for (const auto& c : cases) {
        edge.edgeType = Type(c.type);
        edge.maxWidth = c.maxWidth;
        EXPECT_EQ(CorridorRadius(edge), c.radius) << Platform::Utf8FromWide(c.type) << " " << c.maxWidth;
    }
}

TEST_F(Routing, SearchBreaksTiesByTheSmallerCellIndex)
{
    EdgeRouter& router = Router();
    ASSERT_TRUE(FindGridPath(router, {5, 5}, {7, 7}));
    // Right before down at every tie.
    EXPECT_EQ(PathBack({7, 7}), (std::vector<Point>{{7, 7}, {7, 6}, {7, 5}, {6, 5}, {5, 5}}));
}

TEST_F(Routing, SearchEntersBarredCellsOnlyAsTheGoal)
{
    EdgeRouter& router = Router();
    // A wall of lines down column 10 and a tile wall down column 20.
    for (int32_t y = 0; y < 30; ++y) {
        router.costs[router.Index({10, y})].count = 1;
        router.costs[router.Index({20, y})].occupied = 1;
    }
    EXPECT_TRUE(FindGridPath(router, {5, 5}, {10, 20}));
    EXPECT_EQ(PathBack({10, 20})[1], (Point{9, 20}));
    EXPECT_FALSE(FindGridPath(router, {5, 5}, {11, 5}));
    EXPECT_TRUE(FindGridPath(router, {15, 5}, {20, 3}));
    EXPECT_FALSE(FindGridPath(router, {15, 5}, {25, 5}));
    // A goal off the grid is never reached.
    EXPECT_FALSE(FindGridPath(router, {15, 5}, {15, -1}));

    for (const Point start : {Point{-1, 0}, Point{0, -1}, Point{30, 0}, Point{0, 30}}) {
        try {
            FindGridPath(router, start, {1, 1});
            ADD_FAILURE() << start.x << "," << start.y;
        } catch (const CriticalTerrainGenerationError& error) {
            EXPECT_EQ(Platform::Utf8FromWide(error.Details()), "Initial A* node is out-of-bounds!");
        }
    }
}

// Kept as the layout has it: an opened cell's g is its own price + 100 and never drops,
// nor does it add up along the way, so a cell keeps the predecessor that opened it.
TEST_F(Routing, SearchEntryCostIsTheCellsOwnPriceAndNeverFalls)
{
    EdgeRouter& router = Router();
    Utility::SetRandomState(3);
    router.ResetCosts();
    ASSERT_TRUE(FindGridPath(router, {3, 4}, {25, 22}));
    size_t visited = 0;
    for (size_t i = 0; i < router.nodes.size(); ++i) {
        const AStarNode& node = router.nodes[i];
        if (i == router.Index({3, 4}) || (!node.open && !node.closed)) continue;
        ++visited;
        EXPECT_EQ(node.g, uint32_t(router.costs[i].cost) + 100) << i;
    }
    EXPECT_GT(visited, 40u);
    // A cheap cell opened from a dear neighbour keeps that neighbour.
    Router();
    router_->costs[router_->Index({6, 5})].cost = 5000;
    ASSERT_TRUE(FindGridPath(*router_, {5, 5}, {7, 6}));
    // The dear (6, 5) was opened from the start and is not opened again from (6, 6).
    EXPECT_EQ(router_->nodes[router_->Index({6, 5})].g, 5100u);
    EXPECT_EQ(PathBack({7, 6}), (std::vector<Point>{{7, 6}, {6, 6}, {5, 6}, {5, 5}}));
}

TEST_F(Routing, JitteredPointsAfterEverySixthCellOfALeg)
{
    struct Case {
        int32_t secondX;
        // The cells of the jittered points.
        std::vector<int32_t> jittered;
    };
    // A walk of secondX - 3 cells from (3, 5) on.
    const Case cases[] = {{8, {}}, {9, {8}}, {15, {8, 14}}, {16, {8, 14}}};
    for (const Case& c : cases) {
        graph_.Clear();
        OutdoorEdge& edge = Edge(CellNode(2, 5), CellNode(c.secondX, 5), L"path");
        EdgeRouter& router = Router();
        AddEdgeCorridor(router, edge);
        const DrawCheck draws(11);
        ASSERT_TRUE(RouteOutdoorEdge(router, edge));
        Utility::SetRandomState(11);
        std::vector<Point> expected;
        for (const int32_t x : c.jittered) {
            const int32_t y = 5 * 23 + int32_t(Utility::RandomBelow(23));
            expected.push_back({x * 23 + int32_t(Utility::RandomBelow(23)), y});
        }
        EXPECT_EQ(edge.points, expected) << c.secondX;
        EXPECT_TRUE(draws.Drew(std::vector<uint32_t>(2 * c.jittered.size(), 23)));
    }
}

TEST_F(Routing, WaypointsInOneCellRepeatThePointWithoutASearch)
{
    // Three internal points in cell (6, 5): the second and third repeat the first.
    OutdoorEdge& edge = Edge(CellNode(2, 5), CellNode(9, 5), L"path", {{140, 120}, {141, 121}, {150, 130}});
    EdgeRouter& router = Router();
    AddEdgeCorridor(router, edge);
    const DrawCheck draws;
    ASSERT_TRUE(RouteOutdoorEdge(router, edge));
    EXPECT_EQ(edge.points, (std::vector<Point>{{140, 120}, {140, 120}}));
    EXPECT_TRUE(draws.Drew({}));
    // The first node's own cell adds nothing.
    graph_.Clear();
    OutdoorEdge& near = Edge(CellNode(2, 5), CellNode(5, 5), L"path", {{50, 120}});
    Router();
    AddEdgeCorridor(*router_, near);
    ASSERT_TRUE(RouteOutdoorEdge(*router_, near));
    EXPECT_TRUE(near.points.empty());
}

TEST_F(Routing, AnUnreachableWaypointIsSkippedAndAnUnreachableEndFails)
{
    // Tiles around (6, 5) shut in the internal point there.
    OutdoorEdge& skipped = Edge(CellNode(2, 5), CellNode(4, 5), L"path", {{6 * 23 + 3, 5 * 23 + 3}});
    EdgeRouter& router = Router();
    Block({{5, 5}, {7, 5}, {6, 4}, {6, 6}});
    AddEdgeCorridor(router, skipped);
    ASSERT_TRUE(RouteOutdoorEdge(router, skipped));
    EXPECT_TRUE(skipped.points.empty());

    // Now the second node is shut in: the first leg is laid, then taken up again but for
    // its first step out of the first node's cell, and the edge keeps its points.
    graph_.Clear();
    const std::vector<Point> points{{2 * 23 + 5, 12 * 23 + 5}};
    OutdoorEdge& failing = Edge(CellNode(2, 20), CellNode(6, 5), L"path", points);
    Router();
    Block({{5, 5}, {7, 5}, {6, 4}, {6, 6}});
    AddEdgeCorridor(*router_, failing);
    EXPECT_FALSE(RouteOutdoorEdge(*router_, failing));
    EXPECT_EQ(failing.points, points);
    uint32_t total = 0;
    for (const RoutingCostCell& cell : router_->costs) total += cell.count;
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(router_->costs[router_->Index({2, 20})].count, 1u);
    EXPECT_EQ(router_->costs[router_->Index({2, 19})].count, 1u);
}

TEST_F(Routing, ACrossingPairIsRoutedOnRetry)
{
    // The vertical edge walls the grid off, so the horizontal one, routed first, fails;
    // the vertical one goes round the horizontal line's end and the retry finds a way.
    OutdoorEdge& across = Edge(CellNode(10, 10), CellNode(20, 10), L"path");
    OutdoorEdge& down = Edge(CellNode(15, 0), CellNode(15, 29), L"path");
    EdgeRouter& router = Router();
    Utility::SetRandomState(5);
    router.ResetCosts();
    AddEdgeCorridor(router, across);
    AddEdgeCorridor(router, down);
    EXPECT_FALSE(RouteOutdoorEdge(router, across));

    Router();
    Utility::SetRandomState(5);
    EXPECT_EQ(Permute(), "");
    EXPECT_FALSE(across.points.empty());
    EXPECT_FALSE(down.points.empty());
}

TEST_F(Routing, APassThatRoutesNothingFailsNamingItsEdges)
{
    // The second nodes of the first and last edge are shut in by tiles; the middle one routes.
    Edge(CellNode(5, 15), CellNode(5, 5), L"path");
    OutdoorEdge& routed = Edge(CellNode(15, 25), CellNode(25, 25), L"path");
    Edge(CellNode(12, 20), CellNode(22, 20), L"cliff");
    Router();
    Block({{4, 5}, {6, 5}, {5, 4}, {5, 6}, {21, 20}, {23, 20}, {22, 19}, {22, 21}});
    Utility::SetRandomState(9);
    EXPECT_EQ(Permute(), "Could not permute OutdoorEdges: (126, 356)-(126, 126) (287, 471)-(517, 471)");
    EXPECT_NE(routed.points, std::vector<Point>{});
}

}  // namespace
}  // namespace OutdoorTest
