// Projectiles: the firing arithmetic as golden values, and volleys, pierces, forks and
// chains flown frame by frame over a real world's tile map.
#include "ProjectileFixture.h"
#include "actions/ActionFactoryRegistry.h"
#include "actions/projectiles/ProjectileAction.h"
#include "actions/projectiles/ProjectileAttack.h"
#include "actions/projectiles/ProjectileGeometry.h"
#include "objects/ActorTestSupport.h"
#include "objects/AnimationMetadata.h"
#include "objects/Life.h"
#include "objects/WorldFixture.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace TestObjects;
using namespace ProjectileTests;
using namespace Actions::Projectiles;
using Utility::Point;
using Utility::PointF;

// Gives the signed angle in radians from a to b as seen from start. The difference is not wrapped
// to a half turn either way, which is enough here because the aim lies along +x, where its own
// atan2 is 0.
float AngleBetween(PointF start, PointF a, PointF b)
{
    return std::atan2(b.y - start.y, b.x - start.x) - std::atan2(a.y - start.y, a.x - start.x);
}

TEST(ProjectileGeometry, AZeroAimTakesTheSeededDirectionAndANearAimIsPushedOut)
{
    // The seed of child 0, sequence 5, no chain, no repeats, owner 7.
    const uint32_t seed = DirectionSeed(0, 5, 0, 0, 7);
    // With child, chain and repeats at 0, just two terms are left: 5 x 2351 + 7 x 3255 = 11755 +
    // 22785 = 34540.
    EXPECT_EQ(seed, 5u * 2351u + 7u * 3255u);
    const float theta = SeededAngle(seed);
    // Sine goes to x and cosine to y, and the casts cut toward zero. Swapping the two or rounding
    // instead would shift the expected target by whole units.
    const Point step{static_cast<int32_t>(std::sin(theta) * 60.0f), static_cast<int32_t>(std::cos(theta) * 60.0f)};
    const PointF own = ToDrawn({100, 100});
    // The target is the shooter's own position, so there is no direction to take from it and the
    // seed has to supply one.
    const FireGeometry zero = AimAndStart({100, 100}, own, seed);
    EXPECT_EQ(zero.target, (Point{100 + step.x, 100 + step.y}));
    // The start lies 30 units from the shooter, half of the 60 unit step, whichever way the seed
    // points.
    EXPECT_NEAR(std::hypot(zero.start.x - own.x, zero.start.y - own.y), 30.0f, 1e-3f);

    // 20 drawn units away: pushed to 60 along the same line, the target point kept.
    const FireGeometry near = AimAndStart({100, 100}, {own.x - 20.0f, own.y}, seed);
    // Just the aim is pushed out. The target point stays at (100, 100), although it is nearer than
    // the 60 units.
    EXPECT_EQ(near.target, (Point{100, 100}));
    EXPECT_NEAR(near.aim.x - (own.x - 20.0f), 60.0f, 1e-3f);
    EXPECT_NEAR(near.start.x - (own.x - 20.0f), 30.0f, 1e-3f);
    // Every participant draws the same direction.
    EXPECT_EQ(SeededAngle(seed), theta);
    // The child index alone differs here, so two projectiles of one action that both lack a
    // direction do not leave along the same line.
    EXPECT_NE(SeededAngle(DirectionSeed(1, 5, 0, 0, 7)), theta);
}

