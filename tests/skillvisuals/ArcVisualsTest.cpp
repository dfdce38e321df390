// Arc's bolts: stretched and tilted between their anchors, drawn at the ground, a jump
// that lives as long as its bolt, and the burst on the struck bone.
#include "SpellVisualFixture.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "skillvisuals/ArcVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using SkillVisualTests::ShownEffect;
using Utility::Point;

class ArcVisuals : public SkillVisualTests::SpellVisualFixture {
protected:
    // This body runs before the base fixture's members are destroyed, so links still on the caster
    // go while the objects they refer to are there.
    ~ArcVisuals() override { Caster().ResetActions(); }
};

// Each case builds a bolt by hand, sets its two end points and runs UpdateBeam once, without a
// cast. The stretch is the distance in space divided by the base length of the row: 508.41 for
// rows 110 and 133, 145 for row 132.
TEST_F(ArcVisuals, TheBoltIsStretchedOverItsBaseLengthAndTiltedTowardsTheEnd)
{
    struct Case {
        int32_t look;
        uint32_t row;
        Platform::D3DXVECTOR3 start, end;
        float factor, tilt, facing;
    };
    // Facing a quarter turn means along +x, and half a turn means along +y, as the third case
    // shows.
    const float quarter = Game::TwoPi * 0.25f;
    const Case cases[] = {
        // 508.41 units along +x: factor 1, no tilt, facing a quarter turn.
        {0, 110, {100.0f, 200.0f, 0.0f}, {608.41f, 200.0f, 0.0f}, 1.0f, 0.0f, quarter},
        {1, 132, {100.0f, 200.0f, 0.0f}, {245.0f, 200.0f, 0.0f}, 1.0f, 0.0f, quarter},
        {2, 133, {100.0f, 200.0f, 0.0f}, {100.0f, 708.41f, 0.0f}, 1.0f, 0.0f, Game::TwoPi * 0.5f},
        // Rising by 100 over 100 across: the tilt is -45 degrees.
        {0, 110, {100.0f, 200.0f, -50.0f}, {200.0f, 200.0f, 50.0f}, std::sqrt(20000.0f) / 508.41f,
         -Game::TwoPi / 8.0f, quarter},
    };
    // The last case goes 100 across and 100 in height, so the length is sqrt(100² + 100²) = 141.42
    // and the factor 141.42 / 508.41, about 0.278. Leaving the height out would give 0.197.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        stats_.Set(Skills::LookVariantStat, c.look);
        Skills::ClientArc arc(Caster(), nullptr);
        arc.statsOverride = &stats_;
        EXPECT_EQ(Skills::ArcBoltRow(c.look), c.row);
        const auto before = Effects();
        arc.bolt = &Skills::SpawnEffectObject(arc, Skills::ArcBoltRow(c.look));
        arc.startPoint = c.start;
        arc.endPoint = c.end;
        arc.UpdateBeam();
        const ShownEffect bolt = Read(*arc.bolt);
        EXPECT_FLOAT_EQ(bolt.factorY, c.factor);
        // Only the length is stretched; the width keeps its size however long the bolt is.
        EXPECT_EQ(bolt.factorX, 1.0f);
        // An absolute tolerance, because EXPECT_FLOAT_EQ allows four units in the last place,
        // which is next to nothing around an expected 0.
        EXPECT_NEAR(Game::GetRenderComponent(*arc.bolt)->tilt, c.tilt, 1e-5f);
        EXPECT_NEAR(bolt.facing, c.facing, 1e-5f);
        EXPECT_EQ(bolt.drawn.x, c.start.x);
        // All the cases start at the drawn point (100, 200), so one grid position serves them all.
        EXPECT_EQ(bolt.at, (Point{9, 18}));
        // The arc lets go of the bolt before it goes out of scope, so its end has no bolt to act
        // on.
        arc.bolt = nullptr;
    }
}

// With both ends above the same point there is no direction across to take a tilt from, so the old
// one has to stay.
TEST_F(ArcVisuals, AVerticalBoltKeepsItsTiltAndStretchesByTheHeight)
{
    Skills::ClientArc arc(Caster(), nullptr);
    arc.bolt = &Skills::SpawnEffectObject(arc, 110);
    // A tilt other than 0, so that a reset to 0 would be noticed.
    Game::GetRenderComponent(*arc.bolt)->tilt = 0.3f;
    arc.startPoint = {50.0f, 60.0f, 0.0f};
    // The height difference is half the base length, 254.205 / 508.41 = 0.5. It is negative here,
    // and the factor must still come out positive.
    arc.endPoint = {50.0f, 60.0f, -254.205f};
    arc.UpdateBeam();
    EXPECT_EQ(Game::GetRenderComponent(*arc.bolt)->tilt, 0.3f);
    EXPECT_FLOAT_EQ(Game::GetRenderComponent(*arc.bolt)->scaleY, 0.5f);
    arc.bolt = nullptr;
}

