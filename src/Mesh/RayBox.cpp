// The ray and box test.
#include "Mesh/RayBox.h"

#include <cmath>

namespace Mesh {

// Looks for an axis that separates the ray from the box and reports a hit when none is found.
bool RayHitsBox(const Platform::D3DXVECTOR3& c, const Platform::D3DXVECTOR3& e, const Platform::D3DXVECTOR3& d,
                const Platform::D3DXVECTOR3& o)
{
    // Relative to the centre, the box spans -ext to +ext, so one fabs covers both faces. A zero
    // direction component outside its slab also counts as a miss.
    const float w[3] = {o.x - c.x, o.y - c.y, o.z - c.z};
    const float dir[3] = {d.x, d.y, d.z};
    const float ext[3] = {e.x, e.y, e.z};
    // Outside a slab and pointing away from it.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(w[k]) > ext[k] && w[k] * dir[k] >= 0.0f) return false;
    if (std::fabs(d.y * w[2] - d.z * w[1]) > e.y * std::fabs(d.z) + e.z * std::fabs(d.y)) return false;
    if (std::fabs(d.z * w[0] - d.x * w[2]) > e.x * std::fabs(d.z) + e.z * std::fabs(d.x)) return false;
    if (std::fabs(d.x * w[1] - d.y * w[0]) > e.x * std::fabs(d.y) + e.y * std::fabs(d.x)) return false;
    return true;
}

}  // namespace Mesh
