/*
 * Checks how a junction node where virtual edges meet without a tile is split up and linked. The
 * tests build a small graph with Node and Edge, pass the junction to Handle, then read the results
 * from the graph, the edges' virtual ends and the generator's logical links. In the junctions
 * handled here the original node keeps its first edge, and the other edges move to new nodes at
 * the end of the graph's list. Links then join neighbouring slots in a cycle, and a node stores
 * their indices in the generator's list. Random draws are checked by range and order, so an added
 * or reordered draw fails a test. The last tests call the corner and trimming helpers directly.
 */
#include "terrain/outdoor/VirtualEnds.h"

#include <gtest/gtest.h>

#include "GeneratorFixture.h"

using namespace OutdoorTest;
using namespace Terrain::Generation::Outdoor;
using TerrainTest::CriticalError;
using TerrainTest::ErrorOf;

namespace {

class VirtualEnds : public Generator {
protected:
    // Returns the error text of the handler, or an empty string when it succeeds.
    std::string Handle(OutdoorNode& node)
    {
        // Built on the first call and kept, so repeated calls in one test work on the same lists
        // and generator. Code that uses lists_ directly, as the bad junction test does, needs an
        // earlier Handle call.
        if (!lists_) lists_ = std::make_unique<NodeLists>(MakeGenerator());
        return ErrorOf([&] { HandleTilelessVirtualNode(*lists_, node); });
    }
    std::unique_ptr<NodeLists> lists_;
};


}  // namespace

TEST_F(VirtualEnds, TwoVirtualEdgesGetNoEndPointsAndTwoLinksBetweenTheirNodes)
{
    OutdoorNode& j = Node(230, 230);
    j.height = 2;
    // Equal types are not needed here: a road and a stream pair up because both are virtual.
    OutdoorEdge& road = Edge(j, Node(0, 230), L"road", {}, 5, 9);
    OutdoorEdge& stream = Edge(Node(460, 230), j, L"stream", {}, 5, 9);
    const DrawCheck draws;
    ASSERT_EQ(Handle(j), "");
    EXPECT_TRUE(draws.Drew({}));
    EXPECT_EQ(road.endStarted, (std::array<uint8_t, 2>{0, 0}));
    ASSERT_EQ(graph_.nodes.size(), 4u);
    auto& own = static_cast<OutdoorNode&>(*graph_.nodes[3]);
    EXPECT_EQ(At(own), At(j));
    EXPECT_EQ(own.height, 2);
    // The stream ends at the junction, so its second node is the one that must be redirected to
    // the new node.
    EXPECT_EQ(stream.second, &own);
    EXPECT_EQ(j.edges, (std::array<GraphEdge*, 4>{&road, nullptr, nullptr, nullptr}));
    EXPECT_EQ(own.edges[0], &stream);
    const auto& links = generator_->logicalLinks;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].nodeA, &j);
    EXPECT_EQ(links[0].nodeB, &own);
    EXPECT_EQ(links[1].nodeA, &own);
    // With two slots the cycle runs 0 to 1 and back to 0, so the same two nodes are linked once in
    // either direction.
    EXPECT_EQ(links[1].nodeB, &j);
    EXPECT_EQ(links[0].splitA, nullptr);
    EXPECT_EQ(j.links, (std::array<int32_t, 2>{0, 1}));
    EXPECT_EQ(own.links, (std::array<int32_t, 2>{0, 1}));
}

