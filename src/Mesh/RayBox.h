// Whether a ray meets an axis-aligned box: the separating-axis test along the box axes
// and the ray direction's cross products with them, without the hit distance.
#pragma once

#include "platform/gfx/D3DXMath.h"

namespace Mesh {

// The box as its centre and half extents; the direction need not be normalised.
bool RayHitsBox(const Platform::D3DXVECTOR3& centre, const Platform::D3DXVECTOR3& halfExtents,
                const Platform::D3DXVECTOR3& direction, const Platform::D3DXVECTOR3& origin);

}  // namespace Mesh