TEST(ProjectileGeometry, VolleysFanOutByTheNeighbourAngle)
{
    struct Case {
        int32_t count;
        float distance;
        std::vector<float> angles;
    };
    // The angles are offsets from the aim, spread evenly about it. An odd count has one projectile
    // on the aim. An even count has none there: two at 100 are atan(0.6) = 0.5404 apart, so each
    // sits 0.2702 to its side. For seven, 120 degrees over six gaps is 2.0944 / 6 = 0.3491.
    const std::vector<Case> cases = {
        {3, 600.0f, {-0.14279966f, 0.0f, 0.14279966f}},
        {2, 100.0f, {-0.27020916f, 0.27020916f}},
        // Seven at 100: 120 degrees over six gaps is less than atan(0.6) and wins.
        {7, 100.0f, {-1.0471976f, -0.6981317f, -0.3490658f, 0.0f, 0.3490658f, 0.6981317f, 1.0471976f}},
    };
    const PointF start{500.0f, 500.0f};
    for (const Case& c : cases) {
        const PointF aim{start.x + c.distance, start.y};
        const auto points = SpreadVolley(start, aim, c.count);
        ASSERT_EQ(points.size(), c.angles.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(AngleBetween(start, aim, points[i]), c.angles[i], 1e-3f) << c.count << " #" << i;
            // The points are the aim turned about the start, so the fan keeps the aim's distance
            // and no projectile gets a shorter line than its neighbours.
            EXPECT_NEAR(std::hypot(points[i].x - start.x, points[i].y - start.y), c.distance, 1e-2f);
        }
    }
    // A count of zero or below gives an empty volley. A negative count must not reach a container
    // size, where it would turn into a huge unsigned number.
    EXPECT_TRUE(SpreadVolley(start, {600.0f, 500.0f}, 0).empty());
    EXPECT_TRUE(SpreadVolley(start, {600.0f, 500.0f}, -3).empty());
}

TEST(ProjectileGeometry, ShortFlightsGo150UnitsAndCountsKeepChildIndicesIn8Bits)
{
    const PointF start = ToDrawn({100, 100});
    // The last argument chooses the end of the flight: true stops at the aim, x = 140, while false
    // keeps the direction and goes 150 units from the start, x = 250.
    const Flight toAim = PlanFlight(0.0f, start, 0.0f, 0.0f, ToDrawn({140, 100}), true);
    EXPECT_EQ(toAim.start, (Point{100, 100}));
    EXPECT_EQ(toAim.destination, (Point{140, 100}));
    const Flight fixed = PlanFlight(0.0f, start, 0.0f, 0.0f, ToDrawn({140, 100}), false);
    EXPECT_EQ(fixed.destination, (Point{250, 100}));
    // No line to follow: the destination stays where it is.
    const Flight still = PlanFlight(0.0f, start, 0.0f, 0.0f, start, false);
    EXPECT_EQ(still.destination, (Point{100, 100}));
    // Heights: trunc(-e x 0.128) less the ground's.
    const Flight high = PlanFlight(-100.0f, start, -50.0f, -25.0f, ToDrawn({140, 100}), true);
    // Both parts are cut to whole numbers before they are added: 12.8 gives 12 and 6.4 gives 6, so
    // 18. Adding first would give 19.2 and so 19. The destination shows the same, with 12 + 3 = 15
    // instead of 16.
    EXPECT_EQ(high.startHeight, 12 + 6);
    EXPECT_EQ(high.destinationHeight, 12 + 3);

    EXPECT_EQ(CapVolley(3, 0), 3);
    // The second argument is the child index the volley counts on from, and the cap is 254 less
    // that index. From 250 there is room for 4: a hit-set owner at 251 and projectiles at 252 to
    // 255, the last index 8 bits can hold.
    EXPECT_EQ(CapVolley(1000000, 0), 254);
    EXPECT_EQ(CapVolley(1000000, 250), 4);
    // 254 - 255 is -1, which has to come out as 0 and not as a negative count.
    EXPECT_EQ(CapVolley(5, 255), 0);
    EXPECT_EQ(CapVolley(-2, 0), 0);
}