TEST_F(VirtualEnds, AVirtualEdgeBetweenPlainEdgesEndsOnEachOfThemAtItsWidth)
{
    // Slots: a path east, the road south, a path west; the plain neighbour points lie
    // 128 units away, so the drawn width is the distance exactly.
    OutdoorNode& j = Node(300, 300);
    Edge(j, Node(428, 300), L"path");
    OutdoorEdge& road = Edge(j, Node(300, 600), L"road", {{300, 400}}, 10, 30);
    Edge(Node(0, 300), j, L"path", {{172, 300}});
    // Repeats the expected draws in advance from state 5. The range is 30 - 10 + 1 = 21, which
    // gives widths from 10 to 30; the first belongs to the east path and the second to the west
    // path.
    Utility::SetRandomState(5);
    const uint32_t w1 = 10 + Utility::RandomBelow(21);
    const uint32_t w2 = 10 + Utility::RandomBelow(21);
    const DrawCheck draws(5);
    ASSERT_EQ(Handle(j), "");
    EXPECT_TRUE(draws.Drew({21, 21}));
    EXPECT_EQ(road.endStarted[0], 1);
    // P1 lies right of the way out of the node (seen from the road's next point), P2 left.
    EXPECT_EQ(road.virtualEnds[0][0], (Point{300 + static_cast<int32_t>(w1), 300}));
    EXPECT_EQ(road.virtualEnds[0][1], (Point{300 - static_cast<int32_t>(w2), 300}));
    // Two links: east path with the road, the road with the west path.
    ASSERT_EQ(generator_->logicalLinks.size(), 2u);
    // Four nodes were there before; the second and third slots add one each.
    EXPECT_EQ(graph_.nodes.size(), 6u);
}

TEST_F(VirtualEnds, AWidthBeyondTheNeighbouringSegmentStopsAtNineTenthsOfIt)
{
    OutdoorNode& j = Node(300, 300);
    Edge(j, Node(320, 300), L"path");
    // Equal limits fix the width at 50, well past the plain neighbours, which are only 20 units
    // away.
    OutdoorEdge& road = Edge(j, Node(300, 600), L"road", {}, 50, 50);
    Edge(j, Node(300, 280), L"river");
    ASSERT_EQ(Handle(j), "");
    // Nine tenths of 20 is 18, so the ends land at x = 300 + 18 and y = 300 - 18 instead of beyond
    // the neighbouring points.
    EXPECT_EQ(road.virtualEnds[0][0], (Point{318, 300}));
    EXPECT_EQ(road.virtualEnds[0][1], (Point{300, 282}));
}

TEST_F(VirtualEnds, BadJunctionsAndEndPointsFailWithTheirTexts)
{
    // Two edges of which only one is virtual: neither the all-virtual pair nor a virtual edge
    // between two plain ones.
    OutdoorNode& mixed = Node(46, 69);
    Edge(mixed, Node(0, 0), L"road");
    Edge(mixed, Node(0, 0), L"path");
    EXPECT_EQ(Handle(mixed), CriticalError + "Trying to handle inappropriate tile-less virtual node at (46, 69)");

    OutdoorNode& lone = Node(1, 2);
    Edge(lone, Node(0, 0), L"road");
    EXPECT_EQ(Handle(lone), CriticalError + "Unexpected number of edges on tile-less virtual node at (1, 2)");
    EXPECT_EQ(ErrorOf([&] { CreateLogicalLinks(*lists_, lone); }), CriticalError + "Trying to create inappropriate logical link!");

    // Three edges are accepted with one virtual edge between two plain ones; here two are virtual
    // and of different types.
    OutdoorNode& two = Node(300, 300);
    Edge(two, Node(0, 300), L"road", {}, 5, 5);
    Edge(two, Node(300, 0), L"stream", {}, 5, 5);
    Edge(two, Node(600, 300), L"path");
    EXPECT_EQ(Handle(two), CriticalError + "Mismatched edge-types while handling tile-less virtual node at (300, 300)");

    OutdoorEdge& edge = Edge(Node(0, 0), Node(100, 0), L"road");
    // The order of the calls matters. This one stores the first point of end 1, so the repeat is
    // refused as identical, and the third call for the same end is refused as corrupt.
    SetVirtualEndPoint(1, {90, 5}, edge);
    EXPECT_EQ(ErrorOf([&] { SetVirtualEndPoint(1, {90, 5}, edge); }), CriticalError + "Virtual-End-Points are identical!");
    EXPECT_EQ(ErrorOf([&] { SetVirtualEndPoint(1, {90, -5}, edge); }), CriticalError + "Corrupt V-End points!");

    // A node holds two link indices. The third is refused and leaves the stored pair 4 and 5
    // unchanged.
    OutdoorNode& full = Node(7, 8);
    AddNodeLogicalLink(4, full);
    AddNodeLogicalLink(5, full);
    EXPECT_EQ(ErrorOf([&] { AddNodeLogicalLink(6, full); }), CriticalError + "Too many logical links for node at (7, 8)");
    EXPECT_EQ(full.links, (std::array<int32_t, 2>{4, 5}));
}

