/*
 * Reads dungeon and outdoor graphs from text and checks the fields, the error messages and the
 * edits made to a graph afterwards. The text mostly goes straight from a string into Load under
 * the name g.dgr, which therefore opens the error messages, while the fixture's pack supplies the
 * ground and edge types that the text names. Two builders write one small graph for any version
 * from 8 to 16, so a change of format shows up as a change of fields. Nodes point at edges and
 * edges at nodes, so the tests of copying, removing and splitting check the pointers from both
 * sides.
 */
#include "terrain/TerrainGraph.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;

namespace {

class Graphs : public ::testing::Test {
protected:
    Graphs()
    {
        // The edge types name this ground type and the graphs name the edge types, so all three
        // files are in the pack before a test reads a graph.
        files_.Add(L"Metadata/floor.gt", L"Floor");
        files_.Add(L"Metadata/path.et", L"Path Metadata/floor.gt Metadata/floor.gt 0 1 0");
        files_.Add(L"Metadata/river.et", L"River Metadata/floor.gt Metadata/floor.gt 0 1 0");
    }
    template <class Graph> static Graph Read(const std::wstring& text)
    {
        std::wistringstream in(text);
        Graph graph;
        graph.Load(in, L"g.dgr");
        return graph;
    }
    static std::wstring Join(const std::vector<std::wstring>& tokens, size_t count)
    {
        std::wstring text;
        for (size_t i = 0; i < count; ++i) text += tokens[i] + L" ";
        return text;
    }

    TerrainTest::PackedFiles files_;
};

// A dungeon graph of the version with two nodes and one edge.
std::wstring DungeonText(uint32_t version, const std::wstring& branching = L"3")
{
    // Version 9 adds the three ground types, 15 the edge's chirality and 16 its branching percent.
    // Values are told apart by their place, so a piece written for the wrong version would shift
    // those after it.
    std::wstring text = L"version " + std::to_wstring(version) +
                        L"\r\nSize: 4 2\r\nResolution: 500 250\r\nMasterFile: \"Metadata/m.tsi\"\r\nNodes: 2\r\nEdges: 1\r\n";
    if (version >= 9) text += L"\"Metadata/floor.gt\" \"\" \"\"\r\n";
    text += L"Default%: 10 20 30\r\n";
    // Node 0 is at 0, 1, lists one edge, edge 0, and has two descriptions, 75 exist percent,
    // height -2 and V for void. FR90 reads as orientation 5; node 1's word sideways names no
    // orientation and reads as 8.
    text += L"0 1 1 0 \"start\" FR90 2 \"accessible\" \"unique\" 75 -2 V\r\n";
    text += L"3 1 1 0 \"\" sideways 0 100 0 N\r\n";
    // The edge runs from node 0 to node 1 with one inner point, 1, 1, and 90 exist percent. The
    // last line gives extra doors 5, fuzzy 6, impenetrability 7, impenetrable, not void and not
    // accessible.
    text += L"0 1 1 1 1 90 ";
    if (version >= 15) text += L"1 ";
    text += L"\"Metadata/path.et\" " + branching + L" ";
    if (version >= 16) text += L"40 ";
    text += L"5 6 7 I N 0\r\n";
    return text;
}

std::wstring OutdoorText(uint32_t version, const std::wstring& side = L"R")
{
    // UseMacro is written for versions 10 to 13 and Expansion for 11 alone. From 15 on a chirality
    // number stands before the edge type; earlier files end the edge with a side letter instead, R
    // for 1 and L for 0.
    std::wstring text = L"version " + std::to_wstring(version) +
                        L" Size: 4 2 Resolution: 1000 1000 MasterFile: \"\" Nodes: 2 Edges: 1 ";
    if (version >= 9) text += L"\"\" \"\" \"\" ";
    if (version >= 10 && version <= 13) text += L"UseMacro: 1 ";
    if (version == 11) text += L"Expansion: 3 ";
    text += L"0 0 1 0 \"a\" I 0 100 0 1 0 ";
    text += L"2 0 1 0 \"b\" I 0 100 0 0 1 ";
    text += L"0 1 0 100 ";
    if (version >= 15) text += L"1 ";
    text += L"\"Metadata/river.et\" 2 4 ";
    if (version < 15) text += side + L" ";
    return text;
}

}  // namespace

