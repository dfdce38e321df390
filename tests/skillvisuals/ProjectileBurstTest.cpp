// The bursts projectile hits leave: the ice shot's explosion (scale, facing, place) and the
// lightning arrow's burst.
#include "SkillVisualFixture.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"
#include "skillvisuals/ProjectileVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Utility::Point;

// Checks the effects that a projectile's hit leaves behind, first through the bare scale and
// facing formulas, then through OnProjectileHit on actions built on the stack. The fixture tests
// share one path: fill a stat list, hand it over through statsOverride, spawn and place a
// projectile, point projectileObject at it, then call the hook. What the hook showed is found by
// comparing Effects() before and after. The projectile is itself an effect object, so a snapshot
// taken before it was spawned would count it as a burst.
TEST(IceShotExplosion, ScalesWithTheAreaAndFacesAlongTheShot)
{
    struct Case {
        int32_t area;
        float scale;
    };
    // The radius starts at 22 and loses its fraction before the division by 27: 50 gives 22 x 1.5
    // = 33, while 1 gives 22.22 and so still 22. At -100 nothing is left and the scale is 0.
    for (const Case& c : {Case{0, 22.0f / 27.0f}, Case{50, 33.0f / 27.0f}, Case{-100, 0.0f}, Case{1, 22.0f / 27.0f}})
        EXPECT_FLOAT_EQ(Skills::IceShotExplosionScale(c.area), c.scale) << c.area;
    // The launch point comes first, the hit second. A shot towards -y faces half a turn, one
    // towards +x three quarters of a turn.
    EXPECT_NEAR(Skills::IceShotExplosionFacing({10, 20}, {10, 10}), Game::TwoPi * 0.5f, 1e-5f);
    EXPECT_NEAR(Skills::IceShotExplosionFacing({0, 10}, {10, 10}), Game::TwoPi * 0.75f, 1e-5f);
    // Whatever the direction, the facing is wrapped into [0, TwoPi), so a negative angle or a full
    // turn fails.
    for (const Point launch : {Point{-5, 3}, Point{7, 100}, Point{1000, -1000}}) {
        const float facing = Skills::IceShotExplosionFacing(launch, {0, 0});
        EXPECT_GE(facing, 0.0f);
        EXPECT_LT(facing, Game::TwoPi);
    }
}

class ProjectileHits : public SkillVisualTests::SkillVisualFixture {
protected:
    ProjectileHits() : SkillVisualFixture(120) {}

    // The scale both Render axes of the one new effect object have, and where it stands.
    std::pair<float, Point> NewBurst(const std::vector<Game::GameObject*>& before)
    {
        // Returns the first effect object that is missing from the snapshot, so callers must take
        // a fresh snapshot right before each hit.
        for (Game::GameObject* effect : Effects())
            if (std::find(before.begin(), before.end(), effect) == before.end()) {
                const Game::Render* render = Game::GetRenderComponent(*effect);
                EXPECT_NE(render, nullptr);
                // ASSERT_NE cannot be used in a function that returns a value, so the null case is
                // reported by the EXPECT above and left by hand before render is read.
                if (render == nullptr) return {};
                EXPECT_EQ(render->scaleX, render->scaleY);
                return {render->scaleX, dynamic_cast<const Game::Positioned&>(effect->GetPositioned()).Position()};
            }
        ADD_FAILURE() << "no new effect object";
        return {};
    }
};

TEST(LightningArrowBurst, ScalesWithTheArea)
{
    struct Case {
        int32_t area;
        float scale;
    };
    // 16 x 2 = 32 at an increase of 100. At -1000 the sum would be 16 x -9, and the scale must
    // stop at 0 instead of turning negative.
    for (const Case& c : {Case{0, 16.0f / 29.0f}, Case{100, 32.0f / 29.0f}, Case{-100, 0.0f}, Case{-1000, 0.0f}})
        EXPECT_FLOAT_EQ(Skills::LightningArrowBurstScale(c.area), c.scale) << c.area;
}

