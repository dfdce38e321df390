// Ground types for the corners that no tile of an outdoor layout sets: the ground of
// the placed tiles' borders flows out over the unset corners without crossing a tile
// edge, and at the end the graph's top, bottom and default ground types take the
// highest, the lowest and every remaining corner.
#pragma once

#include <cstdint>

#include "terrain/outdoor/OutdoorGenerator.h"

namespace Terrain::Generation::Outdoor {

// Floods outwards from every border corner of every tile group of the view, taking
// groups column by column (x outer, y inner).
void SpreadTileGroundTypes(OutdoorGenerator& generator);
// Carries the ground over unset corners (and, for a ground that may meet any other,
// over set corners without ground) from the view corner `start`, first in `direction`
// (0 up, 1 right, 2 down, 3 left), turning but never stepping back, and stopping at
// tile edges. Nothing for no ground or one that does not spread. The start corner is
// left as it is.
void FloodGroundType(TileMapView& view, Utility::Point start, const GroundTypeHandle& ground, uint32_t direction);
// With heights, the top ground goes to the corners at the map's highest height and
// the bottom ground to those at its lowest; then the default ground fills every view
// corner still without ground. TerrainGenerationFailure "Mismatching ground types at "
// when a protected corner refuses one of them.
void ApplyGraphGroundTypes(OutdoorGenerator& generator);
// Gives the ground to every view corner at the height that has none yet.
void SetCornersAtHeight(TileMapView& view, int32_t height, const GroundTypeHandle& ground);

}  // namespace Terrain::Generation::Outdoor