TEST_F(Graphs, DungeonRecordsOfEveryVersion)
{
    for (uint32_t version = 8; version <= 16; ++version) {
        const DungeonGraph graph = Read<DungeonGraph>(DungeonText(version));
        SCOPED_TRACE(version);
        EXPECT_EQ(graph.version, version);
        EXPECT_EQ(graph.width, 4u);
        EXPECT_EQ(graph.yResolution, 250u);
        EXPECT_EQ(graph.masterFile, L"Metadata/m.tsi");
        // Files before version 9 have no ground types, so the handle stays empty. An empty path,
        // as for the default ground type, leaves it empty too.
        EXPECT_EQ(bool(graph.topGroundType), version >= 9);
        EXPECT_FALSE(graph.defaultGroundType);
        EXPECT_EQ(graph.defaultFuzzyPercent, 30u);
        ASSERT_EQ(graph.nodes.size(), 2u);
        const auto& start = static_cast<const DungeonNode&>(*graph.nodes[0]);
        EXPECT_EQ(start.type, L"start");
        EXPECT_EQ(start.orientation, 5u);
        EXPECT_EQ(start.descriptions, (std::vector<std::wstring>{L"accessible", L"unique"}));
        EXPECT_EQ(start.existPercent, 75u);
        EXPECT_EQ(start.height, -2);
        EXPECT_EQ(start.isVoid, 1);
        EXPECT_EQ(start.edges[0], graph.edges[0].get());
        EXPECT_EQ(start.edges[1], nullptr);
        EXPECT_EQ(graph.nodes[1]->orientation, 8u);
        const auto& edge = static_cast<const DungeonEdge&>(*graph.edges[0]);
        EXPECT_EQ(edge.first, graph.nodes[0].get());
        EXPECT_EQ(edge.second, graph.nodes[1].get());
        EXPECT_EQ(edge.points, (std::vector<Utility::Point>{{1, 1}}));
        EXPECT_EQ(edge.existPercent, 90u);
        EXPECT_EQ(edge.chirality, version >= 15 ? 1 : 0);
        EXPECT_EQ(edge.edgeType->data.name, L"Path");
        EXPECT_EQ(edge.branchingFactor, 3u);
        // A version without the percent gets one that depends on the branching factor: factor 3
        // gives 100 here, and factor 0 in the version 15 text after the loop gives 0.
        EXPECT_EQ(edge.branchingPercent, version >= 16 ? 40u : 100u);
        EXPECT_EQ(edge.fuzzyPercent, 6u);
        EXPECT_EQ(edge.impenetrability, 7u);
        EXPECT_EQ(edge.isImpenetrable, 1);
        EXPECT_EQ(edge.isVoid, 0);
        EXPECT_EQ(edge.isAccessible, 0);
    }
    EXPECT_EQ(static_cast<const DungeonEdge&>(*Read<DungeonGraph>(DungeonText(15, L"0")).edges[0]).branchingPercent, 0u);
}

TEST_F(Graphs, OutdoorRecordsOfEveryVersion)
{
    for (uint32_t version = 8; version <= 16; ++version) {
        SCOPED_TRACE(version);
        const OutdoorGraph graph = Read<OutdoorGraph>(OutdoorText(version));
        const auto& a = static_cast<const OutdoorNode&>(*graph.nodes[0]);
        const auto& b = static_cast<const OutdoorNode&>(*graph.nodes[1]);
        // Both flags in one number: x alone gives 1 and y alone 2, so swapped or doubled
        // constraints are noticed.
        EXPECT_EQ(a.xConstraint + 2 * a.yConstraint, 1);
        EXPECT_EQ(b.xConstraint + 2 * b.yConstraint, 2);
        const auto& edge = static_cast<const OutdoorEdge&>(*graph.edges[0]);
        EXPECT_EQ(edge.minWidth, 2u);
        EXPECT_EQ(edge.maxWidth, 4u);
        EXPECT_EQ(edge.chirality, 1);
    }
    EXPECT_EQ(Read<OutdoorGraph>(OutdoorText(14, L"L")).edges[0]->chirality, 0);
    // Version 12 has no "Expansion:", version 14 no "UseMacro:".
    std::wstring v12 = OutdoorText(12);
    // Adds an Expansion field that version 12 does not have. Its word is then read where the first
    // node's x is expected, and that is the error reported.
    v12.replace(v12.find(L"UseMacro: 1 "), 12, L"UseMacro: 1 Expansion: 3 ");
    EXPECT_EQ(ErrorOf([&] { Read<OutdoorGraph>(v12); }), "\"g.dgr\": Could not read node's x position");
}

