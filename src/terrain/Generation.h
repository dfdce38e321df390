// The terrain generation driver: the one entry that turns a world area and the server's
// seed into a finished tile map, through up to 30 seeded attempts. Client and server
// reach the same map only when every draw happens in the same order, so the order of
// draws, seedings and restores here is binding.
#pragma once

#include <cstdint>

#include "Resource/Exception.h"
#include "terrain/GenerationContext.h"

namespace Terrain::Generation {

inline constexpr uint32_t MaxTerrainAttempts = 30;

// Builds the area into the context's map: tiles, corners, heights, passability, doodads
// and tile objects. Throws CriticalTerrainGenerationError or TerrainGenerationFailure
// when generation is given up; any other error passes through at once.
void GenerateTerrain(GenerationContext& context);

// After a failed attempt: resets it, logs the error and counts it; whether to retry.
bool OnTerrainAttemptFailed(const Resource::Exception& error, GenerationContext& context, uint32_t& failures);

}  // namespace Terrain::Generation
