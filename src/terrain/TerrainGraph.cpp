// The graph reader, copies and the edits of the existence roll.
#include "terrain/TerrainGraph.h"

#include <algorithm>
#include <map>

#include "file/FileAccess.h"
#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// The graph the cache keeps: empty when the file's stream would not open.
template <class Graph> Graph LoadGraph(const std::wstring& path)
{
    Graph graph;
    graph.Load(path);
    return graph;
}

}  // namespace

void GraphNode::Read(TextReader& reader, uint32_t version, std::vector<uint32_t>& edgeIndices)
{
    x = reader.RequireSigned(L"Could not read node's x position");
    y = reader.RequireSigned(L"Could not read node's y position");
    const uint32_t count = reader.RequireUnsigned(L"Could not read node's number of edges");
    if (count > NodeEdgeSlots) throw reader.Error(L"Node has ") << count << L" edges; at most 4 are allowed";
    edgeIndices.clear();
    for (uint32_t i = 0; i < count; ++i) edgeIndices.push_back(reader.RequireUnsigned(L"Could not read node's edge index"));
    type = reader.RequireQuoted(L"Could not read node's type");
    orientation = Utility::OrientationFromName(reader.RequireWord(L"Could not read node's orientation"));
    const uint32_t described = reader.RequireUnsigned(L"Could not read node's number of descriptions");
    for (uint32_t i = 0; i < described; ++i) descriptions.push_back(reader.RequireQuoted(L"Could not read node's description"));
    existPercent = reader.RequireUnsigned(L"Could not read node's exist %");
    height = reader.RequireSigned(L"Could not read node's height");
    ReadKindFields(reader, version);
}

uint32_t GraphNode::Degree() const
{
    return static_cast<uint32_t>(std::count_if(edges.begin(), edges.end(), [](const GraphEdge* e) { return e != nullptr; }));
}

void DungeonNode::ReadKindFields(TextReader& reader, uint32_t)
{
    const std::wstring word = reader.RequireWord(L"Could not read node's void property");
    if (word != L"V" && word != L"N") reader.Fail(L"Invalid voidness value read");
    isVoid = word == L"V";
}

void OutdoorNode::ReadKindFields(TextReader& reader, uint32_t)
{
    xConstraint = reader.RequireBoolean(L"Could not read x constraint");
    yConstraint = reader.RequireBoolean(L"Could not read y constraint");
}

void GraphEdge::Read(TextReader& reader, uint32_t version, std::array<uint32_t, 2>& ends)
{
    ends[0] = reader.RequireUnsigned(L"Could not read edge's first node index");
    ends[1] = reader.RequireUnsigned(L"Could not read edge's second node index");
    const uint32_t count = reader.RequireUnsigned(L"Could not read edge's number of internal points");
    for (uint32_t i = 0; i < count; ++i) {
        Utility::Point point;
        point.x = reader.RequireSigned(L"Could not read edge's internal point x");
        point.y = reader.RequireSigned(L"Could not read edge's internal point y");
        points.push_back(point);
    }
    existPercent = reader.RequireUnsigned(L"Could not read edge's exist percent");
    if (version >= 15) chirality = reader.RequireBoolean(L"Could not read edge's chirality");
    const std::wstring edgePath = reader.RequireQuoted(L"Could not read edge type");
    if (!edgePath.empty()) edgeType = GetEdgeTypeResource(edgePath);
    ReadKindFields(reader, version);
}

GraphNode* GraphEdge::Other(const GraphNode* node) const
{
    if (first == node) return second;
    if (second == node) return first;
    return nullptr;
}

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
    if (version < 15) chirality = reader.RequireWord(L"Could not read edge's ground-type side") == L"R";
}

bool TerrainGraph::Load(const std::wstring& path)
{
    const auto stream = OpenTextFile(path);
    if (stream->fail()) return false;
    Load(*stream, path);
    return true;
}

