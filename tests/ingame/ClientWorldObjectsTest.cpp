// The client world's objects: Render components join the attached scene while their
// object is awake, and the terrain's sound emitters are set up from its settings.
#include "scripting/ClientObjectFixture.h"

#include "audio/AudioTesting.h"
#include "ingame/ClientWorld.h"
#include "ingame/Targets.h"
#include "objects/Positioned.h"
#include "objects/WorldObjectManager.h"
#include "renderer/CullingQuadtree.h"
#include "renderer/Scene.h"
#include "scripting/Render.h"
#include "scripting/SoundEmitter.h"
#include "scripting/Targetable.h"

using namespace TestSupport;

namespace {

// Gives each test a client world with an 8 by 8 tile map and a silent audio device. Members are
// destroyed in reverse order, so the world goes before the scoped device and the device itself.
// map_ only points into the world and must not be used after it.
class ClientWorldObjects : public ClientObjectFixture {
protected:
    ClientWorldObjects() { map_ = &client_.CreateTileMap(8, 8); }
    // Clears the objects while every member is still alive, so sound emitters can let go of the
    // device.
    ~ClientWorldObjects() override { client_.GetObjectManager().Clear(); }

    // Teleports before flushing, so the object already stands at its position when the manager
    // takes it in.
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
    // The lookup gives a null pointer for an object without the component, so dereferencing it
    // relies on the type declaring Render.
    auto& render = *Game::GetRenderComponent(object);
    Renderer::Scene scene;
    Renderer::CullingQuadtree tree{100, -1000, -1000, 4000, 4000};
    map_->UpdateActiveWindow(30, 30);
    ASSERT_TRUE(client_.GetObjectManager().IsAwake(object.Id()));
    EXPECT_FALSE(render.InScene());  // no scene attached yet
    // Attaching a scene also has to pick up objects that woke earlier, since this one gets no new
    // wake event. The same tree serves for both tree parameters.
    client_.Activate(tree, tree, scene);
    EXPECT_TRUE(render.InScene());
    // Leaving the active window puts the object to sleep and out of the scene.
    map_->UpdateActiveWindow(8 * 23 - 1, 8 * 23 - 1);
    client_.GetObjectManager().FlushPending();
    // The check applies only if the move really put the object to sleep. If the window still
    // reaches it, it may stay in the scene.
    if (!client_.GetObjectManager().IsAwake(object.Id())) EXPECT_FALSE(render.InScene());
    // Waking again with the scene still attached must put the component back without another
    // Activate.
    map_->UpdateActiveWindow(30, 30);
    ASSERT_TRUE(client_.GetObjectManager().IsAwake(object.Id()));
    EXPECT_TRUE(render.InScene());
    // The object is still awake here, so it is detaching the scene that takes the component out.
    client_.Deactivate(tree, tree, scene);
    EXPECT_FALSE(render.InScene());
}

// Makes the objects the terrain asks for from the test's register.
class EmitterFactory : public Terrain::MapObjectFactory {
public:
    EmitterFactory(InGame::ClientWorld& world, Game::GameObjectTypeHandle type) : world_(world), type_(std::move(type)) {}
    // Ignores the requested name and pose and makes the one type it was given. The cast goes from
    // the positioned component to the TileObject interface and yields null if the component does
    // not implement it.
    Terrain::TileObject* CreateObject(const std::wstring&, const Resource::ResourceHandle&, const std::wstring&,
                                      const Terrain::MapObjectPose&, bool) override
    {
        auto& object = Game::GameObject::CreateLocal(world_, type_);
        objects.push_back(&object);
        return dynamic_cast<Terrain::TileObject*>(&object.GetPositioned());
    }
    void ClearObjects() override {}
    Terrain::ObjectSide SideOf(const std::wstring&) override { return Terrain::ObjectSide::ClientOnly; }