TEST(ProjectileGeometry, PierceRollsAreFixedByTheKeyAndTheChance)
{
    EXPECT_EQ(ParkMiller(1), 16807);
    // 127773 x 16807 = 2147480811 is the last product that stays below the modulus 2147483647, so
    // this input sits right at the edge where the reduction begins to matter.
    EXPECT_EQ(ParkMiller(127773), 2147483647 - 2836);
    int pierced = 0;
    for (uint32_t id = 1; id <= 200; ++id) {
        // The chance is a percentage: 0 and negative values fail for every id tried here, and 100
        // succeeds for every one.
        EXPECT_FALSE(RollsPierce(id, 3, 1, 0, 0));
        EXPECT_TRUE(RollsPierce(id, 3, 1, 0, 100));
        EXPECT_FALSE(RollsPierce(id, 3, 1, 0, -5));
        pierced += RollsPierce(id, 3, 1, 0, 50) ? 1 : 0;
        // The same key and chance must give the same answer twice. A roll that drew from a running
        // generator would differ between the calls and between client and server.
        EXPECT_EQ(RollsPierce(id, 3, 1, 0, 50), RollsPierce(id, 3, 1, 0, 50));
    }
    // At 50 percent about 100 of the 200 ids should pierce. The band is wide on purpose, as it is
    // there to catch a lopsided roll; the keys are fixed, so the count does not vary between runs.
    EXPECT_GT(pierced, 60);
    EXPECT_LT(pierced, 140);
    // Local object ids have bit 31 set: still a roll, no overflow.
    EXPECT_TRUE(RollsPierce(0x80000001u, 3, 1, 0, 100));
}

// One call of OnProjectileHit. Target 0 stands for a hit without an object, as when a flight
// reaches its end. The flag is true when the line goes on by piercing, forking, chaining or
// returning.
struct HitEntry {
    uint8_t child;
    uint32_t target;
    bool continues;
    friend bool operator==(const HitEntry&, const HitEntry&) = default;
};

// A projectile whose hits, children and avoided objects the test sees.
class TestProjectile : public Actions::ProjectileAction {
public:
    // A child's line state when its flight ended.
    struct Finished {
        uint8_t child;
        uint8_t hasForked;
        int32_t chainCount;
    };
    // The fired action and its clones write to one log. The entries in children do not own
    // anything and are valid just while the child runs, so tests read them before Fly; what is
    // needed afterwards is copied into finished.
    struct Log {
        std::vector<HitEntry> hits;
        std::vector<Finished> finished;
        std::vector<TestProjectile*> children;
        std::vector<uint32_t> avoided;
    };
    TestProjectile(Game::Actor& actor, std::wstring path, bool ownHitSet, Log& log)
        : ProjectileAction(actor, nullptr, Actions::NameId16("TestBolt")), path_(std::move(path)), own_(ownHitSet),
          log_(&log)
    {
    }
    // The base class makes its children through this, so it is the place to record them. A hit-set
    // owner is a clone too and shows up in children. The copy constructor is private, which rules
    // out make_unique.
    std::unique_ptr<ProjectileAction> Clone() const override
    {
        auto* copy = new TestProjectile(*this);
        log_->children.push_back(copy);
        return std::unique_ptr<ProjectileAction>(copy);
    }
    std::wstring GetProjectileObjectPath() const override { return path_; }
    // False makes a volley share one hit set, held by an additional child without a projectile
    // object.
    bool HasOwnHitSet() const override { return own_; }
    // True lets the projectile fly past the object as if it had not been touched.
    bool IsHitAvoided(const Game::Positioned& touched) override
    {
        return std::find(log_->avoided.begin(), log_->avoided.end(), touched.Object().Id()) != log_->avoided.end();
    }
    // A null target is logged as id 0. The index is that of the child that hit, not of the action
    // that was fired.
    void OnProjectileHit(Game::GameObject* target, bool continues) override
    {
        log_->hits.push_back({childIndex, target ? target->Id() : 0u, continues});
    }
    void OnProjectileFinished(bool) override { log_->finished.push_back({childIndex, hasForked, chainCount}); }

private:
    // Private, so that copies are made through Clone and none misses the log.
    TestProjectile(const TestProjectile&) = default;
    std::wstring path_;
    bool own_;
    Log* log_;
};