void TerrainGraph::Load(std::wistream& in, const std::wstring& path)
{
    TextReader reader(in, path);
    Clear();
    ReadHeader(reader);
    // Nodes and edges are made as their records are read: the counts come from the file.
    std::vector<std::vector<uint32_t>> slotIndices;
    for (uint32_t i = 0; i < nodeCount_; ++i) {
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

    for (size_t i = 0; i < nodes.size(); ++i) {
        for (size_t slot = 0; slot < slotIndices[i].size(); ++slot) {
            const uint32_t index = slotIndices[i][slot];
            if (index >= edges.size())
                throw reader.Error(L"Node ") << i << L" names edge " << index << L", outside the edge list";
            nodes[i]->edges[slot] = edges[index].get();
        }
    }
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
    if (version >= 9) {
        const std::pair<const wchar_t*, GroundTypeHandle*> grounds[] = {
            {L"Could not read top ground type", &topGroundType},
            {L"Could not read default ground type", &defaultGroundType},
            {L"Could not read bottom ground type", &bottomGroundType},
        };
        for (const auto& [message, handle] : grounds) {
            const std::wstring groundPath = reader.RequireQuoted(message);
            if (!groundPath.empty()) *handle = GetGroundTypeResource(groundPath);
        }
    }
}

void DungeonGraph::ReadHeader(TextReader& reader)
{
    TerrainGraph::ReadHeader(reader);
    if (!reader.Expect(L"Default%:")) reader.Fail(L"Expected: 'Default%:'");
    defaultBranchingPercent = reader.RequireUnsigned(L"Could not read default branching percent");
    defaultExtraDoorPercent = reader.RequireUnsigned(L"Could not read default extra door percent");
    defaultFuzzyPercent = reader.RequireUnsigned(L"Could not read default fuzzy percent");
}

void OutdoorGraph::ReadHeader(TextReader& reader)
{
    TerrainGraph::ReadHeader(reader);
    if (version < 10 || version > 13) return;
    // Settings of an older layout: read and dropped.
    if (!reader.Expect(L"UseMacro:")) reader.Fail(L"Expected: \"UseMacro:\"");
    reader.RequireBoolean(L"Could not read macro flag");
    if (version != 11) return;
    if (!reader.Expect(L"Expansion:")) reader.Fail(L"Expected: \"Expansion:\"");
    reader.RequireUnsigned(L"Could not read expansion amount");
}

void TerrainGraph::Clear()
{
    edges.clear();
    nodes.clear();
}

GraphNode* TerrainGraph::AddNode(Utility::Point at)
{
    nodes.push_back(NewNode());
    nodes.back()->x = at.x;
    nodes.back()->y = at.y;
    return nodes.back().get();
}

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
    nodeCopies[nullptr] = nullptr;
    edgeCopies[nullptr] = nullptr;
    for (auto& node : newNodes)
        for (GraphEdge*& slot : node->edges) slot = edgeCopies.at(slot);
    for (auto& edge : newEdges) {
        edge->first = nodeCopies.at(edge->first);
        edge->second = nodeCopies.at(edge->second);
    }
    nodes = std::move(newNodes);
    edges = std::move(newEdges);
}

void TerrainGraph::RemoveEdge(GraphEdge* edge)
{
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
    const int32_t index = IndexOf(edge);
    if (index >= 0) edges.erase(edges.begin() + index);
}

void TerrainGraph::DeleteNode(GraphNode* node)
{
    for (size_t i = edges.size(); i-- > 0;) {
        if (i < edges.size() && (edges[i]->first == node || edges[i]->second == node)) RemoveEdge(edges[i].get());
    }
    const int32_t index = IndexOf(node);
    if (index >= 0) nodes.erase(nodes.begin() + index);
}

void TerrainGraph::JoinThrough(GraphNode* node, GraphEdge* kept, GraphEdge* other)
{
    GraphNode* far = other->Other(node);
    // The other edge's route, from the node outward.
    std::vector<Utility::Point> onward = other->points;
    if (other->second == node) std::reverse(onward.begin(), onward.end());
    const Utility::Point through{node->x, node->y};
    if (kept->second == node) {
        kept->points.push_back(through);
        kept->points.insert(kept->points.end(), onward.begin(), onward.end());
        kept->second = far;
    } else {
        std::vector<Utility::Point> route(onward.rbegin(), onward.rend());
        route.push_back(through);
        route.insert(route.end(), kept->points.begin(), kept->points.end());
        kept->points = std::move(route);
        kept->first = far;
    }
    const auto farSlot = std::find(far->edges.begin(), far->edges.end(), other);
    if (farSlot != far->edges.end()) *farSlot = kept;
    // The other edge goes without touching the far node's slot, which now holds the kept edge.
    other->first = other->second = nullptr;
    RemoveEdge(other);
    node->edges.fill(nullptr);
    DeleteNode(node);
}