TEST_F(VirtualEnds, AFourEdgeJunctionLinksEveryCyclicPairThatTouchesAVirtualEdge)
{
    // Slots: path, road, path, road: all four cyclic pairs touch a road.
    OutdoorNode& j = Node(300, 300);
    Edge(j, Node(500, 300), L"path");
    Edge(j, Node(300, 500), L"road", {}, 10, 10);
    Edge(j, Node(100, 300), L"path");
    Edge(j, Node(300, 100), L"road", {}, 10, 10);
    ASSERT_EQ(Handle(j), "");
    const auto& links = generator_->logicalLinks;
    ASSERT_EQ(links.size(), 4u);
    // Every per-edge node takes part in two pairs.
    std::vector<OutdoorNode*> own{&j};
    // The junction and its four far nodes take indices 0 to 4, so the nodes made for slots 1 to 3
    // start at index 5.
    for (size_t k = 5; k < graph_.nodes.size(); ++k) own.push_back(static_cast<OutdoorNode*>(graph_.nodes[k].get()));
    ASSERT_EQ(own.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(links[k].nodeA, own[k]);
        EXPECT_EQ(links[k].nodeB, own[(k + 1) % 4]);
        EXPECT_EQ(own[k]->Degree(), 1u);
    }
    // The junction stands for slot 0, which takes part in the first pair (0, 1) and the closing
    // pair (3, 0), hence links 0 and 3.
    EXPECT_EQ(j.links, (std::array<int32_t, 2>{0, 3}));
    EXPECT_EQ(own[2]->links, (std::array<int32_t, 2>{1, 2}));
}

// The corner runs p1, n, p3, and the result lies on the side of it away from p4. In the first case
// p4 = (200, 0) is outside the right angle, so the point falls inside; (50, 80) is inside and
// pushes it out. On a straight line the offset lines are parallel and have no meeting point to
// use.
TEST(OffsetCornerPoints, InsideTheCornerUnlessTheFourthPointLiesThere)
{
    struct Case {
        Point p1, n, p3, p4;
        uint32_t w;
        Point expected;
    };
    for (const Case& c : {
             // A right angle: the offset lines meet at (90, 10) inside, (110, -10) outside.
             Case{{0, 0}, {100, 0}, {100, 100}, {200, 0}, 10, {90, 10}},
             Case{{0, 0}, {100, 0}, {100, 100}, {50, 80}, 10, {110, -10}},
             // A straight line: the perpendicular offsets; the midpoint lies on the line.
             Case{{0, 0}, {100, 0}, {200, 0}, {100, 100}, 10, {100, -10}},
         }) {
        EXPECT_EQ(OffsetCornerPoint(c.p1, c.n, c.p3, c.p4, c.w), c.expected);
    }
}

TEST_F(Generator, TrimmingTakesThePointsNearTheNodeAndAllBetween)
{
    OutdoorNode& a = Node(0, 0);
    OutdoorNode& b = Node(200, 0);
    // Seen from the node, the last point within 10 units is (8, 0), so everything up to it goes,
    // even (50, 0), which is itself far away.
    OutdoorEdge& out = Edge(a, b, L"path", {{5, 0}, {50, 0}, {8, 0}, {100, 0}});
    TrimEdgeNearNode(out, 10, a);
    EXPECT_EQ(out.points, (std::vector<Point>{{100, 0}}));
    // This edge ends at the node, so the cut runs from the first near point, (9, 0), to the end of
    // the list.
    OutdoorEdge& in = Edge(b, a, L"path", {{100, 0}, {9, 0}, {50, 0}, {3, 0}});
    TrimEdgeNearNode(in, 10, a);
    EXPECT_EQ(in.points, (std::vector<Point>{{100, 0}}));
    // The largest maximum width around the node is the radius.
    OutdoorEdge& wide = Edge(a, b, L"road", {{30, 0}, {60, 0}}, 0, 40);
    TrimEdgesAroundNode(a);
    EXPECT_EQ(wide.points, (std::vector<Point>{{60, 0}}));
}
