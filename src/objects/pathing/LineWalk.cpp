// The Bresenham line walker and the straight course.
#include "objects/pathing/LineWalk.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace Game {

namespace {

// Cuts a straight move into unit steps along its longest axis and shares the travel time evenly
// among them. LineWalk::Start reorders the axes so that Step has one case to advance, and Step
// undoes that order in its result, so Start has to come first. StraightCourse::Start prepares a
// move as float deltas instead.
int32_t Sign(int64_t from, int64_t to) { return from < to ? 1 : -1; }

// Differences of positions that the server or content chose: kept in 64 bits so that
// far-apart points cannot overflow.
int32_t Travel(int32_t from, int32_t to)
{
    const int64_t d = std::llabs(static_cast<int64_t>(to) - static_cast<int64_t>(from));
    return d > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(d);
}

}  // namespace

void LineWalk::Start(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, float speed)
{
    endX_ = x1;
    endY_ = y1;
    flat_ = z0 == NoHeight;
    const double dx = static_cast<double>(x1) - x0;
    const double dy = static_cast<double>(y1) - y0;
    const double dz = flat_ ? 0.0 : static_cast<double>(z1) - z0;
    swapped_ = Travel(y0, y1) > Travel(x0, x1);
    if (swapped_) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    // x0 holds the longer planar travel by now, so this one comparison finds the longest of three
    // axes. After the swap minor2_ carries the planar axis that z displaced.
    thirdMajor_ = !flat_ && Travel(z0, z1) > Travel(x0, x1);
    if (thirdMajor_) {
        std::swap(x0, z0);
        std::swap(x1, z1);
    }
    major_ = x0;
    majorEnd_ = x1;
    minor1_ = y0;
    minor2_ = z0;
    majorCount_ = Travel(x0, x1);
    minorDelta1_ = Travel(y0, y1);
    minorDelta2_ = flat_ ? 0 : Travel(z0, z1);
    majorStep_ = Sign(x0, x1);
    step1_ = Sign(y0, y1);
    step2_ = Sign(z0, z1);
    // Starting at minus half the count centres the minor steps. From (0, 0) to (4, 2) the error
    // starts at -2 and exceeds 0 on steps 2 and 4, so y ends at exactly 2.
    error1_ = error2_ = -(majorCount_ / 2);
    totalTime_ = std::sqrt(dx * dx + dy * dy + dz * dz) / static_cast<double>(speed);
    // From (0, 0) to (3, 4) at speed 2 the walk takes 2.5 seconds over 4 steps, 0.625 each.
    stepInterval_ = majorCount_ == 0 ? 0.0f : static_cast<float>(totalTime_) / static_cast<float>(majorCount_);
}

LineWalk::StepResult LineWalk::Step(float& accumulated)
{
    if (majorCount_ > 0) {
        error1_ += minorDelta1_;
        if (error1_ > 0) {
            minor1_ += step1_;
            error1_ -= majorCount_;
        }
        if (!flat_) {
            error2_ += minorDelta2_;
            if (error2_ > 0) {
                minor2_ += step2_;
                error2_ -= majorCount_;
            }
        }
        if (major_ != majorEnd_) major_ += majorStep_;
    }
    int32_t planarMajor = major_;
    int32_t height = flat_ ? NoHeight : minor2_;
    if (thirdMajor_) {
        height = major_;
        planarMajor = minor2_;
    }
    StepResult result{planarMajor, minor1_, height, major_ == majorEnd_};
    if (swapped_) std::swap(result.x, result.y);
    // The interval is charged before arrival clears it, so the last step still pays for its time.
    accumulated -= stepInterval_;
    if (result.arrived) stepInterval_ = 0.0f;
    return result;
}

void StraightCourse::Start(int32_t fromX, int32_t fromY, float fromZ, int32_t toX, int32_t toY, float toZ,
                           float duration)
{
    startX = fromX;
    startY = fromY;
    startZ = fromZ;
    endX = toX;
    endY = toY;
    endZ = toZ;
    deltaX = static_cast<float>(static_cast<double>(toX) - fromX);
    deltaY = static_cast<float>(static_cast<double>(toY) - fromY);
    deltaZ = 0.0f;
    if (fromZ != NoCourseHeight || toZ != NoCourseHeight) deltaZ = toZ - fromZ;
    // A duration of 4 gives 0.25; zero has no finite reciprocal.
    inverseDuration = 1.0f / duration;
    progress = 0.0f;
}

}  // namespace Game
