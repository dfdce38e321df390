// Checking a filled tile map: every edge feature a placed tile shows on a side must meet
// a connecting feature of its neighbour at the mirrored position, and a side without an
// edge type must not be met by a neighbour's feature.
#pragma once

#include "terrain/TileMap.h"

namespace Terrain {

// Throws CriticalTerrainGenerationError "Invalid TileMap: Mismatched edges at (x, y)"
// naming the origin of the first tile whose side fails; sides on the border are not
// checked.
void ValidateTileMap(const TileMap& map);

}  // namespace Terrain