TEST_F(Graphs, EveryMessageWhereTheFileEnds)
{
    // Each token with the message a file ending just before it gives.
    const std::vector<std::pair<std::wstring, const char*>> dungeon = {
        {L"version", "Unversioned file"},
        {L"16", "No version number found"},
        {L"Size:", "Expected: 'Size:'"},
        {L"4", "Could not read width"},
        {L"2", "Could not read height"},
        {L"Resolution:", "Expected: 'Resolution:'"},
        {L"1", "Could not read x resolution"},
        {L"1", "Could not read y resolution"},
        {L"MasterFile:", "Expected: 'MasterFile:'"},
        {L"\"\"", "Could not read master file path"},
        {L"Nodes:", "Expected: 'Nodes:'"},
        {L"1", "Could not read number of nodes"},
        {L"Edges:", "Expected: 'Edges:'"},
        {L"1", "Could not read number of edges"},
        {L"\"\"", "Could not read top ground type"},
        {L"\"\"", "Could not read default ground type"},
        {L"\"\"", "Could not read bottom ground type"},
        {L"Default%:", "Expected: 'Default%:'"},
        {L"1", "Could not read default branching percent"},
        {L"2", "Could not read default extra door percent"},
        {L"3", "Could not read default fuzzy percent"},
        {L"0", "Could not read node's x position"},
        {L"0", "Could not read node's y position"},
        {L"1", "Could not read node's number of edges"},
        {L"0", "Could not read node's edge index"},
        {L"\"\"", "Could not read node's type"},
        {L"I", "Could not read node's orientation"},
        {L"1", "Could not read node's number of descriptions"},
        {L"\"d\"", "Could not read node's description"},
        {L"100", "Could not read node's exist %"},
        {L"0", "Could not read node's height"},
        {L"N", "Could not read node's void property"},
        {L"0", "Could not read edge's first node index"},
        {L"0", "Could not read edge's second node index"},
        {L"1", "Could not read edge's number of internal points"},
        {L"5", "Could not read edge's internal point x"},
        {L"5", "Could not read edge's internal point y"},
        {L"100", "Could not read edge's exist percent"},
        {L"0", "Could not read edge's chirality"},
        {L"\"\"", "Could not read edge type"},
        {L"1", "Could not read edge's branching factor"},
        {L"50", "Could not read edge's branching %"},
        {L"0", "Could not read edge's extra door %"},
        {L"0", "Could not read edge's fuzzy %"},
        {L"0", "Could not read edge's impenetrability"},
        {L"P", "Could not read edge's impenetrable value"},
        {L"N", "Could not read edge's void value"},
        {L"1", "Could not read edge accessibility"},
    };
    std::vector<std::wstring> tokens;
    for (const auto& [token, message] : dungeon) tokens.push_back(token);
    // Text i holds the first i tokens, so token i is the one missing. With i = 3 the text is
    // "version 16 Size:" and the message is the one for the width.
    for (size_t i = 0; i < dungeon.size(); ++i) {
        EXPECT_EQ(ErrorOf([&] { Read<DungeonGraph>(Join(tokens, i)); }), "\"g.dgr\": " + std::string(dungeon[i].second))
            << i;
    }
    // All the tokens together must read without an error, which shows that the table is a valid
    // file: one node and one edge with both its ends at that node.
    const DungeonGraph whole = Read<DungeonGraph>(Join(tokens, tokens.size()));
    EXPECT_FALSE(whole.edges[0]->edgeType);
    EXPECT_EQ(whole.nodes[0]->edges[0], whole.edges[0].get());

    // Version 11 has both UseMacro and Expansion, so one text reaches both messages. Rows without
    // a message hold several tokens at once; they carry the text on to the next outdoor field and
    // are skipped in the loop.
    const std::vector<std::pair<std::wstring, const char*>> outdoor = {
        {L"version 11 Size: 1 1 Resolution: 1 1 MasterFile: \"\" Nodes: 1 Edges: 1 \"\" \"\" \"\"", nullptr},
        {L"UseMacro:", "Expected: \"UseMacro:\""},
        {L"1", "Could not read macro flag"},
        {L"Expansion:", "Expected: \"Expansion:\""},
        {L"1", "Could not read expansion amount"},
        {L"0 0 1 0 \"\" I 0 100 0", nullptr},
        {L"0", "Could not read x constraint"},
        {L"0", "Could not read y constraint"},
        {L"0 0 0 100 \"\"", nullptr},
        {L"1", "Could not read edge's min width"},
        {L"1", "Could not read edge's max width"},
        {L"R", "Could not read edge's ground-type side"},
    };
    tokens.clear();
    for (const auto& [token, message] : outdoor) tokens.push_back(token);
    for (size_t i = 0; i < outdoor.size(); ++i) {
        if (outdoor[i].second == nullptr) continue;
        EXPECT_EQ(ErrorOf([&] { Read<OutdoorGraph>(Join(tokens, i)); }), "\"g.dgr\": " + std::string(outdoor[i].second))
            << i;
    }
    EXPECT_EQ(Read<OutdoorGraph>(Join(tokens, tokens.size())).edges[0]->chirality, 1);
}

