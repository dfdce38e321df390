// The graph reader, copies and the edits of the existence roll.
#include "terrain/TerrainGraph.h"

#include <algorithm>
#include <map>

#include "file/FileAccess.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// Room made ahead for a list whose count the file gives: enough for the records a graph
// holds (a bend or two per edge, a few descriptions per node) so they are not grown one by
// one, bounded so that a count far past the file's length costs no large allocation.
constexpr uint32_t ListReserveBound = 16;

// The graph the cache keeps: empty when the file's stream would not open.
template <class Graph> Graph LoadGraph(const std::wstring& path)
{
    // The template argument decides which overrides of ReadHeader, NewNode and NewEdge run inside
    // Load, so the same path read as another kind of graph would be parsed by another layout.
    Graph graph;
    graph.Load(path);
    return graph;
}

}  // namespace

// The reads follow the field order of the text format, so moving one shifts every field after it.
// Descriptions are appended, not replaced, so the node must be freshly made, as it is in Load.
void GraphNode::Read(TextReader& reader, uint32_t version, NodeSlotIndices& edgeIndices)
{
    x = reader.RequireSigned(L"Could not read node's x position");
    y = reader.RequireSigned(L"Could not read node's y position");
    const uint32_t count = reader.RequireUnsigned(L"Could not read node's number of edges");
    // The limit is checked before any index is stored because the slot array has a fixed size of
    // four: a count of 5 would write past its end.
    if (count > NodeEdgeSlots) throw reader.Error(L"Node has ") << count << L" edges; at most 4 are allowed";
    // Indices are only parked here. The edge records come after all node records, so there is no
    // edge object to refer to yet; Load turns the indices into pointers once both lists are
    // complete.
    edgeIndices.count = 0;
    for (uint32_t i = 0; i < count; ++i)
        edgeIndices.index[edgeIndices.count++] = reader.RequireUnsigned(L"Could not read node's edge index");
    type = reader.RequireQuoted(L"Could not read node's type");
    orientation = Utility::OrientationFromName(reader.RequireWord(L"Could not read node's orientation"));
    const uint32_t described = reader.RequireUnsigned(L"Could not read node's number of descriptions");
    // The reserve is only a hint: a count of 3 makes room for 3, a count of 5000 for 16, and the
    // loop still reads the full count.
    descriptions.reserve(std::min(described, ListReserveBound));
    for (uint32_t i = 0; i < described; ++i) descriptions.push_back(reader.RequireQuoted(L"Could not read node's description"));
    existPercent = reader.RequireUnsigned(L"Could not read node's exist %");
    height = reader.RequireSigned(L"Could not read node's height");
    // The fields of the node's kind close the record, so the override starts exactly where the
    // shared part stopped.
    ReadKindFields(reader, version);
}

// This counts slots, not different edges: a loop held in two slots adds 2. RemoveNode and
// DeleteNode therefore test for one edge held twice when the result is 2.
uint32_t GraphNode::Degree() const
{
    return static_cast<uint32_t>(std::count_if(edges.begin(), edges.end(), [](const GraphEdge* e) { return e != nullptr; }));
}

void DungeonNode::ReadKindFields(TextReader& reader, uint32_t)
{
    const std::wstring word = reader.RequireWord(L"Could not read node's void property");
    // The word must be exactly V or N. Checking both keeps a misspelt or shifted field from
    // passing silently as "not void".
    if (word != L"V" && word != L"N") reader.Fail(L"Invalid voidness value read");
    isVoid = word == L"V";
}

void OutdoorNode::ReadKindFields(TextReader& reader, uint32_t)
{
    xConstraint = reader.RequireBoolean(L"Could not read x constraint");
    yConstraint = reader.RequireBoolean(L"Could not read y constraint");
}

