// The strike storms: the schedule both sides draw alike, when the strikes land, where
// rocks may fall, and the boss's stance and death.
#include "ProjectileFixture.h"
#include "actions/monsters/Storms.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ProjectileTests;
using Actions::StormStrike;

class Storms : public SkilledWorld {
protected:
    Storms()
    {
        UseBossStances();
        SetStat(Actions::StormConstants::LengthStat, 2000);
        SetStat(Actions::StormConstants::SpacingStat, 500);
    }
    ~Storms() override { actor_->ResetActions(); }

    template <class Class> Class* Child() const
    {
        const auto children = Children<Class>();
        return children.empty() ? nullptr : children.front();
    }
};

float Distance(Point a, Point b) { return std::hypot(float(a.x - b.x), float(a.y - b.y)); }

TEST_F(Storms, FiveStrikesLandEachAFewTenthsAfterTheirTimes)
{
    Actions::FireStorm storm(*actor_, skill_.get());
    storm.sequenceId = 4;
    storm.targetPoint = {200, 200};
    storm.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(storm.childIndex, 1);
    Actions::FireStorm* child = Child<Actions::FireStorm>();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->active);
    ASSERT_EQ(child->schedule.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(child->schedule[i].time, 0.5f * float(i));
        EXPECT_LE(Distance(child->schedule[i].point, {200, 200}), 18.0f);
    }
    // Each lands 0.27 s after its time.
    const std::pair<float, int> steps[] = {{0.26f, 0}, {0.02f, 1}, {0.48f, 1}, {0.02f, 2}, {1.5f, 5}};
    for (const auto& [seconds, landed] : steps) {
        child->Update(seconds);
        EXPECT_EQ(child->strikeIndex, landed) << seconds;
    }
    EXPECT_TRUE(child->ended);
    actor_->Tick(0.01f);
    EXPECT_EQ(Child<Actions::FireStorm>(), nullptr);

    // Without spacing nothing is scheduled: the child ends at its first update.
    SetStat(Actions::StormConstants::SpacingStat, 0);
    storm.OnCast(Game::AnimationEvent{});
    ASSERT_NE(Child<Actions::FireStorm>(), nullptr);
    EXPECT_TRUE(Child<Actions::FireStorm>()->schedule.empty());
    actor_->Tick(0.01f);
    actor_->Tick(0.01f);
    EXPECT_EQ(Child<Actions::FireStorm>(), nullptr);
}

TEST_F(Storms, TheSameNumbersGiveTheSameStorm)
{
    using namespace Actions;
    EXPECT_EQ(StormSeed(FireStormShape, 4, 7, 1), 12u);
    EXPECT_EQ(StormSeed(RockStormShape, 4, 7, 1), 5u);
    const StormPlan plan{12, {200, 200}, StormRadius(FireStormShape, 100), 2000, 500};
    EXPECT_EQ(plan.radius, 36);
    const auto first = ScheduleStorm(FireStormShape, plan, &map_);
    EXPECT_EQ(ScheduleStorm(FireStormShape, plan, &map_), first);
    StormPlan other = plan;
    other.seed = 13;
    EXPECT_NE(ScheduleStorm(FireStormShape, other, &map_), first);
    // The action draws the schedule from its own numbers and its owner's id.
    FireStorm storm(*actor_, skill_.get());
    storm.sequenceId = 4;
    storm.repeatsLeft = 1;
    EXPECT_EQ(storm.Plan().seed, 4u + 1u + shooter_->Id());
}

TEST_F(Storms, RocksFallOnGroundBetweenTwentyAndThreeHundredUnitsFromTheBoss)
{
    using namespace Actions;
    // Half the map is too narrow to land on.
    for (int32_t y = 0; y < 460; ++y)
        for (int32_t x = 0; x < 230; ++x) map_.SetGridLayerValue(x, y, 0, 1);
    const StormPlan plan{9, {230, 230}, StormRadius(RockStormShape, 0), 100000, 100};
    EXPECT_EQ(plan.radius, 300);
    const auto rocks = ScheduleStorm(RockStormShape, plan, &map_);
    ASSERT_EQ(rocks.size(), 1001u);
    for (const StormStrike& rock : rocks) {
        const float d = Distance(rock.point, plan.centre);
        EXPECT_GE(d, 18.5f);
        EXPECT_LE(d, 300.0f);
        EXPECT_GE(rock.point.x, 230);
        EXPECT_TRUE(map_.Contains(rock.point.x, rock.point.y));
    }
    // Nowhere to land: each rock gives up after its draws, and the schedule is empty.
    EXPECT_TRUE(ScheduleStorm(RockStormShape, plan, nullptr).empty());
}

TEST_F(Storms, RocksNeedStanceTwoAndStopFallingWhenTheBossDies)
{
    Actions::IncaBossRocks rocks(*actor_, skill_.get());
    rocks.targetPoint = {150, 100};
    EXPECT_FALSE(rocks.DoCanStart());
    actor_->SetStanceByName(L"stance2");
    EXPECT_TRUE(rocks.DoCanStart());
    EXPECT_EQ(rocks.GetRadius(), 300u);

    rocks.OnCast(Game::AnimationEvent{});
    Actions::IncaBossRocks* child = Child<Actions::IncaBossRocks>();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->listening);
    EXPECT_FALSE(rocks.listening);
    ASSERT_EQ(child->schedule.size(), 5u);
    // The first rock lands 1.29 s after the cast; then the boss dies.
    actor_->Tick(1.3f);
    EXPECT_EQ(child->strikeIndex, 1);
    Game::GetLifeComponent(*shooter_)->Die(0, false);
    EXPECT_TRUE(child->ended);
    actor_->Tick(5.0f);
    EXPECT_EQ(Child<Actions::IncaBossRocks>(), nullptr);
}

}  // namespace
