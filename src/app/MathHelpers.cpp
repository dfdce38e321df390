// Integer geometry, variation hashes and tile orientations.
#include "app/MathHelpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Utility {

int64_t CurrentTime()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

uint32_t IntegerSquareRoot(uint32_t n)
{
    // Restoring square root, two bits of n per step from the top.
    uint32_t remainder = n;
    uint32_t root = 0;
    uint32_t bit = uint32_t(1) << 30;
    while (bit > remainder) bit >>= 2;
    while (bit != 0) {
        if (remainder >= root + bit) {
            remainder -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

IntRect IntersectRects(const IntRect& a, const IntRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

void IntersectRectsInPlace(IntRect& a, const IntRect& b)
{
    a = IntersectRects(a, b);
}

Point ClampPointToRect(const IntRect& rect, const Point& point)
{
    return {std::min(rect.right, std::max(point.x, rect.left)), std::min(rect.bottom, std::max(point.y, rect.top))};
}

RectCellIterator RectCellsBegin(const IntRect& rect)
{
    if (rect.right <= rect.left) return {{rect.right, rect.bottom}, rect.left, rect.right};
    return {{rect.left, rect.top}, rect.left, rect.right};
}

RectCellIterator RectCellsEnd(const IntRect& rect)
{
    if (rect.right <= rect.left) return {{rect.right, rect.bottom}, rect.left, rect.right};
    if (rect.bottom <= rect.top) return {{rect.left, rect.top}, rect.left, rect.right};
    return {{rect.left, rect.bottom}, rect.left, rect.right};
}

namespace {

// The box gap for summed half-sizes d (negative when a box stands for a point).
uint32_t BoxGap(const Point& p, const Point& q, int64_t d)
{
    // 64-bit throughout: positions far apart or large sizes must not wrap.
    const int64_t dx = std::abs(int64_t(p.x) - int64_t(q.x));
    const int64_t dy = std::abs(int64_t(p.y) - int64_t(q.y));
    int64_t gap = 0;
    if (dx <= d) {
        gap = dy > d ? dy - d - 1 : 0;
    } else if (dy <= d) {
        gap = dx - d - 1;
    } else {
        gap = (dx - d - 1) + (dy - d - 1);
    }
    return static_cast<uint32_t>(std::clamp<int64_t>(gap, 0, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

uint32_t BoxGapDistance(const Point& p, const Point& q, uint32_t a, uint32_t b)
{
    return BoxGap(p, q, int64_t(a) + int64_t(b));
}

uint32_t BoxDistance(const Point& a, const Point& b, int32_t sizeA, int32_t sizeB)
{
    return BoxGap(a, b, int64_t(sizeA) + int64_t(sizeB));
}

Point PointTowardsByManhattanLength(const Point& start, const Point& aim, int32_t length)
{
    // 32-bit arithmetic that wraps, as the game's own; the share divides unsigned.
    const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(aim.x) - static_cast<uint32_t>(start.x));
    const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(aim.y) - static_cast<uint32_t>(start.y));
    const uint32_t adx = dx < 0 ? 0u - static_cast<uint32_t>(dx) : static_cast<uint32_t>(dx);
    const uint32_t ady = dy < 0 ? 0u - static_cast<uint32_t>(dy) : static_cast<uint32_t>(dy);
    const uint32_t m = adx + ady;
    if (m == 0) return start;
    uint32_t ax = (static_cast<uint32_t>(length) * adx + m / 2u) / m;
    uint32_t ay = static_cast<uint32_t>(length) - ax;
    if (dx < 0) ax = 0u - ax;
    if (dy < 0) ay = 0u - ay;
    return {static_cast<int32_t>(static_cast<uint32_t>(start.x) + ax),
            static_cast<int32_t>(static_cast<uint32_t>(start.y) + ay)};
}

namespace {

// Differences and squares of world positions are taken in 64-bit or double arithmetic:
// with 32-bit products two points 65536 units apart would wrap to a distance of 0.
int64_t Difference(int32_t a, int32_t b)
{
    return int64_t(a) - int64_t(b);
}

double Square(int64_t v)
{
    return static_cast<double>(v) * static_cast<double>(v);
}

float DistanceSquared(const Point& a, const Point& b)
{
    return static_cast<float>(Square(Difference(a.x, b.x)) + Square(Difference(a.y, b.y)));
}

}  // namespace

float PointSegmentDistanceSquared(const Point& a, const Point& b, const Point& p, Point& closest)
{
    if (a.x != b.x) {
        const int64_t abx = Difference(a.x, b.x);
        const int64_t aby = Difference(a.y, b.y);
        const int64_t pbx = Difference(p.x, b.x);
        const int64_t pby = Difference(p.y, b.y);
        const double length = Square(abx) + Square(aby);
        // Where p's projection lies, measured from b towards a.
        const double along = static_cast<double>(aby) * static_cast<double>(pby) +
                             static_cast<double>(abx) * static_cast<double>(pbx);
        const float t = static_cast<float>(along) / static_cast<float>(length);
        if (t <= 0.0f) {
            closest = b;
            return DistanceSquared(p, b);
        }
        if (t >= 1.0f) {
            closest = a;
            return DistanceSquared(p, a);
        }
        const float x = std::floor(static_cast<float>(b.x) + t * static_cast<float>(abx) + 0.5f);
        const float y = std::floor(static_cast<float>(b.y) + t * static_cast<float>(aby) + 0.5f);
        closest = {CheckedFloatToInt<int32_t>(x), CheckedFloatToInt<int32_t>(y)};
        const float cross = static_cast<float>(-pby) * static_cast<float>(abx) -
                            static_cast<float>(-pbx) * static_cast<float>(aby);
        return cross * cross / static_cast<float>(length);
    }
    const Point& low = b.y < a.y ? b : a;
    const Point& high = b.y < a.y ? a : b;
    if (p.y < low.y) {
        closest = low;
        return DistanceSquared(p, low);
    }
    if (p.y >= high.y) {
        closest = high;
        return DistanceSquared(p, high);
    }
    closest = {a.x, p.y};
    return static_cast<float>(Square(Difference(p.x, a.x)));
}

float AngleBetween(const Point& u, const Point& v)
{
    const double e = Square(v.x) + Square(v.y);
    const double f = Square(u.x) + Square(u.y);
    // A zero vector has no direction; answering 0 keeps NaN out of the callers' sums.
    if (e == 0.0 || f == 0.0) return 0.0f;
    const double g = Square(Difference(v.x, u.x)) + Square(Difference(v.y, u.y));
    // Rounding may push the cosine a hair beyond [-1, 1], where the arc cosine is NaN.
    const double cosine = std::clamp((e + f - g) / (2.0 * std::sqrt(e * f)), -1.0, 1.0);
    return static_cast<float>(std::acos(cosine));
}

uint32_t EdgeVariation(uint32_t x, uint32_t y, uint32_t side)
{
    switch (side) {
    case 0:
    case 3: return (side * 4259u + y * 1979u + x * 823u) % 3u;
    case 1: return 2u - EdgeVariation(x + 1u, y, 3u);
    case 2: return 2u - EdgeVariation(x, y + 1u, 0u);
    default: return 0;
    }
}

namespace {

uint32_t JitterHash(uint32_t x, uint32_t y, uint32_t side)
{
    return (side * 4259u + y * 1979u + x * 823u) % 13u % 3u;
}

}  // namespace

uint32_t CoordinateJitter(uint32_t side, uint32_t y, uint32_t x, uint32_t step)
{
    uint32_t choice = 0;
    switch (side) {
    case 1: choice = 2u - JitterHash(x + step, y, 3u); break;
    case 2: choice = 2u - JitterHash(x, y + step, 0u); break;
    default: choice = JitterHash(x, y, side); break;
    }
    return choice * step + step / 2u;
}

const std::array<std::wstring_view, kOrientationCount> TileOrientationNames = {
    L"I", L"R90", L"R180", L"R270", L"FI", L"FR90", L"FR180", L"FR270",
};

uint32_t OrientationFromName(std::wstring_view name)
{
    for (uint32_t i = 0; i < kOrientationCount; ++i) {
        if (TileOrientationNames[i] == name) return i;
    }
    return kAnyOrientation;
}

namespace {

// Per orientation {swap, keep first, keep second}: swap takes the result x from the y
// candidates and y from the x candidates; keep 1 takes the plain candidate, 0 the mirrored.
struct OrientationRow {
    bool swap;
    bool keepFirst;
    bool keepSecond;
};

constexpr OrientationRow kOrientationRows[kOrientationCount] = {
    {false, true, true},    // I      X,  Y
    {true, false, true},    // R90    Y', X
    {false, false, false},  // R180   X', Y'
    {true, true, false},    // R270   Y,  X'
    {false, false, true},   // FI     X', Y
    {true, false, false},   // FR90   Y', X'
    {false, true, false},   // FR180  X,  Y'
    {true, true, true},     // FR270  Y,  X
};

}  // namespace

namespace {

template <class P, class Coord> P OrientThroughRow(const P& point, uint32_t orientation, Coord width, Coord height)
{
    if (orientation >= kOrientationCount) return point;
    const OrientationRow& row = kOrientationRows[orientation];
    const auto x = point.x;
    const auto mirroredX = static_cast<decltype(point.x)>(width) - point.x - 1;
    const auto y = point.y;
    const auto mirroredY = static_cast<decltype(point.y)>(height) - point.y - 1;
    if (row.swap) return {row.keepFirst ? y : mirroredY, row.keepSecond ? x : mirroredX};
    return {row.keepFirst ? x : mirroredX, row.keepSecond ? y : mirroredY};
}

}  // namespace

PointF OrientPoint(const PointF& point, uint32_t orientation, uint32_t width, uint32_t height)
{
    return OrientThroughRow(point, orientation, static_cast<float>(width), static_cast<float>(height));
}

Point OrientPoint(const Point& point, uint32_t orientation, int32_t width, int32_t height)
{
    return OrientThroughRow(point, orientation, width, height);
}

uint32_t InverseOrientation(uint32_t orientation)
{
    if (orientation == 1) return 3;
    if (orientation == 3) return 1;
    return orientation;
}

Point OrientedSourcePoint(const Point& placed, uint32_t orientation, int32_t width, int32_t height)
{
    return OrientPoint(placed, InverseOrientation(orientation), width, height);
}

uint32_t OrientedSide(uint32_t orientation, uint32_t n)
{
    orientation &= 7;
    return orientation < 4 ? (n + 4 - orientation) & 3 : (orientation - n) & 3;
}

uint32_t OrientedCorner(uint32_t orientation, uint32_t n)
{
    orientation &= 7;
    return orientation < 4 ? (n + 4 - orientation) & 3 : (orientation + 1 - n) & 3;
}

}  // namespace Utility