// The log is destroyed before the base destructor releases the actor and its children, whose log
// pointers would then dangle. Tests therefore let their flights end with Fly.
class ProjectileFlight : public ProjectileWorld {
protected:
    TestProjectile::Log log_;
};

TEST_F(ProjectileFlight, AVolleyWithASharedHitSetHasAnOwnerAndOneChildPerProjectile)
{
    // Two additional projectiles on top of the basic one make a volley of three.
    stats_.Set(Actions::ProjectileStat::AdditionalProjectiles, 2);
    for (const bool own : {false, true}) {
        log_.children.clear();
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", own, log_);
        action.statsOverride = &stats_;
        // Children are numbered on from the firing action's own index, so the first one here is 4.
        action.childIndex = 3;
        action.targetPoint = {200, 100};
        action.Fire(Game::AnimationEvent{});
        std::vector<uint8_t> indices;
        for (const TestProjectile* child : log_.children) {
            indices.push_back(child->childIndex);
            EXPECT_EQ(child->isChild, 1);
        }
        if (own) {
            EXPECT_EQ(indices, (std::vector<uint8_t>{4, 5, 6}));
        } else {
            // The owner takes index 4 and the projectiles 5 to 7. Its user count is 3, as it does
            // not count itself.
            EXPECT_EQ(indices, (std::vector<uint8_t>{4, 5, 6, 7}));
            EXPECT_EQ(log_.children[0]->projectileObject, nullptr);
            EXPECT_EQ(log_.children[0]->hitSetUsers, 3u);
            EXPECT_EQ(log_.children[2]->sharedHitSetOwner, log_.children[0]);
        }
        EXPECT_EQ(actor_->BackgroundActionCount(), indices.size());
        Fly();
        // Fly gives up after 400 frames, so a count of 0 shows that the flights really ended, and
        // that the owner went with its last user.
        EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
    }
    // Every projectile object went with its flight.
    EXPECT_EQ(world_.GetObjectManager().AwakeCount() + world_.GetObjectManager().AsleepCount(), 1u);
}

TEST_F(ProjectileFlight, CountsOfZeroOrLessAndMissingRowsFireNothing)
{
    // One basic projectile plus -1 is 0, and plus -5 is -4.
    for (const int32_t extra : {-1, -5}) {
        stats_.Set(Actions::ProjectileStat::AdditionalProjectiles, extra);
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", false, log_);
        action.statsOverride = &stats_;
        action.targetPoint = {200, 100};
        action.Fire(Game::AnimationEvent{});
    }
    // This action gets no statsOverride, so the negative count still held in stats_ cannot be what
    // keeps it from firing.
    TestProjectile missing(*actor_, L"Metadata/Projectiles/Missing", true, log_);
    missing.targetPoint = {200, 100};
    missing.Fire(Game::AnimationEvent{});
    EXPECT_EQ(missing.DoGetLineOfSightLevel(), 1);
    EXPECT_TRUE(log_.children.empty());
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
}

TEST_F(ProjectileFlight, FlightsEndAtTheAimOr150UnitsOut)
{
    // The launch is 30 drawn units in front of the shooter, at x = 103. The first row ends at the
    // aim, 140; the second goes 150 from the launch, 103 + 150 = 253.
    for (const auto& [path, end] : {std::pair{L"Metadata/Projectiles/Test", 140}, {L"Metadata/Projectiles/Short", 253}}) {
        log_.children.clear();
        TestProjectile action(*actor_, path, true, log_);
        action.targetPoint = {140, 100};
        action.Fire(Game::AnimationEvent{});
        ASSERT_EQ(log_.children.size(), 1u);
        // The object is removed when its flight ends, so the walk has to be read before Fly.
        const auto& place = static_cast<Game::Positioned&>(log_.children[0]->projectileObject->GetPositioned());
        EXPECT_EQ(place.Walk().EndX(), end);
        EXPECT_EQ(place.Walk().EndY(), 100);
        EXPECT_EQ(log_.children[0]->launchStart, (Point{103, 100}));
        Fly();
    }
}

