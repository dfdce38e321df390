// The room grid of one dungeon layout: reserving cells, placing room instances on it
// with their perimeter slots turned to the instance's orientation, walking the cells
// around an instance, and recording the whole rooms that tiling places as fill.
//
// A cell holds 0 (free), 1 (reserved) or n >= 2 (covered by instance n - 2).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/RoomList.h"

namespace Terrain::Generation::Dungeon {

inline constexpr uint32_t FreeCell = 0;
inline constexpr uint32_t ReservedCell = 1;
inline constexpr uint32_t FirstInstanceCell = 2;

// What to place: the room (may be empty for an instance that only holds its cells),
// its orientation and its size in cells after orientation.
struct RoomPlacement {
    RoomHandle room;
    uint32_t orientation = 0;
    uint32_t columns = 0;
    uint32_t rows = 0;
};

// The rest of what an instance is placed with.
struct RoomInstanceSettings {
    int32_t height = 0;
    std::vector<std::wstring> descriptions;
    EdgeTypeHandle edgeType;
    uint8_t accessible = 0;
    uint8_t impenetrable = 0;
};

// A grid of columns x rows free cells.
RoomList MakeRoomGrid(std::wstring name, uint32_t columns, uint32_t rows, uint32_t unitSize, uint32_t overlap);

// Whether the cell lies inside the grid.
inline bool InsideGrid(const RoomList& grid, Utility::Point cell)
{
    return cell.x >= 0 && cell.y >= 0 && uint32_t(cell.x) < grid.gridWidth && uint32_t(cell.y) < grid.gridHeight;
}
// The cell value, or FreeCell outside the grid.
uint32_t GridCell(const RoomList& grid, int32_t x, int32_t y);
// Reserves a free cell inside the grid; false (nothing changed) otherwise.
bool Reserve(RoomList& grid, int32_t x, int32_t y);
void ClearReservations(RoomList& grid);
// Whether every cell of the rectangle is free (or, for the second, free or reserved).
// The rectangle must lie inside the grid.
bool IsAreaFree(const RoomList& grid, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
bool IsAreaFreeOrReserved(const RoomList& grid, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// Places a room with its top-left cell at (x, y): a free or reserved cell starts a new
// instance covering the placement's rectangle (which must lie inside the grid); a cell
// of an instance without a room completes that instance. CriticalTerrainGenerationError
// "Overlapping dungeon rooms!?" when the instance already has a room, and for a room
// whose unit size is not the grid's.
void PlaceRoom(RoomList& grid, const RoomPlacement& placement, uint32_t x, uint32_t y,
               const RoomInstanceSettings& settings);
// Completes instance `cell - 2` (its position and size already set) with the room.
void PlaceRoomInGrid(RoomList& grid, const RoomPlacement& placement, uint32_t cell,
                     const RoomInstanceSettings& settings);

// Calls the visitor on the cells beside the w x h rectangle at (x, y): the row above,
// the row below, the column left, the column right; a neighbouring instance is visited
// once per side at its first cell there.
void VisitRectangleSides(const RoomList& grid, int32_t x, int32_t y, int32_t w, int32_t h,
                         const std::function<void(Utility::Point, uint32_t)>& visit);
// Calls the visitor on the cells beside the instance of cell value n: the row above,
// the row below, the column left, the column right; a neighbouring instance is visited
// once per side at its first cell there.
void VisitSides(const RoomList& grid, uint32_t n, const std::function<void(Utility::Point, uint32_t)>& visit);
// VisitSides, then the four diagonal corner cells that differ from both cells beside
// them.
void VisitSidesAndCorners(const RoomList& grid, uint32_t n, const std::function<void(Utility::Point, uint32_t)>& visit);

// Records a whole room that tiling placed as fill; the cells are not touched.
void AddFillInstance(RoomList& grid, const RoomHandle& room, int32_t x, int32_t y, int32_t height, uint32_t orientation,
                     uint8_t accessible);

}  // namespace Terrain::Generation::Dungeon
