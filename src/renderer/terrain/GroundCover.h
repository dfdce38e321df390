// Ground cover: the doodads of one layer scattered over a group of 3 x 3 tiles. Tiles
// whose four corners all have the layer's ground type are covered fully; along the
// borders between ground types the cover thins out by the blend masks of the ground
// cover mask, so that it meets the neighbouring tiles' cover.
#pragma once

#include "renderer/Material.h"
#include "renderer/terrain/DoodadStreamer.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Renderer {

// Level 0 of the ground cover mask ("Art/Textures/masks/mask.dds", two bytes a texel).
struct GroundCoverMask {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    std::span<const uint8_t> bits;

    // The byte at a row and byte offset, both held to the mask (0 for an empty mask).
    uint8_t At(int64_t row, int64_t offset) const;
};

// Locks level 0 of a 2D texture read-only for as long as it lives; a texture that is
// missing, not 2D or refuses the lock gives an empty mask.
class LockedGroundCoverMask {
public:
    explicit LockedGroundCoverMask(Platform::IDirect3DBaseTexture9* texture);
    ~LockedGroundCoverMask();
    LockedGroundCoverMask(const LockedGroundCoverMask&) = delete;
    LockedGroundCoverMask& operator=(const LockedGroundCoverMask&) = delete;

    const GroundCoverMask& Mask() const { return mask_; }

private:
    Platform::IDirect3DTexture9* texture_ = nullptr;
    GroundCoverMask mask_;
};

// One placed doodad: render units relative to the group's first tile corner (z absolute),
// its scale, its turn about z in radians and its distance key x * x + y * y.
struct GroundDoodad {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float scale = 0.0f;
    float yaw = 0.0f;
    float sortKey = 0.0f;
};

struct GroundDoodadScatter {
    // Nearest the group's corner first for blend modes up to 3, farthest first above.
    std::vector<GroundDoodad> doodads;
    // The lowest and highest z the scaled meshes reach.
    float lowest = 0.0f;
    float highest = 0.0f;
};

// The scatter over the group whose first tile is (tileX, tileY): as many attempts as the
// layer holds copies, each at most one doodad, drawn from the program-wide generator.
// `corners` is the 4 x 4 grid (row-major) of the group's corners that have the layer's
// ground type; `blendMode` orders the result.
GroundDoodadScatter ScatterGroundDoodads(const DoodadLayer& layer, const GroundLayoutView& view, int32_t tileX,
                                         int32_t tileY, const std::array<uint8_t, 16>& corners,
                                         const GroundCoverMask& mask, int blendMode);

// Scatters the layer's doodads over the group, writes them into the object's vertex
// buffer, sets its draw range and makes its draw call in the tree, boxed from the group's
// corner to 750 units on in x and y and by the meshes' reach in z. False, with no draw
// call, when nothing was placed.
bool PlaceGroundDoodads(DoodadGroupDrawObject& object, const GroundLayoutView& view, int32_t tileX, int32_t tileY,
                        const std::array<uint8_t, 16>& corners, CullingQuadtree& tree, const GroundCoverMask& mask);

// The streamer's placement for a tile map: the mask is got through `getTexture` and locked
// for each group placed; a getter that throws gives an empty mask.
DoodadPlacer MakeGroundDoodadPlacer(const GroundLayoutView& view, Materials::TextureGetter getTexture);

}  // namespace Renderer
