// Placing one chosen doodad: its turn and mirror drawn from the generator as the server
// draws them, its placement handed to the map's spawner, and its share of the doodad
// hash. Not built yet: the candidate walk over sub-graphs and the room and tile objects,
// which need the generation driver's layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "terrain/DoodadList.h"
#include "terrain/DoodadPlacement.h"

namespace Terrain {

// Creates the world object of a placement (TileMap::SpawnTileObject's part); placeExactly
// puts it at its point without searching a free spot.
using DoodadSpawner = std::function<void(const DoodadPlacement& placement, bool placeExactly)>;

// An integer point in world units (23 per cell).
struct DoodadPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Places a choice or an "All" entry at the point. The empty entry does nothing and draws
// nothing; a random turn draws RandomBelow(512), then RandomBelow(2) for the mirror when
// mirroring is allowed; a fixed turn draws nothing. Adds the doodad to the hash.
void PlaceDoodad(const DoodadChoice& choice, DoodadPoint point, bool placeExactly, bool mirrorAllowed,
                 const std::wstring& objectTypePath, const DoodadSpawner& spawn, uint32_t& doodadHash);
void PlaceDoodad(const DoodadAllEntry& entry, DoodadPoint point, bool placeExactly, bool mirrorAllowed,
                 const std::wstring& objectTypePath, const DoodadSpawner& spawn, uint32_t& doodadHash);

}  // namespace Terrain
