#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "terrain/Topology.h"

using namespace OutdoorTest;
using Terrain::Generation::UniqueGroupOf;

namespace {

class Preparation : public Generator {
protected:
    // Prepares from `seed`; gives the error text, "" when none.
    std::string Prepare(uint32_t seed = 7)
    {
        OutdoorGenerator& generator = MakeGenerator();
        Utility::SetRandomState(seed);
        return TerrainTest::ErrorOf([&] { generator.PrepareGraph(); });
    }
};

}  // namespace

TEST_F(Preparation, EveryNodeAndEdgeDrawsOnceAndGroupsShuffleAfterTheNodes)
{
    // Exist 100 always stays, 0 never does; each roll is RandomBelow(100).
    OutdoorNode& always = Node(0, 0, 100);
    Node(10, 0, 0).descriptions = {L"unique3"};
    OutdoorNode& b = Node(20, 0);
    Edge(always, b, L"path", {}).existPercent = 0;
    Edge(b, always, L"river");
    // Three of group 2 draw a shuffle of three (bounds 3 and 2), the lone "unique"
    // member and "uniqueab" nothing more.
    for (int32_t i = 0; i < 3; ++i) Node(30 + i, 0).descriptions = {L"note", L"unique2"};
    Node(40, 0).descriptions = {L"unique"};
    Node(50, 0).descriptions = {L"uniqueab"};
    const DrawCheck draws(99);
    ASSERT_EQ(Prepare(99), "");
    EXPECT_TRUE(draws.Drew({100, 100, 100, 100, 100, 100, 100, 100, 3, 2, 100, 100}));
    // Nodes: always, b, one of group 2, the lone unique, uniqueab. Edges: the river.
    ASSERT_EQ(graph_.nodes.size(), 5u);
    EXPECT_EQ(graph_.nodes[0].get(), &always);
    EXPECT_EQ(graph_.nodes[4]->descriptions, (std::vector<std::wstring>{L"uniqueab"}));
    EXPECT_EQ(graph_.nodes[3]->descriptions, (std::vector<std::wstring>{L"unique"}));
    ASSERT_EQ(graph_.edges.size(), 1u);
    EXPECT_EQ(graph_.edges[0]->edgeType, Type(L"river"));
    EXPECT_EQ(always.edges, (std::array<GraphEdge*, 4>{nullptr, graph_.edges[0].get(), nullptr, nullptr}));
}

TEST_F(Preparation, EachUniqueGroupKeepsOneSurvivorWhateverTheSeed)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        graph_.Clear();
        // A group number that large needs no list of that length.
        for (int32_t i = 0; i < 3; ++i) Node(i, 0).descriptions = {L"unique2000000000"};
        for (int32_t i = 0; i < 2; ++i) Node(i, 5).descriptions = {L"unique 2"};
        ASSERT_EQ(Prepare(seed), "");
        SCOPED_TRACE(seed);
        ASSERT_EQ(graph_.nodes.size(), 2u);
        EXPECT_EQ(UniqueGroupOf(*graph_.nodes[0]), 2000000000);
        EXPECT_EQ(UniqueGroupOf(*graph_.nodes[1]), 2);
    }
    struct Case {
        const wchar_t* description;
        int32_t group;
    };
    for (const Case& c : {Case{L"unique", 0}, Case{L"unique12abc", 12}, Case{L"unique  5", 5}, Case{L"unique-4", -4},
                          Case{L"uniqueab", -1}, Case{L"uniq", 7}, Case{L"unique99999999999", -1}}) {
        OutdoorNode node;
        node.descriptions = {L"x", c.description, L"unique7"};
        EXPECT_EQ(UniqueGroupOf(node), c.group) << c.description;
    }
}

TEST_F(Preparation, ACondemnedNodeBetweenEdgesOfOneTypeJoinsThemThroughItsPosition)
{
    // a -e0- b <-e1- c: e1 runs from c to b, both are paths; b is condemned. Positions
    // are in a resolution of 60 per 30 tiles (x 11.5 in world units).
    graph_.xResolution = graph_.yResolution = 60;
    OutdoorNode& a = Node(0, 0);
    OutdoorNode& b = Node(10, 0, 0);
    OutdoorNode& c = Node(20, 2);
    OutdoorEdge& e0 = Edge(a, b, L"path", {{4, 0}});
    Edge(c, b, L"path", {{18, 2}, {14, 2}});
    OutdoorEdge& river = Edge(c, Node(30, 30), L"river");
    // c's slot 0 is empty: the joined edge goes there, not into e1's slot.
    c.edges = {nullptr, c.edges[0], c.edges[1], nullptr};
    const auto survivors = NodesBut({&b});
    ASSERT_EQ(Prepare(), "");
    ASSERT_EQ(graph_.nodes.size(), 3u);
    ASSERT_EQ(graph_.edges.size(), 2u);
    EXPECT_EQ(e0.first, &a);
    EXPECT_EQ(e0.second, &c);
    // The world unit points: 4 -> 46, 10 -> 115, 14 -> 161, 18 -> 207, 2 -> 23.
    EXPECT_EQ(e0.points, (std::vector<Point>{{46, 0}, {115, 0}, {161, 23}, {207, 23}}));
    EXPECT_EQ(c.edges, (std::array<GraphEdge*, 4>{&e0, nullptr, &river, nullptr}));
    EXPECT_EQ(At(c), (Point{230, 23}));
    EXPECT_EQ(graph_.xResolution, 690u);
    EXPECT_EQ(NodesBut(), survivors);
}

