#include "app/MathHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <numbers>
#include <vector>

using Utility::IntRect;
using Utility::Point;
using Utility::PointF;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

std::vector<Point> Walk(const IntRect& rect)
{
    std::vector<Point> cells;
    for (const Point& cell : Utility::RectCells{rect}) {
        cells.push_back(cell);
        if (cells.size() > 100) break;  // a walk that never ends fails below instead of hanging
    }
    return cells;
}

}  // namespace

TEST(MathHelpers, CheckedFloatToIntSaturatesAndMapsNaNToZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {nan, 0}, {inf, kMax}, {-inf, kMin}, {3.9, 3}, {-3.9, -3}, {-0.5, 0},
        {2147483647.0, kMax}, {2147483647.9, kMax}, {2147483648.0, kMax}, {1e300, kMax},
        {-2147483648.0, kMin}, {-2147483648.9, kMin}, {-2147483649.0, kMin}, {-1e300, kMin},
    };
    for (const Case& c : cases) EXPECT_EQ(Utility::CheckedFloatToInt<int32_t>(c.value), c.expected) << c.value;

    EXPECT_EQ(Utility::CheckedFloatToInt<uint8_t>(300.0), 255);
    EXPECT_EQ(Utility::CheckedFloatToInt<uint8_t>(-5.0), 0);
    EXPECT_EQ(Utility::CheckedFloatToInt<uint8_t>(nan), 0);
    EXPECT_EQ(Utility::CheckedFloatToInt<uint32_t>(4294967295.0), 4294967295u);
    EXPECT_EQ(Utility::CheckedFloatToInt<uint32_t>(4294967296.0), 4294967295u);
    EXPECT_EQ(Utility::CheckedFloatToInt<int64_t>(1e19), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Utility::CheckedFloatToInt<int64_t>(-9007199254740993.0), -9007199254740992LL);
}

TEST(MathHelpers, CurrentTimeIsCalendarSeconds)
{
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = Utility::CurrentTime();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(now, before);
    // time() reads the kernel's coarse clock, which may still show the second before for a
    // few milliseconds after the precise clock has passed into the next.
    EXPECT_LE(now, after + 1);
    EXPECT_GT(now, 1700000000);  // later than November 2023
}

