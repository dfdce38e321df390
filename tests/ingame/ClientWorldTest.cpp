#include "ingame/InGameState.h"
#include "ingame/ClientWorld.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/types/ComponentLookup.h"
#include "objects/components/Portal.h"
#include "objects/components/TriggerableBlockage.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/TestComponents.h"
#include "objects/GameObjectRegister.h"
#include "objects/Player.h"
#include "objects/BarePlayer.h"
#include "terrain/CritterSet.h"
#include "app/Random.h"
#include "support/MemoryStream.h"

#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace {

class ClientWorlds : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    ClientWorlds()
    {
        Write("Metadata/Local.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true }");
        reg_.Add(L"Metadata/Shared", L"");
        map_ = &world_.CreateTileMap(200, 200);
    }
    Game::GameObject& Make(const wchar_t* path, int32_t x, int32_t y)
    {
        Game::GameObject& object =
            Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(path, resources_, reg_));
        Place(object, x, y);
        return object;
    }
    void Place(Game::GameObject& object, int32_t x, int32_t y)
    {
        static_cast<Game::Positioned&>(object.GetPositioned()).Teleport({x, y});
        world_.GetObjectManager().FlushPending();
    }
    bool Awake(const Game::GameObject& object) const { return world_.GetObjectManager().IsAwake(object.Id()); }

    Resource::ResourceManager resources_;
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
    InGame::ClientWorld world_;
    InGame::ClientTileMap* map_ = nullptr;
};

}  // namespace

TEST(ActiveWindow, FifteenCellsCutAtTheEdges)
{
    EXPECT_EQ(Game::ActiveWindowAround(0, 0, 200, 200), (Game::CellWindow{0, 8, 0, 8}));
    EXPECT_EQ(Game::ActiveWindowAround(100 * 23 + 22, 100 * 23, 200, 200), (Game::CellWindow{93, 108, 93, 108}));
    EXPECT_EQ(Game::ActiveWindowAround(199 * 23, 6 * 23, 200, 200), (Game::CellWindow{192, 200, 0, 14}));
}

TEST_F(ClientWorlds, ClientMadeObjectsSleepAndWakeAtTheWindowsEdge)
{
    Game::GameObject& local = Make(L"Metadata/Local", 5 * 23, 5 * 23);
    ASSERT_TRUE(Game::IsClientMade(local.Id()));
    // The window starts empty: the object stays asleep until it reaches it.
    EXPECT_FALSE(Awake(local));
    map_->UpdateActiveWindow(0, 0);
    EXPECT_TRUE(Awake(local));
    // Less than a cell changes nothing.
    map_->UpdateActiveWindow(22, 22);
    EXPECT_TRUE(Awake(local));

    Place(local, 9 * 23, 5 * 23);
    EXPECT_FALSE(Awake(local));
    Place(local, 7 * 23, 5 * 23);
    EXPECT_TRUE(Awake(local));

    // The window moves away and back.
    map_->UpdateActiveWindow(100 * 23, 100 * 23);
    EXPECT_FALSE(Awake(local));
    map_->UpdateActiveWindow(3 * 23, 3 * 23);
    EXPECT_TRUE(Awake(local));
}

TEST_F(ClientWorlds, ObjectsWithOtherIdsAreNeverTouched)
{
    map_->UpdateActiveWindow(0, 0);
    // A server object: its id comes with its full state.
    const Game::GameObjectTypeHandle type = Game::GetGameObjectType(L"Metadata/Shared", resources_, reg_);
    auto message = TestSupport::WriteStream();
    message->WriteU32(16838);
    message->WriteU8(0);
    for (uint8_t byte : TestObjects::PositionedFullState(world_, type)) message->WriteU8(byte);
    const auto bytes = TestSupport::Written(*message);
    auto stream = TestSupport::StreamOf(bytes);
    Game::GameObject& shared = Game::GameObject::CreateFromStream(world_, type, *stream);
    Place(shared, 2 * 23, 2 * 23);
    ASSERT_FALSE(Game::IsClientMade(shared.Id()));
    world_.GetObjectManager().Wake(shared.Id());
    map_->UpdateActiveWindow(150 * 23, 150 * 23);
    EXPECT_TRUE(Awake(shared));
}

TEST_F(ClientWorlds, PortalDestinationsAreFoundByObjectId)
{
    world_.AddPortalDestination({42, 3, L"Town"});
    ASSERT_NE(world_.FindPortalDestination(42), nullptr);
    EXPECT_EQ(world_.FindPortalDestination(42)->areaIndex, 3u);
    EXPECT_EQ(world_.FindPortalDestination(43), nullptr);
}