TEST_F(Preparation, CondemnedNodesAreStrippedCutBackOrDeleted)
{
    // A typed junction of three stays, untyped and turned any.
    OutdoorNode& hub = Node(100, 100, 0);
    hub.type = L"camp";
    hub.orientation = 2;
    hub.descriptions = {L"fire"};
    OutdoorNode& n1 = Node(0, 100);
    OutdoorNode& n2 = Node(200, 100);
    OutdoorNode& n3 = Node(100, 0);
    Edge(hub, n1, L"path");
    Edge(hub, n2, L"river");
    Edge(n3, hub, L"path");
    // An end node with points: its edge ends at a new node on its former last point.
    OutdoorNode& start = Node(300, 300);
    OutdoorNode& end = Node(400, 400, 0);
    OutdoorEdge& route = Edge(start, end, L"path", {{310, 320}, {350, 380}});
    // Two edges of different types through an untyped node: deleted, the edge without
    // points goes, the one with points is cut back.
    OutdoorNode& m = Node(500, 500, 0);
    OutdoorNode& left = Node(450, 500);
    OutdoorNode& right = Node(600, 500);
    Edge(left, m, L"path");
    OutdoorEdge& kept = Edge(m, right, L"river", {{540, 500}});
    const auto survivors = NodesBut({&end, &m});
    ASSERT_EQ(Prepare(), "");
    EXPECT_EQ(hub.type, L"");
    EXPECT_TRUE(hub.descriptions.empty());
    EXPECT_EQ(hub.orientation, 8u);
    EXPECT_EQ(hub.Degree(), 3u);
    // The end node and m are gone: the others keep their order, and new plain nodes
    // follow them in edge-list order, the route's end, then the river's start.
    ASSERT_EQ(graph_.nodes.size(), 9u);
    const auto nodes = NodesBut();
    EXPECT_EQ(std::vector<const GraphNode*>(nodes.begin(), nodes.begin() + 7), survivors);
    auto& routeEnd = static_cast<OutdoorNode&>(*graph_.nodes[7]);
    EXPECT_EQ(route.second, &routeEnd);
    EXPECT_EQ(At(routeEnd), (Point{350, 380}));
    EXPECT_EQ(route.points, (std::vector<Point>{{310, 320}}));
    EXPECT_EQ(routeEnd.edges[0], &route);
    EXPECT_EQ(routeEnd.existPercent, 100u);
    EXPECT_EQ(routeEnd.orientation, 8u);
    EXPECT_EQ(kept.first, graph_.nodes[8].get());
    EXPECT_EQ(At(*kept.first), (Point{540, 500}));
    EXPECT_TRUE(kept.points.empty());
    EXPECT_EQ(left.Degree(), 0u);
    EXPECT_EQ(graph_.edges.size(), 5u);
}

TEST_F(Preparation, TheSizeMustBeAMultipleOfTheLargestEdgeSize)
{
    struct Case {
        uint32_t width;
        uint32_t height;
        const wchar_t* type;
        bool passes;
    };
    for (const Case& c : {Case{6, 9, L"big", true}, Case{7, 9, L"big", false}, Case{6, 10, L"big", false},
                          Case{7, 5, L"path", true}}) {
        graph_.Clear();
        graph_.width = c.width;
        graph_.height = c.height;
        graph_.xResolution = graph_.yResolution = 1000;
        // Nodes made one statement at a time: their order in the graph is what the
        // golden points index.
        OutdoorNode& a = Node(0, 0);
        OutdoorNode& b = Node(500, 500);
        Edge(a, b, L"path");
        OutdoorNode& c0 = Node(100, 0);
        OutdoorNode& c1 = Node(900, 900);
        Edge(c0, c1, c.type);
        const std::string error = Prepare(3);
        SCOPED_TRACE(c.width);
        if (c.passes) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(At(*graph_.nodes[1]), (Point{static_cast<int32_t>(c.width * 500 * 23 / 1000),
                                                   static_cast<int32_t>(c.height * 500 * 23 / 1000)}));
        } else {
            EXPECT_EQ(error, "\"Critical Terrain Generation Error\": Bad graph size. Its dimensions should be multiples "
                             "of the maximum edge size.");
            // Nothing is drawn before the check.
            EXPECT_EQ(Utility::GetRandomState(), 3u);
        }
    }
}

TEST_F(Generator, RoundingCornersRepeatsUntilNothingChanges)
{
    // A right angle with legs of 100 at a maximum width of 10 is cut once, 20 from the
    // corner; the next pass finds nothing to cut.
    OutdoorNode& a = Node(0, 0);
    OutdoorNode& b = Node(100, 100);
    OutdoorEdge& edge = Edge(a, b, L"path", {{100, 0}}, 0, 10);
    MakeGenerator().RoundCorners(true);
    EXPECT_EQ(edge.points, (std::vector<Point>{{80, 0}, {100, 20}}));
    generator_->RoundCorners(false);
    EXPECT_EQ(edge.points, (std::vector<Point>{{80, 0}, {100, 20}}));
    EXPECT_EQ(At(b), (Point{100, 100}));
}
