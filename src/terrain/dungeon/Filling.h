// Filling: closing the gaps that layout leaves with the fill tiles and fill rooms of
// the area's fill-tile file: the cells beside tiles of an edge rule's edge type, every
// cell still empty after layout, and the plain cells of rooms placed as fill. Every
// random choice comes from the global generator in a fixed order, so that one seed
// builds one map.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/FillTiles.h"
#include "terrain/Room.h"
#include "terrain/TileSet.h"
#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Dungeon {

// Told of every room placed as fill (the outdoor layout records them).
class RoomPlacementListener {
public:
    virtual ~RoomPlacementListener() = default;
    virtual void RoomPlaced(const RoomHandle& room, Utility::Point position, uint32_t orientation, int32_t level) = 0;
};

struct FillContext {
    TileMapView* view = nullptr;
    const TileSet* tileSet = nullptr;
    // May be null: room cells are then tiled from the tile set only.
    FillTilesHandle fillTiles;
    std::vector<RoomPlacementListener*> listeners;
};

// (x, y, width, height) of a block about to be placed -> its height level.
using HeightProvider = std::function<int32_t(int32_t x, int32_t y, int32_t width, int32_t height)>;

struct NeighbourFill {
    int32_t x = 0;
    int32_t y = 0;
    // Into the fill tiles' edge rules.
    uint32_t edgeRule = 0;
};

// Orientation a applied first, then b; 8 (any) in a stays 8, 8 in b leaves a.
uint32_t ComposeOrientations(uint32_t a, uint32_t b);

// The orientation for a fill block of w x h beside a side of a tile: turns an "any"
// item (drawing) so that the block's longer dimension runs along the side; exchanges w
// and h for an odd result.
uint32_t ChooseFillOrientation(uint32_t orientation, int32_t& w, int32_t& h, uint32_t side);

// Fills beyond the edgeless sides of tiles that carry the rule's edge type on exactly
// two sides.
void FillTileNeighbours(FillContext& context, const std::vector<NeighbourFill>& list);
void FillNeighbourCell(FillContext& context, int32_t x, int32_t y, const GroundTypeHandle& ground, const EdgeRule& rule,
                       int32_t height, uint32_t side, uint32_t kind);
// Fills one empty cell from the ground type's list; gives how many further rows the
// placed block covers.
int32_t FillCellByGroundType(FillContext& context, int32_t x, int32_t y, const GroundTypeHandle& ground,
                             const HeightProvider& height);
int32_t FillCellWithConstantHeight(FillContext& context, int32_t x, int32_t y, const GroundTypeHandle& ground,
                                   int32_t height);
// Fills every empty cell whose top-left corner is set, at the middle height of the
// block's corners.
void FillRemainingCells(FillContext& context);
// The level hi - (hi - lo) / 2 of the four corners around a block of the view.
int32_t CornerMidpointHeight(const TileMapView& view, int32_t x, int32_t y, int32_t w, int32_t h);
void PlaceFillRoom(FillContext& context, int32_t x, int32_t y, const RoomHandle& room, uint32_t orientation,
                   int32_t level, const GroundTypeHandle& ground);
// Whether a fill tile turned by z covers only plain cells of the room like cell (i, j).
bool FillTileFitsRoomArea(const Room& room, int32_t i, int32_t j, const Tile& tile, uint32_t z);

}  // namespace Terrain::Generation::Dungeon
