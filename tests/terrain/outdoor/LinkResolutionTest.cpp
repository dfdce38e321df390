#include "terrain/outdoor/LinkResolution.h"

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "terrain/outdoor/EdgeSplitting.h"
#include "terrain/outdoor/VirtualEnds.h"

using namespace OutdoorTest;
using namespace Terrain::Generation::Outdoor;
using TerrainTest::CriticalError;
using TerrainTest::ErrorOf;

namespace {


class Links : public Generator {
protected:
    Links() : lists_(MakeGenerator()) {}
    // A node with `edges` plain edges to nodes far away.
    OutdoorNode& Hub(int32_t x, int32_t y, int edges)
    {
        OutdoorNode& node = Node(x, y);
        for (int i = 0; i < edges; ++i) Edge(node, Node(x + 500, y + 100 * i), L"path");
        return node;
    }
    void Link(OutdoorNode* a, OutdoorNode* b, OutdoorNode* splitA, OutdoorNode* splitB)
    {
        const auto number = static_cast<int32_t>(generator_->logicalLinks.size());
        for (OutdoorNode* node : {a, b})
            if (node != nullptr) (node->links[0] == -1 ? node->links[0] : node->links[1]) = number;
        generator_->logicalLinks.push_back({a, b, splitA, splitB});
    }
    std::string Resolve()
    {
        return ErrorOf([&] { ResolveLogicalLinks(*generator_, lists_); });
    }
    NodeLists lists_;
};

}  // namespace

TEST_F(Links, NodesOfALinkAtOnePositionAreFusedAndTheEmptiedOneRemoved)
{
    OutdoorNode& a = Hub(200, 200, 1);
    OutdoorNode& b = Hub(200, 200, 2);
    GraphEdge* given = a.edges[0];
    Link(&a, &b, nullptr, nullptr);
    // A second link still names the donor: it is renamed to the receiver, and fuses c too.
    OutdoorNode& c = Hub(200, 200, 1);
    Link(&c, &a, nullptr, nullptr);
    lists_.plainNodes = {&a};
    const auto survivors = NodesBut({&a, &c});
    ASSERT_EQ(Resolve(), "");
    EXPECT_EQ(NodesBut(), survivors);
    EXPECT_EQ(b.Degree(), 4u);
    EXPECT_EQ(given->first, &b);
    EXPECT_EQ(b.edges[2], given);
    // b has four edges now: a plain node; the removed node left the list.
    EXPECT_EQ(lists_.plainNodes, (std::vector<OutdoorNode*>{&b}));
    EXPECT_TRUE(generator_->logicalLinks.empty());
    for (const auto& node : graph_.nodes)
        EXPECT_EQ(static_cast<const OutdoorNode&>(*node).links, (std::array<int32_t, 2>{-1, -1}));
}

TEST_F(Links, AnImpureLinkMovesThePlainEndOntoTheNearerBorderNode)
{
    // S has two edges; V (the split side's own node) is nearer than its split node K.
    OutdoorNode& s = Hub(100, 100, 2);
    OutdoorNode& v = Hub(110, 100, 1);
    OutdoorNode& k = Hub(150, 100, 1);
    GraphEdge* band = v.edges[0];
    s.hasVirtualEdge = 1;
    Link(&v, &s, &k, nullptr);
    const auto survivors = NodesBut({&v});
    // Resolving draws nothing.
    const DrawCheck draws;
    ASSERT_EQ(Resolve(), "");
    EXPECT_TRUE(draws.Drew({}));
    EXPECT_EQ(At(s), (Point{110, 100}));
    EXPECT_EQ(s.Degree(), 3u);
    EXPECT_EQ(band->first, &s);
    EXPECT_EQ(s.hasVirtualEdge, 0);
    // V is gone, its split node K stays.
    EXPECT_EQ(NodesBut(), survivors);
    EXPECT_NE(IndexOf(&k), -1);
    EXPECT_EQ(lists_.plainNodes, (std::vector<OutdoorNode*>{&s}));
}

TEST_F(Links, AOneEdgePlainEndChoosesByTheDistanceToItsFirstSegment)
{
    // S's edge runs down to (100, 300): V lies 20 units beside it, K 50.
    OutdoorNode& s = Node(100, 100);
    Edge(s, Node(100, 300), L"path");
    OutdoorNode& v = Hub(120, 200, 1);
    OutdoorNode& k = Hub(50, 150, 1);
    Link(&s, &v, nullptr, &k);
    const auto survivors = NodesBut({&v});
    ASSERT_EQ(Resolve(), "");
    EXPECT_EQ(At(s), (Point{120, 200}));
    EXPECT_EQ(NodesBut(), survivors);
    EXPECT_EQ(k.Degree(), 1u);
}

