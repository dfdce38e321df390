// Straight moves of placed objects: the line walker that moves one world unit at a
// time (a Bresenham line in two or three axes whose steps share the walk's travel
// time), the float course of the same move for smooth display, and the stepping of
// straight-line tests along a path or an action's way.
#pragma once

#include "app/MathHelpers.h"

#include <cstdint>
#include <cstdlib>

namespace Game {

// A height of this value means "no height": the walk is flat.
inline constexpr int32_t NoHeight = 0x7fffffff;

class LineWalk {
public:
    struct StepResult {
        int32_t x;
        int32_t y;
        int32_t height;  // NoHeight for a flat walk
        bool arrived;
    };

    // Starts a walk at `speed` world units per second. A walk whose driving axis has
    // no travel (start equal to end) arrives on its first step, taking no time.
    void Start(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, float speed);
    // One step: reduces `accumulated` by the step interval; on arrival the interval
    // becomes 0.
    StepResult Step(float& accumulated);

    float StepInterval() const { return stepInterval_; }
    void Stop() { stepInterval_ = 0.0f; }
    double TotalTime() const { return totalTime_; }
    int32_t EndX() const { return endX_; }
    int32_t EndY() const { return endY_; }

private:
    bool swapped_ = false;
    bool thirdMajor_ = false;
    bool flat_ = true;
    int64_t error1_ = 0, error2_ = 0;
    int32_t step1_ = 1, step2_ = 1, majorStep_ = 1;
    int32_t majorCount_ = 0;
    int32_t minorDelta1_ = 0, minorDelta2_ = 0;
    int32_t majorEnd_ = 0;
    int32_t major_ = 0, minor1_ = 0, minor2_ = 0;
    int32_t endX_ = 0, endY_ = 0;
    double totalTime_ = 0.0;
    float stepInterval_ = 0.0f;
};

// A height of this value means "no height" on a course.
inline constexpr float NoCourseHeight = 3.4028235e38f;

struct StraightCourse {
    int32_t startX = 0, startY = 0;
    float startZ = NoCourseHeight;
    int32_t endX = 0, endY = 0;
    float endZ = NoCourseHeight;
    float deltaX = 0.0f, deltaY = 0.0f, deltaZ = 0.0f;
    float inverseDuration = 0.0f;
    float progress = 0.0f;

    // The z delta is set only when one of the two ends has a height.
    void Start(int32_t fromX, int32_t fromY, float fromZ, int32_t toX, int32_t toY, float toZ, float duration);
};

// Steps the line from `from` to `to`: one point per step of the major axis and, on
// every diagonal step, the side point reached by the minor step first, so that no
// corner is cut; the end point last. Gives true at the first point for which
// `test(point)` does (the rest are not visited), false when none did.
template <class Test> bool StepLineWithSides(Utility::Point from, Utility::Point to, Test&& test)
{
    const bool steep = std::llabs(int64_t(to.x) - from.x) < std::llabs(int64_t(to.y) - from.y);
    int64_t major = steep ? from.y : from.x;
    int64_t minor = steep ? from.x : from.y;
    const int64_t majorEnd = steep ? to.y : to.x;
    const int64_t minorEnd = steep ? to.x : to.y;
    const int64_t majorDelta = std::llabs(majorEnd - major);
    const int64_t minorDelta = std::llabs(minorEnd - minor);
    const int64_t minorStep = minorEnd > minor ? 1 : (minorEnd < minor ? -1 : 0);
    const int64_t majorStep = major < majorEnd ? 1 : -1;
    int64_t error = -(majorDelta / 2);
    auto at = [&](int64_t a, int64_t b) {
        return steep ? Utility::Point{static_cast<int32_t>(b), static_cast<int32_t>(a)}
                     : Utility::Point{static_cast<int32_t>(a), static_cast<int32_t>(b)};
    };
    while (major != majorEnd) {
        if (test(at(major, minor))) return true;
        error += minorDelta;
        if (error > 0) {
            error -= majorDelta;
            minor += minorStep;
            if (test(at(major, minor))) return true;
        }
        major += majorStep;
    }
    return test(to);
}

// Visits every point of the Bresenham line from `from` to `to`, both ends included:
// the major axis is the one with the larger absolute difference and the error term
// starts at -(major difference) / 2. The walk stops early when `visit(point)` gives
// false.
template <class Visit> void WalkBresenham(Utility::Point from, Utility::Point to, Visit&& visit)
{
    const int64_t dx = std::llabs(int64_t(to.x) - from.x), dy = std::llabs(int64_t(to.y) - from.y);
    const bool steep = dy > dx;
    const int64_t major = steep ? dy : dx, minor = steep ? dx : dy;
    const int64_t sx = to.x >= from.x ? 1 : -1, sy = to.y >= from.y ? 1 : -1;
    int64_t error = -(major / 2);
    int64_t x = from.x, y = from.y;
    for (int64_t i = 0; i <= major; ++i) {
        if (!visit(Utility::Point{static_cast<int32_t>(x), static_cast<int32_t>(y)})) return;
        error += minor;
        if (error > 0) {
            error -= major;
            (steep ? x : y) += steep ? sx : sy;
        }
        (steep ? y : x) += steep ? sy : sx;
    }
}

}  // namespace Game
