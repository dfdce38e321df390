// The difficulty of a world's area, as the client's scripts and panels ask for it.
#pragma once

#include "data/CharacterTables.h"
#include "data/WorldAreas.h"

#include <cstdint>

namespace Game {

class World;

// A new counted reference to the difficulty row the area row names (null for a null
// area row or one without a difficulty).
Data::RowRef<Data::Difficulties_Row> GetAreaDifficultyRef(const Data::WorldAreas_Row& area);
// The 1-based row number of the world's area's difficulty; 0 when the world has no area
// row or the row names no difficulty.
int32_t GetAreaDifficultyIndex(const World& world);

}  // namespace Game
