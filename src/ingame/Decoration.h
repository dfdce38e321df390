// The client's decoration of a generated area, drawn from the global random generator
// right after generation in a fixed order (ground materials, decals, critters) so that
// it is as deterministic as the terrain itself.
#pragma once

#include "ingame/ClientTileMap.h"
#include "terrain/CritterSet.h"
#include "terrain/DecalSet.h"
#include "terrain/GenerationContext.h"
#include "terrain/MaterialsList.h"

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

// Every corner's ground material, each decided by the last sub-graph whose corner
// rectangle covers it (the first sub-graph covers the whole map), then the ground
// blending of every cell.
void ApplyGroundMaterials(Terrain::GenerationContext& context, ClientTileMap& map, const DecorationLoaders& loaders);

// The n = int(w x density x h + 0.5) random points (world units) of sub-graph i that a
// decoration may use: outside every later sub-graph, not blocked, on a tile that allows
// decoration. `use` gets each point with the ground type of its nearest corner.
void ForEachDecorationPoint(Terrain::GenerationContext& context, size_t index, float density,
                            const std::function<void(Utility::Point, const Terrain::GroundTypeHandle&)>& use);

// Random decals of the sub-graphs' decal sets into the map's decal grid; the number
// placed.
size_t PlaceDecals(Terrain::GenerationContext& context, ClientTileMap& map, const DecorationLoaders& loaders);
// Critters of the sub-graphs' critter sets for the current critter variant, made through
// the map's object factory; the number made.
size_t PlaceCritters(Terrain::GenerationContext& context, ClientTileMap& map);

// The whole decoration of a generated area, in order.
struct DecorationCounts {
    size_t decals = 0;
    size_t critters = 0;
};
DecorationCounts DecorateArea(Terrain::GenerationContext& context, ClientTileMap& map,
                              const DecorationLoaders& loaders);

}  // namespace InGame
