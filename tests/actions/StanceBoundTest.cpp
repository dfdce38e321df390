// The boss's stance-bound abilities: the stances they need, where the explosion shows,
// whom the laser hits, and where the travel brings the boss.
#include "ProjectileFixture.h"
#include "actions/ActionRegistration.h"
#include "actions/monsters/StanceBound.h"
#include "objects/Positioned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace ProjectileTests;

// Drives three boss actions by hand: a test sets the target point or object, calls the cast,
// strike or update step itself, and reads the result from the action, the actor or the world. The
// stance on the shared actor links the steps, since it decides whether the explosion and the
// travel may start, and an arriving travel changes it. The laser test depends instead on hits
// filed beforehand, which the strike takes from the actor's pending set. Coordinates assume a boss
// standing at (100, 100).
class ExplosionProbe : public Actions::IncaBossExplosion {
public:
    using IncaBossExplosion::IncaBossExplosion;
    void ShowExplosion(Utility::Point at, int32_t look) override { shown.emplace_back(at, look); }
    std::vector<std::pair<Point, int32_t>> shown;
};

class StanceBound : public SkilledWorld {
protected:
    StanceBound() { UseBossStances(); }
    // Files a hit for the object under sequence 0 and strike 0, the numbers of a new action that
    // was given none, so a strike on that object finds it waiting.
    void Wait(uint32_t id)
    {
        Game::HitRecord hit;
        hit.target = id;
        actor_->AddPendingHit(hit);
    }
    static Game::Positioned& Placed(Game::GameObject& object)
    {
        return static_cast<Game::Positioned&>(object.GetPositioned());
    }
};

TEST_F(StanceBound, TheExplosionNeedsStanceTwoAndShowsTwentySixUnitsTowardsTheAim)
{
    ExplosionProbe explosion(*actor_, skill_.get());
    explosion.targetPoint = {100, 100};
    EXPECT_FALSE(explosion.DoCanStart());
    actor_->SetStanceByName(L"stance2");
    EXPECT_TRUE(explosion.DoCanStart());

    // Aimed at the boss itself: along +x.
    explosion.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(explosion.direction, (Point{100, 0}));
    // The aim is 60 units away, yet the direction comes out 100 long: only the bearing counts, and
    // the explosion shows at y = 100 - 26 = 74.
    explosion.targetPoint = {100, 40};
    explosion.OnCast(Game::AnimationEvent{});
    EXPECT_EQ(explosion.direction, (Point{0, -100}));
    using Shown = std::vector<std::pair<Point, int32_t>>;
    EXPECT_EQ(explosion.shown, (Shown{{{126, 100}, 19}, {{100, 74}, 19}}));
    EXPECT_EQ(explosion.explosionCount, 2);
    EXPECT_EQ(explosion.strikeIndex, 2);
}

TEST_F(StanceBound, TheLaserHitsWhatItsTwoWalksFindOnceAndTwentyAtMost)
{
    std::vector<Game::GameObject*> row;
    for (int i = 0; i < 21; ++i) {
        // The row runs from x = 110 to 310, so the twentieth object stands at 300, well past the
        // aim at 200: the line does not end at the target point.
        row.push_back(&Place(L"", {110 + 10 * i, 100}));
        Wait(row.back()->Id());
    }
    // The ally stands nearest of all and the other object 20 units off the line; neither may use
    // up one of the twenty places.
    Game::GameObject& ally = Place(L"", {105, 102}, 1);
    Game::GameObject& aside = Place(L"", {150, 120});
    Actions::IncaBossLaser laser(*actor_, skill_.get());
    laser.targetPoint = {200, 100};
    const std::vector<uint32_t> ids = laser.StrikeLine();
    ASSERT_EQ(ids.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ids[i], row[i]->Id()) << i;
        EXPECT_FALSE(actor_->PendingHits().contains(Game::HitKey{0, 0, 0, row[i]->Id()})) << i;
    }
    // A hit is taken only for a struck target; the twenty-first keeps its own.
    EXPECT_TRUE(actor_->PendingHits().contains(Game::HitKey{0, 0, 0, row[20]->Id()}));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ally.Id()) + std::count(ids.begin(), ids.end(), aside.Id()), 0);
    EXPECT_EQ(laser.strikeIndex, 1);
    // Aimed at the boss itself there is no line.
    laser.targetPoint = {100, 100};
    EXPECT_TRUE(laser.StrikeLine().empty());
}

