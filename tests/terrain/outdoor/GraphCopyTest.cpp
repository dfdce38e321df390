/*
 * Checks that assigning one outdoor graph to another gives a deep copy with the same wiring. The
 * fixture's graph is filled with awkward cases and assigned to an empty one, then the copy is read
 * back by index, since nodes and edges keep their order. Pointers in the copy must lead to the
 * copy's own objects. The second test feeds the same call a graph whose edge list and node slots
 * disagree.
 */
#include <gtest/gtest.h>

#include "GeneratorFixture.h"

using namespace OutdoorTest;

TEST_F(Generator, AGraphCopyRebuildsTheTopologyWithEverySlotAndWorkingField)
{
    OutdoorNode& a = Node(1, 2);
    OutdoorNode& b = Node(3, 4);
    OutdoorEdge& edge = Edge(a, b, L"road", {{2, 3}}, 4, 9);
    // The only edge in slot 3.
    b.edges = {nullptr, nullptr, nullptr, &edge};
    b.pinned = 1;
    b.links = {3, -1};
    b.yConstraint = 1;
    b.type = L"gate";
    edge.endStarted[1] = 1;
    edge.virtualEnds[1][0] = {7, 8};
    edge.endOffset = {1, -1};
    // A loop: both ends at one node, held in two slots.
    OutdoorNode& loopNode = Node(5, 5);
    Edge(loopNode, loopNode, L"path", {{6, 6}, {4, 6}});
    graph_.defaultGroundType = GetGroundTypeResource(L"Metadata/grass.gt");
    graph_.masterFile = L"Metadata/m.tsi";
    graph_.AddPlacedRoom(RoomHandle(), 4, 5, 1, b);

    OutdoorGraph copy;
    copy.Assign(graph_);
    // The sizes are asserted, not just expected, because the lines below index into both lists:
    // nodes are a, b and the loop node, edges the road and the loop.
    ASSERT_EQ(copy.nodes.size(), 3u);
    ASSERT_EQ(copy.edges.size(), 2u);
    const auto& cb = static_cast<const OutdoorNode&>(*copy.nodes[1]);
    const auto& ce = static_cast<const OutdoorEdge&>(*copy.edges[0]);
    // The slot number matters as well as the link: a copy that reconnected edges at the first
    // empty slot would put this one in slot 0.
    EXPECT_EQ(cb.edges, (std::array<GraphEdge*, 4>{nullptr, nullptr, nullptr, copy.edges[0].get()}));
    EXPECT_EQ(copy.nodes[0]->edges[0], &ce);
    EXPECT_EQ(ce.first, copy.nodes[0].get());
    EXPECT_EQ(ce.second, &cb);
    EXPECT_EQ(cb.pinned, 1);
    EXPECT_EQ(cb.links, (std::array<int32_t, 2>{3, -1}));
    EXPECT_EQ(cb.yConstraint, 1);
    EXPECT_EQ(cb.type, L"gate");
    EXPECT_EQ(ce.virtualEnds[1][0], (Point{7, 8}));
    EXPECT_EQ(ce.endStarted[1], 1);
    EXPECT_EQ(ce.endOffset, (Point{1, -1}));
    EXPECT_EQ(ce.maxWidth, 9u);
    EXPECT_EQ(ce.points, (std::vector<Point>{{2, 3}}));
    const GraphNode& loop = *copy.nodes[2];
    EXPECT_EQ(loop.edges, (std::array<GraphEdge*, 4>{copy.edges[1].get(), copy.edges[1].get(), nullptr, nullptr}));
    EXPECT_EQ(copy.edges[1]->first, &loop);
    EXPECT_EQ(copy.edges[1]->second, &loop);
    // Nothing shared but the resources, which gain a reference.
    for (size_t i = 0; i < copy.nodes.size(); ++i) EXPECT_NE(copy.nodes[i].get(), graph_.nodes[i].get());
    EXPECT_NE(copy.edges[0].get(), &edge);
    EXPECT_EQ(ce.edgeType, edge.edgeType);
    EXPECT_EQ(copy.defaultGroundType, graph_.defaultGroundType);
    EXPECT_EQ(copy.masterFile, L"Metadata/m.tsi");
    EXPECT_EQ(copy.xResolution, graph_.xResolution);
    ASSERT_EQ(copy.placedRooms.size(), 1u);
    // The room must follow b to its copy; compared with the source's b this would fail.
    EXPECT_EQ(copy.placedRooms[0].node, &cb);
}

TEST_F(Generator, AGraphCopyRejectsANodeReachedByMoreThanFourEdgeEnds)
{
    OutdoorNode& hub = Node(0, 0);
    for (int i = 0; i < 4; ++i) Edge(hub, Node(i, 9), L"path");
    // A fifth edge names the hub without a slot there, as only a malformed file can.
    auto fifth = std::make_unique<OutdoorEdge>();
    // With this edge five ends name the hub, while nodes[1], the node at (0, 9), has two, so only
    // the hub exceeds four.
    fifth->first = &hub;
    fifth->second = graph_.nodes[1].get();
    graph_.edges.push_back(std::move(fifth));
    OutdoorGraph copy;
    // The hub's own slots hold just four edges, so the fifth shows only through the ends that the
    // edges name.
    EXPECT_EQ(TerrainTest::ErrorOf([&] { copy.Assign(graph_); }),
              "\"Critical Terrain Generation Error\": Too many edges for this node");
}
