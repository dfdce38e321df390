#include "terrain/outdoor/NodeRegions.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/GeneratorFixture.h"

using namespace OutdoorTest;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;

namespace {

class NodeRegions : public Generator {
protected:
    // A map of w x 1 cells at 23 units a cell.
    void Size(uint32_t w)
    {
        graph_.width = w;
        graph_.height = 1;
        graph_.xResolution = w * 23;
        graph_.yResolution = 23;
    }
    void Regions()
    {
        BuildVoronoiRegions(builder_, MakeGenerator());
        JitterInRegions(builder_);
    }
    RegionBuilder builder_;
};

}  // namespace

TEST_F(NodeRegions, LoneNodeGetsTheBorderButNoRegionAndDrawsNothing)
{
    Size(2);
    Node(5, 11);
    const DrawCheck draws;
    BuildVoronoiRegions(builder_, MakeGenerator());
    ASSERT_TRUE(builder_.regionGraph);
    EXPECT_EQ(builder_.regionGraph->nodes.size(), 4u);
    EXPECT_EQ(builder_.regionGraph->edges.size(), 4u);
    EXPECT_TRUE((builder_.siteEdges[Point{5, 11}].empty()));
    JitterInRegions(builder_);
    EXPECT_EQ(At(*graph_.nodes[0]), (Point{5, 11}));
    EXPECT_TRUE(draws.Drew({}));
    EXPECT_EQ(RandomPointInRegion({}, {}, graph_, {5, 11}), (Point{0, 0}));
    EXPECT_TRUE(draws.Drew({}));

    // No node: no region graph, and the passes do nothing.
    RegionBuilder empty;
    graph_.nodes.clear();
    BuildVoronoiRegions(empty, *generator_);
    EXPECT_FALSE(empty.regionGraph);
    JitterInRegions(empty);
}

TEST_F(NodeRegions, NodesAtTheMapBorderMoveInsideTheBorderTriangle)
{
    // Two regions split at x = 22; each node's cell lies on the map border, so its move
    // is drawn from the border segment's triangle alone (RandomBelow(1) draws nothing).
    for (const bool constrained : {false, true}) {
        graph_.nodes.clear();
        Size(2);
        OutdoorNode& left = Node(5, 11);
        left.xConstraint = left.yConstraint = constrained;
        Node(40, 11);
        builder_ = RegionBuilder();
        const DrawCheck draws;
        Regions();
        EXPECT_TRUE(draws.Drew({1, 1024, 1024, 1, 1024, 1024})) << constrained;
        // Towards the left border: x shrinks by 0.8 * 5 * (u + v) at most.
        if (constrained) {
            EXPECT_EQ(At(*graph_.nodes[0]), (Point{5, 11}));
        } else {
            EXPECT_GE(graph_.nodes[0]->x, 1);
            EXPECT_LE(graph_.nodes[0]->x, 5);
        }
        // Row 0 takes the near border, (22, 0) to (45, 0): y shrinks.
        EXPECT_LE(graph_.nodes[1]->y, 11) << constrained;
        EXPECT_GE(graph_.nodes[1]->y, 2) << constrained;
    }
}

TEST_F(NodeRegions, SegmentsGainTheirCrossingsUnlessThereIsOnlyOne)
{
    // Three regions side by side: the edge from the first to the last site crosses two
    // borders, near x = 25 and x = 66, and both crossings join the edge.
    Size(4);
    GraphNode& a = Node(5, 11);
    Node(46, 11);
    GraphNode& b = Node(86, 11);
    OutdoorEdge& through = Edge(a, b, L"path");
    Regions();
    ASSERT_EQ(through.points.size(), 2u);
    EXPECT_NEAR(through.points[0].x, 25, 2);
    EXPECT_NEAR(through.points[1].x, 66, 2);

    // The middle site as the edge's own point: each segment crosses once. The first
    // crossing stays off the edge and the second segment is passed over.
    graph_.edges.clear();
    graph_.nodes.clear();
    GraphNode& c = Node(5, 11);
    GraphNode& d = Node(86, 11);
    OutdoorEdge& bent = Edge(c, d, L"path", {{46, 11}});
    builder_ = RegionBuilder();
    Regions();
    EXPECT_EQ(bent.points.size(), 1u);
}