// End indices go to the caller for the same reason as a node's edge indices: Load checks them
// against the node list before first and second are set. Points are appended, so the edge must be
// new.
void GraphEdge::Read(TextReader& reader, uint32_t version, std::array<uint32_t, 2>& ends)
{
    ends[0] = reader.RequireUnsigned(L"Could not read edge's first node index");
    ends[1] = reader.RequireUnsigned(L"Could not read edge's second node index");
    const uint32_t count = reader.RequireUnsigned(L"Could not read edge's number of internal points");
    points.reserve(std::min(count, ListReserveBound));
    for (uint32_t i = 0; i < count; ++i) {
        Utility::Point point;
        point.x = reader.RequireSigned(L"Could not read edge's internal point x");
        point.y = reader.RequireSigned(L"Could not read edge's internal point y");
        points.push_back(point);
    }
    existPercent = reader.RequireUnsigned(L"Could not read edge's exist percent");
    // From version 15 on chirality is part of the shared record and is a boolean. Older outdoor
    // files hold it as a word at the end of the record, read in OutdoorEdge::ReadKindFields; a
    // dungeon edge from such a file keeps 0.
    if (version >= 15) chirality = reader.RequireBoolean(L"Could not read edge's chirality");
    const std::wstring edgePath = reader.RequireQuoted(L"Could not read edge type");
    // An empty path means the edge has no type, so no resource is asked for and the handle keeps
    // its default value.
    if (!edgePath.empty()) edgeType = GetEdgeTypeResource(edgePath);
    ReadKindFields(reader, version);
}

// For a loop, whose ends are the same node, the first test matches and the result is that node
// itself, not null. MergeEdgesThroughNode checks for this case separately.
GraphNode* GraphEdge::Other(const GraphNode* node) const
{
    if (first == node) return second;
    if (second == node) return first;
    return nullptr;
}

// With ends at (0,0) and (6,0) and points (2,0), (4,0), the first node gets (2,0) and the second
// (4,0). Without points the first node gets (6,0), the position of the far end.
Utility::Point GraphEdge::PointNextTo(const GraphNode* node) const
{
    const GraphNode* other = Other(node);
    // A node that is neither end (only a malformed file lists such an edge) gets its own position.
    if (points.empty()) return other ? Utility::Point{other->x, other->y} : Utility::Point{node->x, node->y};
    return node == first ? points.front() : points.back();
}

void DungeonEdge::ReadKindFields(TextReader& reader, uint32_t version)
{
    branchingFactor = reader.RequireUnsigned(L"Could not read edge's branching factor");
    // Versions before 16 have no such field, so the percentage is derived from the factor: a
    // factor of 70 gives 100 and a factor of 0 gives 0. Reading it unconditionally would consume
    // the next field of an older file.
    if (version >= 16) branchingPercent = reader.RequireUnsigned(L"Could not read edge's branching %");
    else branchingPercent = branchingFactor != 0 ? 100 : 0;
    extraDoorPercent = reader.RequireUnsigned(L"Could not read edge's extra door %");
    fuzzyPercent = reader.RequireUnsigned(L"Could not read edge's fuzzy %");
    impenetrability = reader.RequireUnsigned(L"Could not read edge's impenetrability");
    const std::wstring impenetrable = reader.RequireWord(L"Could not read edge's impenetrable value");
    if (impenetrable != L"I" && impenetrable != L"P") reader.Fail(L"Invalid impenetrable value read");
    isImpenetrable = impenetrable == L"I";
    const std::wstring voidWord = reader.RequireWord(L"Could not read edge's void value");
    if (voidWord != L"V" && voidWord != L"N") reader.Fail(L"Invalid void value read");
    isVoid = voidWord == L"V";
    isAccessible = reader.RequireBoolean(L"Could not read edge accessibility");
}

void OutdoorEdge::ReadKindFields(TextReader& reader, uint32_t version)
{
    minWidth = reader.RequireUnsigned(L"Could not read edge's min width");
    maxWidth = reader.RequireUnsigned(L"Could not read edge's max width");
    // Before version 15 the side is a word: R gives 1 and any other word gives 0. Later versions
    // have already read chirality in GraphEdge::Read, so nothing may be read here for them.
    if (version < 15) chirality = reader.RequireWord(L"Could not read edge's ground-type side") == L"R";
}

bool TerrainGraph::Load(const std::wstring& path)
{
    const auto stream = OpenTextFile(path);
    // This returns before the other Load clears anything, so a freshly made graph simply stays
    // empty, which is what LoadGraph relies on.
    if (stream->fail()) return false;
    Load(*stream, path);
    return true;
}

