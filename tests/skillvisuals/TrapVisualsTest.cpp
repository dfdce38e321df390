// The bear trap holding its victim and the dance watching its caster's animations.
#include "SpellVisualFixture.h"
#include "objects/Actor.h"
#include "objects/Animated.h"
#include "objects/AnimationMetadata.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/TrapVisuals.h"

#include <gtest/gtest.h>

namespace {

using SkillVisualTests::ShownEffect;

class TrapVisuals : public SkillVisualTests::SpellVisualFixture {
protected:
    TrapVisuals()
    {
        victim_ = &TestSupport::ClientObjectFixture::Make(
            Type("victim", L"Stats { } Life { }\r\n", L"Render { }\r\n"));
        Game::PlaceOf(*victim_).PlaceAt({44, 40}, Game::CentredDrawnPosition({44, 40}));
        // Alive as the server says.
        Game::GetLifeComponent(*victim_)->LifeOf().SetFromServer(10, 0, 0);
    }
    ~TrapVisuals() override { Caster().ResetActions(); }

    Game::GameObject* victim_ = nullptr;
};

TEST_F(TrapVisuals, TheTrapHoldsAtItsContactUntilTheDebuffOfItsOwnCastGoes)
{
    ASSERT_GT(Game::GetLifeComponent(*victim_)->LifeOf().Current(), 0);
    AddBuff(*victim_, 1, L"beartrap_debuff", 9);
    AddBuff(*victim_, 2, L"beartrap_debuff", 5);
    const auto before = Effects();
    Skills::ClientTrapBeartrap trap(Caster(), nullptr);
    trap.sequenceId = 5;
    trap.SetTargetObject(victim_);
    trap.DoBegin();
    const auto shown = NewEffects(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].row, 91u);
    EXPECT_EQ(shown[0].animation, "release");
    EXPECT_EQ(shown[0].at, (Utility::Point{40, 40}));
    ASSERT_EQ(Caster().BackgroundActionCount(), 1u);
    auto& copy = dynamic_cast<Skills::ClientTrapBeartrap&>(*Caster().BackgroundActions().back());
    EXPECT_TRUE(copy.registered);

    // Before its contact the trap runs; at the contact it holds.
    Game::AnimationController& controller = *Game::GetShownAnimationController(*copy.Trap());
    controller.Advance(0.2f);
    EXPECT_FALSE(copy.held);
    controller.Advance(0.15f);
    EXPECT_TRUE(copy.held);
    EXPECT_EQ(controller.Speed(), 0.0f);

    // Another trap's debuff goes: this one still holds.
    Game::GetLifeComponent(*victim_)->RemoveBuff(1);
    copy.Update(0.1f);
    ASSERT_EQ(Caster().BackgroundActionCount(), 1u);
    // Its own goes: the copy leaves on its next update, and the trap plays on.
    Game::GetLifeComponent(*victim_)->RemoveBuff(2);
    copy.Update(0.1f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    EXPECT_EQ(controller.Speed(), 1.0f);
    trap.SetTargetObject(nullptr);
}

TEST_F(TrapVisuals, AGoneTrapIsNeitherResumedNorHeardAfterwards)
{
    Skills::ClientTrapBeartrap trap(Caster(), nullptr);
    trap.SetTargetObject(victim_);
    trap.DoBegin();
    ASSERT_EQ(Caster().BackgroundActionCount(), 1u);
    auto& copy = dynamic_cast<Skills::ClientTrapBeartrap&>(*Caster().BackgroundActions().back());
    Game::GetShownAnimationController(*copy.Trap())->Advance(0.35f);
    ASSERT_TRUE(copy.held);
    copy.Trap()->RequestRemoval();
    EXPECT_EQ(copy.Trap(), nullptr);
    // The victim dies: the copy ends and leaves without touching the trap.
    Game::GetLifeComponent(*victim_)->Kill(0);
    copy.Update(0.0f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    trap.SetTargetObject(nullptr);
}

TEST_F(TrapVisuals, TheDanceEndsWithTheCastersNextAnimationOnly)
{
    Skills::ClientDance dance(Caster(), nullptr);
    dance.Begin();
    ASSERT_EQ(Caster().BackgroundActionCount(), 1u);
    auto& copy = dynamic_cast<Skills::ClientDance&>(*Caster().BackgroundActions().back());
    // What the shared start played came before the watch.
    EXPECT_FALSE(copy.ended);
    copy.Update(0.1f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
    Skills::PlayNamedAnimation(*Game::GetShownAnimationController(*caster_), "open");
    EXPECT_TRUE(copy.ended);
    copy.Update(0.1f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
}

TEST_F(TrapVisuals, ReplacingTheAnimatedObjectEndsTheDance)
{
    Skills::ClientDance dance(Caster(), nullptr);
    dance.Begin();
    auto& copy = dynamic_cast<Skills::ClientDance&>(*Caster().BackgroundActions().back());
    Game::GetAnimatedComponent(*caster_)->SetAnimatedObject(Game::GetMiscAnimatedObjectType(1), false);
    EXPECT_TRUE(copy.ended);
    // The new object's animations were never heard; the copy leaves without touching them.
    Skills::PlayNamedAnimation(*Game::GetShownAnimationController(*caster_), "curse");
    copy.Update(0.0f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
}

}  // namespace
