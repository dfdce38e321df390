/*
 * Checks a walker that goes from cell to cell along a straight line. The longest axis drives and
 * moves one cell per step, while the others follow by rounding; the travel time is divided evenly
 * among the driving steps.
 */
#include "objects/pathing/LineWalk.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Step = std::tuple<int32_t, int32_t, int32_t, bool>;

// Collects steps until arrival. The time budget is ample, and the limit of 64 ends the loop if a
// walk never arrives.
std::vector<Step> Walk(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1)
{
    Game::LineWalk walk;
    walk.Start(x0, y0, z0, x1, y1, z1, 1.0f);
    std::vector<Step> steps;
    float time = 1000.0f;
    for (int i = 0; i < 64; ++i) {
        const auto s = walk.Step(time);
        steps.emplace_back(s.x, s.y, s.height, s.arrived);
        if (s.arrived) break;
    }
    return steps;
}

constexpr int32_t Flat = Game::NoHeight;

}  // namespace

TEST(LineWalk, FlatLineSteps)
{
    // Y follows at 2/5 per step: 0.4, 0.8, 1.2, 1.6 and 2.0 round to 0, 1, 1, 2 and 2.
    EXPECT_EQ(Walk(0, 0, Flat, 5, 2, Flat),
              (std::vector<Step>{{1, 0, Flat, false}, {2, 1, Flat, false}, {3, 1, Flat, false}, {4, 2, Flat, false},
                                 {5, 2, Flat, true}}));
    // Steeper in y: y drives.
    EXPECT_EQ(Walk(0, 0, Flat, 2, 5, Flat),
              (std::vector<Step>{{0, 1, Flat, false}, {1, 2, Flat, false}, {1, 3, Flat, false}, {2, 4, Flat, false},
                                 {2, 5, Flat, true}}));
    // A tie goes to x; negative directions.
    EXPECT_EQ(Walk(3, 3, Flat, 1, 1, Flat), (std::vector<Step>{{2, 2, Flat, false}, {1, 1, Flat, true}}));
}

TEST(LineWalk, HeightAxisDrivesOnlyWhenStrictlyLongest)
{
    // When height drives, a step may change only the height and stay in its cell, as the first one
    // does here.
    EXPECT_EQ(Walk(0, 0, 0, 1, 0, 3), (std::vector<Step>{{0, 0, 1, false}, {1, 0, 2, false}, {1, 0, 3, true}}));
    EXPECT_EQ(Walk(0, 0, 0, 2, 0, 2), (std::vector<Step>{{1, 0, 1, false}, {2, 0, 2, true}}));
}

TEST(LineWalk, TimeIsSharedByTheDrivingSteps)
{
    Game::LineWalk walk;
    walk.Start(0, 0, Flat, 3, 4, Flat, 2.0f);
    // The line is 5 long, the diagonal of 3 and 4. At speed 2 that takes 2.5, shared by the 4
    // steps in y.
    EXPECT_DOUBLE_EQ(walk.TotalTime(), 2.5);
    EXPECT_FLOAT_EQ(walk.StepInterval(), 2.5f / 4.0f);
    float time = 1.0f;
    walk.Step(time);
    EXPECT_FLOAT_EQ(time, 1.0f - 0.625f);
}

TEST(LineWalk, NoTravelArrivesAtOnceWithoutDividingByZero)
{
    Game::LineWalk walk;
    walk.Start(4, 4, Flat, 4, 4, Flat, 3.0f);
    EXPECT_EQ(walk.StepInterval(), 0.0f);
    float time = 1.0f;
    const auto step = walk.Step(time);
    EXPECT_TRUE(step.arrived);
    EXPECT_EQ(step.x, 4);
    EXPECT_EQ(time, 1.0f);
}
