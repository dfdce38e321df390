// Tile object lists (".tmd"): the objects a tile carries wherever it is placed, in a
// small binary file beside the tile. Each entry comes with its object type resolved
// and sorted by the type's path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Resource/ResourceManager.h"

namespace Terrain {

struct TileObjectEntry {
    float x = 0.0f;
    float y = 0.0f;
    float value3 = 0.0f;
    float value4 = 0.0f;
    int32_t worldX = 0;
    int32_t worldY = 0;
    // The path that names the object type: the ".ao" file found, else base path +
    // base name + ".ao", under which a bare mesh type is registered.
    std::wstring typePath;
    Resource::ResourceHandle objectType;
    std::wstring typeName;
};

// How object types are made. The object model sits above terrain and registers its
// makers at start-up; until it does, entries carry their type path and no handle.
struct TileObjectTypeMakers {
    std::function<Resource::ResourceHandle(const std::wstring& aoPath)> animated;
    std::function<Resource::ResourceHandle(const std::wstring& meshPath, const std::wstring& name)> fixedMesh;
    std::function<Resource::ResourceHandle(const std::array<std::wstring, 3>& files, const std::wstring& name)> skinnedMesh;
};
void SetTileObjectTypeMakers(TileObjectTypeMakers makers);

// The type name a version-1 list gives a base name.
std::wstring AliasTileObjectName(std::wstring_view baseName);

// Reads the list at `path`; base path ends with "/", prefix may be empty.
// Resource::Exception named by the path on a bad version or bytes that do not hold
// what the counts and indices say.
void ReadTileObjectList(const std::wstring& path, std::vector<TileObjectEntry>& out, const std::wstring& basePath,
                        const std::wstring& prefix);
// The same over a list's bytes; `path` names it in errors.
void ReadTileObjectList(const std::wstring& path, std::span<const uint8_t> bytes, std::vector<TileObjectEntry>& out,
                        const std::wstring& basePath, const std::wstring& prefix);

// One record as a file stores it, for writing lists.
struct TileObjectRecord {
    float x = 0.0f;
    float y = 0.0f;
    float value3 = 0.0f;
    float value4 = 0.0f;
    std::wstring baseName;
    std::wstring meshText;
    std::wstring typeName;
};
std::vector<uint8_t> WriteTileObjectList(uint8_t version, const std::vector<TileObjectRecord>& records);

}  // namespace Terrain