// Reading takes two passes because nodes name edges and edges name nodes, each by list index:
// first every record is read with its indices set aside, then the indices become pointers. An
// error raised on the way leaves the graph with only what was read up to then.
void TerrainGraph::Load(std::wistream& in, const std::wstring& path)
{
    TextReader reader(in, path);
    Clear();
    // The header has to come first: it supplies the version that decides which fields the records
    // have, and the two counts that bound the loops below.
    ReadHeader(reader);
    // Nodes and edges are made as their records are read: the counts come from the file.
    std::vector<NodeSlotIndices> slotIndices;
    for (uint32_t i = 0; i < nodeCount_; ++i) {
        // NewNode is virtual, so a dungeon graph holds DungeonNode objects and an outdoor graph
        // OutdoorNode objects. The static casts elsewhere in this code depend on that.
        nodes.push_back(NewNode());
        slotIndices.emplace_back();
        nodes.back()->Read(reader, version, slotIndices.back());
    }
    std::vector<std::array<uint32_t, 2>> endIndices;
    for (uint32_t i = 0; i < edgeCount_; ++i) {
        edges.push_back(NewEdge());
        endIndices.emplace_back();
        edges.back()->Read(reader, version, endIndices.back());
    }

    // With 5 edges the indices 0 to 4 pass and 5 is refused. What is not checked is whether the
    // named edge really ends at this node, which is why RemoveEdge and DeleteNode also handle
    // slots and ends that disagree.
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (size_t slot = 0; slot < slotIndices[i].count; ++slot) {
            const uint32_t index = slotIndices[i].index[slot];
            if (index >= edges.size())
                throw reader.Error(L"Node ") << i << L" names edge " << index << L", outside the edge list";
            // The lists own the objects through unique_ptr, so these plain pointers stay valid
            // when a list grows or moves, and become invalid only when the object itself is
            // erased.
            nodes[i]->edges[slot] = edges[index].get();
        }
    }
    // Both ends are checked before either is set. After a successful load every edge therefore has
    // two non-null ends, although they may be the same node.
    for (size_t i = 0; i < edges.size(); ++i) {
        for (const uint32_t index : endIndices[i]) {
            if (index >= nodes.size())
                throw reader.Error(L"Edge ") << i << L" names node " << index << L", outside the node list";
        }
        edges[i]->first = nodes[endIndices[i][0]].get();
        edges[i]->second = nodes[endIndices[i][1]].get();
    }
}

void TerrainGraph::ReadHeader(TextReader& reader)
{
    std::wstring word;
    if (!reader.Word(word) || word != L"version") reader.Fail(L"Unversioned file");
    // The version is stored before anything else is parsed because later steps here, the overrides
    // and the record readers all branch on it.
    version = reader.RequireUnsigned(L"No version number found");
    if (version < MinGraphVersion || version > MaxGraphVersion)
        throw reader.Error(L"Old/bad version number. Expected: ") << MaxGraphVersion << L", Actual: " << version;
    if (!reader.Expect(L"Size:")) reader.Fail(L"Expected: 'Size:'");
    width = reader.RequireUnsigned(L"Could not read width");
    height = reader.RequireUnsigned(L"Could not read height");
    if (!reader.Expect(L"Resolution:")) reader.Fail(L"Expected: 'Resolution:'");
    xResolution = reader.RequireUnsigned(L"Could not read x resolution");
    yResolution = reader.RequireUnsigned(L"Could not read y resolution");
    // Positions are scaled by the resolution: a zero would be a division by zero.
    if (xResolution == 0 || yResolution == 0) reader.Fail(L"Resolution must not be 0");
    if (!reader.Expect(L"MasterFile:")) reader.Fail(L"Expected: 'MasterFile:'");
    masterFile = reader.RequireQuoted(L"Could not read master file path");
    if (!reader.Expect(L"Nodes:")) reader.Fail(L"Expected: 'Nodes:'");
    nodeCount_ = reader.RequireUnsigned(L"Could not read number of nodes");
    if (!reader.Expect(L"Edges:")) reader.Fail(L"Expected: 'Edges:'");
    edgeCount_ = reader.RequireUnsigned(L"Could not read number of edges");
    // Version 8 files have no ground types. The file order is top, default, bottom, which differs
    // from the order of the members in the class, so the table must keep it.
    if (version >= 9) {
        const std::pair<const wchar_t*, GroundTypeHandle*> grounds[] = {
            {L"Could not read top ground type", &topGroundType},
            {L"Could not read default ground type", &defaultGroundType},
            {L"Could not read bottom ground type", &bottomGroundType},
        };
        for (const auto& [message, handle] : grounds) {
            const std::wstring groundPath = reader.RequireQuoted(message);
            // An empty path leaves the handle untouched instead of asking for a resource without a
            // name.
            if (!groundPath.empty()) *handle = GetGroundTypeResource(groundPath);
        }
    }
}

