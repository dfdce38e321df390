// The in-game camera's follow step, zoom and listener, and the latency samples.
#include "ingame/CameraFollow.h"
#include "ingame/NetworkSamples.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/Life.h"
#include "renderer/Camera.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "scripting/ClientObjectFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

namespace {

using Platform::D3DXVECTOR3;

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

TEST(CameraFollow, ZoomScalesTheOffsetAndLowersTheFocus)
{
    const struct {
        float zoom;
        D3DXVECTOR3 offset;
        float drop;
    } cases[] = {
        {1.0f, {-462.0f, -462.0f, -981.75f}, 0.0f},
        {0.0f, {-277.2f, -277.2f, -294.525f}, 75.0f},
        {0.5f, {-369.6f, -369.6f, -638.1375f}, 37.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        ExpectNear(InGame::ZoomedCameraOffset(c.zoom), c.offset);
        EXPECT_FLOAT_EQ(InGame::ZoomedFocusDrop(c.zoom), c.drop);
        // Settled on a player at (100, 200) on ground 8 units up, the camera looks at the
        // lowered focus from the zoomed offset.
        Renderer::PerspectiveCamera camera(InGame::kDefaultCameraOffset);
        InGame::CameraFollow follow;
        follow.zoom = follow.targetZoom = c.zoom;
        follow.Step(camera, 100, 200, 8, 0.1f, false);
        ExpectNear(follow.focus, {100, 200, -8 - c.drop});
        ExpectNear(camera.Eye(), follow.focus + c.offset);
    }
}

TEST(CameraFollow, HeightSmoothsZoomAndGlideMoveAtTheirRates)
{
    Renderer::PerspectiveCamera camera(InGame::kDefaultCameraOffset);
    InGame::CameraFollow follow;
    // Frames of 0.1 s or longer snap the height; shorter ones close that share of the gap.
    follow.Step(camera, 0, 0, 10, 0.05f, false);
    EXPECT_FLOAT_EQ(follow.height, -5.0f);
    follow.Step(camera, 0, 0, 10, 0.1f, false);
    EXPECT_FLOAT_EQ(follow.height, -10.0f);

    // From farthest to closest at 1.4 a second takes about 0.71 s.
    follow.targetZoom = 0;
    for (int frame = 0; frame < 7; ++frame) follow.Step(camera, 0, 0, 10, 0.1f, false);
    EXPECT_NEAR(follow.zoom, 0.02f, 1e-5f);
    follow.Step(camera, 0, 0, 10, 0.1f, false);
    EXPECT_EQ(follow.zoom, 0.0f);

    // A gliding focus covers at most 2000 units a second and never overshoots.
    follow.zoom = follow.targetZoom = 1;
    follow.focus = {0, 0, -10};
    follow.Step(camera, 3000, 4000, 10, 0.5f, true);
    ExpectNear(follow.focus, {600, 800, -10});
    follow.Step(camera, 3000, 4000, 10, 5.0f, true);
    ExpectNear(follow.focus, {3000, 4000, -10});
}

TEST(CameraFollow, TheListenerStandsOverTheTargetAndMovesWithIt)
{
    Renderer::PerspectiveCamera camera(InGame::kDefaultCameraOffset);
    InGame::CameraFollow follow;
    InGame::ListenerPlacement at = follow.Step(camera, 1000, 2000, 50, 0.1f, false);
    ExpectNear(at.position, {10, 20, 5});
    // The 20-second step after an effect set the player down leaves distance / 20.
    at = follow.Step(camera, 3000, 2000, 50, 20.0f, false);
    ExpectNear(at.position, {30, 20, 5});
    ExpectNear(at.velocity, {1, 0, 0});
    // A frame without time keeps still instead of dividing by zero.
    at = follow.Step(camera, 3100, 2000, 50, 0.0f, false);
    ExpectNear(at.velocity, {0, 0, 0});
}

TEST(CameraFollow, ZoomKeysAndWheelStayWithinTheRange)
{
    InGame::CameraFollow follow;
    const struct {
        float rate, seconds, wheel, before, after;
    } cases[] = {
        {-InGame::kZoomKeyRate, 0.5f, 0, 1.0f, 0.625f},
        {-InGame::kZoomKeyRate, 2.0f, 0, 1.0f, 0.0f},
        {InGame::kZoomKeyRate, 1.0f, 0, 0.5f, 1.0f},
        // Turning the wheel away from the user gives negative lines: closer.
        {0, 0, -1, 1.0f, 0.8f},
        {0, 0, -10, 0.3f, 0.0f},
        {0, 0, 3, 0.9f, 1.0f},
    };
    for (const auto& c : cases) {
        follow.targetZoom = c.before;
        follow.zoomRate = c.rate;
        follow.ApplyZoomRate(c.seconds);
        follow.ApplyWheel(c.wheel);
        EXPECT_FLOAT_EQ(follow.targetZoom, c.after) << c.rate << " " << c.wheel;
    }
}

TEST(NetworkSamples, OneSampleEvery250MsHoweverLongTheFrames)
{
    InGame::NetworkSamples samples;
    // A one-second frame adds one sample, not four.
    EXPECT_TRUE(samples.Sample(1000, 40));
    EXPECT_FALSE(samples.Sample(1100, 41));
    EXPECT_FALSE(samples.Sample(1249, 42));
    EXPECT_TRUE(samples.Sample(1250, 43));
    EXPECT_TRUE(samples.Sample(2250, 44));
    const auto& values = samples.Samples();
    EXPECT_EQ(values[InGame::NetworkSamples::kCount - 3], 40.0f);
    EXPECT_EQ(values[InGame::NetworkSamples::kCount - 2], 43.0f);
    EXPECT_EQ(values[InGame::NetworkSamples::kCount - 1], 44.0f);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(samples.LastSampleTime(), 2250u);
    // The oldest falls out at the front after 80 more.
    for (uint64_t i = 1; i <= InGame::NetworkSamples::kCount; ++i) samples.Sample(2250 + 250 * i, uint32_t(i));
    EXPECT_EQ(values.front(), 1.0f);
    EXPECT_EQ(values.back(), 80.0f);
}

// Whom the camera follows where the dead watch on: the fighters are objects whose
// bodies show an animated object with animations.
class FollowTarget : public TestSupport::ClientObjectFixture {
protected:
    // A fighter of the team, alive or dead, playing its first animation or none.
    Game::GameObject& Fighter(uint8_t team, bool alive, bool animating)
    {
        Game::GameObject& object = Make(type_);
        object.SetTeam(team);
        Game::GetLifeComponent(object)->LifeOf().SetFromServer(alive ? 50 : 0, 0, 0);
        if (animating) Game::GetShownAnimationController(object)->Play(1.0f, false, 0);
        return object;
    }

    // The stats' table comes from the built content while the fixture lives.
    struct ContentPack {
        ContentPack() : pack(File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false))
        {
            File::SetProcessPack(pack.get());
        }
        ~ContentPack() { File::SetProcessPack(nullptr); }
        std::unique_ptr<File::PackFile> pack;
    } content_;
    Game::GameObjectTypeHandle type_ = Type("fighter", L"Stats { }\r\nLife { }\r\n", L"");
};

TEST_F(FollowTarget, ADeadPlayerWatchesTheFirstLivingTeamMateOnlyWhereTheDeadWatchOn)
{
    Game::GameObject& player = Fighter(1, false, false);
    Game::GameObject& stillMate = Fighter(0x81, false, false);   // the high bit is not the team
    Game::GameObject& foe = Fighter(2, true, false);
    Game::GameObject& fallingMate = Fighter(1, false, true);    // dead, still falling
    Game::GameObject& livingMate = Fighter(1, true, false);
    ASSERT_FALSE(InGame::LiesStill(fallingMate));
    ASSERT_TRUE(InGame::LiesStill(player));
    const std::vector<Game::GameObject*> party = {nullptr, &stillMate, &foe, &fallingMate, &livingMate};
    EXPECT_EQ(InGame::ChooseFollowTarget(player, true, party), &fallingMate);
    EXPECT_EQ(InGame::ChooseFollowTarget(player, true, std::span(party).first(3)), &player);
    EXPECT_EQ(InGame::ChooseFollowTarget(player, true, std::span(party).subspan(4)), &livingMate);
    // Elsewhere the camera stays on the body.
    EXPECT_EQ(InGame::ChooseFollowTarget(player, false, party), &player);
    // A player who lives, or whose body still falls, is followed.
    Game::GameObject& alive = Fighter(1, true, false);
    EXPECT_EQ(InGame::ChooseFollowTarget(alive, true, party), &alive);
    Game::GameObject& falling = Fighter(1, false, true);
    EXPECT_EQ(InGame::ChooseFollowTarget(falling, true, party), &falling);
}
