#include "terrain/outdoor/CornerRounder.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/TerrainFixture.h"
#include "terrain/outdoor/OutdoorGraphFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;
using namespace OutdoorTest;

namespace Utility {
void PrintTo(const Point& p, std::ostream* out)
{
    *out << '(' << p.x << ", " << p.y << ')';
}
}  // namespace Utility

namespace {

std::string ErrorText(const std::function<void()>& run)
{
    try {
        run();
    } catch (const CriticalTerrainGenerationError& error) {
        return Platform::Utf8FromWide(error.Details());
    }
    return "";
}

}  // namespace

TEST(CornerRounding, RoundsSharpCornersAndLeavesWideOnes)
{
    // One edge (0, 0) -> corner (100, 0) -> end; the end's offset from the corner sets the angle.
    struct Case {
        const char* name;
        Point end;
        bool changed;
        std::vector<Point> points;
    };
    const Case cases[] = {
        // Legs of 100, max width 10: R^2 = 400, k^2 = 20000 * 400 / 20000, k = 20; the two
        // corners the cut makes are then too close for another cut.
        {"right angle", {100, 100}, true, {{80, 0}, {100, 20}}},
        {"120 degrees", {150, 87}, true, {{89, 0}, {105, 9}}},
        {"150 degrees", {187, 50}, false, {{100, 0}}},
        {"straight run", {200, 0}, false, {{100, 0}}},
    };
    for (const Case& c : cases) {
        OutdoorGraph graph;
        Node(graph, {0, 0});
        Node(graph, c.end);
        Link(graph, 0, 1, {{100, 0}});
        CornerRounder rounder(graph, false);
        EXPECT_EQ(rounder.RoundChains(), c.changed) << c.name;
        EXPECT_EQ(graph.edges[0]->points, c.points) << c.name;
        EXPECT_EQ(At(*graph.nodes[0]), (Point{0, 0})) << c.name;
        EXPECT_EQ(At(*graph.nodes[1]), c.end) << c.name;
    }
}

TEST(CornerRounding, CornerOnATwoEdgeNodeMovesTheNode)
{
    // A -> B is straight, B -> C turns right: B's corner is cut, the cut's first point
    // joins the first edge and B moves onto the second point, where the next edge starts.
    OutdoorGraph graph;
    Node(graph, {0, 0});
    Node(graph, {100, 0});
    Node(graph, {100, 100});
    Link(graph, 0, 1);
    Link(graph, 1, 2);
    CornerRounder rounder(graph, false);
    EXPECT_TRUE(rounder.RoundChains());
    EXPECT_EQ(graph.edges[0]->points, (std::vector<Point>{{80, 0}}));
    EXPECT_EQ(At(*graph.nodes[1]), (Point{100, 20}));
    EXPECT_TRUE(graph.edges[1]->points.empty());
    EXPECT_EQ(At(*graph.nodes[2]), (Point{100, 100}));

    // Walked from the far end (the second edge reversed, the first reversed) it comes out the same.
    OutdoorGraph reversed;
    Node(reversed, {100, 100});
    Node(reversed, {100, 0});
    Node(reversed, {0, 0});
    Link(reversed, 1, 0);
    Link(reversed, 2, 1);
    CornerRounder back(reversed, false);
    EXPECT_TRUE(back.RoundChains());
    EXPECT_EQ(At(*reversed.nodes[1]), (Point{80, 0}));
    EXPECT_EQ(reversed.edges[0]->points, (std::vector<Point>{{100, 20}}));
}

TEST(CornerRounding, CollapsedCornerLosesItsPoint)
{
    OutdoorGraph graph;
    Node(graph, {0, 0});
    Node(graph, {100, 0});
    Link(graph, 0, 1, {{50, 0}, {50, 0}});
    CornerRounder rounder(graph, false);
    EXPECT_FALSE(rounder.RoundChains());
    EXPECT_EQ(graph.edges[0]->points, (std::vector<Point>{{50, 0}}));
}

TEST(CornerRounding, LoopOfTwoEdgeNodesIsWalkedOncePerPass)
{
    OutdoorGraph graph;
    Node(graph, {0, 0});
    Node(graph, {300, 0});
    Node(graph, {300, 300});
    Node(graph, {0, 300});
    for (size_t i = 0; i < 4; ++i) Link(graph, i, (i + 1) % 4);
    CornerRounder rounder(graph, false);
    uint32_t passes = 0;
    while (passes < 5 && rounder.RoundChains()) ++passes;
    EXPECT_GE(passes, 1u);
    EXPECT_LT(passes, 5u);
    // Every square corner was cut: each node moved off its corner, each edge gained the cut's first point.
    const Point corners[] = {{0, 0}, {300, 0}, {300, 300}, {0, 300}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(At(*graph.nodes[i]) == corners[i]) << i;
        EXPECT_EQ(graph.nodes[i]->Degree(), 2u);
        EXPECT_FALSE(graph.edges[i]->points.empty()) << i;
    }
}

