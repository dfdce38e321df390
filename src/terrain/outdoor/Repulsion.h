// Making room around node tiles before the edges are routed: nodes and route points are
// pushed out of, and away from, the rectangles that new node tiles will cover, and a
// junction without a node tile gets, on each edge, a first point one routing cell away
// on the side that edge leaves by.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "terrain/outdoor/NodeLists.h"
#include "terrain/outdoor/NodeTiles.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace Terrain::Generation::Outdoor {

// World units within which a rectangle pushes (6 tiles).
inline constexpr int32_t RepulsionRange = 138;

// The world-unit rectangle a node tile will cover, widened on each side by the edge
// leaving there, and the tile's node.
struct NodeTileRect {
    // `cell` and `size` in tiles; per side 0-3 the margin in tiles (the edge size of
    // the edge leaving there, doubled for a virtual one; 0 for none).
    NodeTileRect(Utility::Point cell, Utility::Point size, const std::array<int32_t, 4>& margins, const GraphNode* node);
    // The rectangle of a placement's tile, with the margins of the edge types on its key.
    explicit NodeTileRect(const NodeTilePlacement& placement);

    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    const GraphNode* node = nullptr;
};

// The push the rectangle gives the point. Beyond the bottom-right corner the range
// test runs the other way: only points farther than the range are pushed there.
Utility::Point RectangleForce(Utility::Point point, const NodeTileRect& rect);
// The push away from the map border: minus the pushes the rectangle would give the
// middles of the four borders of the graph's area.
Utility::Point BorderReaction(const NodeTileRect& rect, const OutdoorGenerator& generator);
// Moves every node (but, after the first phase, the nodes with one edge) and every
// route point by the sum of the pushes of the other nodes' rectangles (and, in the
// first phase, a node by its own rectangle's border reaction); a constrained
// coordinate stays. Everything is kept inside the view.
void RepelFromNodeTiles(OutdoorGenerator& generator, const std::vector<NodeTileRect>& rects, bool firstPhase);
// The same over the placements' rectangles; then every placement is re-centred on its
// node's new cell.
void RepelFromNodeTiles(OutdoorGenerator& generator, std::vector<NodeTilePlacement>& placements, bool firstPhase);

// The tile-less virtual junctions and then the plain nodes with three or four edges
// get a first point `cellSize` away on the side of each edge.
// CriticalTerrainGenerationError "Could not explode node" when the edges cannot be given
// sides.
void ExplodeNodes(OutdoorGenerator& generator, int32_t cellSize, const NodeLists& lists);
void ExplodeNode(OutdoorGenerator& generator, GraphNode& node, int32_t cellSize);

}  // namespace Terrain::Generation::Outdoor
