// Routing of outdoor edges over a coarse grid of one cell per tile: every cell has a
// random price, the straight lines of the edges not yet routed raise the price beside
// them and cannot be crossed, and each edge is searched for from waypoint to waypoint.
// Edges that find no way are tried again after the others.
#pragma once

#include <cstdint>
#include <vector>

#include "terrain/TerrainGraph.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace Terrain::Generation::Outdoor {

// World units per routing cell.
inline constexpr int32_t RoutingCellSize = 23;

struct RoutingCostCell {
    // The price of stepping into the cell.
    int32_t cost = 0;
    // Straight edge lines and routes through the cell; a non-zero count bars entry.
    uint32_t count = 0;
    // The map cell holds a tile; bars entry.
    uint8_t occupied = 0;
};

struct AStarNode {
    // The entry cost is the cell's own price: it does not add up along the path.
    uint32_t g = 0;
    uint32_t h = 0;
    // Index + 1 of the cell this one was opened from; 0 for none.
    uint32_t predecessor = 0;
    uint8_t closed = 0;
    uint8_t open = 0;
};

class EdgeRouter {
public:
    // A grid of the graph's resolution in cells, all prices 0.
    explicit EdgeRouter(OutdoorGenerator& generator);
    EdgeRouter(const EdgeRouter&) = delete;
    EdgeRouter& operator=(const EdgeRouter&) = delete;

    // Routes every edge; failed edges are retried after the others, pass by pass.
    // TerrainGenerationFailure "Could not permute OutdoorEdges:" with " (x, y)-(x, y)"
    // per edge when a retry pass routes none.
    void PermuteOutdoorEdges();
    // One draw of 1024 per cell in row-major order; the border cells cost 1024 more.
    void ResetCosts();

    bool Contains(Utility::Point cell) const { return cell.x >= 0 && cell.y >= 0 && cell.x < width && cell.y < height; }
    // For cells inside the grid.
    size_t Index(Utility::Point cell) const { return size_t(cell.y) * size_t(width) + size_t(cell.x); }
    Utility::Point CellAt(size_t index) const
    {
        return {int32_t(index % size_t(width)), int32_t(index / size_t(width))};
    }

    OutdoorGraph& graph;
    OutdoorGenerator& generator;
    std::vector<AStarNode> nodes;
    std::vector<RoutingCostCell> costs;
    // The search's open set as a heap of (g + h) << 32 | cell index, kept for its
    // storage. A grid of 2^32 cells could not be allocated.
    std::vector<uint64_t> openSet;
    int32_t width = 0;
    int32_t height = 0;
    int32_t cellSize = RoutingCellSize;
};

// Waypoint i of an edge with n internal points, as a cell: 0 is the first node's cell
// plus the start offset, n + 1 the second node's plus the end offset, and between them
// the internal points.
Utility::Point RoutingWaypoint(const OutdoorEdge& edge, size_t i);
// Half-width in cells of the band an edge's line keeps others out of.
uint32_t CorridorRadius(const OutdoorEdge& edge);

// Adds (sign +1) or removes (sign -1) the line from q to p and the falling prices
// beside it: at k cells off the line, 2000 (r - k + 1) / r.
void AddSegmentCorridor(EdgeRouter& router, Utility::Point p, Utility::Point q, int32_t sign, uint32_t radius);
// Adds the straight line of every segment of the edge.
void AddEdgeCorridor(EdgeRouter& router, const OutdoorEdge& edge);
// Best-first search from start to goal; cells that carry a line or a tile are entered
// only as the goal. On success the predecessors lead from the goal back to the start.
// CriticalTerrainGenerationError "Initial A* node is out-of-bounds!" for a start
// outside the grid.
bool FindGridPath(EdgeRouter& router, Utility::Point start, Utility::Point goal);
// Searches the edge waypoint by waypoint; on success its internal points become the
// route's. An unreachable internal waypoint is skipped, an unreachable second node
// fails the edge, and the lines the failed route laid are taken up again.
bool RouteOutdoorEdge(EdgeRouter& router, OutdoorEdge& edge);

}  // namespace Terrain::Generation::Outdoor
