// Ground materials lists: per ground type, the materials blended on the ground with
// their weights, the sprinkled materials and their density, and the doodad layer
// properties beside each material. The renderer reads the material and layer files;
// terrain sits below it, so the caller hands its loaders in.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include "Resource/ResourceManager.h"
#include "terrain/GroundType.h"

namespace Terrain {

// Each loads a file through the graphics resource manager (shared by path) and throws
// when it cannot be read.
struct MaterialLoaders {
    std::function<Resource::ResourceHandle(const std::wstring& path)> material;
    std::function<Resource::ResourceHandle(const std::wstring& path)> doodadLayer;
};

struct GroundTypeMaterials {
    std::vector<Resource::ResourceHandle> mixMaterials;
    // One per mix material, unset where its line names none.
    std::vector<Resource::ResourceHandle> mixDoodadLayers;
    // One per mix material; empty with fewer than two.
    std::vector<uint32_t> mixWeights;
    uint32_t weightIncrement = 0;
    std::vector<Resource::ResourceHandle> sprinkleMaterials;
    std::vector<Resource::ResourceHandle> sprinkleDoodadLayers;
    // Read only when there are sprinkle materials.
    uint8_t sprinkleAdjacency = 0;
    uint32_t sprinkleDensity = 0;

    void DestroyMixLayers();
    void DestroySprinkleLayers();
};

struct MaterialsList {
    MaterialsList();

    std::unordered_map<std::wstring, GroundTypeMaterials> byGroundType;
    GroundTypeMaterials defaultMaterials;

    // The ground type's section; the default one for no ground or a name without one.
    const GroundTypeMaterials& FindGroundType(const GroundTypeHandle& ground) const;
    // The section stored under the name, else an empty one (never the default).
    const GroundTypeMaterials& FindByName(const std::wstring& name) const;

    static MaterialsList Read(std::wistream& in, const std::wstring& path, const MaterialLoaders& loaders);
    static MaterialsList ReadFile(const std::wstring& path, const MaterialLoaders& loaders);
};

}  // namespace Terrain