// With a target point but no target object the cast goes to the ground.
TEST_F(ArcVisuals, AGroundCastDrawsOneBoltToThePointAndAFlashThere)
{
    Skills::ClientArc arc(Caster(), nullptr);
    arc.targetPoint = {60, 20};
    const auto before = Effects();
    arc.OnCast(Game::AnimationEvent{});
    // Effects come back in the order they were made: the bolt at the caster's place first, then
    // the flash at the point.
    const auto shown = NewEffects(before);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].row, 110u);
    EXPECT_EQ(shown[0].at, (Point{40, 40}));
    EXPECT_EQ(shown[1].row, Skills::ArcFlashRow);
    EXPECT_EQ(shown[1].at, (Point{60, 20}));
    // The ground bolt is left to itself.
    EXPECT_EQ(arc.bolt, nullptr);
    // No link is kept for a ground bolt, unlike the jump in the next test, which leaves one
    // background action.
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
}

TEST_F(ArcVisuals, AJumpLivesAsLongAsItsBoltAndFlashesWithoutBones)
{
    Game::GameObject& struck =
        TestSupport::ClientObjectFixture::Make(Type("struck", L"Stats { } Life { }\r\n", L"Render { }\r\n"));
    Game::PlaceOf(struck).PlaceAt({50, 40}, Game::CentredDrawnPosition({50, 40}));
    Skills::ClientArc arc(Caster(), nullptr);
    // The target object turns the same cast into a jump; the target point is not set at all.
    arc.SetTargetObject(&struck);
    const auto before = Effects();
    arc.OnCast(Game::AnimationEvent{});
    const auto shown = NewEffects(before);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].row, 110u);
    EXPECT_EQ(shown[1].row, Skills::ArcFlashRow);
    EXPECT_EQ(shown[1].at, (Point{50, 40}));
    ASSERT_EQ(Caster().BackgroundActionCount(), 1u);
    // The jump runs as an action of its own on the caster, separate from the arc that was cast.
    auto& link = dynamic_cast<Skills::ClientArc&>(*Caster().BackgroundActions().back());
    ASSERT_NE(link.bolt, nullptr);
    // Without skeletons the anchors are where the objects are drawn, at their heights.
    const float length = Game::CentredDrawnPosition({50, 40}).x - Game::CentredDrawnPosition({40, 40}).x;
    EXPECT_FLOAT_EQ(Game::GetRenderComponent(*link.bolt)->scaleY, length / 508.41f);
    // An update alone must not end the link while its bolt is still there.
    link.Update(0.01f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
    // Removing the bolt ends the link at once, with no update in between. The reference to the
    // link must not be used after this line.
    link.bolt->RequestRemoval();
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    // This arc lives on the stack and not in the caster's action list, so ResetActions does not
    // reach it and its target is dropped by hand.
    arc.SetTargetObject(nullptr);
}

// Strikes one object from the west and then from the east and expects each burst on the bone
// nearest to its source. The sources stand at x 20 and 88 with the struck object at 60 between
// them.
TEST_F(ArcVisuals, AJumpBurstsOnTheStruckBoneNearestToWhereItCameFrom)
{
    Game::GameObject& struck = TestSupport::ClientObjectFixture::Make(
        TwoBoneType("twobonestruck", L"Stats { } Life { }\r\n", L"BoneGroups { } ParticleEffects { }"));
    PlaceShown(struck, {60, 60});
    const auto casterType = Type("arcsource", L"Stats { } Life { }\r\n", L"Render { }\r\n");
    Game::GameObject& west = TestSupport::ClientObjectFixture::Make(casterType);
    Game::GameObject& east = TestSupport::ClientObjectFixture::Make(casterType);
    ASSERT_TRUE(Game::PlaceOf(west).PlaceAt({20, 60}, Game::CentredDrawnPosition({20, 60})));
    ASSERT_TRUE(Game::PlaceOf(east).PlaceAt({88, 60}, Game::CentredDrawnPosition({88, 60})));

    std::vector<int32_t> expected;
    for (Game::GameObject* from : {&west, &east}) {
        // The expected bone is worked out from the bones' places in the world, apart from the code
        // under test.
        expected.push_back(NearestBoneInWorld(struck, Game::HitPointOf(*from)));
        // The object's own hit point would not tell the two sides apart.
        EXPECT_EQ(Game::FindHitBone(struck, Game::HitPointOf(*from)).bone, expected.back());
        Skills::ClientArc link(Caster(), nullptr);
        const auto before = Effects();
        link.StrikeLink(struck, *from);
        // The flash is still made beside the burst.
        const auto shown = NewEffects(before);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].row, Skills::ArcFlashRow);
        link.SetTargetObject(nullptr);
    }
    // If both sides had the same nearest bone, the comparison below would pass even if the source
    // were ignored.
    ASSERT_NE(expected[0], expected[1]) << "the two sides must lie nearest to different bones";
    // One burst per strike, in the order of the strikes.
    EXPECT_EQ(BurstBones(struck), expected);
    // A struck object without bones shows no burst and still flashes: see
    // AJumpLivesAsLongAsItsBoltAndFlashesWithoutBones.
}

}  // namespace
