#include "terrain/outdoor/EdgeSplitting.h"

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "terrain/outdoor/NodeLists.h"

using namespace OutdoorTest;
using namespace Terrain::Generation::Outdoor;
using TerrainTest::CriticalError;
using TerrainTest::ErrorOf;

namespace {


class Splitting : public Generator {
protected:
    std::string Split()
    {
        OutdoorGenerator& generator = generator_ ? *generator_ : MakeGenerator();
        return ErrorOf([&] { SplitVirtualEdges(generator, plainNodes_); });
    }
    std::vector<OutdoorNode*> plainNodes_;
};

}  // namespace

TEST_F(Splitting, ABandBetweenTwoBorderEndsBecomesTwoParallelSides)
{
    // 30 x 30 tiles: x 689 is the last unit. The road leaves the left border for the
    // right one through one internal point.
    OutdoorNode& s = Node(10, 345);
    OutdoorNode& f = Node(685, 345);
    OutdoorEdge& road = Edge(s, f, L"road", {{345, 345}}, 20, 20);
    plainNodes_ = {&f};
    ASSERT_EQ(Split(), "");
    ASSERT_EQ(graph_.edges.size(), 2u);
    ASSERT_EQ(graph_.nodes.size(), 4u);
    auto& copy = static_cast<OutdoorEdge&>(*graph_.edges[1]);
    // One side keeps the road's nodes, moved onto the end points; the other runs between
    // the two new nodes, 20 units to either side of the centre line.
    EXPECT_EQ(road.first, &s);
    EXPECT_EQ(road.second, &f);
    EXPECT_EQ(At(s), (Point{0, 325}));
    EXPECT_EQ(At(f), (Point{689, 325}));
    EXPECT_EQ(road.points, (std::vector<Point>{{345, 325}}));
    EXPECT_EQ(At(*copy.first), (Point{0, 365}));
    EXPECT_EQ(At(*copy.second), (Point{689, 365}));
    EXPECT_EQ(copy.points, (std::vector<Point>{{345, 365}}));
    EXPECT_EQ(road.edgeType, Type(L"path"));
    EXPECT_EQ(copy.edgeType, Type(L"path"));
    EXPECT_EQ(road.split, 1);
    EXPECT_EQ(copy.split, 1);
    EXPECT_EQ(road.virtualEndConsumed, 1);
    EXPECT_EQ(copy.first->edges[0], &copy);
    EXPECT_EQ(f.edges, (std::array<GraphEdge*, 4>{&road, nullptr, nullptr, nullptr}));
    // The far end on the border keeps no virtual edge; its split node joins the plain list.
    EXPECT_EQ(f.hasVirtualEdge, 0);
    EXPECT_EQ(plainNodes_, (std::vector<OutdoorNode*>{&f, static_cast<OutdoorNode*>(copy.second)}));
}

TEST_F(Splitting, TwoBandsMeetingAtABendAreSplitInOneWalkWithoutCrossing)
{
    OutdoorNode& s = Node(10, 345);
    OutdoorNode& bend = Node(345, 345);
    OutdoorNode& f = Node(345, 685);
    OutdoorEdge& first = Edge(s, bend, L"road", {}, 20, 20);
    OutdoorEdge& second = Edge(bend, f, L"road", {}, 20, 20);
    ASSERT_EQ(Split(), "");
    ASSERT_EQ(graph_.edges.size(), 4u);
    ASSERT_EQ(graph_.nodes.size(), 6u);
    GraphEdge& firstCopy = *graph_.edges[2];
    GraphEdge& secondCopy = *graph_.edges[3];
    // The bend moves onto the outer side point and keeps both first sides; the inner
    // side point takes both copies.
    EXPECT_EQ(At(bend), (Point{345, 325}));
    EXPECT_EQ(first.second, &bend);
    EXPECT_EQ(second.first, &bend);
    GraphNode& inner = *secondCopy.first;
    EXPECT_EQ(At(inner), (Point{345, 365}));
    EXPECT_EQ(firstCopy.second, &inner);
    EXPECT_EQ(bend.Degree(), 2u);
    EXPECT_EQ(inner.Degree(), 2u);
    EXPECT_EQ(At(f), (Point{365, 689}));
    EXPECT_EQ(At(*secondCopy.second), (Point{325, 689}));
    EXPECT_EQ(At(*firstCopy.first), (Point{0, 365}));
}

TEST_F(Splitting, ZeroWidthsFailAtTheFirstWidthDrawn)
{
    // A road between two junctions (no off-map ends) draws its width from the chain.
    OutdoorNode& a = Node(200, 200);
    OutdoorNode& b = Node(400, 200);
    Edge(a, Node(200, 400), L"path");
    Edge(b, Node(400, 400), L"path");
    Edge(a, b, L"road", {}, 0, 0);
    EXPECT_EQ(Split(), CriticalError + "Cannot split edge: edge has zero width");

    graph_.Clear();
    Edge(Node(200, 200), Node(400, 200), L"road", {}, 0, 0);
    EXPECT_EQ(Split(), CriticalError + "Virtual edge off map has zero width!");
}

