// Small shared numeric tools: integer points and rectangles in world units, distances,
// an integer square root, the per-edge variation hashes of tiles, the eight tile
// orientations, the calendar time and the one checked float-to-integer conversion.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>

namespace Utility {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const PointF&, const PointF&) = default;
};

// {left, top, right, bottom}; right and bottom are exclusive (a tile's rectangle is
// {23x, 23y, 23x + 23, 23y + 23}).
struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

// Converts a floating-point value that may come from content, the wire or arithmetic on
// them: truncates toward zero like a plain conversion, but NaN gives 0 and values beyond
// the target's range give its nearest limit (a plain conversion would be undefined).
template <std::integral T>
T CheckedFloatToInt(double value)
{
    if (value != value) return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    // max + 1 is a power of two and therefore exact in a double.
    constexpr double highExclusive = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (value <= low) return std::numeric_limits<T>::min();
    if (value >= highExclusive) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Seconds since 1970-01-01 UTC.
int64_t CurrentTime();

// The largest r with r * r <= n, without floating point.
uint32_t IntegerSquareRoot(uint32_t n);

// The overlap of two rectangles (may come out empty or inverted when they do not meet).
IntRect IntersectRects(const IntRect& a, const IntRect& b);
// The same, written into a.
void IntersectRectsInPlace(IntRect& a, const IntRect& b);

// The point moved into [left, right] x [top, bottom].
Point ClampPointToRect(const IntRect& rect, const Point& point);

// A walk over the integer cells of a rectangle, row by row (x from left to right - 1,
// then the next y).
class RectCellIterator {
public:
    RectCellIterator(const Point& at, int32_t left, int32_t right) : at_(at), left_(left), right_(right) {}
    const Point& operator*() const { return at_; }
    RectCellIterator& operator++()
    {
        if (++at_.x >= right_) {
            at_.x = left_;
            ++at_.y;
        }
        return *this;
    }
    friend bool operator==(const RectCellIterator& a, const RectCellIterator& b) { return a.at_ == b.at_; }

private:
    Point at_;
    int32_t left_;
    int32_t right_;
};

// Begin is {left, top} and end {left, bottom}. An empty rectangle (also an inverted one,
// which would otherwise walk without end) has begin equal to end: {right, bottom} when
// right <= left, else {left, top}.
RectCellIterator RectCellsBegin(const IntRect& rect);
RectCellIterator RectCellsEnd(const IntRect& rect);

struct RectCells {
    IntRect rect;
    RectCellIterator begin() const { return RectCellsBegin(rect); }
    RectCellIterator end() const { return RectCellsEnd(rect); }
};

// The gap between a box of half-size a around p and one of half-size b around q:
// 0 when they overlap or touch, else the number of empty cells between them along each
// axis, summed. Computed without wrapping; saturates at the 32-bit maximum.
uint32_t BoxGapDistance(const Point& p, const Point& q, uint32_t a, uint32_t b);
// The same for signed half-sizes: -1 stands for no object (a point).
uint32_t BoxDistance(const Point& a, const Point& b, int32_t sizeA, int32_t sizeB);

// The point reached from `start` by going towards `aim` until |dx| + |dy| = length,
// the length shared between the axes in the proportion of their differences (rounded
// to nearest). The two points must differ.
Point PointTowardsByManhattanLength(const Point& start, const Point& aim, int32_t length);

// |a - b|^2 in 64 bits: it never wraps.
inline int64_t WideSquaredDistance(const Point& a, const Point& b)
{
    const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// The squared distance from p to the segment from a to b, and the segment's point
// closest to p.
float PointSegmentDistanceSquared(const Point& a, const Point& b, const Point& p, Point& closest);

// The angle between two integer vectors in radians, 0 to pi; 0 when either is zero.
float AngleBetween(const Point& u, const Point& v);

// The same two measures as the layout generators call them: the segment's ends first
// and last with the point between them, and the angle of two vectors.
inline float SquaredDistanceToSegment(const Point& a, const Point& p, const Point& b, Point& nearest)
{
    return PointSegmentDistanceSquared(a, b, p, nearest);
}
inline float VectorAngle(const Point& u, const Point& v)
{
    return AngleBetween(u, v);
}

// Deterministic choice 0, 1 or 2 for one side (0 top, 1 right, 2 bottom, 3 left) of the
// cell (x, y); a shared edge gives v on one side and 2 - v on the other.
uint32_t EdgeVariation(uint32_t x, uint32_t y, uint32_t side);
// One of step/2, step + step/2, 2 step + step/2 for one side of the cell at (x, y) on a
// grid of pitch step, with the same neighbour symmetry.
uint32_t CoordinateJitter(uint32_t side, uint32_t y, uint32_t x, uint32_t step);

// Tile orientations 0-7; 8 means any orientation.
constexpr uint32_t kOrientationCount = 8;
constexpr uint32_t kAnyOrientation = 8;
extern const std::array<std::wstring_view, kOrientationCount> TileOrientationNames;

// The orientation of a name ("I", "R90", ..., "FR270", exact case); 8 for "(any)" and for
// any name that is not one of them.
uint32_t OrientationFromName(std::wstring_view name);

// Maps a point of a width x height tile through an orientation. An orientation outside
// 0-7 leaves the point as it is.
PointF OrientPoint(const PointF& point, uint32_t orientation, uint32_t width, uint32_t height);
// The same for a grid point of a width x height grid: where point (x, y) of the stored
// grid lands in the turned grid.
Point OrientPoint(const Point& point, uint32_t orientation, int32_t width, int32_t height);
// The orientation that undoes another (R90 and R270 swap, the rest undo themselves).
uint32_t InverseOrientation(uint32_t orientation);
// The stored point read at placed point (x, y) of a turned grid whose placed extents
// are width x height: OrientPoint through the inverse orientation.
Point OrientedSourcePoint(const Point& placed, uint32_t orientation, int32_t width, int32_t height);
// The stored side (0 top, 1 right, 2 bottom, 3 left) and stored corner (0 (0, 0),
// 1 (w, 0), 2 (w, h), 3 (0, h)) that become side or corner n under an orientation 0-7.
uint32_t OrientedSide(uint32_t orientation, uint32_t n);
uint32_t OrientedCorner(uint32_t orientation, uint32_t n);

}  // namespace Utility
