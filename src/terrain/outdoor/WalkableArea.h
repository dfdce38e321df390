// The last check of a layout: flood the corner grid from the map's border and from the
// impassable ground inside it, through everything that is not a wall, and demand that
// enough walkable ground is left that the flood did not reach (the enclosed level).
// Corners the flood reaches that hold no ground get the impassable ground type, and the
// flood marks everything it reached, and the walls around it, excluded.
#pragma once

#include <cstdint>
#include <string_view>

#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Outdoor {

using Dungeon::TileMapView;

inline constexpr std::wstring_view ImpassableGroundPath = L"Metadata/Terrain/impassable_ground.gt";
// The type path of the objects that lead out of an area.
inline constexpr std::wstring_view AreaTransitionTypePath = L"Metadata/MiscellaneousObjects/AreaTransition.ao";

// Whether the corner lies strictly inside a multi-cell tile of the view.
bool IsCornerInsideTileGroup(const TileMapView& view, int32_t x, int32_t y);
// Whether the cell's tile carries an edge at the cell's place along the side.
bool HasEdgeOnCellSide(const TileMapView& view, int32_t x, int32_t y, uint32_t side);
// Whether the unit step from `from` to the adjacent corner `to` in direction 0-3
// crosses an edge. CriticalTerrainGenerationError for another direction.
bool EdgeInTheWay(Utility::Point to, const TileMapView& view, Utility::Point from, uint32_t direction);
// Whether the cell's tile lists an object of the type path.
bool CellHasObjectOfType(const TileMapView& view, int32_t x, int32_t y, std::wstring_view typePath);
bool CornerTouchesObjectOfType(const TileMapView& view, int32_t x, int32_t y, std::wstring_view typePath);

// CriticalTerrainGenerationError "No walkable area in the level" when a view of more
// than 100 cells keeps fewer than one unreached walkable corner per 100 cells;
// TerrainGenerationFailure when the flood meets a protected corner of another ground.
void CheckWalkableArea(TileMapView& view);

}  // namespace Terrain::Generation::Outdoor
