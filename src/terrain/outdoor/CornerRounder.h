// Corner rounding of outdoor edges: every sharp corner along a chain of edges is cut
// by two points on its legs (the tangent points of a circle whose radius follows the
// edge's maximum width), and virtual edges that must leave a node in a fixed cell
// direction get their first or last leg bent into an arc of 45-degree steps.
// The graph is edited in place; a fault throws CriticalTerrainGenerationError and leaves
// whatever was changed before it.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"

namespace Terrain::Generation::Outdoor {

// The state of one rounding call over a working graph. The generator runs the offset
// pass up to five times while it changes something (when asked for), then the chain
// pass the same way.
class CornerRounder {
public:
    // With `offsetPass`, the virtual edges with a start or end offset other than (0, 0)
    // are collected, in edge order, for BendOffsetEnds.
    CornerRounder(OutdoorGraph& graph, bool offsetPass);

    // Bends the first leg of every start-offset edge, then the last leg of every
    // end-offset edge, into an arc; true when it changed something.
    bool BendOffsetEnds();
    // Rounds every chain once, starting from the nodes with one edge and then from the
    // nodes with two or more; true when it changed something.
    bool RoundChains();
    // Frees the collected lists.
    void Release();

    OutdoorGraph& Graph() { return graph_; }
    bool offsetPassAsked = false;
    bool changed = false;
    std::unordered_set<const GraphEdge*> visitedEdges;
    std::unordered_set<const GraphNode*> visitedNodes;
    std::vector<OutdoorEdge*> startOffsetEdges;
    std::vector<OutdoorEdge*> endOffsetEdges;

private:
    OutdoorGraph& graph_;
};

// Walks one chain from the edge's first node (its second node when reversed) through
// every node of degree two and rounds its corners. The walk is bounded: a chain that
// takes more than 64 steps per point it holds throws.
void RoundChain(CornerRounder& rounder, GraphEdge& edge, bool reversed);

// Polyline point `index` of an edge with n internal points: 0 is the first node's
// position, 1 to n the internal points, n + 1 the second node's position.
Utility::Point ChainPoint(const GraphEdge& edge, int32_t index);
// Sets polyline point `index`; 0 and n + 1 move the end nodes.
void SetChainPoint(GraphEdge& edge, int32_t index, Utility::Point point);
// For 1 to n + 1 inserts the point as internal point index - 1; for 0 the first node's
// position becomes the first internal point and the node moves to the point; for n + 2
// the second node's position becomes the last internal point and the node moves.
void InsertChainPoint(GraphEdge& edge, int32_t index, Utility::Point point);

// The signed radius of the arc that turns the leg from p to q into a start along the
// cell direction d; none (no arc) when the leg has no offset across d to divide by.
std::optional<int32_t> ArcRadius(Utility::Point p, Utility::Point q, Utility::Point d);
// Bend one end of a virtual edge into an arc along its start or end offset.
void BendEdgeStart(CornerRounder& rounder, OutdoorEdge& edge);
void BendEdgeEnd(CornerRounder& rounder, OutdoorEdge& edge);

}  // namespace Terrain::Generation::Outdoor
