// The Bresenham line of the terrain code: walked with its major coordinate increasing,
// whichever end is given first, so a line and its reverse cover the same points.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "app/MathHelpers.h"

namespace Terrain {

// Visits every point from one end to the other, both ends included. The major axis is
// x when |dx| >= |dy|; the error starts at -(major length / 2) and the minor coordinate
// steps once it is positive. Stops early, returning false, when `visit(point)` does.
template <class Visit> bool WalkLinePoints(Utility::Point from, Utility::Point to, Visit&& visit)
{
    int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    const bool steep = std::llabs(y1 - y0) > std::llabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t dx = x1 - x0;
    const int64_t dy = std::llabs(y1 - y0);
    const int64_t ystep = y0 < y1 ? 1 : -1;
    int64_t error = -(dx / 2);
    int64_t y = y0;
    for (int64_t x = x0; x <= x1; ++x) {
        const int64_t px = steep ? y : x;
        const int64_t py = steep ? x : y;
        if (!visit(Utility::Point{static_cast<int32_t>(px), static_cast<int32_t>(py)})) return false;
        error += dy;
        if (error > 0) {
            y += ystep;
            error -= dx;
        }
    }
    return true;
}

}  // namespace Terrain
