// The boss's hook: its flight, what it catches, and the pull back.
#include "ProjectileFixture.h"
#include "actions/monsters/DeruruHook.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Utility::Point;

class DeruruHooks : public ProjectileTests::ProjectileWorld {
protected:
    static int32_t SizeOf(const Game::GameObject& object)
    {
        return static_cast<Game::Positioned&>(object.GetPositioned()).SizeLessOne();
    }
    void Throw(Actions::DeruruHook& hook, Point at)
    {
        hook.targetPoint = at;
        Game::AnimationEvent release;
        release.id = Game::EventNameId16("contact_release");
        hook.OnAnimationEvent(release);
    }
};

TEST_F(DeruruHooks, TheHookFliesAtItsSpeedAndTheSlowStatHoldsItBack)
{
    Actions::DeruruHook hook(*actor_, nullptr);
    hook.speedFactor = 1.0f;
    hook.hookFlying = true;
    hook.travelled = 10.0f;
    hook.hookLength = 1000.0f;
    hook.Update(1.0f);
    EXPECT_NEAR(hook.travelled, 10.0f + 308.2f, 1e-3f);

    struct Case {
        int32_t slow;
        float factor;
    };
    for (const Case c : {Case{50, 0.5f}, Case{-20, 1.2f}, Case{100, 0.0f}, Case{150, 0.0f}}) {
        stats_.Set(Actions::DeruruHook::SlowStat, c.slow);
        hook.SlowListener().StatChanged(stats_, Actions::DeruruHook::SlowStat);
        EXPECT_NEAR(hook.speedFactor, c.factor, 1e-6f) << c.slow;
    }
    // Stopped, the hook waits for the throw's end to be pulled back.
    const float before = hook.travelled;
    hook.Update(1.0f);
    EXPECT_EQ(hook.travelled, before);
    EXPECT_FALSE(hook.pullingIn);
}

TEST_F(DeruruHooks, TheHookCatchesTheFirstLivingObjectOnItsLineWhateverItsSide)
{
    // A mine stands first on the line, then an object of the owner's side.
    Place(L"stat_339 = 1", {115, 100});
    Game::GameObject& friendly = Place(L"", {130, 100}, 1);
    Place(L"", {150, 100});
    Actions::DeruruHook hook(*actor_, nullptr);
    Throw(hook, {150, 100});
    EXPECT_TRUE(hook.hookFlying);
    ASSERT_EQ(hook.target, &friendly);
    EXPECT_EQ(hook.targetPoint, (Point{130, 100}));
    EXPECT_EQ(hook.travelled, 10.0f);
    EXPECT_NEAR(hook.hookLength, 30.0f - 0 - SizeOf(friendly) - 10.0f, 1e-4f);
}

TEST_F(DeruruHooks, AHookThatCatchesNothingStopsBeforeTheFirstLowWalkPoint)
{
    // Nothing within the 80 units searched; the walk layer ends at x = 240.
    for (int32_t y = 0; y < 460; ++y) map_.SetGridLayerValue(240, y, 0, 1);
    Actions::DeruruHook hook(*actor_, nullptr);
    Throw(hook, {150, 100});
    EXPECT_EQ(hook.target, nullptr);
    EXPECT_EQ(hook.targetPoint, (Point{239, 100}));
    EXPECT_NEAR(hook.hookLength, 139.0f + 10.0f - 10.0f, 1e-4f);

    // Aimed at the owner itself the hook drops where it stands.
    Actions::DeruruHook still(*actor_, nullptr);
    Throw(still, {100, 100});
    EXPECT_EQ(still.targetPoint, (Point{100, 100}));
    EXPECT_EQ(still.hookLength, 0.0f);
}

TEST_F(DeruruHooks, TheArrivalPullsBackAndEndsTheStrike)
{
    Game::GameObject& caught = Place(L"", {130, 100});
    Actions::DeruruHook hook(*actor_, nullptr);
    hook.speedFactor = 1.0f;
    Throw(hook, {130, 100});
    ASSERT_EQ(hook.target, &caught);
    hook.Update(1.0f);
    EXPECT_TRUE(hook.pullingIn);
    EXPECT_EQ(hook.strikeIndex, 1);
    EXPECT_EQ(actor_->kinds.back(), Actions::HookKind::HookIn);
    // Pulling, a second release is not a second throw; the hook comes back.
    Throw(hook, {300, 100});
    EXPECT_EQ(hook.target, &caught);
    Game::AnimationEvent back;
    back.id = Game::EventNameId16("contact_backin");
    hook.OnAnimationEvent(back);
    EXPECT_FALSE(hook.hookFlying);
}

TEST_F(DeruruHooks, AThrowClipWithoutItsReleaseCannotBePulledBack)
{
    Game::AnimationInfo clip;
    clip.length = 1000;
    body_.clipInfo = &clip;
    body_.currentClip = 3;
    Actions::DeruruHook hook(*actor_, nullptr);
    try {
        hook.StartPullIn();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No contact_release event in Deruru HookOut");
    }
    // With the release, the pull clip must carry its own event.
    Game::AnimationEvent release;
    release.id = Game::EventNameId16("contact_release");
    release.time = 0.4f;
    clip.events.push_back(release);
    Actions::DeruruHook again(*actor_, nullptr);
    try {
        again.StartPullIn();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No contact_backin event in Deruru HookIn");
    }
}

}  // namespace
