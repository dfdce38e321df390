#include "terrain/outdoor/EdgeChains.h"

#include <gtest/gtest.h>

#include "terrain/outdoor/GeneratorFixture.h"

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