void DungeonGraph::ReadHeader(TextReader& reader)
{
    // The shared header comes first in the file and sets the version, so the base call must
    // precede the reads of this kind's own fields.
    TerrainGraph::ReadHeader(reader);
    if (!reader.Expect(L"Default%:")) reader.Fail(L"Expected: 'Default%:'");
    defaultBranchingPercent = reader.RequireUnsigned(L"Could not read default branching percent");
    defaultExtraDoorPercent = reader.RequireUnsigned(L"Could not read default extra door percent");
    defaultFuzzyPercent = reader.RequireUnsigned(L"Could not read default fuzzy percent");
}

void OutdoorGraph::ReadHeader(TextReader& reader)
{
    TerrainGraph::ReadHeader(reader);
    // Version 10, 12 and 13 files carry only UseMacro, version 11 carries UseMacro and Expansion,
    // and the rest carry neither. The values are unused but must be consumed, or the first node
    // record would be read from the wrong place.
    if (version < 10 || version > 13) return;
    // Settings of an older layout: read and dropped.
    if (!reader.Expect(L"UseMacro:")) reader.Fail(L"Expected: \"UseMacro:\"");
    reader.RequireBoolean(L"Could not read macro flag");
    if (version != 11) return;
    if (!reader.Expect(L"Expansion:")) reader.Fail(L"Expected: \"Expansion:\"");
    reader.RequireUnsigned(L"Could not read expansion amount");
}

// Only the two lists are emptied: size, resolution, master file and ground types stay as they are.
// Every pointer to a node or edge of this graph is invalid afterwards.
void TerrainGraph::Clear()
{
    edges.clear();
    nodes.clear();
}

// The graph owns the node; the returned pointer stays valid while further nodes are added and
// until this one is removed. All four slots are empty, so a first edge can always be attached.
GraphNode* TerrainGraph::AddNode(Utility::Point at)
{
    nodes.push_back(NewNode());
    nodes.back()->x = at.x;
    nodes.back()->y = at.y;
    return nodes.back().get();
}

// A scan by address, so the result holds only until an earlier node is erased and the list shifts.
int32_t TerrainGraph::IndexOf(const GraphNode* node) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].get() == node) return static_cast<int32_t>(i);
    return -1;
}

int32_t TerrainGraph::IndexOf(const GraphEdge* edge) const
{
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].get() == edge) return static_cast<int32_t>(i);
    return -1;
}

// Clones first carry the pointers of the other graph, so the copy is made in two steps: clone
// everything while recording old to new, then send each pointer through the maps. List order is
// kept, so an index means the same object in both graphs.
void TerrainGraph::CopyFrom(const TerrainGraph& other)
{
    version = other.version;
    width = other.width;
    height = other.height;
    xResolution = other.xResolution;
    yResolution = other.yResolution;
    masterFile = other.masterFile;
    topGroundType = other.topGroundType;
    bottomGroundType = other.bottomGroundType;
    defaultGroundType = other.defaultGroundType;

    std::map<const GraphNode*, GraphNode*> nodeCopies;
    std::map<const GraphEdge*, GraphEdge*> edgeCopies;
    std::vector<std::unique_ptr<GraphNode>> newNodes;
    std::vector<std::unique_ptr<GraphEdge>> newEdges;
    for (const auto& node : other.nodes) {
        newNodes.push_back(node->Clone());
        nodeCopies[node.get()] = newNodes.back().get();
    }
    for (const auto& edge : other.edges) {
        newEdges.push_back(edge->Clone());
        edgeCopies[edge.get()] = newEdges.back().get();
    }
    // Empty slots and missing ends are null, and mapping null to null lets the lookups below treat
    // them like any other pointer. Without these entries, at() would throw on the first empty
    // slot.
    nodeCopies[nullptr] = nullptr;
    edgeCopies[nullptr] = nullptr;
    for (auto& node : newNodes)
        for (GraphEdge*& slot : node->edges) slot = edgeCopies.at(slot);
    for (auto& edge : newEdges) {
        edge->first = nodeCopies.at(edge->first);
        edge->second = nodeCopies.at(edge->second);
    }
    // The new lists replace the old ones only after every reference has been mapped, so a lookup
    // that throws leaves the existing nodes and edges in place.
    nodes = std::move(newNodes);
    edges = std::move(newEdges);
}