TEST_F(ProjectileFlight, TouchesSkipTheShooterMinesTrapsAndEverythingWithoutHitFlags)
{
    // The enemy stands behind the other three on the same line. A projectile that wrongly stopped
    // at one of them would log that id in place of the enemy's.
    const Game::GameObject& mine = Place(L"stat_339 = 1", {120, 100});
    const Game::GameObject& trap = Place(L"stat_903 = 1", {130, 100});
    const Game::GameObject& friendly = Place(L"", {140, 100}, 1);
    const Game::GameObject& enemy = Place(L"", {150, 100});
    (void)mine, (void)trap, (void)friendly;
    {
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", true, log_);
        FireAndFly(action, {180, 100});
        EXPECT_EQ(log_.hits, (std::vector<HitEntry>{{1, enemy.Id(), false}}));
    }
    log_.hits.clear();
    {
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", true, log_);
        action.hitFlags = 0;
        FireAndFly(action, {180, 100});
        // Without hit flags the enemy is passed too, and the sole entry is the end of the flight,
        // with target 0.
        EXPECT_EQ(log_.hits, (std::vector<HitEntry>{{1, 0, false}}));
    }
    log_.hits.clear();
    {
        // An avoided target is passed and remembered.
        log_.avoided.push_back(enemy.Id());
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", true, log_);
        FireAndFly(action, {180, 100});
        EXPECT_EQ(log_.hits, (std::vector<HitEntry>{{1, 0, false}}));
    }
}

TEST_F(ProjectileFlight, PierceChanceZeroStopsAndOneHundredFliesThroughEveryTarget)
{
    const Game::GameObject& first = Place(L"", {130, 100});
    const Game::GameObject& second = Place(L"", {160, 100});
    for (const int32_t chance : {0, 100}) {
        log_.hits.clear();
        stats_.Set(Actions::ProjectileStat::PierceChance, chance);
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", true, log_);
        action.statsOverride = &stats_;
        FireAndFly(action, {200, 100});
        if (chance == 0) EXPECT_EQ(log_.hits, (std::vector<HitEntry>{{1, first.Id(), false}}));
        else
            EXPECT_EQ(log_.hits, (std::vector<HitEntry>{{1, first.Id(), true}, {1, second.Id(), true}, {1, 0, false}}));
    }
}

TEST_F(ProjectileFlight, AForkHappensOncePerLineAndChainedLinesNeverFork)
{
    const Game::GameObject& first = Place(L"", {140, 100});
    stats_.Set(Actions::ProjectileStat::Fork, 1);
    TestProjectile action(*actor_, L"Metadata/Projectiles/Test", true, log_);
    action.statsOverride = &stats_;
    action.targetPoint = {200, 100};
    action.Fire(Game::AnimationEvent{});
    Fly();
    // The first stops and forks into two (children 2), which fly 100 units out at 45
    // degrees and, having forked, never fork again.
    ASSERT_GE(log_.hits.size(), 3u);
    EXPECT_EQ(log_.hits[0], (HitEntry{1, first.Id(), true}));
    ASSERT_EQ(log_.finished.size(), 3u);
    // Entry 0 is the flight that forked. The two halves follow, and both carry index 2, so
    // siblings of a fork are not told apart by index.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(log_.finished[i].hasForked, 1);
        EXPECT_EQ(log_.finished[i].child, 2);
    }
    // Three flights make three entries. A second fork would add flights and entries of its own.
    EXPECT_EQ(log_.hits.size(), 3u);

    // A chained line does not fork.
    log_.children.clear();
    log_.hits.clear();
    TestProjectile chained(*actor_, L"Metadata/Projectiles/Test", true, log_);
    chained.statsOverride = &stats_;
    // Starts the line as if it had already chained once. The fork stat is still set, so the chain
    // count alone makes the first target stop it.
    chained.chainCount = 1;
    FireAndFly(chained, {200, 100});
    EXPECT_EQ(log_.hits, (std::vector<HitEntry>{{1, first.Id(), false}}));
}

