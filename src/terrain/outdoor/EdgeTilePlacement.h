// Edge tiles along a traced chain: one tile of the chain's edge size per cell, keyed by
// the sides that face the previous and the next cell, the ground types and heights of
// the edge type at their corners, and where the edge crosses each of the two sides
// (centred, jittered, continued from a placed neighbour or following a smoothed curve
// through the chain's cell centres).
#pragma once

#include <cstdint>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/Tile.h"
#include "terrain/outdoor/EdgeTiling.h"

namespace Terrain::Generation::Outdoor {

// Places the tiles of a traced chain: an open chain's first and last cells get none.
// CriticalTerrainGenerationError "Could not find matching edge tiles", "Could not place
// tile!" and the errors of the helpers below.
void TiliseEdgePath(EdgeTilingContext& context, const PathInfo& path);

// The side of the cell that faces the other, by the tile groups over them (s x s where
// none). CriticalTerrainGenerationError "Cannot find side: tiles are not adjacent ...".
uint32_t SideTowards(const TileMapView& view, Utility::Point cell, Utility::Point other, int32_t s);
// The corners of the key's two edge sides from the edge type, the fourth corner of a
// turn copied from its clockwise neighbour. `reversed`: the chain runs from the edge's
// second node.
void SetEdgeTileCorners(TileKey& key, uint32_t prevSide, uint32_t nextSide, const GraphEdge& edge, bool reversed);
void SetSideCorners(TileKey& key, uint32_t side, const GraphEdge& edge, bool reversed);
// Where the edge crosses a side, in thirds of a cell, from how far the smoothed curve
// bends away from the straight step.
int32_t SmoothEdgeOffset(uint32_t side, Utility::PointF displacement, int32_t s);
// Per step between consecutive cells, the smoothed curve's point there minus the
// middle of the step.
std::vector<Utility::PointF> ComputeDisplacements(const std::vector<Utility::Point>& cells, int32_t s, bool loop);

}  // namespace Terrain::Generation::Outdoor
