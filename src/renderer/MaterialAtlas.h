// Material atlases: one material whose texture space is divided into named groups of
// rectangles; decals name an atlas file and a group and draw one of its rectangles.
#pragma once

#include "renderer/Material.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Materials {

struct AtlasRectangle {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct MaterialAtlasGroup {
    std::vector<AtlasRectangle> rectangles;
    std::wstring name;
    // The pixel size of the group's last sized entry; 0 in files without sizes.
    int32_t cellSize = 0;
};

class MaterialAtlas : public Resource::LoadedResource {
public:
    MaterialAtlas(std::wstring path, Resource::ResourceManager* manager) : LoadedResource(std::move(path), manager) {}

    // Reads the file (pack, else disk) into a new atlas whose material comes from the
    // getter. std::runtime_error "Couldn't read from MaterialAtlas" or "Invalid version
    // number detected"; a missing file is File::FileNotFound.
    static std::unique_ptr<MaterialAtlas> Load(const std::wstring& path, Resource::ResourceManager* manager,
                                               const MaterialGetter& getMaterial);
    // The same over text already open.
    static std::unique_ptr<MaterialAtlas> Read(std::wistream& in, const std::wstring& path,
                                               Resource::ResourceManager* manager, const MaterialGetter& getMaterial);

    std::map<std::wstring, MaterialAtlasGroup> groups;
    Resource::Handle<MaterialResource> material;
    // The material path as the file names it.
    std::wstring materialPath;
};

// {atlas, group} when the atlas has a group of that name, else {null, null}.
std::pair<Resource::Handle<MaterialAtlas>, const MaterialAtlasGroup*> FindGroup(
    const Resource::Handle<MaterialAtlas>& atlas, const std::wstring& name);

}  // namespace Materials