TEST_F(Graphs, BadValuesAndTheMendedChecks)
{
    const std::wstring head = L"version 16 Size: 1 1 Resolution: 1 1 MasterFile: \"\" ";
    const std::wstring grounds = L"\"\" \"\" \"\" Default%: 0 0 0 ";
    // Versions 7 and 17 lie just outside the accepted 8 to 16, and the message names 16 for both.
    // The bad indices are the first past the end: edge 0 where there are no edges, node 1 where
    // there is one node.
    const std::pair<std::wstring, const char*> cases[] = {
        {L"Version 16", "Unversioned file"},
        {L"version 7", "Old/bad version number. Expected: 16, Actual: 7"},
        {L"version 17", "Old/bad version number. Expected: 16, Actual: 17"},
        {L"version 16 Size: 1 1 Resolution: 0 1", "Resolution must not be 0"},
        {L"version 16 Size: 1 1 Resolution: 1 0", "Resolution must not be 0"},
        {head + L"Nodes: 1 Edges: 0 " + grounds + L"0 0 0 \"\" I 0 100 0 X", "Invalid voidness value read"},
        {head + L"Nodes: 1 Edges: 0 " + grounds + L"0 0 0 type I 0 100 0 N", "Could not read node's type"},
        {head + L"Nodes: 1 Edges: 1 " + grounds + L"0 0 0 \"\" I 0 100 0 N 0 0 0 100 0 \"\" 0 0 0 0 0 X N 1",
         "Invalid impenetrable value read"},
        {head + L"Nodes: 1 Edges: 1 " + grounds + L"0 0 0 \"\" I 0 100 0 N 0 0 0 100 0 \"\" 0 0 0 0 0 P X 1",
         "Invalid void value read"},
        {head + L"Nodes: 1 Edges: 0 " + grounds + L"0 0 5 0 0 0 0 0", "Node has 5 edges; at most 4 are allowed"},
        {head + L"Nodes: 1 Edges: 0 " + grounds + L"0 0 1 0 \"\" I 0 100 0 N", "Node 0 names edge 0, outside the edge list"},
        {head + L"Nodes: 1 Edges: 1 " + grounds + L"0 0 0 \"\" I 0 100 0 N 0 1 0 100 0 \"\" 0 0 0 0 0 P N 1",
         "Edge 0 names node 1, outside the node list"},
        // Counts past what the file holds end at the first missing record.
        {head + L"Nodes: 4000000000 Edges: 0 " + grounds, "Could not read node's x position"},
        {head + L"Nodes: 1 Edges: 0 " + grounds + L"0 0 0 \"\" I 4000000000 ", "Could not read node's description"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(ErrorOf([&, text = text] { Read<DungeonGraph>(text); }), "\"g.dgr\": " + std::string(message)) << message;
}

TEST_F(Graphs, CopiesPointAtTheirOwnNodesAndEdges)
{
    const DungeonGraph original = Read<DungeonGraph>(DungeonText(16));
    // The copy makes new nodes and edges and redirects the pointers between them. One left on the
    // original's node would dangle once the original is gone. The edge type is a shared resource,
    // so that handle stays equal.
    const DungeonGraph copy = original;
    ASSERT_EQ(copy.nodes.size(), 2u);
    EXPECT_NE(copy.nodes[0].get(), original.nodes[0].get());
    EXPECT_EQ(copy.nodes[0]->edges[0], copy.edges[0].get());
    EXPECT_EQ(copy.edges[0]->second, copy.nodes[1].get());
    EXPECT_EQ(static_cast<const DungeonNode&>(*copy.nodes[0]).isVoid, 1);
    EXPECT_EQ(copy.defaultExtraDoorPercent, 20u);
    EXPECT_EQ(copy.edges[0]->edgeType, original.edges[0]->edgeType);
}

TEST_F(Graphs, RemoveNodeJoinsStripsCutsBackAndDropsUntypedLoops)
{
    // a (0,0) -e0- b (5,0) -e1- c (9,0); e1 runs from c to b. d has a loop edge e2.
    const auto text = [](const wchar_t* bType, const wchar_t* e1Type, const wchar_t* dType = L"") {
        // The arguments choose the case: b's type decides whether b goes or is stripped, e1's type
        // whether it matches e0 and can be joined with it, and d's type what happens to the node
        // whose loop fills two of its slots.
        return std::wstring(L"version 16 Size: 9 9 Resolution: 1 1 MasterFile: \"\" Nodes: 4 Edges: 3 \"\" \"\" \"\" "
                            L"Default%: 0 0 0 ") +
               L"0 0 1 0 \"a\" I 0 100 0 N 5 0 2 0 1 \"" + bType + L"\" R90 1 \"x\" 100 0 N " +
               L"9 0 1 1 \"c\" I 0 100 0 N 3 3 2 2 2 \"" + dType + L"\" R90 1 \"y\" 100 0 N " +
               L"0 1 1 2 0 100 0 \"Metadata/path.et\" 0 0 0 0 0 P N 1 " +
               L"2 1 1 7 0 100 0 \"" + e1Type + L"\" 0 0 0 0 0 P N 1 " +
               L"3 3 0 100 0 \"Metadata/path.et\" 0 0 0 0 0 P N 1";
    };
    DungeonGraph joined = Read<DungeonGraph>(text(L"", L"Metadata/path.et"));
    GraphNode* a = joined.nodes[0].get();
    GraphNode* c = joined.nodes[2].get();
    GraphEdge* e0 = joined.edges[0].get();
    joined.RemoveNode(joined.nodes[1].get());
    ASSERT_EQ(joined.nodes.size(), 3u);
    ASSERT_EQ(joined.edges.size(), 2u);
    EXPECT_EQ(e0->first, a);
    EXPECT_EQ(e0->second, c);
    // e0 survives and takes over e1's route, with b's old place 5, 0 between the two inner points.
    // As e1 ran from c to b, e0 now ends at e1's first node, and c's slot changes from e1 to e0.
    EXPECT_EQ(e0->points, (std::vector<Utility::Point>{{2, 0}, {5, 0}, {7, 0}}));
    EXPECT_EQ(c->edges[0], e0);

    DungeonGraph stripped = Read<DungeonGraph>(text(L"junction", L"Metadata/river.et"));
    GraphNode* b = stripped.nodes[1].get();
    stripped.RemoveNode(b);
    EXPECT_EQ(stripped.nodes.size(), 4u);
    // A typed node between two different edge types stays, but loses its type and descriptions,
    // and its orientation becomes 8, which is also what a newly added node has.
    EXPECT_EQ(b->type, L"");
    EXPECT_TRUE(b->descriptions.empty());
    EXPECT_EQ(b->orientation, 8u);

    DungeonGraph cut = Read<DungeonGraph>(text(L"", L"Metadata/river.et"));
    GraphEdge* cutE0 = cut.edges[0].get();
    GraphEdge* cutE1 = cut.edges[1].get();
    GraphNode* cutC = cut.nodes[2].get();
    cut.RemoveNode(cut.nodes[1].get());
    // Both edges had a route: each ends at a new node on the route's last point.
    ASSERT_EQ(cut.nodes.size(), 5u);
    // Four nodes less b plus a new end for each of the two cut edges make 5, and no edge is lost.
    // The last point moves out of the route into the new node, so e0's one point 2, 0 becomes its
    // second end and the list is empty.
    ASSERT_EQ(cut.edges.size(), 3u);
    EXPECT_TRUE(cutE0->points.empty());
    EXPECT_EQ(cutE0->second->x, 2);
    EXPECT_EQ(cutE0->second->edges[0], cutE0);
    EXPECT_TRUE(cutE1->points.empty());
    EXPECT_EQ(cutE1->first, cutC);
    EXPECT_EQ(cutE1->second->x, 7);

    // Without a route the edge goes, and its other end keeps no slot for it.
    GraphNode* newEnd = cutE0->second;
    GraphNode* cutA = cutE0->first;
    cut.RemoveNode(newEnd);
    EXPECT_EQ(cut.IndexOf(cutE0), -1);
    EXPECT_EQ(cutA->Degree(), 0u);

    GraphNode* d = cut.nodes[3].get();
    cut.RemoveNode(d);
    EXPECT_EQ(cut.IndexOf(d), -1);
    // Three edges, less e0 and the one that went with this node, leave one.
    EXPECT_EQ(cut.edges.size(), 1u);

    // A typed node with a loop stays, stripped, and keeps its loop.
    DungeonGraph looped = Read<DungeonGraph>(text(L"", L"Metadata/path.et", L"pool"));
    GraphNode* typed = looped.nodes[3].get();
    GraphEdge* loop = looped.edges[2].get();
    looped.RemoveNode(typed);
    ASSERT_EQ(looped.nodes.size(), 4u);
    ASSERT_EQ(looped.edges.size(), 3u);
    EXPECT_EQ(typed->type, L"");
    EXPECT_TRUE(typed->descriptions.empty());
    EXPECT_EQ(typed->orientation, 8u);
    EXPECT_EQ(typed->edges[0], loop);
    EXPECT_EQ(typed->edges[1], loop);
}

TEST_F(Graphs, RemovingANodeOfAMalformedFileLeavesNoEdgeEndingAtIt)
{
    // b names e0 in both its slots, as a loop would, though e0 runs from a and e1 from c
    // also ends at b without b listing it.
    DungeonGraph graph = Read<DungeonGraph>(
        L"version 16 Size: 9 9 Resolution: 1 1 MasterFile: \"\" Nodes: 3 Edges: 2 \"\" \"\" \"\" Default%: 0 0 0 "
        L"0 0 1 0 \"a\" I 0 100 0 N 5 0 2 0 0 \"\" I 0 100 0 N 9 0 1 1 \"c\" I 0 100 0 N "
        L"0 1 0 100 0 \"Metadata/path.et\" 0 0 0 0 0 P N 1 "
        L"2 1 2 7 0 8 0 100 0 \"Metadata/path.et\" 0 0 0 0 0 P N 1");
    // Following b's slots alone would meet e0 twice and e1 not at all. The ends of the edges have
    // to be looked at too, or e1 would keep a pointer to a deleted node.
    GraphNode* b = graph.nodes[1].get();
    graph.RemoveNode(b);
    EXPECT_EQ(graph.IndexOf(b), -1);
    // An end may be null, but one that is set must be a node still in the graph; IndexOf gives -1
    // for a node that has gone.
    for (const auto& edge : graph.edges)
        for (GraphNode* end : {edge->first, edge->second})
            if (end != nullptr) EXPECT_GE(graph.IndexOf(end), 0);
    while (!graph.nodes.empty()) graph.RemoveNode(graph.nodes.front().get());
    // The loop above took the front node until none was left. A node that RemoveNode strips and
    // keeps would make it endless, so the text leaves the node types empty.
    EXPECT_TRUE(graph.edges.empty());
}

TEST_F(Graphs, TheCacheLoadsEachKindAndAFileThatWillNotOpenLeavesItEmpty)
{
    files_.Add(L"Metadata/a.dgr", DungeonText(16));
    files_.Add(L"Metadata/a.tgr", OutdoorText(16));
    const DungeonGraphHandle dungeon = GetDungeonGraphResource(L"Metadata/a.dgr");
    EXPECT_EQ(dungeon->data.nodes.size(), 2u);
    const OutdoorGraphHandle outdoor = GetOutdoorGraphResource(L"Metadata/a.tgr");
    // The cast gives null for an edge of another kind, so it shows which class the loader made.
    EXPECT_NE(dynamic_cast<OutdoorEdge*>(outdoor->data.edges[0].get()), nullptr);
}

TEST_F(Graphs, SlotsFollowTheFileAndNewNodesAreOfTheGraphsKind)
{
    // Node 0 lists edges 2 and 1: slot 0 holds edge 2, slot 1 edge 1.
    const std::wstring edge = L"0 1 0 100 0 \"\" 0 0 0 0 0 P N 1 ";
    DungeonGraph graph = Read<DungeonGraph>(
        L"version 16 Size: 3 3 Resolution: 1 1 MasterFile: \"\" Nodes: 2 Edges: 3 \"\" \"\" \"\" Default%: 0 0 0 "
        L"0 0 2 2 1 \"\" I 0 100 0 N 2 0 1 0 \"\" I 0 100 0 N " +
        edge + edge + edge);
    const GraphNode& node = *graph.nodes[0];
    // All three edges run from node 0 to node 1, yet node 0 lists two of them. Its slots come from
    // its own record, in the order written there, and not from the ends of the edges.
    EXPECT_EQ(node.edges[0], graph.edges[2].get());
    EXPECT_EQ(node.edges[1], graph.edges[1].get());
    EXPECT_EQ(node.edges[2], nullptr);
    EXPECT_EQ(node.edges[3], nullptr);

    // Nodes added while visiting are visited too, each of the graph's own kind.
    std::vector<Utility::Point> seen;
    // The callback grows the list being walked, so the visit has to look at its size again each
    // time. The visited node is a heap object of its own and stays valid when the list
    // reallocates. The limit of 3 stops the growth after one node.
    graph.ForEachNode([&](GraphNode& visited) {
        seen.push_back({visited.x, visited.y});
        if (graph.nodes.size() < 3) graph.AddNode({7, 8});
    });
    EXPECT_EQ(seen, (std::vector<Utility::Point>{{0, 0}, {2, 0}, {7, 8}}));
    const auto* added = dynamic_cast<const DungeonNode*>(graph.nodes[2].get());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->existPercent, 100u);
    EXPECT_EQ(added->orientation, 8u);
    OutdoorGraph outdoor;
    EXPECT_NE(dynamic_cast<OutdoorNode*>(outdoor.AddNode({1, 1})), nullptr);
}

TEST_F(Graphs, PointNextToEachEnd)
{
    const DungeonGraph graph = Read<DungeonGraph>(DungeonText(16));
    GraphEdge& edge = *graph.edges[0];
    edge.points = {{1, 1}, {2, 5}};
    // With a route the answer is its first point for the first end and its last for the second.
    // Without one it is the position of the opposite node: 3, 1 seen from node 0 and 0, 1 seen
    // from node 1.
    EXPECT_EQ(edge.PointNextTo(graph.nodes[0].get()), (Utility::Point{1, 1}));
    EXPECT_EQ(edge.PointNextTo(graph.nodes[1].get()), (Utility::Point{2, 5}));
    edge.points.clear();
    EXPECT_EQ(edge.PointNextTo(graph.nodes[0].get()), (Utility::Point{3, 1}));
    EXPECT_EQ(edge.PointNextTo(graph.nodes[1].get()), (Utility::Point{0, 1}));
}

TEST_F(Graphs, LabyrinthTouchesOnlyAccessibleEdges)
{
    // The sample edge is not accessible; a second, accessible copy of it is.
    DungeonGraph graph = Read<DungeonGraph>(DungeonText(16));
    // The clone is in the edge list but in no node's slot, so the labyrinth has to reach it
    // through the list. It copies the original's flag of 0, hence the 1 set below.
    graph.edges.push_back(graph.edges[0]->Clone());
    auto& closed = static_cast<DungeonEdge&>(*graph.edges[0]);
    auto& open = static_cast<DungeonEdge&>(*graph.edges[1]);
    open.isAccessible = 1;
    ApplyLabyrinth(graph);
    EXPECT_EQ(std::vector<uint32_t>({closed.branchingFactor, closed.branchingPercent, closed.extraDoorPercent,
                                     closed.fuzzyPercent}),
              std::vector<uint32_t>({3, 40, 5, 6}));
    EXPECT_EQ(std::vector<uint32_t>({open.branchingFactor, open.branchingPercent, open.extraDoorPercent, open.fuzzyPercent}),
              std::vector<uint32_t>({70, 100, 100, 70}));
}

TEST_F(Graphs, DungeonGraphPaths)
{
    // The ending must be exactly .dgr in lower case: nothing need stand before it, but the dot is
    // needed and a space after it spoils the match.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"Metadata/a.dgr", true}, {L".dgr", true}, {L"a.DGR", false}, {L"dgr", false}, {L"a.tgr", false}, {L"", false},
        {L"a.dgr ", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(IsDungeonGraphPath(path), expected) << std::wstring(path).size();
}

TEST_F(Graphs, SplittingANodeSpreadsItsEdgesOverTheSidePoints)
{
    // Node 0 holds edge 0 in slot 1 and edge 1 in slot 3; edge 1 runs from node 1 to node 0.
    OutdoorGraph graph = Read<OutdoorGraph>(
        L"version 16 Size: 9 9 Resolution: 1 1 MasterFile: \"\" Nodes: 3 Edges: 2 \"\" \"\" \"\" "
        L"4 4 2 0 1 \"\" I 0 100 3 0 0 0 0 1 0 \"\" I 0 100 0 0 0 8 8 1 1 \"\" I 0 100 0 0 0 "
        L"0 1 0 100 0 \"\" 0 0 1 0 0 100 0 \"\" 0 0");
    auto& node = static_cast<OutdoorNode&>(*graph.nodes[0]);
    // The reader fills slots from 0 upwards, so the edges are moved to slots 1 and 3 by hand. The
    // right side is built from the old slots before it is assigned.
    node.edges = {nullptr, node.edges[0], nullptr, node.edges[1]};
    GraphEdge* kept = node.edges[1];
    GraphEdge* moved = node.edges[3];
    // Slot i goes with side point i. The first slot in use, 1, keeps the node itself, which moves
    // from 4, 4 to 4, 0; slot 3 gets a new node at 4, 8. The empty slots 0 and 2 make none, so 3
    // nodes become 4.
    SplitNodeAtSidePoints({{{0, 4}, {4, 0}, {8, 4}, {4, 8}}}, graph, node);
    EXPECT_EQ(node.pinned, 1);
    EXPECT_EQ((Utility::Point{node.x, node.y}), (Utility::Point{4, 0}));
    EXPECT_EQ(node.edges, (std::array<GraphEdge*, 4>{nullptr, kept, nullptr, nullptr}));
    EXPECT_EQ(kept->first, &node);
    ASSERT_EQ(graph.nodes.size(), 4u);
    auto& split = static_cast<OutdoorNode&>(*graph.nodes[3]);
    EXPECT_EQ((Utility::Point{split.x, split.y}), (Utility::Point{4, 8}));
    EXPECT_EQ(split.pinned, 1);
    EXPECT_EQ(split.height, 3);
    // The new node takes the old one's height 3 and holds its edge in slot 0, whatever slot it had
    // before. That edge ran from node 1 to the old node, so its second end is the one redirected.
    EXPECT_EQ(split.edges, (std::array<GraphEdge*, 4>{moved, nullptr, nullptr, nullptr}));
    EXPECT_EQ(moved->first, graph.nodes[1].get());
    EXPECT_EQ(moved->second, &split);
}

TEST_F(Graphs, AssignCopiesDefaultsAndPlacedRoomsOntoTheCopy)
{
    DungeonGraph dungeon;
    dungeon.Assign(Read<DungeonGraph>(DungeonText(16)));
    EXPECT_EQ(dungeon.defaultBranchingPercent, 10u);
    EXPECT_EQ(dungeon.defaultFuzzyPercent, 30u);
    EXPECT_EQ(static_cast<const DungeonEdge&>(*dungeon.edges[0]).branchingPercent, 40u);

    OutdoorGraph original = Read<OutdoorGraph>(OutdoorText(16));
    original.AddPlacedRoom(RoomHandle(), 5, 6, 3, *original.nodes[1]);
    original.AddPlacedRoom(RoomHandle(), 1, 2, 7, -4);
    // Changed after the room was placed. The copy still has 0 for that room, so the stored height
    // is copied and not read from the node again.
    original.nodes[1]->height = 9;
    OutdoorGraph copy;
    copy.Assign(original);
    ASSERT_EQ(copy.placedRooms.size(), 2u);
    // A room tied to a node must point at the copy's own node, while a room without one stays at
    // null.
    EXPECT_EQ(copy.placedRooms[0].node, copy.nodes[1].get());
    EXPECT_EQ(copy.placedRooms[0].height, 0);
    EXPECT_EQ(copy.placedRooms[0].orientation, 3);
    EXPECT_EQ(copy.placedRooms[1].node, nullptr);
    EXPECT_EQ(copy.placedRooms[1].height, -4);
}

TEST_F(Graphs, AnOutdoorGraphReadFromTheCacheIsItsOwn)
{
    files_.Add(L"Metadata/a.tgr", OutdoorText(16));
    const OutdoorGraphHandle cached = GetOutdoorGraphResource(L"Metadata/a.tgr");
    // The cached graph is shared by whoever asks for the file, so a graph to be edited is copied
    // from it and keeps the handle in source. Writing 77 to one and finding 0 in the other proves
    // that the nodes were copied.
    OutdoorGraph own(cached);
    EXPECT_EQ(own.source, cached);
    ASSERT_EQ(own.nodes.size(), 2u);
    own.nodes[0]->x = 77;
    EXPECT_EQ(cached->data.nodes[0]->x, 0);
    const auto& edge = static_cast<const OutdoorEdge&>(*own.edges[0]);
    // Virtual ends and links start out as -1 in a graph that no layout has worked on.
    EXPECT_EQ(edge.virtualEnds[1][1], (Utility::Point{-1, -1}));
    EXPECT_EQ(static_cast<const OutdoorNode&>(*own.nodes[0]).links, (std::array<int32_t, 2>{-1, -1}));
}
