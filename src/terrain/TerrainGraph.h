// Terrain graphs: the topology of an area or of one part of it. Nodes sit on a coarse
// grid (rooms of a dungeon, places outdoors), edges join them (corridors, paths,
// rivers), and the master file names the content to build them from. Dungeon graphs
// (".dgr") and outdoor graphs (".tgr") share one text format with a few fields of
// their own. Cached graphs are never changed: layout works on copies.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/EdgeType.h"
#include "terrain/GroundType.h"
#include "terrain/ResourceCache.h"
#include "terrain/Room.h"

namespace Terrain {

class TextReader;
class GraphEdge;

inline constexpr uint32_t MinGraphVersion = 8;
inline constexpr uint32_t MaxGraphVersion = 16;
inline constexpr uint32_t NodeEdgeSlots = 4;

// The edge indices a node record names for its first `count` slots, kept until the
// graph turns them into references (a node has a fixed number of slots, so they need no
// list of their own).
struct NodeSlotIndices {
    std::array<uint32_t, NodeEdgeSlots> index{};
    uint32_t count = 0;
};

class GraphNode {
public:
    virtual ~GraphNode() = default;
    // Reads one node record; the edge indices of its slots go to `edgeIndices`.
    void Read(TextReader& reader, uint32_t version, NodeSlotIndices& edgeIndices);
    virtual std::unique_ptr<GraphNode> Clone() const = 0;
    // The number of slots holding an edge.
    uint32_t Degree() const;

    std::array<GraphEdge*, NodeEdgeSlots> edges{};
    int32_t x = 0;
    int32_t y = 0;
    std::wstring type;
    // 0-7, 8 = any.
    uint32_t orientation = Utility::kAnyOrientation;
    std::vector<std::wstring> descriptions;
    uint32_t existPercent = 100;
    int32_t height = 0;

protected:
    virtual void ReadKindFields(TextReader& reader, uint32_t version) = 0;
};

inline Utility::Point PositionOf(const GraphNode& node)
{
    return {node.x, node.y};
}

class DungeonNode : public GraphNode {
public:
    std::unique_ptr<GraphNode> Clone() const override { return std::make_unique<DungeonNode>(*this); }
    uint8_t isVoid = 0;

protected:
    void ReadKindFields(TextReader& reader, uint32_t version) override;
};

class OutdoorNode : public GraphNode {
public:
    std::unique_ptr<GraphNode> Clone() const override { return std::make_unique<OutdoorNode>(*this); }
    // Working flags of the outdoor layout, false on load.
    uint8_t pinned = 0;
    uint8_t hasVirtualEdge = 0;
    uint8_t spent = 0;
    // A set flag keeps that coordinate fixed when nodes move inside their regions.
    uint8_t xConstraint = 0;
    uint8_t yConstraint = 0;
    // The two logical link slots, -1 = empty.
    std::array<int32_t, 2> links{-1, -1};

protected:
    void ReadKindFields(TextReader& reader, uint32_t version) override;
};

class GraphEdge {
public:
    virtual ~GraphEdge() = default;
    // Reads one edge record; the end node indices go to `ends` until they are resolved.
    void Read(TextReader& reader, uint32_t version, std::array<uint32_t, 2>& ends);
    virtual std::unique_ptr<GraphEdge> Clone() const = 0;
    // The node at the other end, or null when `node` is neither end.
    GraphNode* Other(const GraphNode* node) const;
    // The point of the route next to an end node: the first (for the first node) or
    // last (for the second) internal point, else the other end's position. Sides of a
    // node are judged by it.
    Utility::Point PointNextTo(const GraphNode* node) const;

    GraphNode* first = nullptr;
    GraphNode* second = nullptr;
    // The route between the ends, in order from the first node.
    std::vector<Utility::Point> points;
    uint32_t existPercent = 100;
    uint8_t chirality = 0;
    EdgeTypeHandle edgeType;

protected:
    virtual void ReadKindFields(TextReader& reader, uint32_t version) = 0;
};

class DungeonEdge : public GraphEdge {
public:
    std::unique_ptr<GraphEdge> Clone() const override { return std::make_unique<DungeonEdge>(*this); }
    uint32_t branchingFactor = 0;
    uint32_t branchingPercent = 0;
    uint32_t extraDoorPercent = 0;
    uint32_t fuzzyPercent = 0;
    uint32_t impenetrability = 0;
    uint8_t isImpenetrable = 0;
    uint8_t isVoid = 0;
    uint8_t isAccessible = 1;

protected:
    void ReadKindFields(TextReader& reader, uint32_t version) override;
};

class OutdoorEdge : public GraphEdge {
public:
    std::unique_ptr<GraphEdge> Clone() const override { return std::make_unique<OutdoorEdge>(*this); }
    // Working values of the outdoor layout, set on load as below.
    std::array<uint8_t, 2> endStarted{};
    uint8_t virtualEndConsumed = 0;
    // The virtual end points P1 and P2 of each end; (-1, -1) = unset.
    std::array<std::array<Utility::Point, 2>, 2> virtualEnds{{{{{-1, -1}, {-1, -1}}}, {{{-1, -1}, {-1, -1}}}}};
    uint8_t visited = 0;
    // Set on the edges made by splitting a virtual edge.
    uint8_t split = 0;
    Utility::Point startOffset{0, 0};
    Utility::Point endOffset{0, 0};
    // Bounds of the widths drawn for the edge; the max width also sets the corner radius.
    uint32_t minWidth = 0;
    uint32_t maxWidth = 0;

protected:
    void ReadKindFields(TextReader& reader, uint32_t version) override;
};

class TerrainGraph {
public:
    TerrainGraph() = default;
    virtual ~TerrainGraph() = default;
    TerrainGraph(TerrainGraph&&) = default;
    TerrainGraph& operator=(TerrainGraph&&) = default;

