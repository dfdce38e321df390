// Furnishing the room grid after its edges are connected: every linked instance without
// a room gets a room that fits its size, perimeter slots and edge type, and the free
// cells beside furnished rooms whose sides open onto one kind of ground grow fill rooms.
#pragma once

#include <cstdint>

#include "app/MathHelpers.h"
#include "terrain/GroundType.h"
#include "terrain/RoomSet.h"
#include "terrain/dungeon/LayoutState.h"
#include "terrain/dungeon/RoomGrid.h"

namespace Terrain::Generation::Dungeon {

// The weighted room sizes the set holds for an edge type (corridor and node areas), and
// the weighted fill sizes for a ground type; a shared empty list when there are none.
const WeightedRoomSizes& RoomSizesForEdge(const RoomSet& set, const EdgeTypeHandle& edge);
const WeightedRoomSizes& FillSizesForGround(const RoomSet& set, const GroundTypeHandle& ground);

// Whether a cell beside the pick's rectangle at `cell` (walked as VisitSides walks an
// instance) holds an instance of the pick's room. The cell must already keep the
// rectangle inside the grid.
bool IsNextToSameRoom(const RoomList& grid, Utility::Point cell, const RoomPlacement& pick);

// Gives the instance of cell value n a room from the set that fits its slots, unless it
// has a room, no edge type or descriptions. CriticalTerrainGenerationError "Failed to
// find room that fits at " when the set has none.
void FitRoom(DungeonLayoutState& layout, uint32_t n);

// Grows fill rooms into the free cells beside every furnished instance (those it adds
// included) whose two corners along a side share a ground type.
void NeighbourFill(DungeonLayoutState& layout);

}  // namespace Terrain::Generation::Dungeon