TEST_F(ProjectileHits, TheLightningArrowBurstsAtTheObjectHitElseAtTheProjectileOnEveryHit)
{
    // Declared before the action because the action keeps only a pointer to it.
    Stats::SortedStatList stats;
    stats.Set(Skills::AreaIncreaseStat, 100);
    Skills::ClientLightningArrow arrow(Caster(), nullptr, Actions::NameId16("LightningArrow"));
    arrow.statsOverride = &stats;
    Game::GameObject& projectile = Skills::SpawnEffectObject(arrow, 1);
    Skills::PlaceAtWorldPoint(projectile, {60, 20});
    arrow.projectileObject = &projectile;
    struct Case {
        Game::GameObject* hit;
        bool continues;
        Point at;
    };
    // The caster stands at (40, 40), away from the projectile at (60, 20), so the place tells
    // which of the two was used. The first two cases differ only in whether the projectile flies
    // on.
    for (const Case& c : {Case{caster_, true, {40, 40}}, Case{caster_, false, {40, 40}}, Case{nullptr, false, {60, 20}}}) {
        // Earlier bursts stay in the world, so each round needs its own snapshot.
        const auto before = Effects();
        arrow.OnProjectileHit(c.hit, c.continues);
        const auto [scale, at] = NewBurst(before);
        EXPECT_FLOAT_EQ(scale, 32.0f / 29.0f);
        EXPECT_EQ(at, c.at);
    }
}

TEST_F(ProjectileHits, TheHitLeavesAnExplosionWhereTheProjectileIsAndNothingOnceItIsGone)
{
    Stats::SortedStatList stats;
    stats.Set(Skills::AreaIncreaseStat, 50);
    Skills::ClientIceShot shot(Caster(), nullptr, Actions::NameId16("IceShot"));
    shot.statsOverride = &stats;
    // From (30, 50) to the projectile at (50, 50) the shot runs along +x, which gives the three
    // quarters of a turn expected below.
    shot.launchPosition = {30, 50};
    Game::GameObject& projectile = Skills::SpawnEffectObject(shot, 1);
    Skills::PlaceAtWorldPoint(projectile, {50, 50});
    shot.projectileObject = &projectile;
    shot.OnProjectileHit(nullptr, false);
    auto effects = Effects();
    ASSERT_EQ(effects.size(), 2u);
    // The two objects are the projectile and the explosion; picking by address avoids relying on
    // their order.
    Game::GameObject* explosion = effects[0] == &projectile ? effects[1] : effects[0];
    const auto& place = dynamic_cast<const Game::Positioned&>(explosion->GetPositioned());
    EXPECT_EQ(place.Position(), (Point{50, 50}));
    EXPECT_NEAR(place.Rotation(), Game::TwoPi * 0.75f, 1e-5f);
    const Game::Render* render = Game::GetRenderComponent(*explosion);
    ASSERT_NE(render, nullptr);
    EXPECT_FLOAT_EQ(render->scaleX, 33.0f / 27.0f);
    EXPECT_FLOAT_EQ(render->scaleY, 33.0f / 27.0f);

    // The projectile object went before the hook ran: the hit is applied, nothing shown.
    shot.projectileObject = nullptr;
    shot.OnProjectileHit(nullptr, false);
    // Only the pointer was cleared. The projectile and the first explosion are still in the world,
    // so the count stays at 2.
    EXPECT_EQ(Effects().size(), 2u);
}

TEST(FireballBlast, ScalesWithTheAreaOverTheBaseRadius)
{
    struct Case {
        int32_t base, area;
        float scale;
    };
    // The radius is cut to a whole number before it is divided by the base: 8 with 10 gives 8.8,
    // so 8 / 8. A base of 0 must give 0 and not divide by zero, and -300 would give -16, which is
    // held at 0.
    for (const Case& c : {Case{8, 0, 1.0f}, Case{8, 50, 12.0f / 8.0f}, Case{8, 10, 8.0f / 8.0f}, Case{0, 50, 0.0f},
                          Case{8, -300, 0.0f}})
        EXPECT_FLOAT_EQ(Skills::FireballBlastScale(c.base, c.area), c.scale) << c.base << ' ' << c.area;
}

