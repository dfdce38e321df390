// The search for a corpse that a skill may use: an object whose Life has run out and
// whose corpse is still usable, near a point of the tile map.
#pragma once

#include "app/MathHelpers.h"
#include "terrain/TileMap.h"

#include <cstdint>

namespace Game {

class GameObject;

// How far from the point a corpse may lie.
inline constexpr int32_t CorpseSearchReach = 30;

// Dead (life 0 or below) with its corpse flag set.
bool IsUsableCorpse(const GameObject& object);
// The usable corpse nearest the point among the objects filed in the cells around it,
// within CorpseSearchReach; the first found wins a tie. Null when none.
GameObject* FindCorpseNear(const Terrain::TileMap& map, Utility::Point point);

}  // namespace Game