void TerrainGraph::RemoveEdge(GraphEdge* edge)
{
    // Each pass clears one slot, so a loop, whose two ends are the same node, has both of its
    // slots cleared by the two passes.
    for (GraphNode* end : {edge->first, edge->second}) {
        if (end == nullptr) continue;
        const auto slot = std::find(end->edges.begin(), end->edges.end(), edge);
        if (slot != end->edges.end()) *slot = nullptr;
    }
    // A slot naming an edge that does not end at its node would be left pointing at
    // nothing; such a graph comes only from a malformed file.
    for (const auto& node : nodes)
        for (GraphEdge*& slot : node->edges)
            if (slot == edge) slot = nullptr;
    // Erasing destroys the edge, so this must follow the clearing of the slots. An edge that is
    // not in the list is cleared from the slots but not deleted.
    const int32_t index = IndexOf(edge);
    if (index >= 0) edges.erase(edges.begin() + index);
}

// The outcome depends on degree and type. Two different edges of one type are joined; otherwise a
// typed node of degree 2 or more only loses its type, descriptions and orientation and stays;
// anything else is deleted. A stripped node has an empty type, so a second call no longer stops at
// the stripping step.
void TerrainGraph::RemoveNode(GraphNode* node)
{
    const uint32_t degree = node->Degree();
    if (degree == 2) {
        // With exactly two filled slots, the lowest and highest filled ones are the two edges,
        // wherever the gaps are. Finding the same edge from both sides means a loop.
        const auto lowest = std::find_if(node->edges.begin(), node->edges.end(), [](auto* e) { return e != nullptr; });
        const auto highest = std::find_if(node->edges.rbegin(), node->edges.rend(), [](auto* e) { return e != nullptr; });
        GraphEdge* a = *lowest;
        GraphEdge* b = *highest;
        // Each edge must end once at the node for a route to run on through it (a loop
        // edge ends twice there and is kept with a typed node, below); other shapes come
        // only from malformed files and are deleted below.
        const auto endsOnceAt = [node](const GraphEdge* e) { return (e->first == node) != (e->second == node); };
        if (a != b && a->edgeType == b->edgeType && endsOnceAt(a) && endsOnceAt(b)) {
            MergeEdgesThroughNode(node);
            return;
        }
    }
    if (degree >= 2 && !node->type.empty()) {
        node->descriptions.clear();
        node->type.clear();
        node->orientation = Utility::kAnyOrientation;
        return;
    }
    DeleteNode(node);
}

void TerrainGraph::DeleteNode(GraphNode* node)
{
    std::vector<GraphEdge*> removals;
    // Two filled slots naming the same edge are a loop with no other connection. It is put up for
    // removal here, which skips the cutting below, so its route is not kept.
    if (node->Degree() == 2) {
        GraphEdge* held = FirstNodeEdge(*node);
        if (std::count(node->edges.begin(), node->edges.end(), held) == 2) removals.push_back(held);
    }
    if (removals.empty()) {
        // Edges in list order, so that the new end nodes are appended in that order.
        for (size_t i = 0; i < edges.size(); ++i) {
            GraphEdge* edge = edges[i].get();
            for (const bool atFirst : {true, false}) {
                // A loop has both ends here: each is cut back in turn.
                if ((atFirst ? edge->first : edge->second) != node) continue;
                if (edge->points.empty()) {
                    // Removal is put off until after the loop, since erasing from the list here
                    // would shift the edges still to be visited. The break keeps an edge with both
                    // ends here from being listed twice.
                    removals.push_back(edge);
                    break;
                }
                const Utility::Point at = atFirst ? edge->points.front() : edge->points.back();
                if (atFirst) edge->points.erase(edge->points.begin());
                else edge->points.pop_back();
                GraphNode* end = AddNode(at);
                (atFirst ? edge->first : edge->second) = end;
                AddEdgeToNode(*end, edge);
            }
        }
    }
    for (GraphEdge* edge : removals) RemoveEdge(edge);
    // A malformed file can end an edge at the node without the node listing it, or list
    // one edge in two slots: no edge may be left ending at a node that is gone.
    for (size_t i = edges.size(); i-- > 0;) {
        GraphEdge* edge = edges[i].get();
        if (edge->first == node || edge->second == node) RemoveEdge(edge);
    }
    // The node may still name edges that do not end at it (a malformed file): it goes
    // without touching them.
    node->edges.fill(nullptr);
    const int32_t index = IndexOf(node);
    // This destroys the node, so the caller's pointer must not be used after the call.
    if (index >= 0) nodes.erase(nodes.begin() + index);
}