    // Opens and reads the file: false, the graph left empty, when the stream opens
    // failed; a path found nowhere raises File::FileNotFound.
    bool Load(const std::wstring& path);
    // Reads a graph of this kind from the stream; format errors name `path`.
    void Load(std::wistream& in, const std::wstring& path);

    // Deletes every node and edge.
    void Clear();
    // A new node of the graph's own kind with the defaults of a node record at `at`,
    // appended to the node list.
    GraphNode* AddNode(Utility::Point at);
    // Calls `visit` once per node in list order; nodes appended by `visit` are visited too.
    template <class Visit> void ForEachNode(Visit&& visit)
    {
        for (size_t i = 0; i < nodes.size(); ++i) visit(*nodes[i]);
    }
    // Clears the edge from the first slot of each end node that holds it, then deletes it.
    void RemoveEdge(GraphEdge* edge);
    // Takes a node out of the topology: joins its two edges of one edge type through
    // it, or strips a typed junction, or deletes it (DeleteNode).
    void RemoveNode(GraphNode* node);
    // Deletes a node, keeping what it can of the edges that reach it: an edge with a
    // route is cut back to a new plain node on the route's point next to the node, an
    // edge without one goes; a loop held in two slots goes with the node.
    void DeleteNode(GraphNode* node);
    // The edge that survives a join and how many points its route gained.
    struct MergedEdge {
        GraphEdge* edge = nullptr;
        uint32_t gainedPoints = 0;
    };
    // Joins the two edges of a node with two different edges into the one in the lower
    // slot: its route runs on through the node's position and the other edge's route
    // to the other edge's far node, which takes it into its first empty slot. The other
    // edge and the node are deleted.
    MergedEdge MergeEdgesThroughNode(GraphNode* node);

    // The position of a node or an edge in its list, -1 for null or a stranger.
    int32_t IndexOf(const GraphNode* node) const;
    int32_t IndexOf(const GraphEdge* edge) const;

    uint32_t version = 0;
    std::vector<std::unique_ptr<GraphNode>> nodes;
    std::vector<std::unique_ptr<GraphEdge>> edges;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t xResolution = 1000;
    uint32_t yResolution = 1000;
    std::wstring masterFile;
    GroundTypeHandle topGroundType;
    GroundTypeHandle bottomGroundType;
    GroundTypeHandle defaultGroundType;

protected:
    // A deep copy: nodes and edges copied as new objects of the same kinds, every
    // reference pointing at the copies.
    void CopyFrom(const TerrainGraph& other);
    virtual void ReadHeader(TextReader& reader);
    virtual std::unique_ptr<GraphNode> NewNode() const = 0;
    virtual std::unique_ptr<GraphEdge> NewEdge() const = 0;

private:
    // The counts of the header being read.
    uint32_t nodeCount_ = 0;
    uint32_t edgeCount_ = 0;
};

// The edge of a node's first filled slot, or null.
GraphEdge* FirstNodeEdge(const GraphNode& node);
// Clears the first slot of the node that holds the edge.
void RemoveEdgeFromNode(GraphNode& node, const GraphEdge* edge);
// Puts the edge into the node's first empty slot; false (nothing changed) when all four
// are full.
bool AddEdgeToNode(GraphNode& node, GraphEdge* edge);
// The edge's end at `from` (its first end when both are there) goes to `to`: `from`'s
// slot is cleared and `to` takes the edge into its first empty slot. False, nothing
// changed, when `to` is full.
bool MoveEdgeEnd(GraphEdge& edge, GraphNode& from, GraphNode& to);
// The edge runs from `first` to `second`: it goes into the first empty slot of each
// (a full node throws CriticalTerrainGenerationError "Too many edges for this node") and
// is appended to the graph's edges.
GraphEdge* ConnectEdge(GraphNode& first, GraphNode& second, TerrainGraph& graph, std::unique_ptr<GraphEdge> edge);

class DungeonGraph : public TerrainGraph {
public:
    DungeonGraph() = default;
    DungeonGraph(const DungeonGraph& other);
    DungeonGraph& operator=(const DungeonGraph& other);
    DungeonGraph(DungeonGraph&&) = default;
    DungeonGraph& operator=(DungeonGraph&&) = default;

