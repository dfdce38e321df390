// Filling a generated map with its world objects: doodads strewn over each sub-graph and
// at its corners (each with its turn and mirror drawn as the server draws them and its
// share of the doodad hash), the doodads its rooms carry, the objects listed for its
// tiles and the client map's sound emitters. Objects of one side only draw from a
// private copy of the generator state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "terrain/DoodadList.h"
#include "terrain/DoodadPlacement.h"
#include "terrain/GenerationContext.h"
#include "terrain/Room.h"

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

// The object type doodads are made as.
inline constexpr wchar_t DoodadObjectTypePath[] = L"Metadata/MiscellaneousObjects/Doodad";

// Every doodad of the map, scattered and per corner, then the rooms' doodads; adds to
// the context's doodad hash.
void GenerateDoodads(GenerationContext& context);

// A room that generation placed: the map cell where its turned rectangle starts, its
// orientation 0-7 and the height level its fixed heights are lowered by.
struct RoomOnMap {
    const Room* room = nullptr;
    Utility::Point cell;
    uint32_t orientation = 0;
    int32_t heightLevel = 0;
};
// Every room the placements carry, in placement order: a dungeon layout's rooms on the
// room grid (room steps), then those it placed at tiles; an outdoor graph's placed rooms.
void ForEachPlacedRoom(const GenerationContext& context, const std::function<void(const RoomOnMap&)>& visit);

// An angle of a room's contents turned with the room: the orientation's quarter turns,
// mirrored (2 pi - angle) from 4 on; within [0, 2 pi).
float TurnedAngle(uint32_t orientation, float angle);

// The candidate count of a sub-graph of W x H tiles: floor(W x maxDensity x H + 0.5)
// in single precision (0 for a density that gives no number).
int32_t DoodadCandidateCount(int32_t width, int32_t height, float maxDensity);

// The doodads of one placed room: turned by its orientation within its size (cells),
// placed from the world position; fixed heights lowered by the room's height level.
// One-sided doodads run on the private generator state.
void SpawnObjectList(const std::vector<DoodadPlacement>& list, TileMap& map, Utility::Point worldPosition,
                     Utility::Point roomCells, uint32_t orientation, int32_t heightLevel, uint32_t& privateState);

// The objects listed for every placed tile, and the client map's sound emitters.
void SpawnTileObjects(TileMap& map, GenerationParameters& parameters);

// One entry of a tile's object list at the tile group whose origin cell is given; the
// map is told of the object made (OnSpawnerObject) with the origin cell's tags.
void SpawnTileObjectEntry(const TileObjectEntry& entry, TileMap& map, Utility::Point origin,
                          const GenerationParameters& parameters);

}  // namespace Terrain
