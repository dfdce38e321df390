#include "actions/Curse.h"
#include "actions/SkillAction.h"
#include "actions/SpellAction.h"
#include "objects/pathing/Occupancy.h"
#include "terrain/TestMap.h"

#include <gtest/gtest.h>

namespace {

TEST(Delivery, FarTargetsComeOntoTheReachAlongTheSameLine)
{
    const auto map = Terrain::TestMapBuilder(20, 4).Build();
    struct Case {
        Utility::Point target;
        uint32_t reach;
        Utility::Point placed;
    };
    const Case cases[] = {
        {{110, 10}, 70, {80, 10}},      // a mine aimed 100 away
        {{10 + 300, 10}, 255, {265, 10}},  // a trap aimed 300 away
        {{10 + 60, 10 + 80}, 70, {52, 66}},  // 100 away diagonally: 0.7 of each leg
        {{50, 40}, 70, {50, 40}},        // in reach: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(Actions::PlaceDeliveredSkill(*map, {10, 10}, 0, c.target, c.reach), c.placed)
            << c.target.x << "," << c.target.y;
}

TEST(Delivery, TheWalkBackPassesWallsAndCrowdsTowardsTheUser)
{
    // A wall across x = 78 to 82 on the walking layer: the clamped point (80, 10) and its
    // neighbours lie in it; the walk comes back to the first unit whose value reaches
    // the user's size + 1.
    const auto walled = Terrain::TestMapBuilder(20, 4).Wall({78, 0, 83, 92}, true, false).Build();
    const Utility::Point placed = Actions::PlaceDeliveredSkill(*walled, {10, 10}, 1, {110, 10}, 70);
    EXPECT_EQ(placed, (Utility::Point{76, 10}));
    EXPECT_GE(walled->GetGridLayerValue(placed.x, placed.y, 0), 2);

    // An object of size 2 at the clamped point keeps the user (size 1) 1 + 2 units away.
    const auto open = Terrain::TestMapBuilder(20, 4).Build();
    const Game::StandingOccupant crowd(*open, {80, 10}, 2, 7);
    EXPECT_EQ(Actions::PlaceDeliveredSkill(*open, {10, 10}, 1, {110, 10}, 70), (Utility::Point{76, 10}));

    // Nowhere to stand: the user's own place.
    const auto closed = Terrain::TestMapBuilder(20, 4).Wall({0, 0, 460, 92}, true, false).Build();
    EXPECT_EQ(Actions::PlaceDeliveredSkill(*closed, {10, 10}, 0, {110, 10}, 70), (Utility::Point{10, 10}));
}

TEST(Spells, CastTimesAndRanges)
{
    EXPECT_FLOAT_EQ(Actions::CastSeconds(600, 20), 0.5f);
    EXPECT_FLOAT_EQ(Actions::CastSeconds(600, -50), 1.2f);
    EXPECT_FLOAT_EQ(Actions::CurseCastSeconds(500, 30, 20), 0.5f / 1.5f);
    EXPECT_EQ(Actions::SpellRange(25, 120), 150u);
    EXPECT_EQ(Actions::SpellRange(-100, 120), 0u);
    EXPECT_EQ(Actions::SpellRange(0, 120), 120u);
}

}  // namespace
