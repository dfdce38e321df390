// The ambient effects that the client world spawns around the player.
#include "ingame/ClientWorld.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/Random.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/WorldObjectManager.h"
#include "objects/TestComponents.h"

namespace {

// Collects the effects the world spawns by listening to its object manager. The constructor first
// writes the type files, then resolves the effect type and creates the map, and only then
// registers made_, so the listener knows its type before it hears of an object. A test seeds the
// random state, drives UpdatePlayerSurroundings and reads the result through Effects().
class AmbientEffects : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    AmbientEffects()
    {
        const wchar_t* text = L"version 2 extends \"nothing\" BaseEvents { no_serialise = true }";
        Write("Metadata/Local.ot", text);
        Write("Metadata/Effects/Effect.ot", text);
        // The effect type as the world finds it, by path in the default manager.
        effectType_ = Game::GetGameObjectType(L"Metadata/Effects/Effect", Resource::GetDefaultResourceManager(), reg_);
        world_.CreateTileMap(40, 40);
        made_.type = &effectType_->Type();
        world_.GetObjectManager().AddListener(&made_);
    }
    // Unregisters before the members are destroyed, so made_ hears nothing of the world's own
    // teardown.
    ~AmbientEffects() override { world_.GetObjectManager().RemoveListener(&made_); }
    // Returns a copy, so a list taken before a further update does not grow with it.
    std::vector<Game::GameObject*> Effects() const { return made_.effects; }

    // The objects of the effect type as they are made.
    struct Made : Game::WorldObjectListener {
        const Game::ObjectType* type = nullptr;
        std::vector<Game::GameObject*> effects;
        void OnObjectAdded(Game::GameObject& object) override
        {
            // Types are compared by address. The player's type comes from another file, so the
            // player is never counted as an effect.
            if (&object.Type() == type) effects.push_back(&object);
        }
        void OnObjectRemoved(Game::GameObject&) override {}
        void OnObjectWake(Game::GameObject&) override {}
        void OnObjectSleep(Game::GameObject&) override {}
    } made_;

    Resource::ResourceManager resources_;
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
    Game::GameObjectTypeHandle effectType_;
    InGame::ClientWorld world_;
};

}  // namespace

TEST_F(AmbientEffects, EffectsAppearNearThePlayerAtRandomIntervals)
{
    Game::GameObject& player = Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Local", resources_, reg_));
    static_cast<Game::Positioned&>(player.GetPositioned()).Teleport({400, 300});
    world_.GetObjectManager().FlushPending();

    // Without spawners nothing is made and no number drawn.
    Utility::SetRandomState(99);
    world_.UpdatePlayerSurroundings(5.0f, player, 100.0f);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(Utility::GetRandomState(), 99u);

    auto settings = std::make_unique<Renderer::EnvironmentSettings>();
    Resource::ResourceManager types;
    for (const wchar_t* name : {L"spark.ao", L"mist.ao", L"ember.ao"})
        settings->effectSpawners.objectTypes.emplace_back(types.Add(std::make_unique<Resource::LoadedResource>(name, &types)));
    // The countdown is drawn as interval * n / 512 with n from 0 to 1023, so an interval of 2
    // gives waits from 0 to just under 4 seconds.
    settings->effectSpawners.interval = 2.0f;
    world_.SetEnvironment(std::move(settings), L"test.env");

    // The draws in order: facing, dy, dx, the spawner entry, the next interval.
    Utility::SetRandomState(1234);
    const uint32_t facing = Utility::RandomBelow(1024);
    const int32_t dy = int32_t(Utility::RandomBelow(120)) - 60;
    const int32_t dx = int32_t(Utility::RandomBelow(120)) - 60;
    // The value is dropped, but the draw must stay: without it the countdown below would use the
    // wrong number.
    Utility::RandomBelow(3);
    const float countdown = 2.0f * float(Utility::RandomBelow(1024)) / 512.0f;
    const uint32_t after = Utility::GetRandomState();

    Utility::SetRandomState(1234);
    world_.UpdatePlayerSurroundings(0.01f, player, 100.0f);   // the countdown starts at 0: one at once
    // Equal end states show that the world drew the same sequence and nothing beyond it.
    EXPECT_EQ(Utility::GetRandomState(), after);
    EXPECT_FLOAT_EQ(world_.SpawnCountdown(), countdown);
    const std::vector<Game::GameObject*> made = Effects();
    ASSERT_EQ(made.size(), 1u);
    const auto& at = static_cast<const Game::Positioned&>(made[0]->GetPositioned());
    EXPECT_EQ(at.Position(), (Utility::Point{400 + dx, 300 + dy}));
    // Drawn positions are cell centres scaled by 250/23: cell 400 would be drawn at 400.5 * 250 /
    // 23, about 4353.26.
    EXPECT_FLOAT_EQ(at.Drawn().x, (float(400 + dx) + 0.5f) * 250.0f / 23.0f);
    // Facing counts 1024ths of a full turn, so 256 would be a quarter turn, about 1.5708.
    EXPECT_FLOAT_EQ(at.Rotation(), float(facing) / 1024.0f * 6.2831855f);
    EXPECT_GE(dx, -60);
    EXPECT_LT(dx, 60);

    // Nothing more until the countdown has run out.
    const float wait = world_.SpawnCountdown();
    world_.UpdatePlayerSurroundings(wait * 0.5f, player, 100.0f);
    EXPECT_EQ(Effects().size(), 1u);
    // The extra 0.001 takes the two halves past the countdown whatever the float rounding.
    world_.UpdatePlayerSurroundings(wait * 0.5f + 0.001f, player, 100.0f);
    EXPECT_EQ(Effects().size(), 2u);
}
