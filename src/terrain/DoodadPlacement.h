// One placed doodad, from a doodad list or a room file: where it stands, how it turns,
// its file and the object type it is spawned as.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Resource/ResourceManager.h"

namespace Terrain {

struct DoodadPlacement {
    uint8_t flip = 0;
    uint8_t hasFixedHeight = 0;
    // World units.
    int32_t x = 0;
    int32_t y = 0;
    // From the doodad size table, which no file fills: always 0.
    int32_t size = 0;
    float fixedHeight = 0.0f;
    // Radians about the vertical axis.
    float angle = 0.0f;
    float scale = 1.0f;
    // Quaternion x, y, z, w.
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::wstring filename;
    // Red, green, blue and alpha the client draws the object in; the content files give
    // none, so every placement is drawn as it is.
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The object type's path, and its handle once the object model resolves it.
    std::wstring objectTypePath;
    Resource::ResourceHandle objectType;
};

// The rotation is the turn about the vertical axis by the angle.
DoodadPlacement MakeDoodadPlacement(const std::wstring& filename, const std::wstring& objectTypePath, int32_t x,
                                    int32_t y, uint8_t flip, float angle, float scale);
DoodadPlacement MakeFixedHeightDoodadPlacement(const std::wstring& filename, const std::wstring& objectTypePath,
                                               int32_t x, int32_t y, uint8_t flip, float angle, float scale,
                                               float fixedHeight);

// The doodad hash after one more doodad of the object file name at (x, y) in world
// units: hash + Utility::FoldHash(name) + x * 65536 + y, wrapping in 32 bits.
uint32_t AddToDoodadHash(uint32_t hash, const std::wstring& name, int32_t x, int32_t y);

// The object model sits above terrain and registers how a path becomes an object type
// at start-up; until it does, placements carry the path and no handle.
void SetDoodadObjectTypeResolver(std::function<Resource::ResourceHandle(const std::wstring& path)> resolver);

}  // namespace Terrain
