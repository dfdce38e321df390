// Chains of outdoor edges and their tracing into cells: a chain runs from an edge end
// through every node with two edges until a junction, a dead end or its own start; its
// route points become waypoints, which grid searches join cell by cell with
// backtracking; the driver orders all chains, retries the ones that failed and tiles
// what was traced.
#pragma once

#include <cstdint>
#include <vector>

#include "terrain/outdoor/EdgeTiling.h"

namespace Terrain::Generation::Outdoor {

// Walks the positions of a chain: the points of one edge after another through the
// nodes that have exactly two edges.
class EdgeChainCursor {
public:
    // At the first position after the node at `end` of the edge.
    EdgeChainCursor(OutdoorEdge& edge, uint32_t end, bool recordVisits);

    // Moves to the next position; false where the chain stops (at a node without
    // exactly two edges, at the start node, or at a node whose other edge is a loop on
    // the node or missing), and false too when it has just moved onto an edge already
    // visited.
    bool Next();
    Utility::Point Position() const;

    // The node at which the current edge was entered.
    GraphNode* currentNode = nullptr;
    GraphNode* startNode = nullptr;
    OutdoorEdge* currentEdge = nullptr;
    // The current edge is walked from its second node towards its first.
    bool reversed = false;
    bool recordVisits = false;
    // 0 = the first node's position, 1..n = the internal points, n + 1 = the second
    // node's position.
    int32_t index = 0;

private:
    // The edges the cursor has left, in order.
    std::vector<const GraphEdge*> left_;
};

// The node at which the chain from that edge end stops.
GraphNode* FindChainEndNode(OutdoorEdge& edge, uint32_t end);
// Whether the chain only joins two touching tile groups without leaving their blocks.
bool IsTrivialEdgeChain(const EdgeTilingContext& context, OutdoorEdge& edge, uint32_t end, const GraphNode& endNode);
// A dead end inside the graph routes through its own position, so that its tiles reach
// the node's cell.
void AddDeadEndWaypoint(GraphNode& node, const TerrainGraph& graph);
// The waypoints of the chain, its direction flags and edges; marks its edges visited.
PathInfo BuildPathInfo(const EdgeTilingContext& context, OutdoorEdge& edge, uint32_t end, GraphNode& endNode);
// Fills the path's cells with searches from waypoint to waypoint, backing up to earlier
// waypoints when a search fails. CriticalTerrainGenerationError when the searches do not
// settle within 4 x W^2 of them (W waypoints), or within `searchLimit`.
bool TraceEdgePath(EdgeTilingContext& context, PathInfo& path);
bool TraceEdgePath(EdgeTilingContext& context, PathInfo& path, uint64_t searchLimit);
// Builds and traces the chain that starts at this edge end; a loop is tiled at once.
// CriticalTerrainGenerationError "Could not split PathInfo for loop edge";
// TerrainGenerationFailure "Could not tilise loop edge starting at " + position.
void TiliseEdgeChain(OutdoorEdge& edge, EdgeTilingContext& context, uint32_t end);
// Traces and tiles every chain of the graph. TerrainGenerationFailure "Could not tilise
// edge " + the two end positions when a retried chain fails again.
void TiliseOutdoorEdges(EdgeTilingContext& context);

}  // namespace Terrain::Generation::Outdoor