// An empty result, with a null edge and 0 gained points, means the shape did not allow a join and
// nothing was changed. All checks therefore come before the first edit.
TerrainGraph::MergedEdge TerrainGraph::MergeEdgesThroughNode(GraphNode* node)
{
    const auto filled = [](const GraphEdge* e) { return e != nullptr; };
    const auto lowest = std::find_if(node->edges.begin(), node->edges.end(), filled);
    if (lowest == node->edges.end()) return {};
    const auto next = std::find_if(lowest + 1, node->edges.end(), filled);
    if (next == node->edges.end() || *next == *lowest) return {};
    GraphEdge* a = *lowest;
    GraphEdge* b = *next;
    GraphNode* far = b->Other(node);
    // A far node equal to this one means the second edge is a loop. Equal comparisons for the
    // first edge mean it ends here twice or not at all, so there is no single end to move.
    if (far == nullptr || far == node || (a->first == node) == (a->second == node)) return {};
    const bool atFirstOfA = a->first == node;
    (atFirstOfA ? a->first : a->second) = far;
    // The far node gives up the second edge before taking the first, so its slot is free again
    // even when all four were in use.
    RemoveEdgeFromNode(*far, b);
    AddEdgeToNode(*far, a);
    // Both edges leave the node before DeleteNode runs. With no edge ending at it, the node is
    // then simply erased, and the joined route is not cut back.
    RemoveEdgeFromNode(*node, a);
    RemoveEdgeFromNode(*node, b);

    // Each point goes in at the same place, so the route runs on along the joined line.
    const auto insert = [&](Utility::Point point) {
        if (atFirstOfA) a->points.insert(a->points.begin(), point);
        else a->points.push_back(point);
    };
    insert({node->x, node->y});
    // The second edge's points must be taken from this node outwards, so they are walked in
    // reverse when the edge ends here. If the first edge starts at this node (5,5) with point
    // (7,5), and the second arrives through (1,1), (3,3), the front insertions give (1,1), (3,3),
    // (5,5), (7,5).
    if (b->second == node) {
        for (auto at = b->points.rbegin(); at != b->points.rend(); ++at) insert(*at);
    } else {
        for (const Utility::Point& point : b->points) insert(point);
    }
    // The gain is the second edge's points plus one for the node's own position, 3 in a case with
    // two points. It is taken now because the next line deletes that edge.
    const MergedEdge merged{a, static_cast<uint32_t>(b->points.size() + 1)};
    RemoveEdge(b);
    DeleteNode(node);
    return merged;
}

GraphEdge* FirstNodeEdge(const GraphNode& node)
{
    for (GraphEdge* edge : node.edges)
        if (edge != nullptr) return edge;
    return nullptr;
}

// One call clears one slot, so a loop stays in its other slot until a second call. An edge the
// node does not hold is ignored.
void RemoveEdgeFromNode(GraphNode& node, const GraphEdge* edge)
{
    const auto slot = std::find(node.edges.begin(), node.edges.end(), edge);
    if (slot != node.edges.end()) *slot = nullptr;
}

bool AddEdgeToNode(GraphNode& node, GraphEdge* edge)
{
    const auto slot = std::find(node.edges.begin(), node.edges.end(), nullptr);
    if (slot == node.edges.end()) return false;
    *slot = edge;
    return true;
}

// The edge must end at `from`: when its first end is elsewhere, the second is moved without
// further checks.
bool MoveEdgeEnd(GraphEdge& edge, GraphNode& from, GraphNode& to)
{
    // Room at the target is tested before `from` is touched, which keeps a refusal free of side
    // effects and means the later AddEdgeToNode cannot fail.
    if (std::find(to.edges.begin(), to.edges.end(), nullptr) == to.edges.end()) return false;
    RemoveEdgeFromNode(from, &edge);
    (edge.first == &from ? edge.first : edge.second) = &to;
    AddEdgeToNode(to, &edge);
    return true;
}