TEST_F(Splitting, SplitPointsLieAtTheWidthAcrossTheLine)
{
    OutdoorGenerator& generator = MakeGenerator();
    const auto straight = ComputeSplitPoints(generator, {0, 100}, {100, 100}, {200, 100}, 10);
    EXPECT_EQ(straight.first, (Point{100, 90}));
    EXPECT_EQ(straight.second, (Point{100, 110}));
    // A bend: across the incoming leg; points beyond the view are clamped into it.
    const auto bend = ComputeSplitPoints(generator, {0, 5}, {100, 5}, {100, 100}, 10);
    EXPECT_EQ(bend.first, (Point{100, 0}));
    EXPECT_EQ(bend.second, (Point{100, 15}));
    EXPECT_EQ(ErrorOf([&] { ComputeSplitPoints(generator, {1, 1}, {1, 1}, {5, 5}, 3); }),
              CriticalError + "Virtual points are the same!");
    EXPECT_EQ(ErrorOf([&] { ComputeSplitPoints(generator, {1, 1}, {2, 1}, {5, 5}, 0); }),
              CriticalError + "Virtual edge has zero width!");
}

TEST_F(Splitting, OffMapEndPointsFollowTheBorderTheNodeLiesOn)
{
    struct Case {
        Point node;
        Point p1, p2;
    };
    // Width 20: l = 0, so a corner moves both points two cells in.
    for (const Case& c : {Case{{5, 5}, {66, 0}, {0, 66}},
                          Case{{5, 400}, {0, 380}, {0, 420}},
                          Case{{400, 5}, {420, 0}, {380, 0}},
                          Case{{400, 680}, {380, 689}, {420, 689}},
                          Case{{680, 400}, {689, 420}, {689, 380}},
                          Case{{680, 680}, {623, 689}, {689, 623}}}) {
        graph_.Clear();
        OutdoorNode& n = Node(c.node.x, c.node.y);
        n.hasVirtualEdge = 1;
        OutdoorEdge& edge = Edge(Node(345, 345), n, L"road", {}, 20, 20);
        SetOffMapVirtualEndPoints(1, edge, generator_ ? *generator_ : MakeGenerator());
        SCOPED_TRACE(c.node.x * 1000 + c.node.y);
        EXPECT_EQ(edge.virtualEnds[1][0], c.p1);
        EXPECT_EQ(edge.virtualEnds[1][1], c.p2);
        EXPECT_EQ(edge.endStarted[1], 1);
        EXPECT_EQ(n.hasVirtualEdge, 0);
    }
    // Away from the border: a draw, and nothing set.
    graph_.Clear();
    OutdoorEdge& inside = Edge(Node(345, 345), Node(300, 300), L"road", {}, 10, 30);
    const DrawCheck draws;
    SetOffMapVirtualEndPoints(1, inside, *generator_);
    EXPECT_TRUE(draws.Drew({21}));
    EXPECT_EQ(inside.endStarted[1], 0);
}

TEST_F(Splitting, InnerSplitEdgesAndLinkSplits)
{
    struct Case {
        const wchar_t* band;
        uint32_t startEnd;
        uint8_t chirality;
        uint8_t edgeChirality, copyChirality;
    };
    // The stream is chiral; its inner banks carry flags 0 (A) and 1 (B).
    for (const Case& c : {Case{L"road", 1, 1, 0, 0}, Case{L"stream", 0, 0, 0, 1}, Case{L"stream", 1, 0, 1, 0},
                          Case{L"stream", 1, 1, 1, 0}}) {
        OutdoorEdge edge;
        edge.edgeType = Type(c.band);
        edge.chirality = c.chirality;
        OutdoorEdge copy = edge;
        AssignInnerSplitEdges(edge, copy, c.startEnd);
        EXPECT_EQ(edge.chirality, c.edgeChirality) << c.band << c.startEnd;
        EXPECT_EQ(copy.chirality, c.copyChirality) << c.band << c.startEnd;
    }

    OutdoorGenerator& generator = MakeGenerator();
    OutdoorNode& a = Node(0, 0);
    OutdoorNode& b = Node(1, 1);
    OutdoorNode& k = Node(2, 2);
    generator.logicalLinks.push_back({&a, &b, nullptr, nullptr});
    RecordLinkSplit(b, k, generator, 0);
    EXPECT_EQ(generator.logicalLinks[0].splitB, &k);
    EXPECT_EQ(ErrorOf([&] { RecordLinkSplit(b, a, generator, 0); }), CriticalError + "Too many logical links");
    EXPECT_EQ(ErrorOf([&] { RecordLinkSplit(k, a, generator, 0); }), CriticalError + "Bad logical link");
    EXPECT_EQ(ErrorOf([&] { RecordLinkSplit(a, k, generator, 1); }), CriticalError + "Bad logical link");
}

TEST_F(Splitting, DrawsOneWidthPerOffMapEndChainJointAndInternalPoint)
{
    struct Case {
        const char* name;
        bool bend;
        std::vector<Point> points;
        std::vector<uint32_t> draws;
    };
    // Widths 10 to 30: every width is RandomBelow(21); a chain joint draws over half
    // the two edges' summed spans, (30 + 30 - 10 - 10) / 2 + 1 = 21 too.
    for (const Case& c : {Case{"straight, two points", false, {{200, 345}, {400, 345}}, {21, 21, 21, 21}},
                          Case{"bend", true, {}, {21, 21, 21}}}) {
        graph_.Clear();
        plainNodes_.clear();
        OutdoorNode& s = Node(10, 345);
        if (c.bend) {
            OutdoorNode& bend = Node(345, 345);
            Edge(s, bend, L"road", {}, 10, 30);
            Edge(bend, Node(345, 685), L"road", {}, 10, 30);
        } else {
            Edge(s, Node(685, 345), L"road", c.points, 10, 30);
        }
        const DrawCheck draws(77);
        ASSERT_EQ(Split(), "") << c.name;
        EXPECT_TRUE(draws.Drew(c.draws)) << c.name;
    }
}
