// Integer point arithmetic of the outdoor layout in 32-bit registers: sums, products,
// squared lengths and cross products wrap modulo 2^32 as the layout's own arithmetic
// does, and a division never traps (the one quotient that does not fit wraps); and
// the single-precision segment test of the layout.
#pragma once

#include <cmath>
#include <cstdint>

#include "app/MathHelpers.h"
#include "app/Wrap32.h"

namespace Terrain::Generation::Outdoor {

constexpr int32_t Add32(int32_t a, int32_t b)
{
    return Utility::Wrap32(int64_t(a) + b);
}
constexpr int32_t Sub32(int32_t a, int32_t b)
{
    return Utility::Wrap32(int64_t(a) - b);
}
constexpr int32_t Mul32(int32_t a, int32_t b)
{
    return Utility::Wrap32(int64_t(a) * b);
}
// Truncating division; the caller keeps b away from 0.
constexpr int32_t Div32(int32_t a, int32_t b)
{
    return Utility::Wrap32(int64_t(a) / b);
}

constexpr Utility::Point Minus(const Utility::Point& p, const Utility::Point& q)
{
    return {Sub32(p.x, q.x), Sub32(p.y, q.y)};
}
constexpr Utility::Point Plus(const Utility::Point& p, const Utility::Point& q)
{
    return {Add32(p.x, q.x), Add32(p.y, q.y)};
}
// |d|^2.
constexpr int32_t SquaredLength(const Utility::Point& d)
{
    return Add32(Mul32(d.x, d.x), Mul32(d.y, d.y));
}
// a.x * b.y - a.y * b.x.
constexpr int32_t Cross(const Utility::Point& a, const Utility::Point& b)
{
    return Sub32(Mul32(a.x, b.y), Mul32(a.y, b.x));
}
// ((p.x + q.x) / 2, (p.y + q.y) / 2), the division truncating.
constexpr Utility::Point Midpoint(const Utility::Point& p, const Utility::Point& q)
{
    return {Div32(Add32(p.x, q.x), 2), Div32(Add32(p.y, q.y), 2)};
}
// floor(v + 0.5f) as a 32-bit integer; NaN and values out of range by CheckedFloatToInt.
inline int32_t RoundToInt(float v)
{
    return Utility::CheckedFloatToInt<int32_t>(std::floor(v + 0.5f));
}

// Whether the segments a-b and c-d meet with both parameters within [0, 1], in single
// precision; parallel segments do not. `t` receives the parameter along a-b.
inline bool SegmentsMeet(const Utility::Point& a, const Utility::Point& b, const Utility::Point& c,
                         const Utility::Point& d, float& t)
{
    const float rx = static_cast<float>(b.x) - static_cast<float>(a.x);
    const float ry = static_cast<float>(b.y) - static_cast<float>(a.y);
    const float sx = static_cast<float>(d.x) - static_cast<float>(c.x);
    const float sy = static_cast<float>(d.y) - static_cast<float>(c.y);
    const float denominator = rx * sy - ry * sx;
    if (denominator == 0.0f) return false;
    const float qx = static_cast<float>(c.x) - static_cast<float>(a.x);
    const float qy = static_cast<float>(c.y) - static_cast<float>(a.y);
    t = (qx * sy - qy * sx) / denominator;
    const float u = (qx * ry - qy * rx) / denominator;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

}  // namespace Terrain::Generation::Outdoor
