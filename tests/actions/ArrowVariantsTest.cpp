// The fuse arrow's countdown, orbs and radius; the slash of a LightningStrike: where it
// flies, what it carries and what it never hits again.
#include "ProjectileFixture.h"
#include "StrikeFixture.h"
#include "actions/attacks/LightningStrike.h"
#include "actions/projectiles/ArrowVariants.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace StrikeTests;

// Replaces the explosion with a counter and records each clone, so that tests can look at orbs the
// actor owns. The recorded pointers are plain observers and hold only while the actor keeps those
// actions.
class CountingFuse : public Actions::FuseArrow {
public:
    CountingFuse(Game::Actor& actor, std::vector<CountingFuse*>& made) : FuseArrow(actor, nullptr), made_(&made) {}
    void Detonate() override { ++detonations; }
    // The copy constructor is private, so the copy is made with new here instead of
    // std::make_unique, which could not reach it.
    std::unique_ptr<Actions::ProjectileAction> Clone() const override
    {
        auto copy = std::unique_ptr<CountingFuse>(new CountingFuse(*this));
        made_->push_back(copy.get());
        return copy;
    }
    int detonations = 0;

private:
    CountingFuse(const CountingFuse& other) = default;
    // Copied as a pointer, so a clone reports its own clones to the same list. The list must
    // outlive the arrow and all its copies.
    std::vector<CountingFuse*>* made_;
};

// Keeps a view of the slash that the real strike creates. Ownership passes on to the caller, so
// kept is valid only as long as the slash lives.
class KeptSlashStrike : public Actions::LightningStrike {
public:
    using LightningStrike::LightningStrike;
    std::unique_ptr<Actions::StrikeProjectile> CreateStrikeProjectile() override
    {
        auto slash = LightningStrike::CreateStrikeProjectile();
        kept = slash.get();
        return slash;
    }
    Actions::StrikeProjectile* kept = nullptr;
};

using Arrows = Strikes;

TEST_F(Arrows, TheFuseRunsDownOnceAndGoesOffOnce)
{
    std::vector<CountingFuse*> made;
    CountingFuse fuse(*actor_, made);
    fuse.statsOverride = &stats_;
    // Stats count in milliseconds and fuseTime in seconds: 500 becomes 0.5. The stat must be set
    // before SetFuseTarget, which starts the countdown from it.
    stats_.Set(Actions::ArrowStat::FuseMilliseconds, 500);
    fuse.SetFuseTarget(nullptr, {140, 120});
    EXPECT_EQ(fuse.targetPoint, (Point{140, 120}));
    EXPECT_FLOAT_EQ(fuse.fuseTime, 0.5f);
    fuse.Update(0.2f);
    EXPECT_NEAR(fuse.fuseTime, 0.3f, 1e-6f);
    EXPECT_EQ(fuse.detonations, 0);
    // This step overshoots the remaining 0.3 s by 0.1 s. The time stops at exactly 0 instead of
    // going negative, and the arrow detonates in the same update.
    fuse.Update(0.4f);
    EXPECT_EQ(fuse.fuseTime, 0.0f);
    EXPECT_EQ(fuse.detonations, 1);
    // A fuse already at 0 must not detonate again, however often it is updated.
    fuse.Update(0.4f);
    EXPECT_EQ(fuse.detonations, 1);
}