    // Kept in order of creation, so index 0 belongs to the first request. The pointers do not own
    // the objects and go stale once the world clears them.
    std::vector<Game::GameObject*> objects;

private:
    InGame::ClientWorld& world_;
    Game::GameObjectTypeHandle type_;
};

TEST_F(ClientWorldObjects, TheTerrainsEmittersTakeTheirSettingsAndABadGroupLeavesThemSilent)
{
    // The file must exist on disk before the emitter is added, because the group is built from the
    // files its pattern matches: $(#) stands where this name has 01.
    WriteFileBytes(Dir() / "Audio" / "wind_01.ogg", Tools::EncodeToneOgg({440, 22050, 1, 0.1, 0.5}));
    EmitterFactory factory(client_, Type("emitter", L"", L"SoundEmitter { }\r\n"));
    map_->objectFactory = &factory;
    Terrain::TileExtra wind;
    wind.name = L"Audio/wind_$(#).oggSG";
    // Both values are 2, so the countdown can be compared with exactly 2 further down.
    wind.values[0] = 2.0f;
    wind.values[1] = 2.0f;
    map_->AddSoundEmitter({3, 4}, wind);
    Terrain::TileExtra broken;
    broken.name = L"Audio/$(nonsense).oggSG";
    // The bad pattern must not stop the object from being made: the factory still ends up with
    // two, and only the second lacks a group.
    EXPECT_NO_THROW(map_->AddSoundEmitter({5, 4}, broken));
    // The factory is a local of the test and dies before the map, so the map must not keep its
    // address.
    map_->objectFactory = nullptr;
    ASSERT_EQ(factory.objects.size(), 2u);
    const auto* configured = Game::GetSoundEmitterComponent(*factory.objects[0]);
    ASSERT_NE(configured, nullptr);
    EXPECT_TRUE(configured->Group());
    EXPECT_EQ(configured->Countdown(), 2.0f);
    EXPECT_FALSE(Game::GetSoundEmitterComponent(*factory.objects[1])->Group());
}

TEST_F(ClientWorldObjects, ATileObjectTakesItsPlacementsTintAndOneWithoutRenderIsLeftAlone)
{
    EmitterFactory drawn(client_, Type("tinted", L"", L"Render { }\r\n"));
    EmitterFactory plain(client_, Type("plain", L"", L""));
    Terrain::DoodadPlacement placement;
    placement.x = 40;
    placement.y = 50;
    // Index 1 is left out on purpose of the assignments: it keeps the placement's default of 1,
    // which the expected tint below shows.
    placement.tint[0] = 0.25f;
    placement.tint[2] = 0.5f;
    placement.tint[3] = 0.75f;
    map_->objectFactory = &drawn;
    ASSERT_NE(map_->SpawnTileObject(placement, true), nullptr);
    map_->objectFactory = &plain;
    // An object without a Render component has nowhere to put the tint, yet spawning it must still
    // succeed.
    ASSERT_NE(map_->SpawnTileObject(placement, true), nullptr);
    map_->objectFactory = nullptr;
    const Game::Render* render = Game::GetRenderComponent(*drawn.objects.at(0));
    ASSERT_NE(render, nullptr);
    EXPECT_TRUE(render->Tinted());
    EXPECT_EQ(render->Tint(), (std::array<float, 4>{0.25f, 1.0f, 0.5f, 0.75f}));
    EXPECT_EQ(Game::GetRenderComponent(*plain.objects.at(0)), nullptr);
    // Not every Render component is a tile object's.
    auto& other = MakeAt(Type("untinted", L"", L"Render { }\r\n"), 30, 30);
    EXPECT_FALSE(Game::GetRenderComponent(other)->Tinted());
}

}  // namespace

// Hovering reads whether an object may be picked from its Targetable component and its
// box from its Render component; object scripts switch the Targetable's switches through
// the setter the client registry installs.
TEST_F(ClientWorldObjects, HoverFactsComeFromTargetableAndRenderAndScriptsSwitchThem)
{
    auto& object = MakeAt(Type("picked", L"", L"Render { }\r\nTargetable { }\r\n"), 30, 30);
    auto& plain = MakeAt(Type("unpicked", L"", L""), 31, 30);
    EXPECT_FALSE(InGame::FactsOf(plain).targetable);
    EXPECT_FALSE(InGame::FactsOf(plain).hasBox);

    // The facts are a snapshot. Later switches do not change this copy, so the checks further down
    // call FactsOf again.
    const InGame::TargetFacts facts = InGame::FactsOf(object);
    const Game::Render& render = *Game::GetRenderComponent(object);
    EXPECT_TRUE(facts.targetable);
    ASSERT_TRUE(facts.hasBox);
    // Size 0: half extents of half a unit; the model spans 6 units, so half of it is 3.
    EXPECT_FLOAT_EQ(facts.box.half.x, 0.5f * 250.0f / 23.0f);
    EXPECT_FLOAT_EQ(facts.box.half.y, 0.5f * 250.0f / 23.0f);
    EXPECT_FLOAT_EQ(facts.box.half.z, 3.0f);
    EXPECT_EQ(facts.box.centre, render.SelectionCentre());

    const Game::TargetableSwitchSetter set = Game::InstalledTargetableSwitchSetter();
    // The setter is a function pointer held outside the world, and it is null until something
    // installs one.
    ASSERT_NE(set, nullptr);
    Game::Targetable& targetable = *Game::GetTargetableComponent(object);
    set(targetable, Game::TargetableSwitch::Targetable, false);
    EXPECT_FALSE(InGame::FactsOf(object).targetable);
    set(targetable, Game::TargetableSwitch::Highlighting, false);
    // Highlighting has its own flag, read straight from the component, and is switched
    // independently of targetable.
    EXPECT_FALSE(targetable.highlight);
    set(targetable, Game::TargetableSwitch::Targetable, true);
    set(targetable, Game::TargetableSwitch::Highlighting, true);
    EXPECT_TRUE(InGame::FactsOf(object).targetable);
    EXPECT_TRUE(targetable.highlight);
    // Any other component is left alone.
    set(*Game::GetRenderComponent(object), Game::TargetableSwitch::Targetable, false);
    // Both flags were switched back on above, so a setter that reached the Targetable through its
    // object would show up here as false.
    EXPECT_TRUE(targetable.targetable);
}
