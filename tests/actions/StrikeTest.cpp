// Melee strikes on an actor over a real world: which object a strike picks, the line
// search past mines and walls, the hit at contact and each strike's animation and time.
#include "StrikeFixture.h"
#include "actions/ActionFactoryRegistry.h"
#include "actions/ActionRegistration.h"
#include "actions/attacks/Cleave.h"
#include "actions/attacks/StrikeAction.h"
#include "objects/ActorTestSupport.h"
#include "objects/AnimationMetadata.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/WorldFixture.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace StrikeTests;

// Exercises melee, cleave and sweep actions against placed objects, with the test playing the part
// of the animation and the server. Begin picks a melee target and plays the clip; an event then
// either lands a melee strike at once or makes a cleave or sweep collect its targets, which later
// updates strike as the swing reaches them. A hit applies only if it was filed under the action's
// sequence and current strike index, so tests file hits before they are due. The actor records
// animation kinds, clip times and applied ids, and these lists are cleared where one test runs
// several actions.
TEST_F(Strikes, ATargetWithinReachPlusSlackIsKeptAndOneUnitFurtherIsSearchedForOnTheLine)
{
    struct Case {
        bool inPlace;
        uint32_t gap;
        bool kept;
    };
    // Reach is 20. A strike free to move keeps a target up to 10 units further, so 30 stays and 31
    // is lost; one standing still gets 1 unit, so 21 stays and 22 is lost.
    const Case cases[] = {{false, 30, true}, {false, 31, false}, {true, 21, true}, {true, 22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inPlace << " " << c.gap);
        // Placed anywhere first, because XAtGap needs the object's size to turn a box gap into a
        // distance between centres.
        Game::GameObject& enemy = Place(L"", {0, 0});
        sizeLessOne_ = Placed(enemy).SizeLessOne();
        ASSERT_TRUE(Placed(enemy).Teleport({XAtGap(c.gap), 100}));
        ASSERT_EQ(Utility::BoxDistance(Placed(*owner_).Position(), Placed(enemy).Position(),
                                       Placed(*owner_).SizeLessOne(), Placed(enemy).SizeLessOne()),
                  c.gap);
        auto strike = Strike();
        strike->flags = c.inPlace ? Actions::ActionFlag::StandStill : 0;
        strike->SetTargetObject(&enemy);
        strike->targetPoint = Placed(enemy).Position();
        strike->Begin();
        // The line search reaches only about the reach: the enemy beyond it is lost.
        EXPECT_EQ(strike->target, c.kept ? &enemy : nullptr);
        EXPECT_EQ(strike->targetPoint, Placed(enemy).Position());
        // Clears the line for the next case; types_ grows with each object placed, so the parked
        // enemies get different spots.
        ASSERT_TRUE(Placed(enemy).Teleport({300, 300 + static_cast<int32_t>(types_)}));
    }
}

TEST_F(Strikes, ATargetNearerThanTheMinimumIsSearchedForAgainAlongTheAim)
{
    stats_.Set(Actions::SkillStat::MinimumReach, 5);
    // Only 3 units from the owner, so it is under the minimum of 5 and is not simply kept when
    // given as the target.
    Game::GameObject& near = Place(L"", {100, 103});
    Game::GameObject& ahead = Place(L"", {112, 100});
    for (const bool aimAtNear : {true, false}) {
        auto strike = Strike();
        strike->SetTargetObject(&near);
        strike->targetPoint = aimAtNear ? Point{100, 110} : Point{130, 100};
        strike->Begin();
        // The search has no minimum: aimed back at the near target it finds it again.
        EXPECT_EQ(strike->target, aimAtNear ? &near : &ahead);
    }
}

TEST_F(Strikes, TheLineStopsAtAWallAndSkipsMinesTrapsAndTheDead)
{
    Game::GameObject& enemy = Place(L"", {115, 100});
    auto pick = [&](Point aim) {
        // No target is set, so what Begin leaves in target comes from the line search alone.
        auto strike = Strike();
        strike->targetPoint = aim;
        strike->Begin();
        return strike->target;
    };
    EXPECT_EQ(pick({115, 100}), &enemy);
    // Aimed at its own spot the strike searches nothing.
    EXPECT_EQ(pick({100, 100}), nullptr);

    // Layer 1 at 2 lets the line through; below 2 stops it before the enemy.
    const uint8_t open = map_.GetGridLayerValue(108, 100, 1);
    map_.SetGridLayerValue(108, 100, 1, 2);
    EXPECT_EQ(pick({115, 100}), &enemy);
    map_.SetGridLayerValue(108, 100, 1, 1);
    EXPECT_EQ(pick({115, 100}), nullptr);
    // The cell must be open again, or the picks below would find nothing, whatever stands behind
    // it.
    map_.SetGridLayerValue(108, 100, 1, open);

    // Nearer objects that the line test refuses leave the enemy to be found.
    Place(L"stat_339 = 1", {104, 100});
    Place(L"stat_903 = 1", {106, 100});
    Game::GameObject& corpse = Place(L"", {108, 100});
    Game::GetLifeComponent(corpse)->LifeOf().SetCurrent(0);
    // This team differs from the owner's 1 in its top bit alone, and such an object is passed over
    // too.
    Place(L"", {110, 100}, 0x81);
    EXPECT_EQ(pick({115, 100}), &enemy);
    // A living thing without an Actor component is struck (no other search takes it).
    Game::GameObject& prop = PlaceWith(L"Stats { stat_248 = 10 }\r\nLife { }\r\n", {112, 100});
    EXPECT_EQ(pick({115, 100}), &prop);
}