void TerrainGraph::RemoveNode(GraphNode* node)
{
    GraphEdge* held[2] = {};
    uint32_t degree = 0;
    for (GraphEdge* slot : node->edges) {
        if (slot == nullptr) continue;
        if (degree < 2) held[degree] = slot;
        ++degree;
    }
    // Each end must be the node exactly once: a route cannot pass through a loop.
    const auto endsOnceAt = [node](const GraphEdge* e) { return (e->first == node) != (e->second == node); };
    if (degree == 2 && held[0] != held[1] && held[0]->edgeType == held[1]->edgeType && endsOnceAt(held[0]) &&
        endsOnceAt(held[1])) {
        JoinThrough(node, held[0], held[1]);
        return;
    }
    if (degree >= 2 && !node->type.empty()) {
        node->descriptions.clear();
        node->type.clear();
        node->orientation = Utility::kAnyOrientation;
        return;
    }
    for (size_t i = edges.size(); i-- > 0;) {
        if (i >= edges.size()) continue;
        GraphEdge* edge = edges[i].get();
        const bool atFirst = edge->first == node;
        const bool atSecond = edge->second == node;
        if (!atFirst && !atSecond) continue;
        if (atFirst && atSecond) {
            RemoveEdge(edge);
            continue;
        }
        if (edge->points.empty()) {
            RemoveEdge(edge);
            continue;
        }
        // Cut back: the route's point next to the node becomes a new end node.
        std::unique_ptr<GraphNode> end = NewNode();
        const Utility::Point at = atFirst ? edge->points.front() : edge->points.back();
        if (atFirst) edge->points.erase(edge->points.begin());
        else edge->points.pop_back();
        end->x = at.x;
        end->y = at.y;
        end->edges[0] = edge;
        (atFirst ? edge->first : edge->second) = end.get();
        const auto slot = std::find(node->edges.begin(), node->edges.end(), edge);
        if (slot != node->edges.end()) *slot = nullptr;
        nodes.push_back(std::move(end));
    }
    DeleteNode(node);
}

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
    if (cached) Load(cached->Name());
}

OutdoorGraph& OutdoorGraph::operator=(const OutdoorGraph& other)
{
    Assign(other);
    return *this;
}

void OutdoorGraph::Assign(const OutdoorGraph& other)
{
    if (this == &other) return;
    CopyFrom(other);
    // The records name nodes of the other graph: they are moved over to the copies.
    placedRooms = other.placedRooms;
    for (PlacedRoom& placed : placedRooms) {
        const int32_t index = other.IndexOf(placed.node);
        placed.node = index >= 0 ? nodes[static_cast<size_t>(index)].get() : nullptr;
    }
}

void OutdoorGraph::AddPlacedRoom(const RoomHandle& room, int32_t x, int32_t y, int32_t orientation, const GraphNode& node)
{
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
    for (uint32_t slot = 0; slot < NodeEdgeSlots; ++slot) {
        GraphEdge* edge = node.edges[slot];
        if (edge == nullptr) continue;
        if (!kept) {
            kept = true;
            node.x = sidePoints[slot].x;
            node.y = sidePoints[slot].y;
            continue;
        }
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
        if (!dungeonEdge.isAccessible) continue;
        dungeonEdge.branchingFactor = 70;
        dungeonEdge.branchingPercent = 100;
        dungeonEdge.extraDoorPercent = 100;
        dungeonEdge.fuzzyPercent = 70;
    }
}

bool IsDungeonGraphPath(std::wstring_view path)
{
    return path.size() >= 4 && path.substr(path.size() - 4) == L".dgr";
}

DungeonGraphHandle GetDungeonGraphResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<DungeonGraph>(path, manager);
}

OutdoorGraphHandle GetOutdoorGraphResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<OutdoorGraph>(path, manager);
}

}  // namespace Terrain
