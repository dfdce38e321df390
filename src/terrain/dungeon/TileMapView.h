// The window of a tile map through which layout steps place tiles and rooms, and the
// small helpers they share: the wildcard spawner test and loading a weighted entry's
// tile.
#pragma once

#include <array>
#include <cstdint>

#include "app/MathHelpers.h"
#include "terrain/FillTiles.h"
#include "terrain/Room.h"
#include "terrain/TileMap.h"
#include "terrain/TileSet.h"

namespace Terrain::Generation::Dungeon {

// One step out of a cell through each side: top, right, bottom, left.
inline constexpr Utility::Point SideStep[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

struct TileMapView {
    TileMap* map = nullptr;
    // The view's origin in map cells, and its extent.
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Set once anything is placed with a height level other than 0.
    bool flag = false;

    // The map cell or corner at the origin + (x, y).
    int32_t x1() const { return x0 + width; }
    int32_t y1() const { return y0 + height; }
    Utility::Point MapPosition(int32_t x, int32_t y) const { return {x0 + x, y0 + y}; }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // The ground type of the map corner at the origin + (x, y); null when unset.
    GroundTypeHandle GetCorner(int32_t x, int32_t y) const;
    bool HasTile(int32_t x, int32_t y) const;
    // Whether the key may go at (x, y): no side on the view's border carries an edge
    // other than the wildcard, the map cells are empty and the corners accept it.
    bool CanPlaceTile(int32_t x, int32_t y, const TileKey& key) const;
    // The corner does not belong to the enclosed level.
    void ExcludeCorner(int32_t x, int32_t y);
    bool IsCornerExcluded(int32_t x, int32_t y) const;
    // Whether the rectangle lies inside the view and all its cells are empty.
    bool IsAreaFree(int32_t w, int32_t x, int32_t y, int32_t h) const;
    // Places a whole tile at the origin + (x, y). A wildcard spawner tile turns only.
    void PlaceTile(uint32_t orientation, int32_t x, int32_t y, const TileHandle& tile, int32_t level);
    // Writes the room's inner corner ground types for the room placed with its top-left
    // at the origin + position under the orientation.
    void StampInnerCorners(const Room& room, Utility::Point position, uint32_t orientation);
    // Every empty cell of the view becomes its own tile-group origin.
    void ResetEmptyCellOrigins();
};

// Sets the map's corner check for the scope's life, then restores what it was.
class CornerCheckScope {
public:
    CornerCheckScope(TileMap& map, bool value) : map_(map), saved_(map.cornerCheck) { map.cornerCheck = value; }
    ~CornerCheckScope() { map_.cornerCheck = saved_; }
    CornerCheckScope(const CornerCheckScope&) = delete;
    CornerCheckScope& operator=(const CornerCheckScope&) = delete;

private:
    TileMap& map_;
    bool saved_;
};

// A world position clamped into the view's units, or to one unit beyond them.
Utility::Point ClampToView(const TileMapView& view, Utility::Point point);
Utility::Point ClampToViewOuter(const TileMapView& view, Utility::Point point);

// Floating edges of the key (edge types with the jitter flag) take offset A from the
// tiled neighbour across the side, else from the coordinate jitter of the cell.
void AdjustFloatingEdges(const TileMapView& view, TileKey& key, Utility::Point cell);
// The offset A a new tile at `cell` needs on `side` to meet the neighbour's edge.
// CriticalTerrainGenerationError "Neighbour does not exist" / "Could not connect edge tiles".
int32_t ConnectEdgeOffset(const TileMapView& view, Utility::Point neighbour, Utility::Point cell, uint32_t side,
                          int32_t length);
// Moves the edges of centrable edge types to the middle of their sides; gives the sides
// moved.
std::array<bool, 4> CentreFloatingEdges(TileKey& key);

// A tile whose first "Spawner" object record stands on a tile without edges other
// than "WildcardEdge".
bool IsWildcardSpawnerTile(const Tile& tile);

// The tile an entry names, with the entry's orientation and weight.
TileChoice LoadWeightedTileEntry(const FillEntry& entry);

}  // namespace Terrain::Generation::Dungeon
