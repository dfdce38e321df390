// What the edge tiling of one outdoor sub-graph shares from its first chain to its
// last: the tile path grid, the edge ends the chains start from (ends at node tiles
// first), the chains that wait to be tiled or retried, and the edge tiles placed so
// far that the fill pass grows fill tiles beside.
#pragma once

#include <cstdint>
#include <vector>

#include "terrain/FillTiles.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/Filling.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/TilePathSearch.h"

namespace Terrain::Generation::Outdoor {

// An edge and one of its ends (0 = first node, 1 = second node).
struct EdgeEnd {
    OutdoorEdge* edge = nullptr;
    uint32_t end = 0;
    friend bool operator==(const EdgeEnd&, const EdgeEnd&) = default;
};

class EdgeTilingContext {
public:
    // Builds the grid over the generator's view and visits every edge of the graph in
    // the graph's order: an edge's start and end offsets become its first and last
    // internal points, its line is stamped into the grid, and the edge is filed by
    // its ends: with an end at a pinned node among the attached ends (its blocks
    // next to pinned nodes claimed), else among the free ends.
    explicit EdgeTilingContext(OutdoorGenerator& generator);
    EdgeTilingContext(const EdgeTilingContext&) = delete;
    EdgeTilingContext& operator=(const EdgeTilingContext&) = delete;

    OutdoorGenerator& generator;
    TilePathGrid grid;
    // Edges with an end at a pinned node (that end), in the graph's order.
    std::vector<EdgeEnd> attached;
    // Edges with no pinned end: end 0 when the first node has exactly one edge, else 1.
    std::vector<EdgeEnd> free;
    // Chains whose tracing failed, to be traced again.
    std::vector<PathInfo> failedPaths;
    // Chains traced and not yet tiled.
    std::vector<PathInfo> tracedPaths;
    // The fill tiles' edge types; null when the generator has no fill tiles.
    const std::vector<EdgeRule>* fillEdgeTypes = nullptr;
    // Edge tiles placed with an edge type among the fill tiles' edge types: the view
    // cell and the index into fillEdgeTypes. Handed to the fill pass after the layout.
    std::vector<Dungeon::NeighbourFill> placedEdgeTiles;
};

// Whether the node at the edge's end (0 or 1) is fixed to a node tile or the map edge.
bool IsAttachedEnd(const OutdoorEdge& edge, uint32_t end);

// Claims for the edge's end the block of the route point next to it (the end's first
// or last internal point, else the other end's position) when that block lies in the
// view; the edge's size becomes the grid step.
void BlockEdgeEnd(TilePathGrid& grid, const OutdoorEdge& edge, uint32_t end);

}  // namespace Terrain::Generation::Outdoor
