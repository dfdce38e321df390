// Lightning left by flying projectiles: the slash's trail pieces and its end outside the
// active window, the ball lightning's ground bolts and beams.
#include "SkillVisualFixture.h"
#include "app/Random.h"
#include "objects/pathing/ActiveWindow.h"
#include "scripting/Render.h"
#include "skillvisuals/LightningVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Utility::Point;

// Checks lightning first through its placement functions for slash pieces, beams and ground bolts,
// then through live actions in the fixture's world. A slash is followed through Update by the
// effect objects it leaves. A ball puts a copy of itself among the caster's background actions for
// a bolt or strike, and the copy holds the beam and its two ends. The helpers of the Lightning
// class attach a projectile, pick out new effects and fetch those copies.
TEST(LightningSlashPieces, TurnAtMostHalfARadianOffTheFlightInTenths)
{
    struct Case {
        float flight;
        uint32_t draw;
        float facing;
    };
    // The offset runs from +0.5 at draw 0 down to -0.5 at draw 10. A sum past a full turn is
    // reduced, so 6.2 + 0.5 becomes 6.7 - TwoPi, but a negative one is left as it is: 0.2 - 0.5
    // stays -0.3.
    for (const Case& c : {Case{1.0f, 0, 1.5f}, Case{1.0f, 5, 1.0f}, Case{1.0f, 10, 0.5f}, Case{6.2f, 0, 6.7f - Game::TwoPi},
                          Case{0.2f, 10, -0.3f}})
        EXPECT_NEAR(Skills::SlashPieceFacing(c.flight, c.draw), c.facing, 1e-5f) << c.flight << ' ' << c.draw;
}

TEST(BallLightningBeams, StretchOneArtLengthPer145UnitsAndKeepTheirTiltStraightDown)
{
    struct Case {
        Platform::D3DXVECTOR3 start, end;
        float facing, scale;
        bool tilted;
        float tilt;
    };
    const float quarter = Game::TwoPi * 0.25f;
    // The scale is the full 3D length over 145. The last beam runs 100 in y and 100 in z, so its
    // length is the square root of 20000 and its tilt half of a quarter turn. The beam along z
    // alone has no direction on the ground: its facing is 0 and no tilt is set.
    const Case cases[] = {
        {{0, 0, 0}, {145, 0, 0}, quarter, 1.0f, true, 0.0f},
        {{0, 0, 0}, {0, 290, 0}, Game::TwoPi * 0.5f, 2.0f, true, 0.0f},
        {{0, 0, 0}, {0, 0, 145}, 0.0f, 1.0f, false, 0.0f},
        {{10, 10, -100}, {10, 110, 0}, Game::TwoPi * 0.5f, std::sqrt(20000.0f) / 145.0f, true, -quarter * 0.5f},
    };
    for (const Case& c : cases) {
        const Skills::BeamPlacement placement = Skills::PlaceBeamBetween(c.start, c.end);
        EXPECT_NEAR(placement.facing, c.facing, 1e-5f);
        EXPECT_FLOAT_EQ(placement.lengthScale, c.scale);
        EXPECT_EQ(placement.tilted, c.tilted);
        if (c.tilted) EXPECT_NEAR(placement.tilt, c.tilt, 1e-5f);
    }
}

TEST(BallLightningBolts, LandWithin26UnitsOfTheBall)
{
    // The second argument is the squared distance and the third a direction in 1024ths of a turn:
    // 625 is 25 units, direction 0 leads towards smaller y and 256 towards larger x. At distance 0
    // the direction has no effect.
    EXPECT_EQ(Skills::GroundBoltPoint({40, 40}, 0, 77), (Point{40, 40}));
    EXPECT_EQ(Skills::GroundBoltPoint({40, 40}, 625, 0), (Point{40, 15}));
    EXPECT_EQ(Skills::GroundBoltPoint({40, 40}, 625, 256), (Point{65, 40}));
    // 675 is one below 26 * 26, so a bolt drawn this far out still lands inside 26 units.
    for (uint32_t direction = 0; direction < 1024; direction += 37) {
        const Point p = Skills::GroundBoltPoint({0, 0}, 675, direction);
        EXPECT_LE(p.x * p.x + p.y * p.y, 675) << direction;
    }
}

