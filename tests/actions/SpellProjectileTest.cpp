// Spell projectiles: separate hit sets, avoidance, the ball that strikes what lies
// around it, the spear that stops piercing, the pulse that stops hitting, and the
// scattered and heightless launches.
#include "ProjectileFixture.h"
#include "actions/projectiles/ProjectileSpells.h"
#include "actions/projectiles/SpellProjectile.h"
#include "objects/pathing/LineWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

namespace {

using namespace ProjectileTests;

// One logged hit. A target of 0 means the hit method was given no object, as when a bolt ends at
// its aim; the time is the fixture's clock at that moment.
struct Strike {
    uint8_t child;
    uint32_t target;
    float time;
    uint8_t strike = 0;
};

// A member whose hits the test sees; its children are of the same kind.
template <class Base> class Recorded : public Base {
public:
    // The log and clock are kept as pointers, so every clone writes to the same log and reads the
    // clock as it advances. Both must outlive the children.
    Recorded(Game::Actor& actor, std::vector<Strike>& log, const float& clock)
        : Base(actor, nullptr), log_(&log), clock_(&clock)
    {
    }
    // Without this override the children would be plain Base objects and their hits would go
    // unseen. The copy constructor is protected, so std::make_unique can't call it and new is used
    // directly.
    std::unique_ptr<Actions::ProjectileAction> Clone() const override
    {
        return std::unique_ptr<Actions::ProjectileAction>(new Recorded(*this));
    }
    void OnProjectileHit(Game::GameObject* target, bool continues) override
    {
        // The entry is written before the base method runs, so it holds the strike index from
        // before this hit: 0 for the first.
        log_->push_back({this->childIndex, target ? target->Id() : 0u, *clock_, this->strikeIndex});
        Base::OnProjectileHit(target, continues);
    }

protected:
    Recorded(const Recorded&) = default;
    std::vector<Strike>* log_;
    const float* clock_;
};

class RecordedBall : public Recorded<Actions::BallLightning> {
public:
    using Recorded::Recorded;
    // The inherited Clone would make a Recorded<BallLightning>, and the children would lose the
    // ApplyProjectileHit override below, through which the ball's strikes are logged.
    std::unique_ptr<Actions::ProjectileAction> Clone() const override
    {
        return std::unique_ptr<Actions::ProjectileAction>(new RecordedBall(*this));
    }
    void ApplyProjectileHit(Game::GameObject& object) override
    {
        log_->push_back({childIndex, object.Id(), *clock_});
        BallLightning::ApplyProjectileHit(object);
    }

private:
    RecordedBall(const RecordedBall&) = default;
};

class SpellProjectiles : public ProjectileWorld {
protected:
    // Ticks the world and the actor (which updates its running children).
    void Run(float seconds)
    {
        // The loop stops at the time limit or as soon as the actor has no background actions left,
        // whichever is first. A test that wants to know the flight ended by itself must check the
        // count afterwards.
        for (int frame = 0; frame * 0.05f < seconds && actor_->BackgroundActionCount() != 0; ++frame) {
            world_.GetObjectManager().Tick(0.05f);
            actor_->Tick(0.05f);
            // The clock moves after both ticks, so hits in the first frame of a fresh fixture are
            // logged at time 0.
            clock_ += 0.05f;
        }
    }
    int32_t SizeOf(const Game::GameObject& object)
    {
        return static_cast<const Game::Positioned&>(object.GetPositioned()).OccupantSize();
    }

    std::vector<Strike> log_;
    float clock_ = 0.0f;
};

TEST_F(SpellProjectiles, EveryBoltOfAVolleyHitsAndAnAvoidedTargetIsPassed)
{
    const Game::GameObject& target = Place(L"", {105, 100});
    stats_.Set(Actions::ProjectileStat::AdditionalProjectiles, 1);
    stats_.Set(Actions::ProjectileStat::PierceChance, 100);
    Recorded<Actions::Fireball> fireball(*actor_, log_, clock_);
    fireball.statsOverride = &stats_;
    EXPECT_EQ(fireball.GetProjectileObjectPath(), L"Metadata/Projectiles/Fireball");
    fireball.targetPoint = {106, 100};
    fireball.Fire(Game::AnimationEvent{});
    // Two bolts and no hit-set owner.
    EXPECT_EQ(actor_->BackgroundActionCount(), 2u);
    Run(5.0f);
    std::map<uint8_t, int> hitsByBolt;
    // Entries without an object are left out, as a bolt that pierces may also log its arrival.
    for (const Strike& s : log_)
        if (s.target == target.Id()) ++hitsByBolt[s.child];
    // Each bolt hits the target once, so a hit by one doesn't use the target up for the other.
    EXPECT_EQ(hitsByBolt, (std::map<uint8_t, int>{{1, 1}, {2, 1}}));

    // A target that always avoids is passed: the bolt ends at its aim without a hit.
    log_.clear();
    // The dodger stands on the other side of the shooter, out of the way of the first target, and
    // on the line to the aim at x = 40. The second fireball gets no statsOverride, so the extra
    // projectile and the pierce set above don't apply and one entry is expected.
    const Game::GameObject& dodger = Place(L"stat_861 = 100", {50, 100});
    Recorded<Actions::Fireball> second(*actor_, log_, clock_);
    second.targetPoint = {40, 100};
    second.Fire(Game::AnimationEvent{});
    Run(5.0f);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].target, 0u);
    (void)dodger;
}

