#include "terrain/outdoor/EdgeChains.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include "terrain/outdoor/EdgeTilingFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;
using OutdoorTest::Point;

namespace {

class Chains : public OutdoorTest::Generator {
protected:
    // Every position a cursor reads after its first, up to where it stops.
    static std::vector<Point> Walk(OutdoorEdge& edge, uint32_t end)
    {
        EdgeChainCursor cursor(edge, end, false);
        std::vector<Point> seen{cursor.Position()};
        while (cursor.Next()) seen.push_back(cursor.Position());
        return seen;
    }
};

}  // namespace

TEST_F(Chains, CursorRunsThroughTwoEdgeNodesEitherWayRoundTheirEdges)
{
    OutdoorNode& a = Node(23, 23);
    OutdoorNode& b = Node(230, 23);
    OutdoorNode& c = Node(230, 230);
    OutdoorNode& d = Node(300, 300);
    OutdoorNode& e = Node(400, 300);
    OutdoorEdge& ab = Edge(a, b, L"path", {{100, 30}, {160, 30}});
    // Stored from c to b: walked backwards.
    Edge(c, b, L"path", {{235, 150}});
    Edge(c, d, L"path");
    Edge(d, e, L"path");
    Edge(d, Node(300, 400), L"path");

    EXPECT_EQ(Walk(ab, 0), (std::vector<Point>{{100, 30}, {160, 30}, {230, 23}, {235, 150}, {230, 230}, {300, 300}}));
    EXPECT_EQ(FindChainEndNode(ab, 0), &d);
    // From the other end the chain stops at once: b's far side is a dead end.
    EXPECT_EQ(Walk(ab, 1), (std::vector<Point>{{160, 30}, {100, 30}, {23, 23}}));
    EXPECT_EQ(FindChainEndNode(ab, 1), &a);
}

TEST_F(Chains, CursorStopsBackAtItsStartNodeAndAtVisitedEdges)
{
    OutdoorNode& a = Node(23, 23);
    OutdoorNode& b = Node(230, 23);
    OutdoorNode& c = Node(230, 230);
    OutdoorEdge& ab = Edge(a, b, L"path");
    OutdoorEdge& bc = Edge(b, c, L"path");
    Edge(c, a, L"path");
    EXPECT_EQ(FindChainEndNode(ab, 0), &a);
    EXPECT_EQ(Walk(ab, 0).back(), (Point{23, 23}));

    // Moving onto a visited edge stops the cursor there, on that edge.
    bc.visited = 1;
    EdgeChainCursor cursor(ab, 0, true);
    EXPECT_EQ(cursor.Position(), (Point{230, 23}));
    EXPECT_FALSE(cursor.Next());
    EXPECT_EQ(cursor.currentEdge, &bc);
    EXPECT_EQ(ab.visited, 1);
}

// An edge from a node back to itself, or an edge a node names twice, used to send the
// cursor round it and back along the way it came; the chain now ends at the node.
TEST_F(Chains, CursorStopsAtALoopOnANodeInsteadOfGoingRoundIt)
{
    for (const bool loopOnNode : {true, false}) {
        SCOPED_TRACE(loopOnNode ? "loop on the node" : "edge named twice");
        graph_.Clear();
        OutdoorNode& start = Node(23, 23);
        OutdoorNode& node = Node(230, 23);
        OutdoorEdge& in = Edge(start, node, L"path", {{100, 23}});
        if (loopOnNode) {
            auto loop = std::make_unique<OutdoorEdge>();
            loop->first = loop->second = &node;
            loop->edgeType = Type(L"path");
            loop->points = {{300, 100}, {300, 0}};
            node.edges = {&in, loop.get(), nullptr, nullptr};
            graph_.edges.push_back(std::move(loop));
        } else {
            node.edges = {&in, &in, nullptr, nullptr};
        }
        EXPECT_EQ(FindChainEndNode(in, 0), &node);
        EXPECT_EQ(Walk(in, 0), (std::vector<Point>{{100, 23}, {230, 23}}));
    }
}

