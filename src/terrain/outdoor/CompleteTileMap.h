// Completing the map around a layout's view: the ground types and heights of the view's
// outermost corners are carried out to the map border, then the empty cells around the
// view are covered with tiles that continue every edge crossing the view's border
// straight out to the map edge, or with fill tiles of the ground found there.
#pragma once

#include <cstdint>

#include "terrain/MasterFile.h"
#include "terrain/TileSet.h"
#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Outdoor {

using Dungeon::TileMapView;

// The edge type that the tile in map cell (x, y) carries at cell offset p of its group
// along the side (the inner split edge of a virtual edge that lies there); null for an
// empty cell or none there. For the bottom and left sides p is first turned to count
// clockwise (group length - p - edge size) and handed back so.
EdgeTypeHandle EdgeAtSidePosition(const TileMap& map, Utility::Point cell, uint32_t side, int32_t& p);

// Does nothing when the master names no fill tiles. CriticalTerrainGenerationError
// "Could not find edge tile to expand map view" when a crossing edge has no band tile;
// TerrainGenerationFailure when carrying a ground type out meets a protected corner of
// another ground.
void CompleteTileMap(const MasterFile& master, TileMapView& view, const TileSet& tileSet);

}  // namespace Terrain::Generation::Outdoor
