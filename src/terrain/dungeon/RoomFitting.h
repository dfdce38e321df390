// Furnishing the room grid after edge connection: every linked unfurnished instance
// gets a room that fits its size, slots and edge type, and rooms grow into the free
// cells beside furnished rooms whose sides open onto one kind of ground.
#pragma once

#include <cstdint>

#include "terrain/dungeon/LayoutState.h"

namespace Terrain::Generation::Dungeon {

// Fits a room to instance n (an instance with a room, without an edge type or with
// descriptions is left alone).
void FitRoom(DungeonLayoutState& layout, uint32_t n);
// Grows fill rooms beside every furnished room, the ones it adds included.
void NeighbourFill(DungeonLayoutState& layout);

}  // namespace Terrain::Generation::Dungeon