TEST_F(Strikes, ContactAppliesTheWaitingHitWithinReachAndAlwaysFinishesTheStrike)
{
    Game::GameObject& enemy = Place(L"", {108, 100});
    for (const bool movedAway : {false, true}) {
        actor_->applied.clear();
        auto strike = Strike();
        strike->SetTargetObject(&enemy);
        strike->Begin();
        ASSERT_EQ(strike->target, &enemy);
        // Sequence 4 and strike 0 match what Strike() sets and where a new strike starts counting;
        // with other numbers contact would find no hit.
        AddHit(*actor_, 4, 0, enemy);
        // Moved only after Begin, so the strike has its target already and reach is tested afresh
        // at contact, with 60 units between them.
        if (movedAway) ASSERT_TRUE(Placed(enemy).Teleport({160, 100}));
        SendEvent(*strike, "contact");
        EXPECT_EQ(strike->strikeLanded, !movedAway);
        EXPECT_EQ(strike->strikeIndex, 1);
        // Out of reach the hit waits for the server; within reach contact applies it.
        EXPECT_EQ(actor_->applied, movedAway ? std::vector<uint32_t>{} : std::vector<uint32_t>{enemy.Id()});
        actor_->ResolvePendingHit({4, 0, 0, enemy.Id()}, false);
        ASSERT_TRUE(Placed(enemy).Teleport({108, 100}));
    }
}