TEST_F(SpellProjectiles, VariantStatPicksTheMonsterProjectile)
{
    Actions::Fireball fireball(*actor_, nullptr);
    fireball.statsOverride = &stats_;
    // Variants outside the known ones, such as 5 and -1, fall back to the plain fireball.
    const std::pair<int32_t, const wchar_t*> cases[] = {
        {0, L"Metadata/Projectiles/Fireball"},        {1, L"Metadata/Projectiles/GoldenFireball"},
        {4, L"Metadata/Projectiles/PyroPoisonFireball"}, {5, L"Metadata/Projectiles/Fireball"},
        {-1, L"Metadata/Projectiles/Fireball"},
    };
    for (const auto& [variant, path] : cases) {
        stats_.Set(Actions::ProjectileVariantStat, variant);
        EXPECT_EQ(fireball.GetProjectileObjectPath(), path) << variant;
    }
    stats_.Set(Actions::SkillStat::CannotCast, 1);
    EXPECT_FALSE(fireball.DoCanStart());
}

TEST_F(SpellProjectiles, TheBallReachesThirtyUnitsAndMoreWithAreaIncrease)
{
    EXPECT_EQ(Actions::BallLightningRadius(0), 30);
    EXPECT_EQ(Actions::BallLightningRadius(50), 45);
    // The radius is not clamped: -150 percent gives 30 * -0.5 = -15.
    EXPECT_EQ(Actions::BallLightningRadius(-150), -15);
    // Targets straight above the centre, their own size added to the reach.
    const Point centre{200, 200};
    std::vector<const Game::GameObject*> targets;
    // The gaps sit on both sides of each limit: 30 is just reached and 31 just missed at radius
    // 30, likewise 45 and 46 at radius 45.
    for (const int32_t gap : {30, 31, 45, 46}) {
        Game::GameObject& t = Place(L"", {200, 200});
        // The object is placed first and moved afterwards because its size, which is part of the
        // distance, can be read only once it exists.
        static_cast<Game::Positioned&>(t.GetPositioned()).Teleport({200, 200 + gap + SizeOf(t)});
        targets.push_back(&t);
    }
    Place(L"", {215, 200}, 1);  // a friend is never struck
    for (const auto& [area, struck] : {std::pair{0, 1u}, {50, 3u}}) {
        log_.clear();
        // A new ball for each radius, so strikes already made by the first don't hold back the
        // second. ZapAround is called directly, without a flight.
        RecordedBall ball(*actor_, log_, clock_);
        ball.ZapAround(centre, static_cast<uint32_t>(Actions::BallLightningRadius(area)), shooter_->Team());
        std::vector<uint32_t> ids;
        for (const Strike& s : log_) ids.push_back(s.target);
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < struck; ++i) expected.push_back(targets[i]->Id());
        // The order in which the ball finds its targets is not part of the check, so both lists
        // are sorted.
        std::sort(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected) << area;
    }
}