TEST_F(StanceBound, TheTravelTakesTheBossToItsTargetOrKeepsItWhereItStood)
{
    Game::GameObject& hostile = Place(L"", {200, 100});
    SetStat(Actions::StanceBoundConstants::TravelTimeStat, 500);
    // Chosen so that this number plus the boss's id is even, as the parity of that sum picks the
    // stance on arrival: stance2 when even, stance3 when odd.
    const uint16_t even = (shooter_->Id() & 1u) != 0 ? 1 : 0;
    {
        Actions::IncaBossTravel travel(*actor_, skill_.get());
        EXPECT_TRUE(travel.DoCanStart());
        travel.sequenceId = even;
        travel.SetTargetObject(&hostile);
        body_.speed = 0.8f;
        travel.OnCast(Game::AnimationEvent{});
        EXPECT_FLOAT_EQ(body_.speed, 0.0f);
        EXPECT_FALSE(Placed(*shooter_).Flags() & Game::Positioned::BlockingFlag);
        // Two steps of 0.3 s straddle the 500 ms travel: at 0.3 s the boss is still under way, at
        // 0.6 s it has arrived.
        travel.Update(0.3f);
        EXPECT_TRUE(actor_->IsInStance(L"default"));
        travel.Update(0.3f);
        EXPECT_TRUE(actor_->IsInStance(L"stance2"));
        EXPECT_FALSE(travel.DoCanStart());
        EXPECT_TRUE(Placed(*shooter_).Flags() & Game::Positioned::BlockingFlag);
        // The cast set the speed to 0 and stopped the boss blocking; arrival must give both back.
        EXPECT_FLOAT_EQ(body_.speed, 0.8f);
        EXPECT_EQ(actor_->kinds.back(), Actions::StanceBoundConstants::EmergeKind);
        // Next to the hostile, facing it.
        const Point at = Placed(*shooter_).Position();
        EXPECT_NE(at, (Point{200, 100}));
        EXPECT_LE(std::abs(at.x - 200) + std::abs(at.y - 100), 4) << at.x << ' ' << at.y;
        EXPECT_FLOAT_EQ(Placed(*shooter_).Rotation(), Game::ReduceRotation(Game::FacingAngle(at, {200, 100})));
    }
    actor_->SetStanceByName(L"default");
    const Point before = Placed(*shooter_).Position();
    // An odd travel, and one of no time: it arrives at the next update, where it stood.
    SetStat(Actions::StanceBoundConstants::TravelTimeStat, 0);
    Actions::IncaBossTravel travel(*actor_, skill_.get());
    travel.sequenceId = static_cast<uint16_t>(even + 1);
    travel.SetTargetObject(&hostile);
    travel.OnCast(Game::AnimationEvent{});
    travel.Update(0.01f);
    EXPECT_TRUE(actor_->IsInStance(L"stance3"));
    EXPECT_EQ(Placed(*shooter_).Position(), before);
}

TEST_F(StanceBound, OnlyTheTravelHasASharedFactory)
{
    const auto rows = Actions::ActionRegistrations();
    const auto named = [&](std::string_view name) {
        return std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
    };
    // Asserted, not expected, because the next statement dereferences the iterator.
    ASSERT_NE(named("IncaBossTravel"), rows.end());
    EXPECT_NE(dynamic_cast<Actions::IncaBossTravel*>(named("IncaBossTravel")->factory(*actor_, skill_.get()).get()),
              nullptr);
    EXPECT_EQ(named("IncaBossExplosion"), rows.end());
    EXPECT_EQ(named("IncaBossLaser"), rows.end());
}

}  // namespace
