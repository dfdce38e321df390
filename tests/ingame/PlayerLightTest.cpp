// The player light stands over the player's root bone.
#include "ingame/ClientWorld.h"

#include <gtest/gtest.h>

#include "animation/AnimatedTypeFixture.h"
#include "objects/Animated.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "renderer/CullingQuadtree.h"

namespace {

// Checks how far the root bone lifts a hero's light and where the light then stands. The fixture
// writes one object type, makes a 20 by 20 tile map and builds heroes on demand, each showing a
// rig file of its own. The test first compares RootBoneOffset over several skeletons, then sets a
// lit environment, activates the world, updates the surroundings of a new hero and compares the
// light with that hero's drawn position.
class PlayerLightRoot : public ::testing::Test, public TestSupport::AnimatedTypeFixture {
protected:
    PlayerLightRoot()
    {
        Write("Metadata/Hero.ot", L"version 2 extends \"nothing\" Positioned { } Animated { }");
        map_ = &world_.CreateTileMap(20, 20);
    }
    // A hero at the world point showing a still rig with these bones (none: no rig).
    Game::GameObject& Hero(Utility::Point at, std::vector<TestSupport::SkeletonBone> bones)
    {
        Game::GameObject& hero =
            Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Hero", resources_, reg_));
        static_cast<Game::Positioned&>(hero.GetPositioned()).Teleport(at);
        world_.GetObjectManager().FlushPending();
        if (bones.empty()) return hero;
        // The counter gives rig0, rig1 and so on; with one shared name the heroes of a test would
        // write over each other's files.
        const std::string name = "rig" + std::to_string(made_++);
        TestSupport::SkeletonFile file = TestSupport::Rig();
        file.bones = std::move(bones);
        // Without animations the rig stands still, so the offsets come from the bone rows alone.
        file.animations.clear();
        file.lights.clear();
        WriteSkeleton(Narrow(Path(name)) + ".ast", file);
        const std::wstring ao =
            WriteTypes(name, L"ClientAnimationController { skeleton = \"" + Path(name) + L".ast\" }");
        Game::GetAnimatedComponent(hero)->SetAnimatedObject(Load(ao), false);
        return hero;
    }

    // The order of these members matters: ot_ is built on reg_, and destruction in reverse takes
    // the world down before the registers and resources its objects came from.
    Resource::ResourceManager resources_;
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
    InGame::ClientWorld world_;
    // Points at the map that world_ returned by reference; nothing is deleted through it.
    InGame::ClientTileMap* map_ = nullptr;
    int made_ = 0;
};

}  // namespace

TEST_F(PlayerLightRoot, TheRootBonesTranslationLiftsTheLight)
{
    struct Case {
        std::vector<TestSupport::SkeletonBone> bones;
        Platform::D3DXVECTOR3 root;
    };
    // In the third case the root's own (2, 0, -1) adds to its parent's (3, 5, 7) and gives (5, 5,
    // 6). In the second the hand's translation must not show in the result.
    const Case cases[] = {
        {{}, {0, 0, 0}},                                                   // nothing shown
        {{{"root", 255, 1, 3, 5, 7}, {"hand", 255, 255, 1, 0, 0}}, {3, 5, 7}},
        {{{"hips", 255, 1, 3, 5, 7}, {"root", 255, 255, 2, 0, -1}}, {5, 5, 6}},   // a child: model space
        {{{"hips", 255, 255, 3, 5, 7}}, {0, 0, 0}},                         // no bone named root
    };
    for (const Case& c : cases) {
        const Platform::D3DXVECTOR3 root = InGame::RootBoneOffset(Hero({46, 46}, c.bones));
        EXPECT_NEAR(root.x, c.root.x, 1e-4f);
        EXPECT_NEAR(root.y, c.root.y, 1e-4f);
        EXPECT_NEAR(root.z, c.root.z, 1e-4f);
    }

    // The light: over the drawn position, 80 back on both axes, 350 up, lifted by the root.
    auto settings = std::make_unique<Renderer::EnvironmentSettings>();
    settings->hasPlayerLight = true;
    world_.SetEnvironment(std::move(settings), L"lit.env");
    Renderer::Scene scene;
    Renderer::CullingQuadtree tree(250.0f, 0.0f, 0.0f, 5000.0f, 5000.0f);
    world_.Activate(tree, tree, scene);
    ASSERT_NE(world_.PlayerLight(), nullptr);
    // Three different translations, so a mixed-up axis would show.
    Game::GameObject& hero = Hero({46, 69}, {{"root", 255, 255, 10, 20, 30}});
    world_.UpdatePlayerSurroundings(0.1f, hero, 100.0f);
    const Utility::PointF drawn = static_cast<const Game::Positioned&>(hero.GetPositioned()).Drawn();
    const auto& position = world_.PlayerLight()->position.value;
    EXPECT_NEAR(position.x, 10.0f + drawn.x - 80.0f, 1e-3f);
    EXPECT_NEAR(position.y, 20.0f + drawn.y - 80.0f, 1e-3f);
    // Up is negative z, which is why both the ground height and the 350 are subtracted: over
    // ground at height 0 the light stands at 30 - 350 = -320.
    EXPECT_NEAR(position.z, 30.0f - map_->GetHeightAt(drawn.x, drawn.y) - 350.0f, 1e-3f);
    // The tree and the scene are locals and die before world_, so the world has to let go of them
    // here.
    world_.Deactivate(tree, tree, scene);
}