TEST_F(NodeRegions, SiteWithoutARegionIsAnError)
{
    Size(2);
    GraphNode& a = Node(5, 11);
    GraphNode& b = Node(5, 11);
    Edge(a, b, L"path");
    BuildVoronoiRegions(builder_, MakeGenerator());
    try {
        JitterInRegions(builder_);
        FAIL() << "no error";
    } catch (const CriticalTerrainGenerationError& error) {
        EXPECT_EQ(Platform::Utf8FromWide(error.Details()), "Voronoi region is empty!?");
    }
}

TEST_F(NodeRegions, NearestNodeIsTheFirstOfEqualDistances)
{
    Size(2);
    Node(0, 0);
    Node(10, 0);
    Node(4, 0);
    EXPECT_EQ(FindNearestNode(graph_, {5, 0}), graph_.nodes[2].get());
    EXPECT_EQ(FindNearestNode(graph_, {7, 0}), graph_.nodes[1].get());
    EXPECT_EQ(FindNodeAt(graph_, {10, 0}), graph_.nodes[1].get());
    EXPECT_EQ(FindNodeAt(graph_, {10, 1}), nullptr);
    graph_.nodes.clear();
    EXPECT_EQ(FindNearestNode(graph_, {7, 0}), nullptr);
}

TEST_F(NodeRegions, EachCrossingOnABorderDrawsOnce)
{
    // Parallel edges between two sites: each crosses their one border once, so the
    // border holds one, then three crossings, each spread with one draw of its own.
    for (const uint32_t count : {1u, 3u}) {
        graph_.edges.clear();
        graph_.nodes.clear();
        graph_.width = 2;
        graph_.height = 3;
        graph_.xResolution = 46;
        graph_.yResolution = 69;
        GraphNode& a = Node(5, 34);
        GraphNode& b = Node(40, 34);
        for (uint32_t i = 0; i < count; ++i) Edge(a, b, L"path");
        builder_ = RegionBuilder();
        const DrawCheck draws;
        Regions();
        // Both nodes touch a side of the map (RandomBelow(1) draws nothing).
        std::vector<uint32_t> expected{1, 1024, 1024, 1, 1024, 1024};
        expected.insert(expected.end(), count, 1024);
        EXPECT_TRUE(draws.Drew(expected)) << count;
        EXPECT_FALSE(draws.Drew(std::vector<uint32_t>(expected.begin(), expected.end() - 1))) << count;
        for (const auto& edge : graph_.edges) EXPECT_TRUE(edge->points.empty());
    }
}

TEST_F(NodeRegions, AGraphOfManyNodesStaysInsideTheMap)
{
    // 25 nodes on a 5 x 5 lattice of the 30 x 30 map, pushed about by a fixed rule and
    // joined row by row through a bent point each, and straight past every other node.
    uint32_t seed = 99;
    const auto shift = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % 61) - 30;
    };
    std::vector<GraphNode*> nodes;
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t column = 0; column < 5; ++column)
            nodes.push_back(&Node(69 + 138 * column + shift(), 69 + 138 * row + shift()));
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t column = 0; column + 1 < 5; ++column) {
            GraphNode& a = *nodes[size_t(row * 5 + column)];
            GraphNode& b = *nodes[size_t(row * 5 + column + 1)];
            Edge(a, b, L"path", {{(a.x + b.x) / 2, (a.y + b.y) / 2 + 40}});
            // Across the next node's region, which the straight edge crosses in and out of.
            if (column % 2 == 0) Edge(a, *nodes[size_t(row * 5 + column + 2)], L"path");
        }
    size_t points = 0;
    for (const auto& edge : graph_.edges) points += edge->points.size();
    Utility::SetRandomState(7);
    Regions();
    size_t after = 0;
    for (const auto& edge : graph_.edges) {
        after += edge->points.size();
        for (const Point& p : edge->points) {
            EXPECT_GE(p.x, 0);
            EXPECT_LT(p.x, 690);
            EXPECT_GE(p.y, 0);
            EXPECT_LT(p.y, 690);
        }
    }
    // A bent segment crosses one border (kept apart); the straight ones keep theirs.
    EXPECT_GE(after, points + 2 * 10);
    for (const auto& node : graph_.nodes) {
        EXPECT_GE(node->x, 0);
        EXPECT_LT(node->x, 690);
        EXPECT_GE(node->y, 0);
        EXPECT_LT(node->y, 690);
    }
}