    // This graph becomes a deep copy of `other`, its default percentages included.
    void Assign(const DungeonGraph& other);

    uint32_t defaultBranchingPercent = 0;
    uint32_t defaultExtraDoorPercent = 0;
    uint32_t defaultFuzzyPercent = 0;

    static DungeonGraph ReadFile(const std::wstring& path);

protected:
    void ReadHeader(TextReader& reader) override;
    std::unique_ptr<GraphNode> NewNode() const override { return std::make_unique<DungeonNode>(); }
    std::unique_ptr<GraphEdge> NewEdge() const override { return std::make_unique<DungeonEdge>(); }
};

// A room stamped on the tile map for an outdoor layout.
struct PlacedRoom {
    RoomHandle room;
    int32_t x = 0;
    int32_t y = 0;
    // 0-7.
    int32_t orientation = 0;
    // The node the room was placed for, or null.
    const GraphNode* node = nullptr;
    int32_t height = 0;
};

class OutdoorGraph;
using OutdoorGraphHandle = TerrainHandle<OutdoorGraph>;

class OutdoorGraph : public TerrainGraph {
public:
    OutdoorGraph() = default;
    // A private, editable graph read afresh from the cached graph's file; the handle is kept.
    explicit OutdoorGraph(const OutdoorGraphHandle& cached);
    OutdoorGraph(const OutdoorGraph& other);
    OutdoorGraph& operator=(const OutdoorGraph& other);
    OutdoorGraph(OutdoorGraph&&) = default;
    OutdoorGraph& operator=(OutdoorGraph&&) = default;

    // This graph becomes a deep copy of `other`, its placed rooms included.
    void Assign(const OutdoorGraph& other);
    // Records a room just stamped for `node` (at the node's height) or at a free position.
    void AddPlacedRoom(const RoomHandle& room, int32_t x, int32_t y, int32_t orientation, const GraphNode& node);
    void AddPlacedRoom(const RoomHandle& room, int32_t x, int32_t y, int32_t orientation, int32_t height);

    // Filled by the layout, never by the file.
    std::vector<PlacedRoom> placedRooms;
    // The cached graph this one was read from; null when it was read from a path.
    OutdoorGraphHandle source;

    static OutdoorGraph ReadFile(const std::wstring& path);

protected:
    void ReadHeader(TextReader& reader) override;
    std::unique_ptr<GraphNode> NewNode() const override { return std::make_unique<OutdoorNode>(); }
    std::unique_ptr<GraphEdge> NewEdge() const override { return std::make_unique<OutdoorEdge>(); }
};

using DungeonGraphHandle = TerrainHandle<DungeonGraph>;

// A new edge with every field of `edge`, its working values included, naming the same
// end nodes (which do not hold it yet); the edge type is shared.
std::unique_ptr<OutdoorEdge> CopyOutdoorEdge(const OutdoorEdge& edge);
// `destination` is cleared and rebuilt from new nodes and edges with the size,
// resolution, master file, ground types and every field of `source`; each node keeps
// its slot order. A node reached by more than four edge ends throws
// CriticalTerrainGenerationError "Too many edges for this node".
void CopyOutdoorGraphNodesAndEdges(OutdoorGraph& destination, const OutdoorGraph& source);

// Spreads a node's edges over the sides of its placed tile: the node is pinned and moves
// to the point of its first filled slot; every further edge gets a new pinned node at
// its slot's point, at the node's height, and leaves the node's slot.
void SplitNodeAtSidePoints(const std::array<Utility::Point, NodeEdgeSlots>& sidePoints, OutdoorGraph& graph,
                           OutdoorNode& node);
// Labyrinth settings on every accessible edge: branching 70 at 100 %, extra doors at
// 100 %, fuzziness 70.
void ApplyLabyrinth(DungeonGraph& graph);
// True for a path ending exactly in ".dgr".
bool IsDungeonGraphPath(std::wstring_view path);

DungeonGraphHandle GetDungeonGraphResource(const std::wstring& path,
                                           Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());
OutdoorGraphHandle GetOutdoorGraphResource(const std::wstring& path,
                                           Resource::ResourceManager& manager = Resource::GetDefaultResourceManager());

}  // namespace Terrain
