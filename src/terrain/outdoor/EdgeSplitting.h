// Splitting virtual edges: every virtual band becomes two real side edges, one of each
// inner split edge type, running on either side of the routed centre line at a width
// drawn anew at every point. Chains of virtual edges through bend nodes are split in
// one walk, and the nodes made where the sides part are recorded in the logical links
// of the junctions they belong to.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace Terrain::Generation::Outdoor {

// Splits every virtual edge of the generator's graph; the nodes made are appended to
// `plainNodes` where the node they split from is in it. Every fault throws
// CriticalTerrainGenerationError.
void SplitVirtualEdges(OutdoorGenerator& generator, std::vector<OutdoorNode*>& plainNodes);
// Gives an end of a virtual edge whose node has no other edge and lies in the graph's
// outer ring of cells two end points on the map border, a drawn width apart.
void SetOffMapVirtualEndPoints(uint32_t end, OutdoorEdge& edge, OutdoorGenerator& generator);

// The split queues: edges with a started end first, the rest after them.
struct SplitQueues {
    std::vector<std::pair<OutdoorEdge*, uint32_t>> started;
    std::vector<std::pair<OutdoorEdge*, uint32_t>> others;
};
void CollectVirtualEdge(SplitQueues& queues, OutdoorEdge& edge);
// Splits the edge that starts at `start` and the virtual edges that continue it.
void SplitVirtualEdgeChain(OutdoorGenerator& generator, OutdoorEdge& edge, OutdoorNode& start,
                           std::vector<OutdoorNode*>& plainNodes);

// The two points at distance w on either side of the line A-B-D at B, clamped into the
// view: the first on the right of the way from A, the second on the left (where the
// line bends left, the corner of the two offset lines).
std::pair<Utility::Point, Utility::Point> ComputeSplitPoints(const OutdoorGenerator& generator, Utility::Point a,
                                                             Utility::Point b, Utility::Point d, uint32_t w);
// Replaces the internal points of an edge and its copy by side points around the
// centre line, walking from end `startEnd`; `target` is the centre the walk ends at
// when the far end has no end points of its own.
void SplitInternalPoints(Utility::Point target, const OutdoorGenerator& generator, OutdoorEdge& edge,
                         OutdoorEdge& copy, uint32_t startEnd, bool final);
// Moves one of the previous edge and its copy from node S to the new node G so that
// the two sides do not cross.
void ReconnectPreviousSides(OutdoorNode& s, GraphEdge& previous, GraphEdge& previousCopy, OutdoorNode& g,
                            bool pairingTest);
// Gives the edge and its copy the inner split edge types and chirality of their band.
void AssignInnerSplitEdges(OutdoorEdge& edge, OutdoorEdge& copy, uint32_t startEnd);
// Records `split` as the node split from `node` in the link.
void RecordLinkSplit(OutdoorNode& node, OutdoorNode& split, OutdoorGenerator& generator, int32_t link);

}  // namespace Terrain::Generation::Outdoor