// A map whose client keeps an active window.
class WindowedMap : public Terrain::TileMap {
public:
    using TileMap::TileMap;
    const Game::ActiveWindow* GetActiveWindow() const override { return window; }
    // Not owned by the map, and null until a test sets it.
    const Game::ActiveWindow* window = nullptr;
};

class Lightning : public SkillVisualTests::SkillVisualFixture {
protected:
    Lightning() : SkillVisualFixture(130) {}

    // Gives the action a projectile standing at the given point. The object is placed before it is
    // attached, so the action receives it already in position.
    Game::GameObject& Projectile(Actions::ProjectileAction& action, Point at)
    {
        Game::GameObject& object = Skills::SpawnEffectObject(action, 1);
        Skills::PlaceAtWorldPoint(object, at);
        action.AttachProjectileObject(object);
        return object;
    }
    // Compares object pointers with a list taken earlier and returns those not in it, in the order
    // Effects gives them.
    std::vector<Game::GameObject*> NewSince(const std::vector<Game::GameObject*>& before)
    {
        std::vector<Game::GameObject*> made;
        for (Game::GameObject* object : Effects())
            if (std::find(before.begin(), before.end(), object) == before.end()) made.push_back(object);
        return made;
    }
    // Returns null when the index is past the end or the background action is of another class, so
    // callers assert the count before they dereference.
    Skills::ClientBallLightning* Copy(size_t index) const
    {
        const auto& background = Caster().BackgroundActions();
        return index < background.size() ? dynamic_cast<Skills::ClientBallLightning*>(background[index].get()) : nullptr;
    }
};

TEST_F(Lightning, ASlashLeavesAPieceEvery20thOfASecondWhereItFlies)
{
    Skills::ClientLightningSlash slash(Caster(), nullptr, true, 1, nullptr);
    Game::GameObject& flying = Projectile(slash, {30, 50});
    const auto before = Effects();
    // Five updates of 0.02 s: a piece at the first and at the fourth.
    for (int i = 0; i < 5; ++i) slash.Update(0.02f);
    const auto pieces = NewSince(before);
    // The first update leaves a piece at once. The next 0.05 s is passed at the third update after
    // it, at 0.06 s, and the fifth update adds none.
    ASSERT_EQ(pieces.size(), 2u);
    for (Game::GameObject* piece : pieces) {
        const auto& place = dynamic_cast<const Game::Positioned&>(piece->GetPositioned());
        EXPECT_EQ(place.Position(), (Point{30, 50}));
        const float flight = dynamic_cast<const Game::Positioned&>(flying.GetPositioned()).Rotation();
        // The remainder brings the difference into half a turn either way, so two facings on
        // opposite sides of the full turn still compare as close.
        const float off = std::remainder(place.Rotation() - flight, Game::TwoPi);
        EXPECT_LE(std::fabs(off), 0.5f + 1e-5f);
    }
}

TEST_F(Lightning, ASlashLaunchedOutsideTheActiveWindowGoesAtItsFirstUpdateLeavingNothing)
{
    WindowedMap windowed(4, 4);
    Game::ActiveWindow window(windowed, world_.GetObjectManager());
    windowed.window = &window;
    struct Case {
        Point player;
        bool outside;
    };
    // The window around a player far off the 4 x 4 map holds none of its cells.
    for (const Case& c : {Case{{40, 40}, false}, Case{{5000, 5000}, true}}) {
        window.Update(c.player.x, c.player.y);
        Skills::ClientLightningSlash slash(Caster(), nullptr, true, 1, caster_);
        // The id is kept rather than the object, because the update below may remove the
        // projectile.
        const uint32_t id = Projectile(slash, {30, 50}).Id();
        // The windowed map is in place just for the launch, where outsideWindow is decided. The
        // update then runs on the fixture's map and acts on the stored flag.
        world_.SetTileMap(&windowed);
        slash.LaunchProjectile({60, 50}, Game::NoHeight, 1.0f, 1);
        world_.SetTileMap(&map_);
        EXPECT_EQ(slash.outsideWindow, c.outside ? 1 : 0);
        // The slash never hits what its strike struck.
        EXPECT_TRUE(slash.IsInHitSet(caster_->Id()));
        const auto before = Effects();
        slash.Update(0.1f);
        const Game::GameObject* projectile = world_.GetObjectManager().Find(id);
        // An object that is already gone and one waiting for removal both count as ended.
        EXPECT_EQ(projectile == nullptr || projectile->PendingRemoval(), c.outside);
        EXPECT_EQ(NewSince(before).size(), c.outside ? 0u : 1u);
        slash.FinishProjectile(true);
    }
}