GraphEdge* ConnectEdge(GraphNode& first, GraphNode& second, TerrainGraph& graph, std::unique_ptr<GraphEdge> edge)
{
    edge->first = &first;
    edge->second = &second;
    // The edge still belongs to the local unique_ptr here, so a throw destroys it and the graph's
    // list is unchanged. A loop takes two slots of the same node, one from each call.
    if (!AddEdgeToNode(first, edge.get())) throw Generation::CriticalTerrainGenerationError() << L"Too many edges for this node";
    if (!AddEdgeToNode(second, edge.get())) {
        // No slot may keep naming the edge that is not kept.
        RemoveEdgeFromNode(first, edge.get());
        throw Generation::CriticalTerrainGenerationError() << L"Too many edges for this node";
    }
    graph.edges.push_back(std::move(edge));
    return graph.edges.back().get();
}

// The base class has only move operations, so it is default-constructed here and the content
// arrives through Assign.
DungeonGraph::DungeonGraph(const DungeonGraph& other) : TerrainGraph()
{
    *this = other;
}

DungeonGraph& DungeonGraph::operator=(const DungeonGraph& other)
{
    Assign(other);
    return *this;
}

void DungeonGraph::Assign(const DungeonGraph& other)
{
    // Copying a graph onto itself would replace every node and edge with a clone and invalidate
    // pointers held elsewhere.
    if (this == &other) return;
    CopyFrom(other);
    defaultBranchingPercent = other.defaultBranchingPercent;
    defaultExtraDoorPercent = other.defaultExtraDoorPercent;
    defaultFuzzyPercent = other.defaultFuzzyPercent;
}

DungeonGraph DungeonGraph::ReadFile(const std::wstring& path)
{
    return LoadGraph<DungeonGraph>(path);
}

OutdoorGraph::OutdoorGraph(const OutdoorGraph& other) : TerrainGraph()
{
    *this = other;
}

OutdoorGraph::OutdoorGraph(const OutdoorGraphHandle& cached) : source(cached)
{
    // The file is read again instead of copying the cached object, so edits cannot reach the
    // shared graph. A null handle gives an empty graph. Loading works here because the virtual
    // calls already resolve to this class in its own constructor body.
    if (cached) Load(cached->Name());
}

OutdoorGraph& OutdoorGraph::operator=(const OutdoorGraph& other)
{
    Assign(other);
    return *this;
}

void OutdoorGraph::Assign(const OutdoorGraph& other)
{
    // This check is essential: the copy below clears its destination first, so assigning a graph
    // to itself would empty it.
    if (this == &other) return;
    CopyOutdoorGraphNodesAndEdges(*this, other);
    // The records name nodes of the other graph: they are moved over to the copies.
    placedRooms = other.placedRooms;
    for (PlacedRoom& placed : placedRooms) {
        // Nodes are copied in list order, so the index in the other graph finds the matching copy
        // in this one. A room without a node gives -1 and stays without one.
        const int32_t index = other.IndexOf(placed.node);
        placed.node = index >= 0 ? nodes[static_cast<size_t>(index)].get() : nullptr;
    }
}

std::unique_ptr<OutdoorEdge> CopyOutdoorEdge(const OutdoorEdge& edge)
{
    // The copy constructor also copies the end pointers, which still name the source's nodes until
    // ConnectEdge overwrites them.
    return std::make_unique<OutdoorEdge>(edge);
}