TEST(MathHelpers, IntegerSquareRootIsTheFloorOfTheRoot)
{
    struct Case {
        uint32_t n;
        uint32_t root;
    };
    const Case cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {24, 4}, {25, 5}, {26, 5},
        {65535u * 65535u - 1, 65534}, {65535u * 65535u, 65535}, {4294967295u, 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(Utility::IntegerSquareRoot(c.n), c.root) << c.n;
    // Around every square, and through the range in coarse steps.
    for (uint64_t r = 1; r <= 65535; r += 97) {
        const auto square = static_cast<uint32_t>(r * r);
        EXPECT_EQ(Utility::IntegerSquareRoot(square), r);
        EXPECT_EQ(Utility::IntegerSquareRoot(square - 1), r - 1);
    }
    for (uint64_t n = 0; n <= 0xffffffffu; n += 7919 * 13) {
        const uint64_t r = Utility::IntegerSquareRoot(static_cast<uint32_t>(n));
        ASSERT_LE(r * r, n);
        ASSERT_GT((r + 1) * (r + 1), n);
    }
}

TEST(MathHelpers, RectangleIntersectionAndClamp)
{
    const IntRect a{0, 0, 10, 8};
    const IntRect b{4, -3, 20, 5};
    EXPECT_EQ(Utility::IntersectRects(a, b), (IntRect{4, 0, 10, 5}));
    IntRect inPlace = a;
    Utility::IntersectRectsInPlace(inPlace, b);
    EXPECT_EQ(inPlace, (IntRect{4, 0, 10, 5}));
    // Disjoint rectangles give an inverted result.
    EXPECT_EQ(Utility::IntersectRects(IntRect{0, 0, 2, 2}, IntRect{5, 5, 9, 9}), (IntRect{5, 5, 2, 2}));

    struct Case {
        Point in;
        Point out;
    };
    const Case cases[] = {
        {{5, 5}, {5, 5}}, {{-1, 3}, {0, 3}}, {{11, 9}, {10, 8}}, {{10, 8}, {10, 8}}, {{kMin, kMax}, {0, 8}},
    };
    for (const Case& c : cases) EXPECT_EQ(Utility::ClampPointToRect(a, c.in), c.out);
}

TEST(MathHelpers, RectCellWalkVisitsRowsInOrder)
{
    EXPECT_EQ(Walk(IntRect{1, 2, 4, 4}),
              (std::vector<Point>{{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(Walk(IntRect{-1, -1, 0, 1}), (std::vector<Point>{{-1, -1}, {-1, 0}}));
    EXPECT_EQ(*Utility::RectCellsBegin(IntRect{1, 2, 4, 4}), (Point{1, 2}));
    EXPECT_EQ(*Utility::RectCellsEnd(IntRect{1, 2, 4, 4}), (Point{1, 4}));

    struct EmptyCase {
        IntRect rect;
        Point at;
    };
    const EmptyCase empties[] = {
        {{3, 1, 3, 9}, {3, 9}},     // left = right
        {{1, 4, 6, 4}, {1, 4}},     // top = bottom
        {{5, 0, 2, 3}, {2, 3}},     // inverted horizontally
        {{0, 7, 3, 2}, {0, 7}},     // inverted vertically
        {{5, 5, 2, 2}, {2, 2}},     // both (a disjoint intersection)
    };
    for (const EmptyCase& c : empties) {
        EXPECT_EQ(*Utility::RectCellsBegin(c.rect), c.at);
        EXPECT_EQ(*Utility::RectCellsEnd(c.rect), c.at);
        EXPECT_TRUE(Walk(c.rect).empty());
    }
    // The last column of the number range.
    EXPECT_EQ(Walk(IntRect{kMax - 1, 0, kMax, 2}), (std::vector<Point>{{kMax - 1, 0}, {kMax - 1, 1}}));
}

TEST(MathHelpers, BoxGapDistanceCountsEmptyCellsBetweenBoxes)
{
    struct Case {
        Point p, q;
        uint32_t a, b;
        uint32_t gap;
    };
    const Case cases[] = {
        {{0, 0}, {5, 0}, 1, 1, 2},
        {{0, 0}, {5, 0}, 2, 2, 0},
        {{0, 0}, {0, -5}, 1, 1, 2},
        {{0, 0}, {3, 0}, 1, 1, 0},   // touching
        {{0, 0}, {2, 9}, 1, 1, 6},   // overlap in x, apart in y
        {{0, 0}, {10, 7}, 1, 2, 9},  // apart on both axes: 6 + 3
        {{7, 7}, {7, 7}, 0, 0, 0},
        {{kMin, 0}, {kMax, 0}, 0, 0, 4294967294u},
        {{kMin, kMin}, {kMax, kMax}, 0, 0, 4294967295u},  // saturates instead of wrapping
        {{0, 0}, {5, 0}, 4294967295u, 4294967295u, 0},    // huge sizes do not wrap to small ones
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utility::BoxGapDistance(c.p, c.q, c.a, c.b), c.gap)
            << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y << " " << c.a << " " << c.b;
        EXPECT_EQ(Utility::BoxGapDistance(c.q, c.p, c.b, c.a), c.gap);
    }
}

TEST(MathHelpers, PointTowardsByManhattanLengthSharesTheLengthByTheDifferences)
{
    struct Case {
        Point start, aim;
        int32_t length;
        Point expected;
    };
    const Case cases[] = {
        {{0, 0}, {30, 10}, 20, {15, 5}},       // 15.5 rounds down in the unsigned share
        {{0, 0}, {-3, 4}, 10, {-4, 6}},        // each axis keeps its own sign
        {{0, 0}, {1, 1}, 3, {2, 1}},           // a tie goes to x
        {{0, 0}, {0, -5}, 7, {0, -7}},         // straight along y
        {{100, 100}, {90, 100}, 13, {87, 100}},
        {{10, 10}, {40, 20}, 40, {40, 20}},    // exactly reaching the aim
    };
    for (const Case& c : cases) {
        const Point p = Utility::PointTowardsByManhattanLength(c.start, c.aim, c.length);
        EXPECT_EQ(p.x, c.expected.x) << c.aim.x << "," << c.aim.y;
        EXPECT_EQ(p.y, c.expected.y) << c.aim.x << "," << c.aim.y;
    }
}

TEST(MathHelpers, PointSegmentDistanceSquared)
{
    struct Case {
        Point a, b, p;
        float distance;
        Point closest;
    };
    const Case cases[] = {
        // Vertical segments, either end first.
        {{0, 0}, {0, 10}, {5, 3}, 25.0f, {0, 3}},
        {{0, 10}, {0, 0}, {5, 3}, 25.0f, {0, 3}},
        {{0, 0}, {0, 10}, {1, -4}, 17.0f, {0, 0}},
        {{0, 0}, {0, 10}, {2, 10}, 4.0f, {0, 10}},
        {{0, 0}, {0, 10}, {2, 12}, 8.0f, {0, 10}},
        {{3, 5}, {3, 5}, {0, 1}, 25.0f, {3, 5}},
        // Other segments: projection past B, past A and inside.
        {{10, 0}, {0, 0}, {5, 5}, 25.0f, {5, 0}},
        {{10, 0}, {0, 0}, {-3, 4}, 25.0f, {0, 0}},
        {{10, 0}, {0, 0}, {14, 3}, 25.0f, {10, 0}},
        {{0, 0}, {4, 2}, {1, 3}, 5.0f, {2, 1}},
        // Far apart points: 32-bit squares would wrap.
        {{-40000, 0}, {40000, 0}, {0, 70000}, 4.9e9f, {0, 0}},
        {{0, 0}, {0, 1}, {100000, 0}, 1e10f, {0, 0}},
    };
    for (const Case& c : cases) {
        Point closest{-99, -99};
        EXPECT_FLOAT_EQ(Utility::PointSegmentDistanceSquared(c.a, c.b, c.p, closest), c.distance)
            << "p " << c.p.x << "," << c.p.y;
        EXPECT_EQ(closest, c.closest) << "p " << c.p.x << "," << c.p.y;
        // The layouts' name takes the point between the segment's ends.
        Point nearest{-99, -99};
        EXPECT_FLOAT_EQ(Utility::SquaredDistanceToSegment(c.a, c.p, c.b, nearest), c.distance);
        EXPECT_EQ(nearest, c.closest);
    }
}

TEST(MathHelpers, AngleBetweenIntegerVectors)
{
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        Point u, v;
        float angle;
    };
    const Case cases[] = {
        {{1, 0}, {0, 1}, pi / 2},
        {{1, 0}, {1, 0}, 0.0f},
        {{1, 0}, {-1, 0}, pi},
        {{1, 1}, {3, 3}, 0.0f},
        {{2, 0}, {1, 1}, pi / 4},
        {{100000, 0}, {0, 100000}, pi / 2},  // squares beyond 32 bits
        {{kMax, kMax}, {kMin, kMin}, pi},
        {{0, 0}, {3, 4}, 0.0f},  // a zero vector has no angle; never NaN
        {{0, 0}, {0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        const float angle = Utility::AngleBetween(c.u, c.v);
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, c.angle, 1e-6f) << c.u.x << "," << c.u.y << " " << c.v.x << "," << c.v.y;
        EXPECT_EQ(Utility::VectorAngle(c.u, c.v), angle);
    }
}

TEST(MathHelpers, EdgeVariationValuesAndNeighbourSymmetry)
{
    struct Case {
        uint32_t x, y, side, value;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 3, 0}, {0, 0, 1, 1}, {0, 0, 2, 0},
        {5, 7, 0, 1}, {5, 7, 1, 0}, {5, 7, 2, 2}, {5, 7, 3, 1}, {100, 200, 4, 0},
        {0xFFFFFFFFu, 0, 1, 2}, {0, 0xFFFFFFFFu, 2, 2},
        {3000000000u, 4000000000u, 0, 0},  // the products wrap at 32 bits before the remainder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utility::EdgeVariation(c.x, c.y, c.side), c.value) << c.x << "," << c.y << " side " << c.side;
    }
    for (uint32_t y = 0; y < 20; ++y) {
        for (uint32_t x = 0; x < 20; ++x) {
            EXPECT_EQ(Utility::EdgeVariation(x, y, 1) + Utility::EdgeVariation(x + 1, y, 3), 2u);
            EXPECT_EQ(Utility::EdgeVariation(x, y, 2) + Utility::EdgeVariation(x, y + 1, 0), 2u);
            EXPECT_LE(Utility::EdgeVariation(x, y, 0), 2u);
        }
    }
}

TEST(MathHelpers, CoordinateJitterValuesAndNeighbourSymmetry)
{
    struct Case {
        uint32_t side, y, x, step, value;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 5}, {1, 3, 5, 10, 5}, {2, 3, 5, 10, 15}, {3, 3, 5, 10, 15}, {0, 3, 5, 10, 5},
        {0, 1000, 2000, 23, 57}, {1, 1000, 2000, 23, 34}, {7, 1, 1, 4, 10},
        {0, 4000000000u, 3000000000u, 23, 57}, {3, 4000000000u, 3000000000u, 23, 11},
        {2, 4000000000u, 3000000000u, 23, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utility::CoordinateJitter(c.side, c.y, c.x, c.step), c.value)
            << "side " << c.side << " at " << c.x << "," << c.y;
    }
    const uint32_t step = 23;
    for (uint32_t y = 0; y < 10 * step; y += step) {
        for (uint32_t x = 0; x < 10 * step; x += step) {
            // Mirrored choices on a shared edge: the two offsets sum to 2 step + 2 (step / 2).
            EXPECT_EQ(Utility::CoordinateJitter(1, y, x, step) + Utility::CoordinateJitter(3, y, x + step, step),
                      2 * step + 2 * (step / 2));
            EXPECT_EQ(Utility::CoordinateJitter(2, y, x, step) + Utility::CoordinateJitter(0, y + step, x, step),
                      2 * step + 2 * (step / 2));
        }
    }
}

TEST(MathHelpers, OrientationNames)
{
    const wchar_t* names[] = {L"I", L"R90", L"R180", L"R270", L"FI", L"FR90", L"FR180", L"FR270"};
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Utility::TileOrientationNames[i], names[i]);
        EXPECT_EQ(Utility::OrientationFromName(names[i]), i);
    }
    for (const wchar_t* other : {L"(any)", L"r180", L"", L"R 90", L"R1800", L"I "}) {
        EXPECT_EQ(Utility::OrientationFromName(other), Utility::kAnyOrientation);
    }
}