TEST_F(Chains, DeadEndInsideTheGraphRoutesThroughItsOwnPosition)
{
    struct Case {
        const char* name;
        Point at;
        bool pinned;
        bool virtualEdge;
        bool second;
        bool added;
    };
    // The graph is 30 x 30 tiles: cells 1 .. 28 are inside.
    const Case cases[] = {
        {"inside, first node", {100, 100}, false, false, false, true},
        {"inside, second node", {100, 100}, false, false, true, true},
        {"on the border column", {10, 100}, false, false, false, false},
        {"on the last row", {100, 29 * 23 + 5}, false, false, false, false},
        {"pinned", {100, 100}, true, false, false, false},
        {"with a virtual edge", {100, 100}, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph_.Clear();
        OutdoorNode& end = Node(c.at.x, c.at.y);
        OutdoorNode& other = Node(300, 300);
        end.pinned = c.pinned;
        end.hasVirtualEdge = c.virtualEdge;
        OutdoorEdge& edge = c.second ? Edge(other, end, L"path", {{200, 200}}) : Edge(end, other, L"path", {{200, 200}});
        AddDeadEndWaypoint(end, graph_);
        std::vector<Point> expected{{200, 200}};
        if (c.added) expected.insert(c.second ? expected.end() : expected.begin(), c.at);
        EXPECT_EQ(edge.points, expected);
    }
    // A node with two edges is no dead end.
    graph_.Clear();
    OutdoorNode& middle = Node(100, 100);
    Edge(Node(50, 50), middle, L"path");
    OutdoorEdge& out = Edge(middle, Node(300, 300), L"path");
    AddDeadEndWaypoint(middle, graph_);
    EXPECT_TRUE(out.points.empty());
}

namespace {

// Chains traced over a context with straight and turning tiles for the small road.
class Tracing : public OutdoorTest::EdgeTiles {
protected:
    Tracing()
    {
        RoadTile(L"Art/straight.tdt", 1, 1, 3);
        RoadTile(L"Art/turn.tdt", 1, 0, 1);
    }
    // The middle of a cell in world units.
    static Point Mid(int32_t x, int32_t y) { return {x * 23 + 11, y * 23 + 11}; }
};

// Every pair of consecutive cells shares a side.
bool Connected(const std::vector<Point>& cells)
{
    for (size_t i = 1; i < cells.size(); ++i)
        if (std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y) != 1) return false;
    return true;
}

}  // namespace