TEST(CornerRounding, FaultsThrowCriticalErrors)
{
    OutdoorGraph graph;
    Node(graph, {0, 0});
    Node(graph, {100, 0});
    Node(graph, {200, 0});
    Node(graph, {300, 0});
    Link(graph, 0, 1);
    Link(graph, 2, 3);
    // B's second slot names an edge that does not end at B.
    graph.nodes[1]->edges[1] = graph.edges[1].get();
    CornerRounder rounder(graph, false);
    EXPECT_EQ(ErrorText([&] { RoundChain(rounder, *graph.edges[0], false); }),
              "Error rounding corner: mismatching edge ends");
    EXPECT_EQ(ErrorText([&] { ChainPoint(*graph.edges[0], 2); }), "Error rounding corners: position out of bounds");
}

TEST(CornerRounding, InsertingAtTheEndsMovesTheNodes)
{
    OutdoorGraph graph;
    Node(graph, {0, 0});
    Node(graph, {9, 9});
    GraphEdge& edge = Link(graph, 0, 1, {{5, 5}});
    InsertChainPoint(edge, 0, {-1, -1});
    InsertChainPoint(edge, 4, {10, 10});
    InsertChainPoint(edge, 2, {3, 3});
    EXPECT_EQ(edge.points, (std::vector<Point>{{0, 0}, {3, 3}, {5, 5}, {9, 9}}));
    EXPECT_EQ(At(*graph.nodes[0]), (Point{-1, -1}));
    EXPECT_EQ(At(*graph.nodes[1]), (Point{10, 10}));
    SetChainPoint(edge, 5, {11, 11});
    EXPECT_EQ(ChainPoint(edge, 5), (Point{11, 11}));
    EXPECT_EQ(At(*graph.nodes[1]), (Point{11, 11}));
}

class OffsetEnds : public ::testing::Test {
protected:
    OffsetEnds()
    {
        files_.Add(L"Metadata/f.gt", L"F 1 0");
        files_.Add(L"Metadata/a.et", L"A Metadata/f.gt Metadata/f.gt 0 1 0");
        files_.Add(L"Metadata/v.et", L"V Metadata/f.gt Metadata/f.gt 0 1 0 virtual Metadata/a.et 0 Metadata/a.et 0 0 0");
    }
    // A virtual edge from (100, 100) through `first` to (400, 400).
    OutdoorEdge& VirtualEdge(OutdoorGraph& graph, Point first)
    {
        Node(graph, {100, 100});
        Node(graph, {400, 400});
        OutdoorEdge& edge = Link(graph, 0, 1, {first});
        edge.edgeType = GetEdgeTypeResource(L"Metadata/v.et");
        return edge;
    }
    TerrainTest::PackedFiles files_;
};

TEST_F(OffsetEnds, BendsTheFirstLegIntoAnArcAt45DegreesButNotAt20)
{
    // Leaving along +x while the first leg rises at 45 degrees: a circle of radius 150
    // round (100, 250) gives one 45-degree step before the leg.
    OutdoorGraph steep;
    OutdoorEdge& bent = VirtualEdge(steep, {200, 200});
    bent.startOffset = {1, 0};
    CornerRounder rounder(steep, true);
    ASSERT_EQ(rounder.startOffsetEdges.size(), 1u);
    EXPECT_TRUE(rounder.endOffsetEdges.empty());
    EXPECT_TRUE(rounder.BendOffsetEnds());
    EXPECT_EQ(bent.points, (std::vector<Point>{{206, 144}, {200, 200}}));

    OutdoorGraph shallow;
    OutdoorEdge& kept = VirtualEdge(shallow, {200, 136});
    kept.startOffset = {1, 0};
    CornerRounder calm(shallow, true);
    EXPECT_FALSE(calm.BendOffsetEnds());
    EXPECT_EQ(kept.points, (std::vector<Point>{{200, 136}}));

    // The same leg at the far end: the arc comes after the last point, in reverse.
    OutdoorGraph far;
    Node(far, {400, 400});
    Node(far, {100, 100});
    OutdoorEdge& reversed = Link(far, 0, 1, {{200, 200}});
    reversed.edgeType = GetEdgeTypeResource(L"Metadata/v.et");
    reversed.endOffset = {1, 0};
    CornerRounder end(far, true);
    EXPECT_TRUE(end.BendOffsetEnds());
    EXPECT_EQ(reversed.points, (std::vector<Point>{{200, 200}, {206, 144}}));
}

TEST_F(OffsetEnds, LegWithoutOffsetAcrossTheDirectionMakesNoArc)
{
    EXPECT_EQ(ArcRadius({100, 100}, {200, 200}, {1, 0}), 150);
    // (1, -1) along a leg of (10, -10): no offset to divide by.
    EXPECT_EQ(ArcRadius({0, 0}, {10, -10}, {1, -1}), std::nullopt);
    OutdoorGraph graph;
    OutdoorEdge& edge = VirtualEdge(graph, {110, 90});
    edge.startOffset = {1, -1};
    CornerRounder rounder(graph, true);
    EXPECT_FALSE(rounder.BendOffsetEnds());
    EXPECT_EQ(edge.points, (std::vector<Point>{{110, 90}}));
    // Plain edges are never collected.
    OutdoorGraph plain;
    Node(plain, {0, 0});
    Node(plain, {50, 50});
    Link(plain, 0, 1).startOffset = {1, 0};
    EXPECT_TRUE(CornerRounder(plain, true).startOffsetEdges.empty());
}
