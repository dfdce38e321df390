// Integer geometry of the outdoor layout in 32-bit two's complement: differences, cross
// products and midpoints wrap as the layout's integer arithmetic does, so that any
// coordinates give a defined, repeatable result.
#pragma once

#include <cstdint>

#include "app/MathHelpers.h"
#include "app/Wrapping.h"

namespace Terrain::Generation::Outdoor::Wrapped {

inline int32_t Sub(int32_t a, int32_t b)
{
    return Utility::WrappingSub(a, b);
}
inline int32_t Add(int32_t a, int32_t b)
{
    return Utility::WrappingAdd(a, b);
}
// a b - c d.
inline int32_t Cross(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return Utility::WrappingSub(Utility::WrappingMul(a, b), Utility::WrappingMul(c, d));
}
// x² + y².
inline int32_t SquaredLength(int32_t x, int32_t y)
{
    return Utility::WrappingAdd(Utility::WrappingMul(x, x), Utility::WrappingMul(y, y));
}
// The point halfway, each coordinate halved by integer division.
inline Utility::Point Midpoint(Utility::Point a, Utility::Point b)
{
    return {Add(a.x, b.x) / 2, Add(a.y, b.y) / 2};
}

}  // namespace Terrain::Generation::Outdoor::Wrapped
