// The lightning warp's rune, bursts and the caster's squeeze and growth.
#include "SpellVisualFixture.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/WarpVisuals.h"

#include <gtest/gtest.h>

namespace {

using SkillVisualTests::ShownEffect;

class WarpVisuals : public SkillVisualTests::SpellVisualFixture {
protected:
    Skills::ClientLightningWarp& Cast(Skills::ClientLightningWarp& warp)
    {
        warp.targetPoint = {60, 40};
        warp.OnCast(Game::AnimationEvent{});
        EXPECT_EQ(Caster().BackgroundActionCount(), 1u);
        return dynamic_cast<Skills::ClientLightningWarp&>(*Caster().BackgroundActions().back());
    }
    float Factor() const { return Game::GetRenderComponent(*caster_)->scaleX; }
};

TEST(WarpSqueeze, RampsFromFullSizeToNothingOverTheWindow)
{
    struct Case {
        float time, scale;
    };
    for (const Case& c : {Case{0.26f, 0.5f}, Case{0.34f, 1.0f}, Case{0.18f, 0.0f}, Case{0.5f, 1.0f}, Case{0.1f, 0.0f}})
        EXPECT_NEAR(Skills::WarpSqueeze(c.time), c.scale, 1e-5f) << c.time;
}

TEST_F(WarpVisuals, TheRuneWaitsAtTheDestinationAndTheCasterShrinksLeavesArrivesAndGrowsBack)
{
    Skills::ClientLightningWarp warp(Caster(), nullptr);
    auto before = Effects();
    auto& copy = Cast(warp);
    auto shown = NewEffects(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].row, 64u);
    EXPECT_EQ(shown[0].animation, "lighting_warprune");
    EXPECT_EQ(shown[0].at, (Utility::Point{60, 40}));
    ASSERT_NE(copy.rune, nullptr);
    EXPECT_FLOAT_EQ(Game::GetShownAnimationController(*copy.rune)->Speed(), 1.2f / copy.warpDelay);

    struct Step {
        float elapsed;
        float factor;
        uint32_t burst;  // the row shown in this step, 0 for none
    };
    copy.warpDelay = 0.30f;
    // 0.26 left: half size, and the departure burst; 0.16: unchanged; arrival (the fade
    // starts at 0.001); the fade at 0.26: half; past 0.34: full size, the fade over.
    for (const Step& s : {Step{0.04f, 0.5f, 65}, Step{0.10f, 0.5f, 0}, Step{0.1601f, 0.5f, 66}, Step{0.0989f, 0.5f, 0},
                          Step{0.09f, 1.0f, 0}}) {
        before = Effects();
        copy.Update(s.elapsed);
        EXPECT_NEAR(Factor(), s.factor, 1e-3f) << s.elapsed;
        shown = NewEffects(before);
        ASSERT_EQ(shown.size(), s.burst ? 1u : 0u);
        if (s.burst) EXPECT_EQ(shown[0].row, s.burst);
    }
    EXPECT_EQ(copy.fadeTime, 0.0f);
    EXPECT_EQ(NewEffects(before).size(), 0u);
    EXPECT_EQ(shown.size(), 0u);
    // The burst ends the copy; it leaves on its next update and takes its rune along.
    Game::GameObject* rune = copy.rune;
    ASSERT_NE(rune, nullptr);
    copy.Update(0.2f);
    copy.Update(0.0f);
    EXPECT_EQ(Caster().BackgroundActionCount(), 0u);
    const auto left = Effects();
    EXPECT_EQ(std::find(left.begin(), left.end(), rune), left.end());
    EXPECT_EQ(Factor(), 1.0f);
}

TEST_F(WarpVisuals, ARuneGoneBeforeTheWarpEndsLeavesNothingToRemove)
{
    Skills::ClientLightningWarp warp(Caster(), nullptr);
    auto& copy = Cast(warp);
    ASSERT_NE(copy.rune, nullptr);
    copy.rune->RequestRemoval();
    EXPECT_EQ(copy.rune, nullptr);
    copy.warpDelay = 0.3f;
    copy.Update(0.04f);
    EXPECT_NEAR(Factor(), 0.5f, 1e-3f);
    // Destroyed mid-warp: the caster is drawn at full size again.
    Caster().RemoveBackgroundAction(copy);
    EXPECT_EQ(Factor(), 1.0f);
}

}  // namespace