TEST_F(ProjectileHits, OnlyTheDragonFireballLeavesABlastAtTheProjectilesHeight)
{
    struct Case {
        int32_t look;
        Game::GameObject* hit;
        size_t blasts;
        Point at;
    };
    // Looks 0 and 1 expect no blast, with or without an object hit. Look 2 expects one, at the
    // object hit or else at the projectile.
    for (const Case& c : {Case{0, nullptr, 0, {}}, Case{1, caster_, 0, {}}, Case{2, caster_, 1, {40, 40}},
                          Case{2, nullptr, 1, {70, 30}}}) {
        SCOPED_TRACE("look " + std::to_string(c.look));
        Stats::SortedStatList stats;
        stats.Set(Skills::LookVariantStat, c.look);
        stats.Set(Skills::AreaIncreaseStat, 50);
        Skills::ClientFireball fireball(Caster(), nullptr);
        fireball.statsOverride = &stats;
        Game::GameObject& projectile = Skills::SpawnEffectObject(fireball, 1);
        Skills::PlaceAtWorldPoint(projectile, {70, 30});
        // Values that the caster was not given, so the checks below show that the blast takes its
        // height and Z from the projectile even when it stands at the object hit.
        dynamic_cast<Game::Positioned&>(projectile.GetPositioned()).SetHeight(12, -93.75f);
        fireball.projectileObject = &projectile;
        const auto before = Effects();
        fireball.OnProjectileHit(c.hit, false);
        const auto after = Effects();
        ASSERT_EQ(after.size(), before.size() + c.blasts);
        for (Game::GameObject* effect : after) {
            if (std::find(before.begin(), before.end(), effect) != before.end()) continue;
            const auto& place = dynamic_cast<const Game::Positioned&>(effect->GetPositioned());
            EXPECT_EQ(place.Position(), c.at);
            EXPECT_FLOAT_EQ(place.Scale(), 12.0f / 8.0f);
            EXPECT_EQ(place.Height(), 12);
            EXPECT_FLOAT_EQ(place.Z(), -93.75f);
        }
    }
}

TEST_F(ProjectileHits, TheArcticBreathLeavesFrostOnlyWhereItStops)
{
    // 14 x 1.5 = 21 at 50, and -200 is held at 0.
    EXPECT_FLOAT_EQ(Skills::ArcticBreathFrostScale(0), 1.0f);
    EXPECT_FLOAT_EQ(Skills::ArcticBreathFrostScale(50), 21.0f / 14.0f);
    EXPECT_FLOAT_EQ(Skills::ArcticBreathFrostScale(-200), 0.0f);
    Stats::SortedStatList stats;
    stats.Set(Skills::AreaIncreaseStat, 50);
    Skills::ClientArcticBreath breath(Caster(), nullptr);
    breath.statsOverride = &stats;
    Game::GameObject& projectile = Skills::SpawnEffectObject(breath, 1);
    Skills::PlaceAtWorldPoint(projectile, {20, 60});
    breath.projectileObject = &projectile;
    auto before = Effects();
    // Flying on leaves no frost, so the same snapshot still serves for the second hit, which stops
    // the projectile.
    breath.OnProjectileHit(caster_, true);
    EXPECT_EQ(Effects().size(), before.size());
    breath.OnProjectileHit(caster_, false);
    const auto after = Effects();
    ASSERT_EQ(after.size(), before.size() + 1);
    for (Game::GameObject* effect : after)
        if (std::find(before.begin(), before.end(), effect) == before.end()) {
            const auto& place = dynamic_cast<const Game::Positioned&>(effect->GetPositioned());
            // The caster at (40, 40) was hit, yet the frost lies where the projectile is.
            EXPECT_EQ(place.Position(), (Point{20, 60}));
            EXPECT_FLOAT_EQ(place.Scale(), 21.0f / 14.0f);
        }
}

}  // namespace
