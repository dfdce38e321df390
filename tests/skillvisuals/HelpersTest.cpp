// The shared presentation tools: effect objects spawned, placed and turned, animations
// played by name.
#include "SkillVisualFixture.h"
#include "Resource/ResourceManager.h"
#include "actions/Action.h"
#include "animation/ClientAnimationController.h"
#include "app/Random.h"
#include "objects/AnimationController.h"
#include "objects/Positioned.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using SkillVisualTests::SkillVisualFixture;

// Exercises the building blocks that visuals share, on game objects made by the fixture: spawning
// an effect for a table row, playing an animation by name, placing, turning, and finding the
// anchor over a skeleton's root bone. Positions come in two forms, whole world units and drawn
// coordinates, and the placing check follows both. The last check is about table loading: a table
// still held when a new resource generation starts is handed out again.
class Helpers : public SkillVisualFixture {};

TEST_F(Helpers, AnEffectObjectShowsItsRowAndStandsAtTheCentreOfItsWorldUnit)
{
    Actions::Action action(&Caster(), nullptr, 0);
    Game::GameObject& effect = Skills::SpawnEffectObject(action, 3);
    Game::Animated* animated = Game::GetAnimatedComponent(effect);
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(animated->GetAnimatedObject(), nullptr);
    Game::AnimationController* controller = Skills::ShownController(effect);
    ASSERT_NE(controller, nullptr);
    Skills::PlayNamedAnimation(*controller, "rainofarrows");
    EXPECT_EQ(controller->CurrentIndex(), 0);
    // An unknown animation name has to throw, so a misspelt name cannot go unnoticed.
    EXPECT_THROW(Skills::PlayNamedAnimation(*controller, "nosuchanimation"), std::runtime_error);

    struct Case {
        Utility::Point world;
        float drawn;
    };
    // The drawn coordinate is (world + 0.5) * 250 / 23, so unit 23 gives 23.5 * 250 / 23 =
    // 255.43478.
    for (const Case& c : {Case{{0, 0}, 5.4347825f}, Case{{23, 23}, 255.43478f}}) {
        Skills::PlaceAtWorldPoint(effect, c.world);
        const auto& place = dynamic_cast<const Game::Positioned&>(effect.GetPositioned());
        EXPECT_EQ(place.Position(), c.world);
        EXPECT_FLOAT_EQ(place.Drawn().x, c.drawn);
        EXPECT_FLOAT_EQ(place.Drawn().y, c.drawn);
    }
    // A row past the table's end fails instead of showing nothing.
    EXPECT_ANY_THROW(Skills::SpawnEffectObject(action, 71));
}

TEST_F(Helpers, FacingsStayBelowAFullTurn)
{
    // A draw counts 1024ths of a turn, so the highest, 1023, stays one step short of TwoPi. The
    // range is half open: a full turn reduces to 0.
    EXPECT_FLOAT_EQ(Skills::FacingFromDraw(1023), 1023.0f * Game::TwoPi / 1024.0f);
    EXPECT_LT(Skills::FacingFromDraw(1023), Game::TwoPi);
    EXPECT_EQ(Skills::FacingFromDraw(0), 0.0f);
    EXPECT_EQ(Game::ReduceRotation(Game::TwoPi), 0.0f);

    // One draw from the generator, replayed.
    Actions::Action action(&Caster(), nullptr, 0);
    Game::GameObject& effect = Skills::SpawnEffectObject(action, 1);
    for (const uint32_t state : {1u, 77u, 123456789u}) {
        // Setting the same state twice lets RandomFacing see the number drawn here. The comparison
        // depends on RandomFacing taking its first number as RandomBelow(1024).
        Utility::SetRandomState(state);
        const uint32_t draw = Utility::RandomBelow(1024);
        Utility::SetRandomState(state);
        Skills::RandomFacing(effect);
        EXPECT_EQ(dynamic_cast<const Game::Positioned&>(effect.GetPositioned()).Rotation(), Skills::FacingFromDraw(draw));
    }
}

TEST_F(Helpers, AnEffectRidesOnTheRootBoneAboveTheObjectsHeight)
{
    // A body whose root bone stands at (3, 4, 5) in its pose.
    TestSupport::SkeletonFile rig = TestSupport::Rig();
    rig.bones[0].x = 3.0f, rig.bones[0].y = 4.0f, rig.bones[0].z = 5.0f;
    // The skeleton and the object's files are written before Make builds the object that refers to
    // them.
    WriteSkeleton(Narrow(Path("anchor.ast")), rig);
    body_ = WriteAo("anchored", L"version 1 2\r\n\"Idle\" loop 1000 0\r\n\"Attack\" once 2000 0\r\n", L"");
    WriteAoc("anchored", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("anchor.ast") + L"\" }");
    Game::GameObject& object = Make(Type("anchored", L"", L""));
    auto& place = dynamic_cast<Game::Positioned&>(object.GetPositioned());
    place.PlaceAt({0, 0}, Game::CentredDrawnPosition({0, 0}));
    const auto* skeleton =
        Animation::GetClientAnimationControllerComponent(Game::GetAnimatedComponent(object)->GetAnimatedObject());
    ASSERT_NE(skeleton, nullptr);

    // On the ground the ground's height counts; the object's own height once it has one.
    const float ground = place.GetZ();
    // The anchor is the object's drawn position plus the bone's offset, axis by axis, with the
    // height as the base for z.
    Platform::D3DXVECTOR3 anchor = Skills::RootBoneAnchor(object, *skeleton);
    EXPECT_FLOAT_EQ(anchor.x, 5.4347825f + 3.0f);
    EXPECT_FLOAT_EQ(anchor.y, 5.4347825f + 4.0f);
    EXPECT_FLOAT_EQ(anchor.z, ground + 5.0f);
    // The second argument is the height that enters the anchor: 781.25 + 5 = 786.25.
    place.SetHeight(-100, 781.25f);
    anchor = Skills::RootBoneAnchor(object, *skeleton);
    EXPECT_FLOAT_EQ(anchor.z, 786.25f);
    // The object's facing does not turn the bone's offset.
    place.SetRotation(1.5f);
    EXPECT_FLOAT_EQ(Skills::RootBoneAnchor(object, *skeleton).x, 5.4347825f + 3.0f);
}

TEST_F(Helpers, AHeldBuffTableComesBackWithOneMoreReferenceAndIsNotReadAgain)
{
    Data::TableWriter buffs(75);
    buffs.String(buffs.AddRow(), 0, L"held_only_here");
    // This handle has to outlive the generation change below, as it is the reference that makes
    // the table a held one.
    const auto held = Data::GetTableFromBytes<Data::BuffDefinitions_Row>(Resource::GetDefaultResourceManager(), buffs.Bytes());
    Resource::StartResourceGeneration();
    const auto again = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    EXPECT_EQ(again.Get(), held.Get());
    // The two references are held and again. Fetching the table also moved it to the current
    // generation.
    EXPECT_EQ(held->References(), 2);
    EXPECT_EQ(held->Generation(), Resource::CurrentResourceGeneration());
    // The sample pack's file was not read over it.
    EXPECT_EQ(again->Rows().size(), 1u);
    EXPECT_TRUE(again->FindById(L"held_only_here"));
}

}  // namespace
