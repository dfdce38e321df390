// Skinning on the processor, for tools and checks: each vertex's position blended over
// its bones' palette matrices by its weights.
#pragma once

#include "platform/gfx/D3DXMath.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Animation {

// `vertices` holds whole vertices of skinned format 1 to 4 (position at 0, four bone
// indices at 48, then format - 1 weights; the last weight is 1 minus the others). A
// bone index past the palette moves its share by the identity; bytes past the last
// whole vertex are ignored; another format gives no positions.
std::vector<Platform::D3DXVECTOR3> SkinPositions(std::span<const uint8_t> vertices, uint8_t format,
                                                 std::span<const Platform::D3DXMATRIX> palette);

}  // namespace Animation
