// Tile-less virtual junctions: where the borders of each virtual edge end around a
// junction that got no node tile (two virtual end points per edge end), and the cut of
// the junction into one node per edge with logical links between neighbouring edges,
// so that the split borders can be joined again later.
#pragma once

#include <cstdint>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"
#include "terrain/outdoor/NodeLists.h"

namespace Terrain::Generation::Outdoor {

// Which end of the edge a node is: 0 for its first node, else 1.
uint32_t EdgeEndAt(const GraphEdge& edge, const GraphNode& node);

// Sets the virtual end points around a junction of two to four edges, then cuts it
// into per-edge nodes joined by logical links.
void HandleTilelessVirtualNode(NodeLists& lists, OutdoorNode& node);
// Leaves the first edge on the junction, gives every further edge a node of its own at
// the junction's position and links each cyclic pair of neighbouring edges of which
// one is virtual.
void CreateLogicalLinks(NodeLists& lists, OutdoorNode& node);
// Stores the link number in the node's first empty link slot.
void AddNodeLogicalLink(int32_t link, OutdoorNode& node);
// The first call for an end sets P1, the second P2 and puts the two in order.
void SetVirtualEndPoint(uint32_t end, Utility::Point point, OutdoorEdge& edge);
// Puts P1 of the end on the right of the edge's way out of its node, P2 on the left.
void OrderVirtualEndPoints(uint32_t end, OutdoorEdge& edge);
// The point at distance w from both segments N-P1 and N-P3: inside the corner that
// their midpoint lies in, or outside it when P4 lies in that corner too.
Utility::Point OffsetCornerPoint(Utility::Point p1, Utility::Point n, Utility::Point p3, Utility::Point p4, uint32_t w);
// Takes from every edge of the node the internal points within the largest maximum
// width of those edges around the node.
void TrimEdgesAroundNode(OutdoorNode& node);
void TrimEdgeNearNode(GraphEdge& edge, uint32_t radius, const GraphNode& node);

}  // namespace Terrain::Generation::Outdoor