TEST_F(Lightning, TheBallBoltsToTheGroundEveryThirdOfASecondOnlyWhereTheGroundTakesIt)
{
    // The landing point is drawn at random, so the whole 92 by 92 area is set to take bolts, not
    // just one cell.
    for (int32_t x = 0; x < 92; ++x)
        for (int32_t y = 0; y < 92; ++y) map_.SetGridLayerValue(x, y, 0, 1);
    Skills::ClientBallLightning ball(Caster(), nullptr);
    EXPECT_EQ(ball.hitFlags, 0);
    Projectile(ball, {40, 40});
    ball.Update(0.15f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    // Two updates of 0.15 s add up to the 0.3 s that brings the first bolt, while one alone is too
    // short.
    ball.Update(0.15f);
    ASSERT_EQ(Caster().BackgroundActionCount(), 1u);
    const Skills::ClientBallLightning& bolt = *Copy(0);
    ASSERT_NE(bolt.beam, nullptr);
    EXPECT_EQ(bolt.target, nullptr);
    // The end point is in drawn space. Scaling it back and cutting to whole numbers drops the half
    // unit of the centre and gives the world unit hit.
    const Point landed{static_cast<int32_t>(bolt.endPoint.x * Game::WorldUnitsPerSpaceUnit),
                       static_cast<int32_t>(bolt.endPoint.y * Game::WorldUnitsPerSpaceUnit)};
    EXPECT_LE((landed.x - 40) * (landed.x - 40) + (landed.y - 40) * (landed.y - 40), 26 * 26);
    EXPECT_FLOAT_EQ(ball.boltTimer, Skills::BallBoltSeconds);

    // Ground that takes no bolt: the timer still restarts, nothing is shown.
    for (int32_t x = 0; x < 92; ++x)
        for (int32_t y = 0; y < 92; ++y) map_.SetGridLayerValue(x, y, 0, 0);
    ball.Update(0.3f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
    EXPECT_FLOAT_EQ(ball.boltTimer, Skills::BallBoltSeconds);
    // A finished ball bolts no more.
    for (int32_t x = 0; x < 92; ++x)
        for (int32_t y = 0; y < 92; ++y) map_.SetGridLayerValue(x, y, 0, 1);
    // The ground takes bolts again, so the finished flag is what must stop this one.
    ball.finished = 1;
    ball.Update(0.3f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
}

TEST_F(Lightning, AStrikeBeamsFromTheBallToItsTargetAndTheCopyGoesWithItsBeam)
{
    Skills::ClientBallLightning ball(Caster(), nullptr);
    Projectile(ball, {20, 40});
    // The caster serves as the target too, which gives the strike a second object with a known
    // place.
    ball.ApplyProjectileHit(*caster_);
    ASSERT_EQ(Caster().BackgroundActionCount(), 1u);
    Skills::ClientBallLightning& strike = *Copy(0);
    ASSERT_NE(strike.beam, nullptr);
    EXPECT_EQ(strike.target, caster_);
    EXPECT_EQ(strike.beamStart, ball.projectileObject);
    // Neither end has a skeleton: the beam runs between their drawn positions.
    const Utility::PointF from = Game::CentredDrawnPosition({20, 40});
    const Utility::PointF to = Game::CentredDrawnPosition({40, 40});
    EXPECT_FLOAT_EQ(strike.startPoint.x, from.x);
    EXPECT_FLOAT_EQ(strike.endPoint.x, to.x);
    const Game::Render* render = Game::GetRenderComponent(*strike.beam);
    ASSERT_NE(render, nullptr);
    // Both ends share y, so the length is the distance in x: 20 units * 250 / 23 = 217.39, and
    // 217.39 / 145 is about 1.5.
    EXPECT_NEAR(render->scaleY, (to.x - from.x) / 145.0f, 1e-5f);
    EXPECT_EQ(dynamic_cast<const Game::Positioned&>(strike.beam->GetPositioned()).Position(), (Point{20, 40}));
    // The beam's object ends: the copy goes with it.
    strike.beam->RequestRemoval();
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
}

}  // namespace
