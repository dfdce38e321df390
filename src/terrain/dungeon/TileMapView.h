// The window of a tile map through which layout steps place tiles and rooms, and the
// small helpers they share: the wildcard spawner test and loading a weighted entry's
// tile.
#pragma once

#include <cstdint>

#include "app/MathHelpers.h"
#include "terrain/FillTiles.h"
#include "terrain/Room.h"
#include "terrain/TileMap.h"
#include "terrain/TileSet.h"

namespace Terrain::Generation::Dungeon {

struct TileMapView {
    TileMap* map = nullptr;
    // The view's origin in map cells, and its extent.
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Set once anything is placed with a height level other than 0.
    bool flag = false;

    // The ground type of the map corner at the origin + (x, y); null when unset.
    GroundTypeHandle GetCorner(int32_t x, int32_t y) const;
    // Whether the rectangle lies inside the view and all its cells are empty.
    bool IsAreaFree(int32_t w, int32_t x, int32_t y, int32_t h) const;
    // Places a whole tile at the origin + (x, y). A wildcard spawner tile turns only.
    void PlaceTile(uint32_t orientation, int32_t x, int32_t y, const TileHandle& tile, int32_t level);
    // Writes the room's inner corner ground types for the room placed with its top-left
    // at the origin + position under the orientation.
    void StampInnerCorners(const Room& room, Utility::Point position, uint32_t orientation);
};

// A tile with a "Spawner" object whose four edges are all "WildcardEdge".
bool IsWildcardSpawnerTile(const Tile& tile);

// The tile an entry names, with the entry's orientation and weight.
TileChoice LoadWeightedTileEntry(const FillEntry& entry);

}  // namespace Terrain::Generation::Dungeon
