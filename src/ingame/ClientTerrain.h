// The world's area loading through the terrain generation driver: the client map of
// the world, the area's size and labyrinth stats, the game's layouts, and the two
// hashes logged and kept for the server.
#pragma once

#include "ingame/ClientWorld.h"

namespace InGame {

// The TerrainGenerator that the program installs at start-up. Generation errors pass
// to the caller.
TerrainHashes GenerateAreaTerrain(ClientWorld& world, const Data::RowRef<Data::WorldAreas_Row>& area, uint32_t seed);

}  // namespace InGame
