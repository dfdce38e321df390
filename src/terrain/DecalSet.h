// Decal sets: the ground decals (stains, cracks, leaves) that the client scatters over
// an area, per ground type, with weights, sizes and a density, and the choice of one for
// a spot. The images live in the renderer's material atlases, which the caller's loader
// opens: terrain sits below the renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

#include "Resource/ResourceManager.h"
#include "terrain/DecorationSet.h"

namespace Terrain {

// An atlas group as the renderer finds it: the counted atlas handle and the group's
// index in it; both unset (null handle, index -1) when the atlas holds no such group.
struct DecalImage {
    Resource::ResourceHandle atlas;
    int32_t group = -1;
};

// Loads the atlas by its file name (sharing it with every other user of the path) and
// finds the group in it; a failure throws.
using DecalAtlasLoader = std::function<DecalImage(const std::wstring& atlasPath, const std::wstring& groupName)>;

struct DecalChoice {
    DecalImage image;
    float size = 0.0f;
    uint32_t weight = 0;
};

using DecalList = WeightedList<DecalChoice>;

struct DecalSet {
    DecalList defaultList;
    // Decals per unit of area.
    float density = 0.0f;
    DecorationsByGround<DecalChoice> byGroundType;

    static DecalSet Read(std::wistream& in, const std::wstring& path, const DecalAtlasLoader& loadAtlas);
    static DecalSet ReadFile(const std::wstring& path, const DecalAtlasLoader& loadAtlas);
};

// One weighted choice for a spot on the ground (null: none); the empty choice when the
// chosen list has no weight.
const DecalChoice& ChooseDecal(const DecalSet& set, const GroundTypeHandle& ground);

}  // namespace Terrain