TEST_F(ProjectileFlight, TwoChainsThenAReturnToTheShooter)
{
    const Game::GameObject& a = Place(L"", {140, 100});
    const Game::GameObject& b = Place(L"", {140, 140});
    const Game::GameObject& c = Place(L"", {180, 140});
    stats_.Set(Actions::ProjectileStat::Chains, 2);
    {
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", true, log_);
        action.statsOverride = &stats_;
        FireAndFly(action, {200, 100});
        // Each chain takes the candidate nearest the target point (200, 100).
        EXPECT_EQ(log_.hits, (std::vector<HitEntry>{{1, a.Id(), true}, {2, c.Id(), true}, {3, b.Id(), false}}));
        EXPECT_EQ(log_.finished.back().chainCount, 2);
    }
    log_.hits.clear();
    log_.finished.clear();
    stats_.Set(Actions::ProjectileStat::ReturnsToShooter, 1);
    {
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", true, log_);
        action.statsOverride = &stats_;
        FireAndFly(action, {200, 100});
        // The returning projectile passes the shooter and ends at its position.
        EXPECT_EQ(log_.hits, (std::vector<HitEntry>{{1, a.Id(), true}, {2, c.Id(), true}, {3, b.Id(), true}, {4, 0, false}}));
        // The return counts as one more link, so the child index becomes 4 and the chain count 3,
        // past the two chains of the stat.
        EXPECT_EQ(log_.finished.back().chainCount, 3);
    }
}

TEST_F(ProjectileFlight, AVolleyHitsATargetOnce)
{
    const Game::GameObject& wall = Place(L"", {105, 100});
    stats_.Set(Actions::ProjectileStat::AdditionalProjectiles, 2);
    // With a certain pierce, the target cannot stop a projectile, so the hit set decides how often
    // it is hit.
    stats_.Set(Actions::ProjectileStat::PierceChance, 100);
    // Aimed 60 drawn units out, the three end within reach of the target 2 units in
    // front: with a hit set each, every one hits it; sharing one, only the first.
    for (const bool own : {true, false}) {
        log_.hits.clear();
        TestProjectile action(*actor_, L"Metadata/Projectiles/Test", own, log_);
        action.statsOverride = &stats_;
        FireAndFly(action, {106, 100});
        int hitsOnWall = 0;
        // Ends of flights are logged with target 0, so the log's size would not give the hits on
        // the wall.
        for (const HitEntry& hit : log_.hits) hitsOnWall += hit.target == wall.Id() ? 1 : 0;
        EXPECT_EQ(hitsOnWall, own ? 3 : 1);
    }
}

// Weapon projectile members.
class WeaponProjectiles : public ProjectileFlight {
protected:
    // Builds the weapon projectile of the named member, reading its stats from the fixture. The
    // name must be in the table, as callers use the result without a null check. Within this class
    // it hides the world fixture's Make.
    std::unique_ptr<Actions::WeaponProjectile> Make(std::string_view name)
    {
        for (const Actions::WeaponProjectileMember& member : Actions::WeaponProjectileMembers)
            if (member.name == name) {
                auto action = std::make_unique<Actions::WeaponProjectile>(*actor_, nullptr, member);
                action->statsOverride = &stats_;
                return action;
            }
        ADD_FAILURE() << name;
        return nullptr;
    }
};

