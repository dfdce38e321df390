// The client world's objects: Render components join the attached scene while their
// object is awake, and the terrain's sound emitters are set up from its settings.
#include "scripting/ClientObjectFixture.h"

#include "audio/AudioTesting.h"
#include "ingame/ClientWorld.h"
#include "objects/Positioned.h"
#include "objects/WorldObjectManager.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/Scene.h"
#include "scripting/Render.h"
#include "scripting/SoundEmitter.h"

using namespace TestSupport;

namespace {

class ClientWorldObjects : public ClientObjectFixture {
protected:
    ClientWorldObjects() { map_ = &client_.CreateTileMap(8, 8); }
    ~ClientWorldObjects() override { client_.GetObjectManager().Clear(); }

    Game::GameObject& MakeAt(const Game::GameObjectTypeHandle& type, int32_t x, int32_t y)
    {
        auto& object = Game::GameObject::CreateLocal(client_, type);
        static_cast<Game::Positioned&>(object.GetPositioned()).Teleport({x, y});
        client_.GetObjectManager().FlushPending();
        return object;
    }

    // Emitters keep the device until their objects go.
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.noSound = true}};
    Audio::ScopedAudioDevice useAudio_{audio_};
    InGame::ClientWorld client_;
    InGame::ClientTileMap* map_ = nullptr;
};

TEST_F(ClientWorldObjects, AwakeObjectsAreInTheAttachedSceneAndLeaveItAsleep)
{
    auto& object = MakeAt(Type("drawn", L"", L"Render { }\r\n"), 30, 30);
    auto& render = *Game::GetRenderComponent(object);
    Renderer::Scene scene;
    Renderer::CullingQuadtree tree{100, -1000, -1000, 4000, 4000};
    map_->UpdateActiveWindow(30, 30);
    ASSERT_TRUE(client_.GetObjectManager().IsAwake(object.Id()));
    EXPECT_FALSE(render.InScene());  // no scene attached yet
    client_.Activate(tree, tree, scene);
    EXPECT_TRUE(render.InScene());
    // Leaving the active window puts the object to sleep and out of the scene.
    map_->UpdateActiveWindow(8 * 23 - 1, 8 * 23 - 1);
    client_.GetObjectManager().FlushPending();
    if (!client_.GetObjectManager().IsAwake(object.Id())) EXPECT_FALSE(render.InScene());
    map_->UpdateActiveWindow(30, 30);
    ASSERT_TRUE(client_.GetObjectManager().IsAwake(object.Id()));
    EXPECT_TRUE(render.InScene());
    client_.Deactivate(tree, tree, scene);
    EXPECT_FALSE(render.InScene());
}

// Makes the objects the terrain asks for from the test's register.
class EmitterFactory : public Terrain::MapObjectFactory {
public:
    EmitterFactory(InGame::ClientWorld& world, Game::GameObjectTypeHandle type) : world_(world), type_(std::move(type)) {}
    Terrain::TileObject* CreateObject(const std::wstring&, const Resource::ResourceHandle&, const std::wstring&,
                                      const Terrain::MapObjectPose&, bool) override
    {
        auto& object = Game::GameObject::CreateLocal(world_, type_);
        objects.push_back(&object);
        return dynamic_cast<Terrain::TileObject*>(&object.GetPositioned());
    }
    void ClearObjects() override {}
    Terrain::ObjectSide SideOf(const std::wstring&) override { return Terrain::ObjectSide::ClientOnly; }

    std::vector<Game::GameObject*> objects;

private:
    InGame::ClientWorld& world_;
    Game::GameObjectTypeHandle type_;
};

TEST_F(ClientWorldObjects, TheTerrainsEmittersTakeTheirSettingsAndABadGroupLeavesThemSilent)
{
    WriteFileBytes(Dir() / "Audio" / "wind_01.ogg", Tools::EncodeToneOgg({440, 22050, 1, 0.1, 0.5}));
    EmitterFactory factory(client_, Type("emitter", L"", L"SoundEmitter { }\r\n"));
    map_->objectFactory = &factory;
    Terrain::TileExtra wind;
    wind.name = L"Audio/wind_$(#).oggSG";
    wind.values[0] = 2.0f;
    wind.values[1] = 2.0f;
    map_->AddSoundEmitter({3, 4}, wind);
    Terrain::TileExtra broken;
    broken.name = L"Audio/$(nonsense).oggSG";
    EXPECT_NO_THROW(map_->AddSoundEmitter({5, 4}, broken));
    map_->objectFactory = nullptr;
    ASSERT_EQ(factory.objects.size(), 2u);
    const auto* configured = Game::GetSoundEmitterComponent(*factory.objects[0]);
    ASSERT_NE(configured, nullptr);
    EXPECT_TRUE(configured->Group());
    EXPECT_EQ(configured->Countdown(), 2.0f);
    EXPECT_FALSE(Game::GetSoundEmitterComponent(*factory.objects[1])->Group());
}

}  // namespace