TEST_F(Strikes, EachRegisteredStrikePlaysItsKindForItsTime)
{
    Actions::RegisterActionTypes();
    stats_.Set(Actions::SkillStat::AttackTimeOff, 600);
    stats_.Set(Actions::SkillStat::AttackSpeedMain, 15);
    stats_.Set(Actions::SkillStat::AttackSpeedOff, 20);
    struct Case {
        const char* name;
        const char* typeName;
        uint32_t kind;
        float seconds;
    };
    // The main hand's 800 ms at 15 % more speed give 0.8 / 1.15, about 0.696 s; only DualStrike
    // also counts the off hand, (800 + 600) / 2 = 700 ms.
    const Case cases[] = {
        {"Melee", "Melee", 1, 0.8f / 1.15f},
        {"Backstab", "Backstab", 1, 0.8f / 1.15f},
        {"Puncture", "Melee", 1, 0.8f / 1.15f},
        {"Frenzy", "Frenzy", 43, 0.8f / 1.15f},
        {"GlacialHammer", "GlacialHammer", 34, 0.8f / 1.15f},
        {"DoubleStrike", "DoubleStrike", 13, 0.8f / 1.15f},
        // Both hands' times averaged, and their speeds: (15 + 20) / 2 is 17.
        {"DualStrike", "DualStrike", 31, 0.7f / 1.17f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Actions::Action> action =
            Actions::CreateActionFromRegistry(Actions::NameId16(c.name), *actor_, nullptr);
        auto* strike = dynamic_cast<Actions::MeleeStrike*>(action.get());
        ASSERT_NE(strike, nullptr);
        EXPECT_EQ(strike->typeId, Actions::NameId16(c.typeName));
        strike->statsOverride = &stats_;
        strike->targetPoint = {130, 100};
        actor_->kinds.clear();
        actor_->seconds.clear();
        strike->Begin();
        ASSERT_EQ(actor_->kinds.size(), 1u);
        EXPECT_EQ(actor_->kinds[0], c.kind);
        EXPECT_NEAR(actor_->seconds[0], c.seconds, 1e-5f);
    }
}

TEST_F(Strikes, CleaveReachesTwentyUnitsScaledByTheAreaIncrease)
{
    const int32_t size = Placed(*owner_).SizeLessOne();
    for (const auto& [increase, radius] : {std::pair{0, 20u}, std::pair{50, 30u}}) {
        stats_.Set(Actions::SkillStat::AreaOfEffect, increase);
        Actions::Cleave cleave(*actor_, nullptr);
        cleave.statsOverride = &stats_;
        // An increase of 50 gives 20 x 150 / 100 = 30; the distance to strike from is that radius
        // less 6 and the owner's size.
        EXPECT_EQ(cleave.Radius(), radius);
        EXPECT_EQ(cleave.GetMaximumDistance(), radius - 6u - static_cast<uint32_t>(size));
    }
}

TEST_F(Strikes, CleaveHitsInSwingOrderAsTheSwingPassesEachTarget)
{
    // Aimed east: the swing runs from the north side (key -1) through ahead (0) to the
    // south side (key 1); an object slightly behind the owner is left out.
    Game::GameObject& north = Place(L"", {100, 90});
    Game::GameObject& ahead = Place(L"", {110, 100});
    Game::GameObject& south = Place(L"", {100, 110});
    Game::GameObject& behind = Place(L"", {99, 110});
    Actions::Cleave cleave(*actor_, nullptr);
    cleave.statsOverride = &stats_;
    cleave.sequenceId = 6;
    cleave.targetPoint = {130, 100};
    // The object behind gets a hit as well, so its absence from the applied list shows that the
    // swing left it out.
    for (const Game::GameObject* target : {&north, &ahead, &south, &behind}) AddHit(*actor_, 6, 0, *target);
    cleave.Begin();
    SendEvent(cleave, "begin");
    EXPECT_EQ(cleave.hitCount, 3u);
    // The swing lasts 0.3 s: the sides are reached at about 18 % and 82 %, ahead at half.
    struct Step {
        float until;
        std::vector<uint32_t> applied;
    };
    // Each list is cumulative. With 0.3 s for the swing, the north side falls due near 0.054 s,
    // ahead at 0.15 s and the south side near 0.246 s, and the steps sit just before and after
    // those times.
    const Step steps[] = {
        {0.053f, {}},
        {0.056f, {north.Id()}},
        {0.149f, {north.Id()}},
        {0.151f, {north.Id(), ahead.Id()}},
        {0.244f, {north.Id(), ahead.Id()}},
        {0.247f, {north.Id(), ahead.Id(), south.Id()}},
    };
    for (const Step& step : steps) {
        cleave.Update(step.until - cleave.swingTime);
        EXPECT_EQ(actor_->applied, step.applied) << step.until;
    }
    SendEvent(cleave, "end");
    EXPECT_EQ(cleave.strikeIndex, 1);
    EXPECT_EQ(actor_->applied.size(), 3u);
    actor_->ResolvePendingHit({6, 0, 0, behind.Id()}, false);
}

TEST_F(Strikes, ASecondCleaveSwingCollectsAgainUnderTheNextStrike)
{
    Game::GameObject& ahead = Place(L"", {110, 100});
    Actions::Cleave cleave(*actor_, nullptr);
    cleave.statsOverride = &stats_;
    cleave.sequenceId = 7;
    // One repeat means two swings; the count falls to 0 after the first and to -1 after the
    // second.
    cleave.repeatCount = cleave.repeatsLeft = 1;
    cleave.targetPoint = {130, 100};
    // Filed for strike 1 alone, which tells the swings apart: the first passes the target without
    // applying anything.
    AddHit(*actor_, 7, 1, ahead);
    cleave.Begin();
    SendEvent(cleave, "begin");
    cleave.Update(0.2f);
    // The first swing's hit was not filed: nothing applies.
    EXPECT_TRUE(actor_->applied.empty());
    // No end event is sent here: completion by itself moves on to the next strike and empties the
    // collected targets, which the next begin fills again.
    cleave.OnAnimationComplete();
    EXPECT_EQ(cleave.strikeIndex, 1);
    EXPECT_EQ(cleave.hitCount, 0u);
    SendEvent(cleave, "begin");
    EXPECT_EQ(cleave.hitCount, 1u);
    cleave.Update(0.2f);
    EXPECT_EQ(actor_->applied, std::vector<uint32_t>{ahead.Id()});
    cleave.OnAnimationComplete();
    EXPECT_EQ(cleave.repeatsLeft, -1);
}

TEST_F(Strikes, ADualWieldingCleaveAveragesBothHandsTimesAndSpeeds)
{
    stats_.Set(Actions::SkillStat::DualWielding, 1);
    stats_.Set(Actions::SkillStat::AttackTimeOff, 1000);
    stats_.Set(Actions::SkillStat::AttackSpeedMain, 15);
    stats_.Set(Actions::SkillStat::AttackSpeedOff, 20);
    Actions::Cleave cleave(*actor_, nullptr);
    cleave.statsOverride = &stats_;
    cleave.targetPoint = {130, 100};
    cleave.Begin();
    ASSERT_EQ(actor_->kinds, std::vector<uint32_t>{8});
    // (800 + 1000) / 2 = 900 ms at (15 + 20) / 2 = 17 % more speed, the half being dropped, is
    // about 0.769 s.
    EXPECT_NEAR(actor_->seconds[0], 0.9f / 1.17f, 1e-5f);
    // A swing of 0.3 s x f: ahead is reached at half of it.
    Game::GameObject& ahead = Place(L"", {110, 100});
    AddHit(*actor_, 0, 0, ahead);
    // Targets are collected at this event and not by Begin, so an object placed after Begin is
    // still hit.
    SendEvent(cleave, "begin");
    // The swing shortens with the clip to 0.3 / 1.17, about 0.256 s, so halfway comes near 0.128
    // s; the two updates end 1 ms on either side of it.
    cleave.Update(0.15f / 1.17f - 0.001f);
    EXPECT_TRUE(actor_->applied.empty());
    cleave.Update(0.002f);
    EXPECT_EQ(actor_->applied, std::vector<uint32_t>{ahead.Id()});
}

TEST_F(Strikes, SweepReachesByAreaAndWalksNoCloserThan120WithoutATarget)
{
    Game::GameObject& enemy = Place(L"", {110, 100});
    // 14 is 20 less 6 and 34 is 40 less 6: the increase of 100 doubles the radius before the 6
    // comes off.
    for (const auto& [increase, withTarget] : {std::pair{0, 14u}, std::pair{100, 34u}}) {
        stats_.Set(Actions::SkillStat::AreaOfEffect, increase);
        Actions::Sweep sweep(*actor_, nullptr);
        sweep.statsOverride = &stats_;
        EXPECT_EQ(sweep.GetMaximumDistance(), 120u);
        sweep.SetTargetObject(&enemy);
        EXPECT_EQ(sweep.GetMaximumDistance(), withTarget);
    }
}

TEST_F(Strikes, SweepGoesAroundTheOwnerAtAFixedRateAndNotThroughWalls)
{
    // Facing east: ahead is met after 0.15 s, straight behind after about 0.33 s.
    Game::GameObject& ahead = Place(L"", {110, 100});
    Game::GameObject& behind = Place(L"", {90, 100});
    Game::GameObject& walled = Place(L"", {100, 85});
    // This cell lies on the straight line from the owner to the object at y = 85, whose hit is
    // filed too, so only the wall keeps it out.
    map_.SetGridLayerValue(100, 92, 1, 0);
    // Doubling the attack speed must not move the times below: a sweep's swing, unlike a cleave's,
    // keeps its own rate.
    stats_.Set(Actions::SkillStat::AttackSpeedMain, 100);
    Actions::Sweep sweep(*actor_, nullptr);
    sweep.statsOverride = &stats_;
    sweep.targetPoint = {130, 100};
    for (const Game::GameObject* target : {&ahead, &behind, &walled}) AddHit(*actor_, 0, 0, *target);
    sweep.Begin();
    SendEvent(sweep, "contact");
    EXPECT_EQ(sweep.hitCount, 2u);
    struct Step {
        float until;
        std::vector<uint32_t> applied;
    };
    const Step steps[] = {
        {0.149f, {}},
        {0.151f, {ahead.Id()}},
        {0.329f, {ahead.Id()}},
        {0.335f, {ahead.Id(), behind.Id()}},
    };
    for (const Step& step : steps) {
        sweep.Update(step.until - sweep.swingTime);
        EXPECT_EQ(actor_->applied, step.applied) << step.until;
    }
    actor_->ResolvePendingHit({0, 0, 0, walled.Id()}, false);
}

TEST(SwingKeys, NumbersAscendAndKeysThatAreNoNumbersSortLast)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> keys = {0.5f, nan, -1.0f, nan, 0.0f};
    // std::sort needs a strict weak ordering, which plain < is not once NaN is among the keys: NaN
    // would count as equal to every number, though the numbers differ from each other.
    std::sort(keys.begin(), keys.end(), Actions::SwingKeyBefore);
    EXPECT_EQ(keys[0], -1.0f);
    EXPECT_EQ(keys[1], 0.0f);
    EXPECT_EQ(keys[2], 0.5f);
    EXPECT_TRUE(std::isnan(keys[3]) && std::isnan(keys[4]));
    EXPECT_FALSE(Actions::SwingKeyBefore(nan, nan));
    EXPECT_FALSE(Actions::SwingKeyBefore(nan, 1.0f));
}

}  // namespace