TEST_F(WeaponProjectiles, DualWandsAlternateHandsAndPowerShotFollowsParity)
{
    actor_->table.mainHandKind = Actions::WeaponKind::Wand;
    actor_->table.offHandKind = Actions::WeaponKind::Wand;
    auto melee = Make("Melee");
    melee->sequenceId = 6;
    // The sequence id stays at 6, so the strike index alone picks the hand: 0 the main hand, 1 the
    // off hand. That is why mainHand is false after the loop.
    for (uint8_t strike = 0; strike < 2; ++strike) {
        melee->strikeIndex = strike;
        melee->DoBegin();
    }
    EXPECT_EQ(actor_->kinds, (std::vector<uint32_t>{Actions::AttackKind::Melee, Actions::AttackKind::OffMelee}));
    EXPECT_FALSE(melee->mainHand);
    EXPECT_EQ(melee->GetProjectileObjectPath(), L"Metadata/Projectiles/WandProjectile");
    EXPECT_FALSE(melee->UsesBowStats());

    struct Case {
        uint32_t off;
        uint16_t sequence;
        uint32_t kind;
    };
    // With a wand in each hand an even sequence id shoots from the main hand and an odd one from
    // the off hand. Any other off hand listed here leaves the shot with the main hand, even at the
    // odd id 7.
    const Case cases[] = {
        {Actions::WeaponKind::Wand, 6, Actions::AttackKind::PowerShot},
        {Actions::WeaponKind::Wand, 7, Actions::AttackKind::OffPowerShot},
        {21, 7, Actions::AttackKind::PowerShot},
        {Actions::WeaponKind::Nothing, 7, Actions::AttackKind::PowerShot},
    };
    for (const Case& c : cases) {
        actor_->table.offHandKind = c.off;
        // PlayAnimation appends to the list, so the kinds of the previous case have to go first.
        actor_->kinds.clear();
        auto shot = Make("PowerShot");
        shot->sequenceId = c.sequence;
        shot->DoBegin();
        EXPECT_EQ(actor_->kinds, (std::vector<uint32_t>{c.kind})) << c.off << ' ' << c.sequence;
    }
}

TEST_F(WeaponProjectiles, ABowUsesTheBowStatsAndArrow)
{
    actor_->table.mainHandKind = Actions::WeaponKind::Bow;
    stats_.Set(Actions::ProjectileStat::BowAdditionalProjectiles, 1);
    // This stat must be ignored for a bow. Adding it in would give 1 + 1 + 4 = 6 arrows instead of
    // 2.
    stats_.Set(Actions::ProjectileStat::AdditionalProjectiles, 4);
    auto shot = Make("Frenzy");
    EXPECT_TRUE(shot->UsesBowStats());
    EXPECT_EQ(shot->GetProjectileObjectPath(), L"Metadata/Projectiles/DefaultArrow");
    shot->targetPoint = {200, 100};
    shot->Fire(Game::AnimationEvent{});
    // Two arrows and the volley's hit-set owner.
    EXPECT_EQ(actor_->BackgroundActionCount(), 3u);
    Fly();
}

TEST_F(WeaponProjectiles, TheStatueSpearNeedsStance3AndReturnsToDefault)
{
    auto spear = Make("StatueSpearThrow");
    EXPECT_FALSE(spear->DoCanStart());
    actor_->SetStanceByName(L"stance3");
    EXPECT_TRUE(spear->DoCanStart());
    EXPECT_EQ(spear->GetMaximumDistance(), 100u);
    spear->targetPoint = {200, 100};
    spear->Fire(Game::AnimationEvent{});
    // The throw itself puts the actor back in its default stance, so the second throw below has to
    // set stance3 again.
    EXPECT_TRUE(actor_->IsInStance(L"default"));
    ASSERT_EQ(actor_->BackgroundActionCount(), 1u);
    Fly();

    // Thrown at its own start: no line, no move forward.
    actor_->SetStanceByName(L"stance3");
    auto still = Make("StatueSpearThrow");
    still->targetPoint = {102, 100};
    still->Fire(Game::AnimationEvent{});
    Fly();
    EXPECT_EQ(actor_->BackgroundActionCount(), 0u);
}

}  // namespace
