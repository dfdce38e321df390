// The client's decoration of a generated area, drawn from the global random generator
// right after generation in a fixed order (ground materials, decals, critters) so that
// it is as deterministic as the terrain itself.
#pragma once

#include "ingame/ClientTileMap.h"
#include "terrain/CritterSet.h"
#include "terrain/DecalSet.h"
#include "terrain/GenerationContext.h"
#include "terrain/MaterialsList.h"
#include "terrain/Room.h"

#include <functional>
#include <string>

namespace InGame {

// Where the passes get their files from (the tools and tests hand in their own).
struct DecorationLoaders {
    Terrain::MaterialLoaders materials;
    Terrain::DecalAtlasLoader decalAtlas;
    // The group of an atlas image: the atlas's material and the group's rectangles
    // (null when the image has none).
    std::function<std::pair<Resource::ResourceHandle, const std::vector<Materials::AtlasRectangle>*>(
        const Terrain::DecalImage&)>
        decalImage;
};
// The renderer's getters.
DecorationLoaders DefaultDecorationLoaders();

// One corner's ground material from the ground type's record: a sprinkle material (when
// allowed and the density roll succeeds) or a weighted mix material biased towards the
// left and upper corners' materials. A zero weight sum chooses nothing.
void ChooseCornerMaterial(int32_t x, int32_t y, ClientTileMap& map, const Terrain::GroundTypeMaterials& record);

// A single-cell tile at its own origin whose corners carry a ground type with a linked
// ground gets that ground's first mix material as its stream ground; when the stream
// edge has exactly one material, the tile's corners whose corner byte is not 1 take it.
void ApplyStreamEdge(int32_t x, int32_t y, ClientTileMap& map, const Terrain::GroundTypeMaterials& streamEdge,
                     const Terrain::MaterialsList& list);

// Every corner's ground material, each decided by the last sub-graph whose corner
// rectangle covers it (the first sub-graph covers the whole map), and the stream edges
// of the sub-graph's cells, then the ground blending of every cell.
void ApplyGroundMaterials(Terrain::GenerationContext& context, ClientTileMap& map, const DecorationLoaders& loaders);

// The n = int(w x density x h + 0.5) random points (world units) of sub-graph i that a
// decoration may use: outside every later sub-graph, not blocked, on a tile that allows
// decoration. `use` gets each point with the ground type of its nearest corner.
void ForEachDecorationPoint(Terrain::GenerationContext& context, size_t index, float density,
                            const std::function<void(Utility::Point, const Terrain::GroundTypeHandle&)>& use);

// One decal group (a placed room's decals) at a cell position under an orientation 0-7:
// each decal's offset (render units within the group's w x 250 by h x 250) and angle
// turned with it, its flip flag mirrored from 4 on. A decal its atlas lacks is logged
// and left out. Returns the number placed.
size_t PlaceDecalGroup(ClientTileMap& map, const std::vector<Terrain::RoomDecal>& group, Utility::Point groupCells,
                       Utility::Point position, uint32_t orientation, const DecorationLoaders& loaders);

// The decal groups of the placed rooms, then random decals of the sub-graphs' decal
// sets, into the map's decal grid; the number placed.
size_t PlaceDecals(Terrain::GenerationContext& context, ClientTileMap& map, const DecorationLoaders& loaders);
// Critters of the sub-graphs' critter sets for the current critter variant, made through
// the map's object factory; the number made.
size_t PlaceCritters(Terrain::GenerationContext& context, ClientTileMap& map);

// The whole decoration of a generated area, in order.
struct DecorationCounts {
    // Fixed and random ones together.
    size_t decals = 0;
    size_t critters = 0;
};
DecorationCounts DecorateArea(Terrain::GenerationContext& context, ClientTileMap& map,
                              const DecorationLoaders& loaders);

}  // namespace InGame