TEST(MathHelpers, OrientPointThroughAllEightOrientations)
{
    // In a 10 x 20 tile the point (1, 2) has X = 1, X' = 8, Y = 2, Y' = 17.
    const PointF expected[8] = {
        {1, 2},   // I      X,  Y
        {17, 1},  // R90    Y', X
        {8, 17},  // R180   X', Y'
        {2, 8},   // R270   Y,  X'
        {8, 2},   // FI     X', Y
        {17, 8},  // FR90   Y', X'
        {1, 17},  // FR180  X,  Y'
        {2, 1},   // FR270  Y,  X
    };
    for (uint32_t o = 0; o < 8; ++o) {
        EXPECT_EQ(Utility::OrientPoint(PointF{1, 2}, o, 10, 20), expected[o]) << "orientation " << o;
    }
    EXPECT_EQ(Utility::OrientPoint(PointF{0, 0}, 1, 3, 2), (PointF{1, 0}));
    EXPECT_EQ(Utility::OrientPoint(PointF{0.5f, 1.25f}, 2, 4, 4), (PointF{2.5f, 1.75f}));
    // "Any" and out-of-range orientations leave the point alone instead of reading past the table.
    EXPECT_EQ(Utility::OrientPoint(PointF{1, 2}, 8, 10, 20), (PointF{1, 2}));
    EXPECT_EQ(Utility::OrientPoint(PointF{1, 2}, 0xFFFFFFFFu, 10, 20), (PointF{1, 2}));

    // Quarter turns compose: turning a W x H tile by R90 gives an H x W tile.
    const PointF p{3, 1};
    const PointF once = Utility::OrientPoint(p, 1, 5, 4);
    EXPECT_EQ(Utility::OrientPoint(once, 1, 4, 5), Utility::OrientPoint(p, 2, 5, 4));
    EXPECT_EQ(Utility::OrientPoint(once, 3, 4, 5), p);
    EXPECT_EQ(Utility::OrientPoint(Utility::OrientPoint(p, 4, 5, 4), 4, 5, 4), p);
    EXPECT_EQ(Utility::OrientPoint(Utility::OrientPoint(p, 7, 5, 4), 7, 4, 5), p);
}