TEST_F(SpellProjectiles, TheBallStrikesEachTargetOncePer0Point8SecondsUntilItArrives)
{
    const Game::GameObject& a = Place(L"", {130, 110});
    const Game::GameObject& b = Place(L"", {170, 92});
    // Beyond the ball's end: never struck.
    const Game::GameObject& far = Place(L"", {300, 100});
    // A slow ball: 18.4 units a second.
    stats_.Set(Actions::ProjectileStat::ProjectileSpeed, -80);
    RecordedBall ball(*actor_, log_, clock_);
    ball.statsOverride = &stats_;
    ball.targetPoint = {200, 100};
    ball.Fire(Game::AnimationEvent{});
    EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
    Run(10.0f);
    // The ball goes about 100 units at 18.4 a second, some 5.4 s, so it has to end well inside the
    // 10 s limit.
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
    std::map<uint32_t, std::vector<float>> times;
    for (const Strike& s : log_) times[s.target].push_back(s.time);
    EXPECT_EQ(times.count(far.Id()), 0u);
    for (const Game::GameObject* t : {&a, &b}) {
        const std::vector<float>& list = times[t->Id()];
        ASSERT_GE(list.size(), 2u);
        for (size_t i = 1; i < list.size(); ++i) {
            EXPECT_GE(list[i] - list[i - 1], 0.8f - 1e-3f);
            // A strike falls on the first frame at or after 0.8 s, so with 0.05 s frames it can be
            // up to one frame late. The extra 0.001 absorbs float error in the summed clock.
            EXPECT_LE(list[i] - list[i - 1], 0.85f + 1e-3f);
        }
    }
    // The second target's strikes follow its own clock.
    EXPECT_GT(times[b.Id()].front(), times[a.Id()].front());
}

}  // namespace

namespace {

// The children a member's firing made, of the member's own class.
template <class Base> class Watched : public Recorded<Base> {
public:
    // The children are listed as raw pointers while the unique_ptr returned by Clone owns them.
    // They are valid only until the actor drops the finished child, so the tests use them before
    // calling Run.
    Watched(Game::Actor& actor, std::vector<Strike>& log, const float& clock, std::vector<Base*>& children)
        : Recorded<Base>(actor, log, clock), children_(&children)
    {
    }
    std::unique_ptr<Actions::ProjectileAction> Clone() const override
    {
        auto* copy = new Watched(*this);
        children_->push_back(copy);
        return std::unique_ptr<Actions::ProjectileAction>(copy);
    }

private:
    Watched(const Watched&) = default;
    std::vector<Base*>* children_;
};

Game::AnimationEvent Contact()
{
    Game::AnimationEvent event;
    event.name = "contact";
    // The event carries the name and its matching id, so a handler may go by either.
    event.id = Game::EventNameId16("contact");
    return event;
}

TEST_F(SpellProjectiles, TheIceSpearPiercesItsFirstStretchOnlyAndEachHitIsAStrike)
{
    // From the launch point (103, 100): 7, 11 and 15 units, then 40 and 57.
    std::vector<uint32_t> near;
    // The targets are placed in the order the spear meets them, so log entries can be compared by
    // index.
    for (const int32_t x : {110, 114, 118}) near.push_back(Place(L"", {x, 100}).Id());
    const Game::GameObject& stop = Place(L"", {143, 100});
    // This one stands behind the stopping target; a spear that still pierced there would log a
    // fifth entry.
    Place(L"", {160, 100});
    Recorded<Actions::IceSpear> spear(*actor_, log_, clock_);
    EXPECT_EQ(spear.hitFlags, Actions::HitFlag::Hostile | Actions::HitFlag::PassThrough);
    spear.targetPoint = {200, 100};
    spear.Fire(Game::AnimationEvent{});
    Run(5.0f);
    ASSERT_EQ(log_.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log_[i].target, near[i]);
        EXPECT_EQ(log_[i].strike, i);
    }
    // Past sqrt(408) = 20.2 units the spear stops at the next target.
    EXPECT_EQ(log_[3].target, stop.Id());
    EXPECT_EQ(log_[3].strike, 3);
}

TEST_F(SpellProjectiles, APulseStopsHittingAtItsProjectilesContact)
{
    const Game::GameObject& target = Place(L"", {150, 100});
    for (const bool contact : {false, true}) {
        log_.clear();
        std::vector<Actions::FreezingPulse*> children;
        Watched<Actions::FreezingPulse> pulse(*actor_, log_, clock_, children);
        pulse.targetPoint = {200, 100};
        pulse.Fire(Game::AnimationEvent{});
        ASSERT_EQ(children.size(), 1u);
        // No animated object to hear: nothing is registered.
        EXPECT_EQ(children[0]->animationListening, 0);
        // The event is handed straight to the child, as it listens to no animated object here.
        // After it the pulse passes the target and logs just its arrival, with target 0.
        if (contact) children[0]->OnProjectileAnimationEvent(Contact());
        Run(5.0f);
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_EQ(log_[0].target, contact ? 0u : target.Id()) << contact;
    }
}

