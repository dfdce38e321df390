// Frustum planes, corners and box classification; bounding boxes.
#include "renderer/Frustum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Renderer {

using Platform::D3DXVECTOR3;

// The bounds are inverted so that the first value replaces both: min(inf, 5) and max(-inf, 5) are
// both 5.
BoundingBox BoundingBox::Empty()
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    return BoundingBox{{inf, inf, inf, -inf, -inf, -inf}};
}

// Starts from Empty() and not from a zero box, which would pull the origin in: points with x from
// 3 to 7 would get a minimum of 0.
BoundingBox BoundingBox::FromPoints(const std::array<D3DXVECTOR3, 8>& points)
{
    BoundingBox box = Empty();
    auto& v = box.values;
    for (const D3DXVECTOR3& p : points) {
        v[0] = std::min(v[0], p.x);
        v[1] = std::min(v[1], p.y);
        v[2] = std::min(v[2], p.z);
        v[3] = std::max(v[3], p.x);
        v[4] = std::max(v[4], p.y);
        v[5] = std::max(v[5], p.z);
    }
    return box;
}

void BoundingBox::Merge(const BoundingBox& other)
{
    for (size_t i = 0; i < 3; ++i) {
        values[i] = std::min(values[i], other.values[i]);
        values[i + 3] = std::max(values[i + 3], other.values[i + 3]);
    }
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    Platform::D3DXVec3Cross(&out, &a, &b);
    return out;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    Platform::D3DXVec3Normalize(&out, &v);
    return out;
}

Platform::D3DXMATRIX Multiply(const Platform::D3DXMATRIX& a, const Platform::D3DXMATRIX& b)
{
    Platform::D3DXMATRIX out;
    Platform::D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

namespace {

// The point on all three planes.
D3DXVECTOR3 Intersect(const Frustum::Plane& a, const Frustum::Plane& b, const Frustum::Plane& c)
{
    // Solves normal . p = -distance for three planes by Cramer's rule, each cross product being
    // perpendicular to the other two normals.
    const D3DXVECTOR3 bc = Cross(b.normal, c.normal);
    const D3DXVECTOR3 ca = Cross(c.normal, a.normal);
    const D3DXVECTOR3 ab = Cross(a.normal, b.normal);
    // Zero when the normals lie in one plane, for example with two parallel planes; the division
    // then gives no usable point.
    const float denominator = Platform::D3DXVec3Dot(&a.normal, &bc);
    return (bc * -a.distance + ca * -b.distance + ab * -c.distance) * (1.0f / denominator);
}

}  // namespace

void Frustum::Build(const Platform::D3DXMATRIX& m)
{
    // With row vectors, each clip coordinate is the point's product with one column, so x <= w
    // becomes the plane c4 - c1.
    auto column = [&](int j) { return std::array<float, 4>{m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]}; };
    const auto c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    auto plane = [&](const std::array<float, 4>& c, float sign) {
        Plane p;
        p.normal = {c4[0] + sign * c[0], c4[1] + sign * c[1], c4[2] + sign * c[2]};
        p.distance = c4[3] + sign * c[3];
        const float length = Platform::D3DXVec3Length(&p.normal);
        // A zero normal is left as it is to avoid dividing by zero. Distance is scaled with the
        // normal, so the plane itself does not move.
        if (length > 0) {
            p.normal = p.normal * (1.0f / length);
            p.distance /= length;
        }
        return p;
    };
    // The order must match the enum from kRight to kNear, which indexes this array below.
    planes_ = {plane(c1, -1), plane(c1, 1), plane(c2, -1), plane(c2, 1), plane(c3, -1), plane(c3, 1)};
    for (size_t i = 0; i < 6; ++i) {
        const D3DXVECTOR3& n = planes_[i].normal;
        masks_[i] = uint8_t((n.x < 0 ? 1 : 0) | (n.y < 0 ? 2 : 0) | (n.z < 0 ? 4 : 0));
    }
    // Corner 5 has bits 0 and 2 set, so it is where far, top and right meet.
    for (size_t i = 0; i < 8; ++i)
        corners_[i] = Intersect(planes_[(i & 1) ? kFar : kNear], planes_[(i & 2) ? kBottom : kTop],
                                planes_[(i & 4) ? kRight : kLeft]);
}

int Frustum::ClassifyBox(const float box[6], int& cachedPlane) const
{
    // Signed distances of the corner furthest along the plane's normal and of the
    // opposite one.
    auto distances = [&](int i, float& furthest, float& nearest) {
        const Plane& p = planes_[size_t(i)];
        const uint8_t mask = masks_[size_t(i)];
        // A negative normal component makes the box minimum the furthest along it. For normal (-1,
        // 0, 0), distance 5 and x from 2 to 8, furthest is 3 and nearest is -3: the plane cuts the
        // box.
        const float fx = (mask & 1) ? box[0] : box[3], nx = (mask & 1) ? box[3] : box[0];
        const float fy = (mask & 2) ? box[1] : box[4], ny = (mask & 2) ? box[4] : box[1];
        const float fz = (mask & 4) ? box[2] : box[5], nz = (mask & 4) ? box[5] : box[2];
        furthest = p.normal.x * fx + p.normal.y * fy + p.normal.z * fz + p.distance;
        nearest = p.normal.x * nx + p.normal.y * ny + p.normal.z * nz + p.distance;
    };
    float furthest = 0, nearest = 0;
    const bool cached = cachedPlane >= 0 && cachedPlane < 6;
    if (cached) {
        distances(cachedPlane, furthest, nearest);
        if (furthest < 0) return kOutside;
    }
    // The loop skips the cached plane and overwrites `nearest`, so its result is kept here.
    bool intersecting = cached && nearest < 0;
    for (int i = 0; i < 6; ++i) {
        if (cached && i == cachedPlane) continue;
        distances(i, furthest, nearest);
        if (furthest < 0) {
            // The index changes only on rejection. Planes are tested one at a time, so a box
            // beyond a frustum edge can still count as intersecting.
            cachedPlane = i;
            return kOutside;
        }
        if (nearest < 0) intersecting = true;
    }
    return intersecting ? kIntersecting : kInside;
}

}  // namespace Renderer
