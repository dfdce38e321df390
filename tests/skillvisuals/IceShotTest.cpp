// The ice shot's explosion: its scale by the area increase, its facing along the shot and
// where it stands.
#include "SkillVisualFixture.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"
#include "skillvisuals/ProjectileVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "stats/SortedStatList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Utility::Point;

// Checks the explosion first through its scale and facing functions, then through a real hit. In
// the hit check the shot takes its area increase from statsOverride, its facing from
// launchPosition and the projectile's place, and its position from the projectile object. The
// projectile pointer therefore decides whether anything is shown, and the same hook is run with it
// set and with it null.
TEST(IceShotExplosion, ScalesWithTheAreaAndFacesAlongTheShot)
{
    struct Case {
        int32_t area;
        float scale;
    };
    // The radius is 22 raised by the increase and cut to a whole number, then divided by 27: an
    // increase of 1 gives 22.22, cut to 22, so the scale does not change.
    for (const Case& c : {Case{0, 22.0f / 27.0f}, Case{50, 33.0f / 27.0f}, Case{-100, 0.0f}, Case{1, 22.0f / 27.0f}})
        EXPECT_FLOAT_EQ(Skills::IceShotExplosionScale(c.area), c.scale) << c.area;
    // The arguments are launch point, then hit point. A flight towards smaller y faces half a
    // turn, one towards larger x three quarters.
    EXPECT_NEAR(Skills::IceShotExplosionFacing({10, 20}, {10, 10}), Game::TwoPi * 0.5f, 1e-5f);
    EXPECT_NEAR(Skills::IceShotExplosionFacing({0, 10}, {10, 10}), Game::TwoPi * 0.75f, 1e-5f);
    for (const Point launch : {Point{-5, 3}, Point{7, 100}, Point{1000, -1000}}) {
        const float facing = Skills::IceShotExplosionFacing(launch, {0, 0});
        EXPECT_GE(facing, 0.0f);
        EXPECT_LT(facing, Game::TwoPi);
    }
}

class IceShot : public SkillVisualTests::SkillVisualFixture {
protected:
    IceShot() : SkillVisualFixture(110) {}
};

TEST_F(IceShot, TheHitLeavesAnExplosionWhereTheProjectileIsAndNothingOnceItIsGone)
{
    Stats::SortedStatList stats;
    stats.Set(Skills::AreaIncreaseStat, 50);
    Skills::ClientIceShot shot(Caster(), nullptr, Actions::NameId16("IceShot"));
    shot.statsOverride = &stats;
    shot.launchPosition = {30, 50};
    // The projectile is an effect object itself, so the count after the hit is two: this one and
    // the explosion.
    Game::GameObject& projectile = Skills::SpawnEffectObject(shot, 1);
    Skills::PlaceAtWorldPoint(projectile, {50, 50});
    shot.projectileObject = &projectile;
    shot.OnProjectileHit(nullptr, false);
    auto effects = Effects();
    ASSERT_EQ(effects.size(), 2u);
    // The order of the list is not relied on, so the explosion is whichever object is not the
    // projectile.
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
    EXPECT_EQ(Effects().size(), 2u);
}

}  // namespace