TEST_F(Links, AnImpureLinkAtAJunctionChangesNothingAndBadLinksFail)
{
    OutdoorNode& s = Hub(100, 100, 3);
    OutdoorNode& v = Hub(110, 100, 1);
    OutdoorNode& k = Hub(150, 100, 1);
    Link(&v, &s, &k, nullptr);
    ASSERT_EQ(Resolve(), "");
    EXPECT_EQ(At(s), (Point{100, 100}));
    EXPECT_EQ(v.Degree(), 1u);
    EXPECT_EQ(graph_.nodes.size(), 8u);
    OutdoorNode& other = Hub(170, 100, 1);

    struct Case {
        LogicalLink link;
        const char* text;
    };
    for (const Case& c : {Case{{&s, nullptr, nullptr, nullptr}, "Bad logical link. Cannot find node pairs"},
                          Case{{&s, &v, &s, nullptr}, "Bad logical link. Cannot find node pairs"},
                          Case{{&s, &v, &k, &other}, "Unexpected split node(2) found during impure virtual link resolution"},
                          Case{{&s, &v, nullptr, nullptr}, "No split node(2) found during impure virtual link resolution"}}) {
        generator_->logicalLinks = {c.link};
        EXPECT_EQ(Resolve(), CriticalError + c.text);
    }
}

TEST_F(Generator, ATilelessJunctionOfARoadAndTwoPathsIsCutSplitAndJoinedAgain)
{
    // A road from the west border to J, paths north and east 256 units long.
    OutdoorNode& w = Node(5, 345);
    OutdoorNode& j = Node(345, 345);
    OutdoorNode& n = Node(345, 89);
    OutdoorNode& e = Node(601, 345);
    OutdoorEdge& road = Edge(w, j, L"road", {}, 20, 20);
    OutdoorEdge& north = Edge(j, n, L"path");
    OutdoorEdge& east = Edge(j, e, L"path");
    NodeLists lists(MakeGenerator());
    // W ends on the border: a plain node.
    ASSERT_EQ(lists.virtualNodes, (std::vector<OutdoorNode*>{&j}));
    ASSERT_EQ(lists.plainNodes, (std::vector<OutdoorNode*>{&w}));
    lists.tilelessVirtualNodes = {&j};
    HandleTilelessVirtualNode(lists, j);
    // The road's end points at J lie 20 along each path, P1 right of the way in.
    EXPECT_EQ(road.virtualEnds[1][0], (Point{365, 345}));
    EXPECT_EQ(road.virtualEnds[1][1], (Point{345, 325}));
    SplitVirtualEdges(*generator_, lists.plainNodes);
    // J and the split node made last (the road's second side at J, on the east path) give
    // their edges to the paths' new end nodes and go.
    const auto survivors = NodesBut({&j, graph_.nodes.back().get()});
    ResolveLogicalLinks(*generator_, lists);

    // Each border of the road now ends on one of the paths: J (on the north path) gave
    // its side to the north path's node, the split node on the east path to the east's.
    ASSERT_EQ(graph_.nodes.size(), 6u);
    EXPECT_EQ(NodesBut(), survivors);
    auto& northEnd = static_cast<OutdoorNode&>(*graph_.nodes[3]);
    auto& eastEnd = static_cast<OutdoorNode&>(*graph_.nodes[4]);
    EXPECT_EQ(north.first, &northEnd);
    EXPECT_EQ(east.first, &eastEnd);
    EXPECT_EQ(At(northEnd), (Point{345, 325}));
    EXPECT_EQ(At(eastEnd), (Point{365, 345}));
    EXPECT_EQ(road.first, &w);
    EXPECT_EQ(road.second, &northEnd);
    EXPECT_EQ(At(w), (Point{0, 325}));
    ASSERT_EQ(graph_.edges.size(), 4u);
    GraphEdge& side = *graph_.edges[3];
    EXPECT_EQ(At(*side.first), (Point{0, 365}));
    EXPECT_EQ(side.second, &eastEnd);
    EXPECT_EQ(road.edgeType, Type(L"path"));
    for (const auto& node : graph_.nodes) {
        const auto& outdoor = static_cast<const OutdoorNode&>(*node);
        EXPECT_EQ(outdoor.links, (std::array<int32_t, 2>{-1, -1}));
        EXPECT_EQ(outdoor.spent, 0);
    }
    EXPECT_TRUE(generator_->logicalLinks.empty());
    // W's split node joined it in the plain list.
    EXPECT_EQ(lists.plainNodes, (std::vector<OutdoorNode*>{&w, static_cast<OutdoorNode*>(side.first)}));
}