void CopyOutdoorGraphNodesAndEdges(OutdoorGraph& destination, const OutdoorGraph& source)
{
    // Starting from empty lists makes node i of the destination the copy of node i of the source,
    // which the last loop depends on. It also means the two graphs must be different objects.
    destination.Clear();
    destination.width = source.width;
    destination.height = source.height;
    destination.xResolution = source.xResolution;
    destination.yResolution = source.yResolution;
    destination.masterFile = source.masterFile;
    std::map<const GraphNode*, GraphNode*> nodeCopies{{nullptr, nullptr}};
    std::map<const GraphEdge*, GraphEdge*> edgeCopies{{nullptr, nullptr}};
    // At this stage the nodes are placeholders with only a position. They must exist before the
    // edges can be connected; their other fields follow in the last loop.
    for (const auto& node : source.nodes) nodeCopies[node.get()] = destination.AddNode({node->x, node->y});
    for (const auto& edge : source.edges) {
        const auto first = nodeCopies.find(edge->first);
        const auto second = nodeCopies.find(edge->second);
        // Only a malformed graph has an edge without both ends.
        if (first == nodeCopies.end() || second == nodeCopies.end() || first->second == nullptr || second->second == nullptr)
            throw Generation::CriticalTerrainGenerationError() << L"Edge without an end node";
        // ConnectEdge fills slots in edge order and throws when a node would need a fifth. The
        // slot positions it picks are provisional.
        edgeCopies[edge.get()] = ConnectEdge(*first->second, *second->second, destination,
                                             CopyOutdoorEdge(static_cast<const OutdoorEdge&>(*edge)));
    }
    for (size_t i = 0; i < source.nodes.size(); ++i) {
        auto& copy = static_cast<OutdoorNode&>(*destination.nodes[i]);
        // The assignment overwrites all fields, including the provisional slots, with the source's
        // pointers, which are then mapped. If the source holds edge 1 in slot 0 and edge 0 in slot
        // 2, ConnectEdge had used slots 0 and 1 the other way round, and this restores the gap and
        // the order.
        copy = static_cast<const OutdoorNode&>(*source.nodes[i]);
        // A slot naming an edge outside the graph (a malformed file) stays empty.
        for (GraphEdge*& slot : copy.edges) {
            const auto mapped = edgeCopies.find(slot);
            slot = mapped != edgeCopies.end() ? mapped->second : nullptr;
        }
    }
    destination.topGroundType = source.topGroundType;
    destination.bottomGroundType = source.bottomGroundType;
    destination.defaultGroundType = source.defaultGroundType;
}

void OutdoorGraph::AddPlacedRoom(const RoomHandle& room, int32_t x, int32_t y, int32_t orientation, const GraphNode& node)
{
    // The height is copied at placement, so a later change of the node's height does not alter the
    // record.
    placedRooms.push_back(PlacedRoom{room, x, y, orientation, &node, node.height});
}

void OutdoorGraph::AddPlacedRoom(const RoomHandle& room, int32_t x, int32_t y, int32_t orientation, int32_t height)
{
    placedRooms.push_back(PlacedRoom{room, x, y, orientation, nullptr, height});
}

OutdoorGraph OutdoorGraph::ReadFile(const std::wstring& path)
{
    return LoadGraph<OutdoorGraph>(path);
}

void SplitNodeAtSidePoints(const std::array<Utility::Point, NodeEdgeSlots>& sidePoints, OutdoorGraph& graph,
                           OutdoorNode& node)
{
    node.pinned = 1;
    bool kept = false;
    // Points are matched by slot number, not by how many edges were seen. With slots 1 and 3
    // filled, the node moves to sidePoints[1] and a new node is made at sidePoints[3]. A node
    // without edges is only pinned.
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot) {
        GraphEdge* edge = node.edges[slot];
        if (edge == nullptr) continue;
        if (!kept) {
            kept = true;
            node.x = sidePoints[slot].x;
            node.y = sidePoints[slot].y;
            continue;
        }
        // AddNode may grow the node list, but nodes are separate heap objects, so the `node`
        // reference stays valid.
        auto& split = static_cast<OutdoorNode&>(*graph.AddNode(sidePoints[slot]));
        split.pinned = 1;
        split.height = node.height;
        // A loop held in two slots keeps its first end at the node.
        (edge->second == &node ? edge->second : edge->first) = &split;
        split.edges[0] = edge;
        node.edges[slot] = nullptr;
    }
}

void ApplyLabyrinth(DungeonGraph& graph)
{
    for (const auto& edge : graph.edges) {
        auto& dungeonEdge = static_cast<DungeonEdge&>(*edge);
        // Inaccessible edges are passed over and keep the values they already had.
        if (!dungeonEdge.isAccessible) continue;
        dungeonEdge.branchingFactor = 70;
        dungeonEdge.branchingPercent = 100;
        dungeonEdge.extraDoorPercent = 100;
        dungeonEdge.fuzzyPercent = 70;
    }
}

bool IsDungeonGraphPath(std::wstring_view path)
{
    // The length is tested first because the subtraction is unsigned: for a shorter path it would
    // wrap round and substr would throw. The comparison is case-sensitive, so "a.dgr" passes and
    // "a.DGR" does not.
    return path.size() >= 4 && path.substr(path.size() - 4) == L".dgr";
}

// The handle refers to a cached graph, so code that wants to edit needs its own copy, for example
// through Assign.
DungeonGraphHandle GetDungeonGraphResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<DungeonGraph>(path, manager);
}

OutdoorGraphHandle GetOutdoorGraphResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<OutdoorGraph>(path, manager);
}

}  // namespace Terrain
