// Doodad placements and the hook that resolves their object types.
#include "terrain/DoodadPlacement.h"

#include "app/Hashes.h"

#include <cmath>

namespace Terrain {

namespace {

// Builds placement records from a position, angle and scale, looks up their object types through
// one shared hook, and folds placements into a hash. The hook is created on first use, so it can
// be set even during static initialisation. It must be set before placements are made, since it is
// consulted only then.
std::function<Resource::ResourceHandle(const std::wstring&)>& Resolver()
{
    static std::function<Resource::ResourceHandle(const std::wstring&)> resolver;
    return resolver;
}

}  // namespace

void SetDoodadObjectTypeResolver(std::function<Resource::ResourceHandle(const std::wstring& path)> resolver)
{
    Resolver() = std::move(resolver);
}

DoodadPlacement MakeDoodadPlacement(const std::wstring& filename, const std::wstring& objectTypePath, int32_t x,
                                    int32_t y, uint8_t flip, float angle, float scale)
{
    DoodadPlacement placement;
    placement.flip = flip;
    placement.x = x;
    placement.y = y;
    placement.angle = angle;
    placement.scale = scale;
    // A quaternion about the third axis, with its scalar part last; the angle is in radians. Half
    // a turn gives 1 and 0.
    placement.rotation[2] = std::sin(angle * 0.5f);
    placement.rotation[3] = std::cos(angle * 0.5f);
    placement.filename = filename;
    placement.objectTypePath = objectTypePath;
    // Calling an empty hook would throw, hence the test.
    if (Resolver() && !objectTypePath.empty()) placement.objectType = Resolver()(objectTypePath);
    return placement;
}

DoodadPlacement MakeFixedHeightDoodadPlacement(const std::wstring& filename, const std::wstring& objectTypePath,
                                               int32_t x, int32_t y, uint8_t flip, float angle, float scale,
                                               float fixedHeight)
{
    DoodadPlacement placement = MakeDoodadPlacement(filename, objectTypePath, x, y, flip, angle, scale);
    placement.hasFixedHeight = 1;
    placement.fixedHeight = fixedHeight;
    return placement;
}

uint32_t AddToDoodadHash(uint32_t hash, const std::wstring& name, int32_t x, int32_t y)
{
    // A plain sum, so the order of placements does not change the result. The casts come before
    // the arithmetic so that negative or large coordinates wrap instead of overflowing; x 2 and y
    // 3 add 131075.
    return hash + Utility::FoldHash(name) + static_cast<uint32_t>(x) * 65536u + static_cast<uint32_t>(y);
}

}  // namespace Terrain