TEST_F(SpellProjectiles, SprayAndShadowsAimAtTheirReachAndScatterAlikeOnEveryRun)
{
    EXPECT_EQ(Actions::PointAtReach({100, 100}, {300, 100}, 50.0f), (Point{150, 100}));
    EXPECT_EQ(Actions::PointAtReach({100, 100}, {100, 300}, 60.0f), (Point{100, 160}));
    // Equal points give no direction, so the start itself comes back. In the next case (30, 40) is
    // exactly 50 away and stays where it is.
    EXPECT_EQ(Actions::PointAtReach({100, 100}, {100, 100}, 50.0f), (Point{100, 100}));
    EXPECT_EQ(Actions::PointAtReach({0, 0}, {30, 40}, 50.0f), (Point{30, 40}));

    // The seed here is 7 + 1 + 0 = 8. Equal seeds must give the same scatter, so the result can be
    // worked out again from the same numbers.
    const Actions::SpreadLaunch a = Actions::RandomSpread(7, 1, 0, {300, 100}, {100, 100});
    const Actions::SpreadLaunch b = Actions::RandomSpread(7, 1, 0, {300, 100}, {100, 100});
    EXPECT_EQ(a.destination, b.destination);
    EXPECT_EQ(a.speedFactor, b.speedFactor);
    EXPECT_GE(a.speedFactor, 0.6f);
    EXPECT_LE(a.speedFactor, 1.4f);
    const double reach = std::hypot(a.destination.x - 100.0, a.destination.y - 100.0);
    // 10 * 150 / 200 = 7.5; the limit of 8 leaves room for rounding to whole units.
    EXPECT_NEAR(reach, 150.0, 1.5);
    // Within 10 units of the aim's direction at 200 units: about 7.5 units at 150.
    EXPECT_LE(std::abs(a.destination.y - 100), 8);
    // The seed is the sum: other numbers of the same sum scatter the same way.
    EXPECT_EQ(Actions::RandomSpread(6, 2, 0, {300, 100}, {100, 100}).destination, a.destination);
    // The sum is now 9 rather than 8, so the scatter must differ.
    EXPECT_NE(Actions::RandomSpread(8, 1, 0, {300, 100}, {100, 100}).speedFactor, a.speedFactor);

    Actions::TotemFireSpray spray(*actor_, nullptr);
    spray.targetPoint = {300, 100};
    spray.Fire(Game::AnimationEvent{});
    // Fire rewrites the action's own aim: the spray's ends 50 units from (100, 100), the shadows'
    // below 60 units.
    EXPECT_EQ(spray.targetPoint, (Point{150, 100}));
    EXPECT_EQ(spray.GetRadius(), 45u);
    Actions::ShadowProjectiles shadows(*actor_, nullptr);
    shadows.targetPoint = {300, 100};
    shadows.Fire(Game::AnimationEvent{});
    EXPECT_EQ(shadows.targetPoint, (Point{160, 100}));
    Run(5.0f);
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
}

TEST_F(SpellProjectiles, ShadowsStrikeOnHitsUntilTheirProjectilesContact)
{
    Actions::ShadowProjectiles shadows(*actor_, nullptr);
    // Called without a flight or a target: a hit still counts as a strike.
    shadows.OnProjectileHit(nullptr, true);
    EXPECT_EQ(shadows.strikeIndex, 1);
    shadows.OnProjectileAnimationEvent(Contact());
    // The contact event counts one last strike itself and closes the count, so the hit that
    // follows leaves the index at 2.
    EXPECT_EQ(shadows.strikeIndex, 2);
    EXPECT_EQ(shadows.strikePending, 0);
    shadows.OnProjectileHit(nullptr, false);
    EXPECT_EQ(shadows.strikeIndex, 2);
}

TEST_F(SpellProjectiles, TheArcticBreathFliesWithoutAHeight)
{
    std::vector<Actions::ArcticBreath*> children;
    Watched<Actions::ArcticBreath> breath(*actor_, log_, clock_, children);
    breath.targetPoint = {200, 100};
    breath.Fire(Game::AnimationEvent{});
    ASSERT_EQ(children.size(), 1u);
    // The child's object is read before Run, while the child is certain to be held by the actor.
    const auto& place = static_cast<const Game::Positioned&>(children[0]->projectileObject->GetPositioned());
    EXPECT_EQ(place.Height(), Game::NoHeight);
    EXPECT_EQ(place.Z(), FLT_MAX);
    // The flight is played out so that a projectile without a height is also ticked, while the
    // local action and list still exist.
    Run(5.0f);
}

}  // namespace
