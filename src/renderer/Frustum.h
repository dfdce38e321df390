// The view frustum and the axis-aligned bounding box that culling trees, cameras and
// lights share. A frustum classifies boxes and starts each test with the plane that
// rejected the caller's previous box, since nearby boxes tend to fail the same plane.
#pragma once

#include "platform/gfx/D3DXMath.h"

#include <array>
#include <cstdint>

namespace Renderer {

// Value forms of the vector and matrix helpers.
Platform::D3DXVECTOR3 Cross(const Platform::D3DXVECTOR3& a, const Platform::D3DXVECTOR3& b);
Platform::D3DXVECTOR3 Normalised(const Platform::D3DXVECTOR3& v);
Platform::D3DXMATRIX Multiply(const Platform::D3DXMATRIX& a, const Platform::D3DXMATRIX& b);

// Minimum x, y, z, then maximum x, y, z. A fresh box is all zero (what a draw call
// starts with); Empty() is the neutral element of Merge.
struct BoundingBox {
    std::array<float, 6> values{};

    static BoundingBox Empty();
    static BoundingBox FromPoints(const std::array<Platform::D3DXVECTOR3, 8>& points);
    void Merge(const BoundingBox& other);
    friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

class Frustum {
public:
    struct Plane {
        Platform::D3DXVECTOR3 normal;
        float distance = 0;   // a point p is inside when normal . p + distance >= 0
    };
    enum : int { kRight, kLeft, kTop, kBottom, kFar, kNear };
    enum Classification : int { kOutside = 0, kInside = 1, kIntersecting = 2 };

    // From a row-vector view-projection matrix: the six normalised planes in the order
    // above, their corner masks and the eight corners. Corner i lies on the near plane
    // when bit 0 of i is clear (far when set), top or bottom by bit 1, left or right by
    // bit 2; so corners 2k and 2k + 1 are the ends of one side edge.
    void Build(const Platform::D3DXMATRIX& viewProjection);

    // 0 outside, 1 inside, 2 intersecting. `cachedPlane` is tested first and replaced
    // by the plane that rejects the box; an index outside 0..5 starts from nothing.
    int ClassifyBox(const float box[6], int& cachedPlane) const;
    int ClassifyBox(const BoundingBox& box, int& cachedPlane) const { return ClassifyBox(box.values.data(), cachedPlane); }

    const std::array<Plane, 6>& Planes() const { return planes_; }
    const std::array<Platform::D3DXVECTOR3, 8>& Corners() const { return corners_; }
    // Bit 0: normal x < 0, bit 1: normal y < 0, bit 2: normal z < 0.
    uint8_t Mask(int plane) const { return masks_[size_t(plane)]; }

private:
    std::array<Platform::D3DXVECTOR3, 8> corners_{};
    std::array<Plane, 6> planes_{};
    std::array<uint8_t, 6> masks_{};
};

}  // namespace Renderer
