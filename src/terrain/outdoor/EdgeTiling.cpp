// The edge tiling context: the grid and the edge ends that chains start from.
#include "terrain/outdoor/EdgeTiling.h"

#include "terrain/outdoor/WrappedPoints.h"

namespace Terrain::Generation::Outdoor {

using Utility::Point;

EdgeTilingContext::EdgeTilingContext(OutdoorGenerator& g) : generator(g), grid(*g.view)
{
    if (g.fillTiles) fillEdgeTypes = &g.fillTiles->data.edgeRules;
    for (const std::unique_ptr<GraphEdge>& each : g.graph->edges) {
        auto& edge = static_cast<OutdoorEdge&>(*each);
        // The offsets count routing cells but are added as world units, as the layout
        // always has: a node's first point moves by a unit or two, not by cells.
        if (edge.startOffset != Point{0, 0})
            edge.points.insert(edge.points.begin(), Plus({edge.first->x, edge.first->y}, edge.startOffset));
        if (edge.endOffset != Point{0, 0}) edge.points.push_back(Plus({edge.second->x, edge.second->y}, edge.endOffset));
        StampEdgeLines(grid, edge);
        if (IsAttachedEnd(edge, 0)) {
            attached.push_back({&edge, 0});
            BlockEdgeEnd(grid, edge, 0);
            if (IsAttachedEnd(edge, 1)) BlockEdgeEnd(grid, edge, 1);
        } else if (IsAttachedEnd(edge, 1)) {
            attached.push_back({&edge, 1});
            BlockEdgeEnd(grid, edge, 1);
        } else {
            free.push_back({&edge, edge.first->Degree() == 1 ? 0u : 1u});
        }
    }
}

bool IsAttachedEnd(const OutdoorEdge& edge, uint32_t end)
{
    const GraphNode* node = end == 0 ? edge.first : edge.second;
    return static_cast<const OutdoorNode*>(node)->pinned != 0;
}

void BlockEdgeEnd(TilePathGrid& grid, const OutdoorEdge& edge, uint32_t end)
{
    grid.step = EdgeSizeOf(edge);
    const Point block = SnapToBlock(edge.PointNextTo(end == 0 ? edge.first : edge.second), grid.step);
    if (grid.Contains(block)) ClaimBlock(grid, block);
}

}  // namespace Terrain::Generation::Outdoor