TEST_F(Tracing, ARouteThatComesBackToABlockDropsTheLoopBetweenTheVisits)
{
    OutdoorNode& start = Node(Mid(2, 5).x, Mid(2, 5).y);
    OutdoorNode& end = Node(Mid(15, 5).x, Mid(15, 5).y);
    // Out to (8, 5), down to (8, 8) and (6, 8), back into (8, 5) at another point.
    OutdoorEdge& edge = Edge(start, end, L"smallroad",
                             {Mid(4, 5), Mid(8, 5), Mid(8, 8), Mid(6, 8), {8 * 23 + 2, 5 * 23 + 2}, Mid(12, 5)});
    EdgeTilingContext& context = MakeContext();
    const PathInfo path = BuildPathInfo(context, edge, 0, end);
    EXPECT_EQ(path.waypoints, (std::vector<Point>{Mid(2, 5), Mid(4, 5), Mid(8, 5), Mid(12, 5), Mid(15, 5)}));
    EXPECT_EQ(path.directionFlags, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(path.loop);
    EXPECT_EQ(path.edges, (std::vector<OutdoorEdge*>{&edge}));
    EXPECT_EQ(edge.visited, 1);

    // From the other end the flags say the edge is walked backwards.
    edge.visited = 0;
    const PathInfo back = BuildPathInfo(context, edge, 1, start);
    EXPECT_EQ(back.waypoints.front(), Mid(15, 5));
    EXPECT_EQ(back.directionFlags.front(), 1);
}

TEST_F(Tracing, ALoopWhoseFarNodeHoldsOnlyItsFirstEdgeCannotBeSplit)
{
    OutdoorNode& node = Node(Mid(5, 5).x, Mid(5, 5).y);
    Edge(node, node, L"smallroad", {Mid(9, 5), Mid(9, 9), Mid(5, 9)});
    EdgeTilingContext& context = MakeContext();
    EXPECT_EQ(TerrainTest::ErrorOf([&] { TiliseOutdoorEdges(context); }),
              "\"Critical Terrain Generation Error\": Could not split PathInfo for loop edge");
}

TEST_F(Tracing, OpenChainsAndLoopsAreTracedCellByCellAndTiled)
{
    // An open chain between two dead ends through a bend node, and a square loop.
    OutdoorNode& a = Node(Mid(3, 4).x, Mid(3, 4).y);
    OutdoorNode& bend = Node(Mid(10, 4).x, Mid(10, 4).y);
    OutdoorNode& z = Node(Mid(10, 9).x, Mid(10, 9).y);
    Edge(a, bend, L"smallroad", {Mid(6, 4)});
    Edge(bend, z, L"smallroad", {Mid(10, 7)});
    std::vector<OutdoorNode*> ring;
    for (const Point& at : {Mid(5, 15), Mid(12, 15), Mid(12, 20), Mid(5, 20)}) ring.push_back(&Node(at.x, at.y));
    for (size_t i = 0; i < 4; ++i) Edge(*ring[i], *ring[(i + 1) % 4], L"smallroad");
    EdgeTilingContext& context = MakeContext();
    TiliseOutdoorEdges(context);

    EXPECT_TRUE(context.tracedPaths.empty());
    EXPECT_TRUE(context.failedPaths.empty());
    // The dead ends' own cells stay free for them; every cell between is tiled, the
    // bend turning at (10, 4).
    EXPECT_FALSE(TiledAt(3, 4));
    EXPECT_FALSE(TiledAt(10, 9));
    for (int32_t x = 4; x <= 10; ++x) EXPECT_TRUE(TiledAt(x, 4)) << x;
    for (int32_t y = 5; y <= 8; ++y) EXPECT_TRUE(TiledAt(10, y)) << y;
    EXPECT_EQ(TerrainTest::TileNameAt(map_, 10, 4), L"Art/turn.tdt");
    // The loop's ring is tiled all round, its corners turning.
    for (int32_t x = 5; x <= 12; ++x) {
        EXPECT_TRUE(TiledAt(x, 15)) << x;
        EXPECT_TRUE(TiledAt(x, 20)) << x;
    }
    for (int32_t y = 16; y <= 19; ++y) {
        EXPECT_TRUE(TiledAt(5, y)) << y;
        EXPECT_TRUE(TiledAt(12, y)) << y;
    }
    for (const Point& corner : std::vector<Point>{{5, 15}, {12, 15}, {12, 20}, {5, 20}})
        EXPECT_EQ(TerrainTest::TileNameAt(map_, corner.x, corner.y), L"Art/turn.tdt");
    // Nothing else.
    EXPECT_EQ(TilesOnMap(), 7 + 4 + 2 * 8 + 2 * 4);
    for (const auto& e : graph_.edges) EXPECT_EQ(static_cast<OutdoorEdge&>(*e).visited, 1);
}

TEST_F(Tracing, ATraceStopsWhenItsSearchesPassTheLimit)
{
    OutdoorNode& a = Node(Mid(3, 4).x, Mid(3, 4).y);
    OutdoorNode& z = Node(Mid(12, 4).x, Mid(12, 4).y);
    OutdoorEdge& edge = Edge(a, z, L"smallroad", {Mid(6, 4), Mid(9, 4)});
    EdgeTilingContext& context = MakeContext();
    AddDeadEndWaypoint(a, graph_);
    AddDeadEndWaypoint(z, graph_);
    PathInfo path = BuildPathInfo(context, edge, 0, z);
    ASSERT_EQ(path.waypoints.size(), 6u);
    // Three searches: from the start's waypoint to the first route point, on to the
    // second and on to the end's.
    PathInfo copy = path;
    EXPECT_EQ(TerrainTest::ErrorOf([&] { TraceEdgePath(context, copy, 2); }),
              "\"Critical Terrain Generation Error\": Edge tracing did not settle within 2 searches at (80, 103)");
    for (const Point& cell : copy.cells) ReleaseBlock(context.grid, 1, cell);
    ASSERT_TRUE(TraceEdgePath(context, path));
    EXPECT_TRUE(Connected(path.cells));
    EXPECT_EQ(path.cells.front(), (Point{3, 4}));
    EXPECT_EQ(path.cells.back(), (Point{12, 4}));
    EXPECT_EQ(path.cells.size(), 10u);
}

TEST_F(Tracing, AChainThatCannotReachItsEndFailsTheAttempt)
{
    struct Case {
        const char* name;
        bool loop;
        // The cell walled in by a ring of tiles.
        Point walled;
        const char* error;
    };
    const Case cases[] = {
        // Traced, failed, stamped and retried once more before it gives up.
        {"open chain", false, {20, 10}, "\"Terrain Generation Failure\": Could not tilise edge (80, 241)(471, 241)"},
        // A loop is traced in two halves at once, the second walled off from its far end.
        {"loop", true, {12, 20}, "\"Terrain Generation Failure\": Could not tilise loop edge starting at (287, 356)"},
    };
    TerrainTest::MakeTileFile(files_, L"Art/wall.tdt", 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph_.Clear();
        if (c.loop) {
            std::vector<OutdoorNode*> ring;
            for (const Point& at : {Mid(5, 15), Mid(12, 15), Mid(12, 20), Mid(5, 20)})
                ring.push_back(&Node(at.x, at.y));
            for (size_t i = 0; i < 4; ++i) Edge(*ring[i], *ring[(i + 1) % 4], L"smallroad");
        } else {
            Edge(Node(Mid(3, 10).x, Mid(3, 10).y), Node(Mid(20, 10).x, Mid(20, 10).y), L"smallroad", {Mid(10, 10)});
        }
        MakeGenerator();
        for (int32_t y = c.walled.y - 2; y <= c.walled.y + 2; ++y)
            for (int32_t x = c.walled.x - 2; x <= c.walled.x + 2; ++x)
                if (std::abs(x - c.walled.x) == 2 || std::abs(y - c.walled.y) == 2)
                    map_.PlaceTileGroup(x, y, GetTileResource(L"Art/wall.tdt"), 0, 0);
        EdgeTilingContext context(*generator_);
        EXPECT_EQ(TerrainTest::ErrorOf([&] { TiliseOutdoorEdges(context); }), c.error);
    }
}

TEST_F(Tracing, AnEdgeBetweenTwoTouchingNodeTilesIsLeftAlone)
{
    TerrainTest::MakeTileFile(files_, L"Art/node.tdt", 3, 3);
    OutdoorNode& a = Node(Mid(4, 4).x, Mid(4, 4).y);
    OutdoorNode& z = Node(Mid(7, 4).x, Mid(7, 4).y);
    OutdoorEdge& edge = Edge(a, z, L"smallroad");
    MakeGenerator();
    map_.PlaceTileGroup(3, 3, GetTileResource(L"Art/node.tdt"), 0, 0);
    map_.PlaceTileGroup(6, 3, GetTileResource(L"Art/node.tdt"), 0, 0);
    EdgeTilingContext context(*generator_);
    EXPECT_TRUE(IsTrivialEdgeChain(context, edge, 0, z));
    TiliseOutdoorEdges(context);
    EXPECT_EQ(TilesOnMap(), 2);
    EXPECT_EQ(edge.visited, 0);

    // Route points outside both tiles make it a chain of its own; the cursor's first
    // position is not read.
    edge.points = {Mid(5, 7)};
    EXPECT_TRUE(IsTrivialEdgeChain(context, edge, 0, z));
    edge.points = {Mid(5, 7), Mid(6, 7)};
    EXPECT_FALSE(IsTrivialEdgeChain(context, edge, 0, z));
}

TEST_F(Tracing, TheAttachedEndsAreShuffledWithOneDrawEachButTheLast)
{
    // Three edges between pinned nodes of touching node tiles: nothing to trace.
    TerrainTest::MakeTileFile(files_, L"Art/node.tdt", 3, 3);
    for (int32_t y : {3, 9, 15}) {
        OutdoorNode& a = Node(Mid(4, y + 1).x, Mid(4, y + 1).y);
        OutdoorNode& z = Node(Mid(7, y + 1).x, Mid(7, y + 1).y);
        a.pinned = z.pinned = 1;
        Edge(a, z, L"smallroad");
    }
    MakeGenerator();
    for (int32_t y : {3, 9, 15})
        for (int32_t x : {3, 6}) map_.PlaceTileGroup(x, y, GetTileResource(L"Art/node.tdt"), 0, 0);
    EdgeTilingContext context(*generator_);
    ASSERT_EQ(context.attached.size(), 3u);
    const OutdoorTest::DrawCheck draws;
    TiliseOutdoorEdges(context);
    EXPECT_TRUE(draws.Drew({3, 2}));
    EXPECT_EQ(TilesOnMap(), 6);
}