TEST_F(ClientWorlds, PortalFacesTheCameraAndWaitsForItsDestination)
{
    const Game::ClientComponentFactories client(ot_.Registry());
    Write("Metadata/Gate.ot", L"version 2 extends \"nothing\" Portal { face_camera = true }");
    Write("Metadata/Arch.ot", L"version 2 extends \"nothing\" Portal { }");
    Game::GameObject& gate = Make(L"Metadata/Gate", 46, 46);
    Game::GameObject& arch = Make(L"Metadata/Arch", 46, 46);
    const auto rotation = [](Game::GameObject& object) {
        return static_cast<Game::Positioned&>(object.GetPositioned()).Rotation();
    };
    EXPECT_FLOAT_EQ(rotation(gate), 5.497787f);
    EXPECT_NE(rotation(arch), 5.497787f);
    auto* portal = dynamic_cast<Game::Portal*>(gate.GetComponent(Game::PortalType::ComponentName));
    ASSERT_NE(portal, nullptr);
    EXPECT_FALSE(portal->Destination());
}

namespace {

// Records what the client map asks its object factory for.
class RecordingFactory : public Terrain::MapObjectFactory {
public:
    Terrain::ObjectSide SideOf(const std::wstring&) override { return Terrain::ObjectSide::Both; }
    Terrain::TileObject* CreateObject(const std::wstring& typePath, const Resource::ResourceHandle&,
                                      const std::wstring&, const Terrain::MapObjectPose& pose, bool exactly) override
    {
        made.push_back({typePath, pose.x, pose.y, exactly});
        return nullptr;
    }
    void ClearObjects() override {}

    struct Made {
        std::wstring type;
        float x, y;
        bool exactly;
    };
    std::vector<Made> made;
};

}  // namespace

TEST_F(ClientWorlds, TheMapMakesASoundEmitterAtThePointsCentreAndKeepsItsSettings)
{
    RecordingFactory factory;
    Terrain::TileExtra wind;
    wind.name = L"wind";
    wind.values[0] = 2.5f;
    map_->AddSoundEmitter({23, 11}, wind);  // outside generation: settings only
    map_->objectFactory = &factory;
    map_->AddSoundEmitter({69, 11}, wind);
    map_->objectFactory = nullptr;
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made[0].type, L"Metadata/MiscellaneousObjects/SoundEmitter");
    EXPECT_EQ(factory.made[0].x, 69.5f * 250.0f / 23.0f);
    EXPECT_EQ(factory.made[0].y, 11.5f * 250.0f / 23.0f);
    EXPECT_TRUE(factory.made[0].exactly);
    ASSERT_EQ(map_->SoundEmitters().size(), 2u);
    EXPECT_EQ(map_->SoundEmitters()[1].at, (Utility::Point{69, 11}));
    EXPECT_EQ(map_->SoundEmitters()[1].settings.name, L"wind");
    EXPECT_EQ(map_->SoundEmitters()[1].settings.values[0], 2.5f);
}

TEST_F(ClientWorlds, CrittersAreChosenForTheLastLocalPlayersCharacter)
{
    ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
    Write("Metadata/Hero.ot", L"version 2 extends \"nothing\" Player { }");
    Game::GameObject& hero = Make(L"Metadata/Hero", 46, 46);
    auto& player = *Game::FindComponentAs<Game::Player>(hero, Game::PlayerComponentType::ComponentName);
    // The player's full state with the character value v.
    auto readCharacter = [&](uint8_t v) {
        const auto out = TestSupport::WriteStream();
        out->WriteWideString(L"Hero");
        out->WriteU8(v);
        out->WriteU32(0);
        out->WriteI32(1);
        for (int i = 0; i < 3 * 64; ++i) out->WriteU8(0);
        out->WriteU8(0);
        out->WriteU32(0);
        const auto bytes = TestSupport::Written(*out);
        player.ReadFull(*TestSupport::StreamOf(bytes));
    };
    std::wistringstream text(L"version 3 1 Default 1 \"Deer/male\" 0 1 1 1 1 \"Deer/female\" 0 1 1 1");
    const Terrain::CritterSet set = Terrain::CritterSet::Read(text, L"critters");
    auto chosen = [&] {
        std::set<std::wstring> names;
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            Utility::SetRandomState(seed);
            names.insert(InGame::ChooseAreaCritter(set, Terrain::GroundTypeHandle()).name);
        }
        return names;
    };
    // No local player named yet (and none named now): every critter.
    world_.SetLocalPlayer(nullptr, 0);
    EXPECT_EQ(InGame::CritterVariant(), 7u);
    EXPECT_EQ(chosen(), (std::set<std::wstring>{L"Deer/female", L"Deer/male"}));
    struct Case {
        uint8_t character;
        uint32_t variant;
        std::set<std::wstring> names;
    };
    for (const Case& c : {Case{3, 3, {L"Deer/male"}}, Case{1, 1, {L"Deer/female"}},
                          Case{200, 7, {L"Deer/female", L"Deer/male"}}}) {
        readCharacter(c.character);
        world_.SetLocalPlayer(&hero, 0);
        EXPECT_EQ(InGame::CritterVariant(), c.variant);
        EXPECT_EQ(chosen(), c.names) << int(c.character);
    }
}