TEST_F(Arrows, OrbsAreChildrenNumberedFromTheArrowsChildIndex)
{
    Game::GameObject& enemy = Place(L"", {130, 100});
    std::vector<CountingFuse*> made;
    CountingFuse fuse(*actor_, made);
    fuse.childIndex = 2;
    // Each call clones the arrow, hands the clone to the actor as a background action and raises
    // orbCount on the original, which is itself never added to the actor.
    for (int i = 0; i < 3; ++i) fuse.AttachFuseOrb(enemy);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(actor_->BackgroundActionCount(), 3u);
    EXPECT_EQ(made[2]->childIndex, 32);
    EXPECT_EQ(made[2]->isChild, 1);
    EXPECT_EQ(made[2]->target, &enemy);
    EXPECT_EQ(made[2]->lifeListening, 1);
    EXPECT_EQ(fuse.orbCount, 3);
    // An object without life takes no orb.
    Game::GameObject& stone = PlaceWith(L"", {140, 100});
    fuse.AttachFuseOrb(stone);
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(Arrows, TheExplosionGrowsWithTheOrbsAndTheArea)
{
    std::vector<CountingFuse*> made;
    CountingFuse fuse(*actor_, made);
    fuse.statsOverride = &stats_;
    stats_.Set(Actions::SkillStat::AreaOfEffect, 50);
    stats_.Set(Actions::ArrowStat::FuseRadiusPerOrb, 5);
    // 37.5 fits 25 raised by 50 percent, with two orbs at 5 each giving 10 of the 25. The fraction
    // is kept, not cut to a whole number.
    EXPECT_DOUBLE_EQ(fuse.GetFuseExplosionRadius(2), 37.5);
    EXPECT_EQ(fuse.GetProjectileObjectPath(), L"Metadata/Projectiles/FuseArrow");
}

TEST_F(Arrows, TheSlashFliesFiveUnitsPerProjectileStatTowardsTheAim)
{
    // The table without a slash row: the slash is made and aimed but does not fly.
    ProjectileTests::RegisterProjectiles(*this);
    Game::GameObject& enemy = Place(L"", {108, 100});
    // Ten at five units each make a flight of 50, so from (100, 100) the slash ends at (150, 100).
    // The aim at (130, 100) gives only the direction, not the distance.
    stats_.Set(Actions::ProjectileStat::AdditionalProjectiles, 10);
    KeptSlashStrike strike(*actor_, nullptr);
    strike.statsOverride = &stats_;
    strike.sequenceId = 9;
    strike.SetTargetObject(&enemy);
    strike.targetPoint = {130, 100};
    // The waiting hit carries the strike's sequence 9. It lets the contact count as landed, which
    // the slash then carries as strikeLanded and struckTarget.
    AddHit(*actor_, 9, 0, enemy);
    strike.Begin();
    SendEvent(strike, "contact");
    ASSERT_NE(strike.kept, nullptr);
    const Actions::StrikeProjectile& slash = *strike.kept;
    EXPECT_EQ(slash.targetPoint, (Point{150, 100}));
    EXPECT_EQ(slash.childIndex, 10);
    EXPECT_EQ(slash.isChild, 1);
    EXPECT_EQ(slash.sequenceId, 9);
    EXPECT_EQ(slash.strikeLanded, 1);
    EXPECT_EQ(slash.struckTarget, &enemy);
    // The id is computed from this exact spelling, so changing a letter of the string changes the
    // id.
    EXPECT_EQ(slash.typeId, Actions::NameId16("LightingStrikeProjectile"));
    // The slash stays with the actor as a background action even though it does not fly, which
    // also keeps the kept pointer valid for the checks above.
    EXPECT_EQ(actor_->BackgroundActionCount(), 1u);
}

TEST_F(Arrows, ALandedStrikesSlashIsNeverAvoidedAndSparesTheStruckTarget)
{
    Game::GameObject& enemy = Place(L"", {108, 100});
    Game::GameObject& other = Place(L"stat_712 = 0", {120, 100});
    Actions::StrikeProjectile slash(*actor_, nullptr);
    slash.statsOverride = &stats_;
    slash.struckTarget = &enemy;
    slash.LaunchProjectile({150, 100}, 0, 50.0f, 1);
    // The struck enemy is in the hit set straight after the launch, before any contact, so the
    // slash cannot hit it a second time.
    EXPECT_TRUE(slash.IsInHitSet(enemy.Id()));
    slash.strikeLanded = 1;
    EXPECT_FALSE(slash.IsHitAvoided(Placed(other)));
    EXPECT_FALSE(slash.UsesHeight());
}

}  // namespace