namespace {

// A world that hears the server's object messages through a stream's dispatcher.
class WorldMessages : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    WorldMessages()
    {
        reg_->SetPrimary(L"ot", &ot_);
        Write("Metadata/Plain.ot", L"version 2 extends \"nothing\"");
        world_.CreateTileMap(20, 20);
        positioned_ = TestObjects::PositionedFullState(world_, Game::GetGameObjectType(L"Metadata/Plain", resources_, *reg_));
    }
    // 240 for a plain object, then 242 for it.
    std::vector<uint8_t> CreateThenRemove(uint32_t id) const
    {
        const auto out = TestSupport::WriteStream();
        out->WriteU8(240);
        out->WriteU32(Game::ObjectTypeKey(L"Metadata/Plain"));
        out->WriteU32(id);
        out->WriteU8(0);
        for (uint8_t byte : positioned_) out->WriteU8(byte);
        out->WriteU8(242);
        out->WriteU32(id);
        return TestSupport::Written(*out);
    }

    Resource::ResourceManager resources_;
    Game::ComponentRegistry ot_;
    std::wistringstream file_{L"Metadata/Plain"};
    Game::GameObjectRegister* reg_ = resources_.Add(
        std::make_unique<Game::GameObjectRegister>(L"Metadata/GameObjectRegister", &resources_, std::vector<Game::RegisterRows>{}, file_));
    Game::GameObjectRegisterHandle handle_{reg_};
    std::vector<uint8_t> positioned_;
    Network::MessageDispatcher dispatcher_;
    InGame::ClientWorld world_;
};

}  // namespace

TEST_F(WorldMessages, ObjectMessagesArriveThroughTheDispatcherUntilTheWorldGoes)
{
    world_.ListenForObjectMessages(dispatcher_, handle_);
    ASSERT_EQ(dispatcher_.Handlers().size(), 1u);
    std::vector<uint8_t> bytes = CreateThenRemove(7);
    // The create whole, the remove cut short: only the create is handled.
    const std::vector<uint8_t> first(bytes.begin(), bytes.end() - 2);
    const auto stream = TestSupport::StreamOf(first);
    Network::DispatchAll(*stream, dispatcher_);
    EXPECT_NE(world_.GetObjectManager().Find(7), nullptr);
    EXPECT_TRUE(world_.GetObjectManager().IsAwake(7));
    // The rest comes: the object is asleep and asked to go.
    stream->Feed(std::span(bytes).last(2));
    Network::DispatchAll(*stream, dispatcher_);
    EXPECT_FALSE(world_.GetObjectManager().IsAwake(7));
    {
        InGame::ClientWorld other;
        other.ListenForObjectMessages(dispatcher_, handle_);
        EXPECT_EQ(dispatcher_.Handlers().size(), 2u);
    }
    EXPECT_EQ(dispatcher_.Handlers().size(), 1u);
}

namespace {

// A blocked passage is given back while the world's objects go, before its tile map.
class WorldBlockages : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    WorldBlockages()
    {
        Write("Metadata/Gate.ao", L"version 2 extends \"nothing\" Hull { walk_tri = \"-3 -3 -3 3 3 3\" }");
        Write("Metadata/Gate.ot", L"version 2 extends \"nothing\" Positioned { } Animated { } "
                                  L"TriggerableBlockage { start_blocked = true }");
    }
    Game::TriggerableBlockage& BlockedGate(InGame::ClientWorld& world, Utility::Point at)
    {
        Game::GameObject& gate =
            Game::GameObject::CreateLocal(world, Game::GetGameObjectType(L"Metadata/Gate", resources_, reg_));
        static_cast<Game::Positioned&>(gate.GetPositioned()).Teleport(at);
        Game::GetAnimatedComponent(gate)->SetAnimatedObject(
            Game::GetAnimatedObjectTypeResource(L"Metadata/Gate.ao", Resource::GetDefaultResourceManager()), false);
        return *Game::FindComponentAs<Game::TriggerableBlockage>(gate, Game::TriggerableBlockageType::ComponentName);
    }

    Resource::ResourceManager resources_;
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
    Game::AnimatedObjectTypeRegistration ao_;
};

TEST_F(WorldBlockages, ObjectsGoBeforeTheirTileMap)
{
    auto world = std::make_unique<InGame::ClientWorld>();
    InGame::ClientTileMap& map = world->CreateTileMap(4, 4);
    ASSERT_TRUE(BlockedGate(*world, {40, 40}).Blocked());
    EXPECT_EQ(map.GetGridLayerValue(38, 41, 0), 0);
    world.reset();  // the sanitizers see any write into a freed map

    // A map the world replaced is not written to when the gate goes.
    auto second = std::make_unique<InGame::ClientWorld>();
    second->CreateTileMap(4, 4);
    ASSERT_TRUE(BlockedGate(*second, {40, 40}).Blocked());
    InGame::ClientTileMap& replacement = second->CreateTileMap(2, 2);
    replacement.SetGridLayerValue(40, 40, 0, 7);
    second->GetObjectManager().Clear();
    EXPECT_EQ(replacement.GetGridLayerValue(40, 40, 0), 7);
}

}  // namespace

TEST(MoveAction, TheMoveIdIsTheNamesSixteenBitId)
{
    EXPECT_EQ(States::MoveActionId, 0x2909);
    EXPECT_EQ(States::MoveActionId & 0x3FFF, 0x2909);
}
