/*
 * Exercises the client's game world and tile map together with the free functions that support
 * them, using small object files, tables and message bytes written by the tests themselves. Most
 * tests share a fixture that owns a world with a tile map: they make objects in it, drive it
 * through calls such as UpdateActiveWindow, UpdatePortals, Update or Activate, and then read the
 * state back or look at what its events delivered. Two more fixtures cover object messages
 * arriving through a dispatcher and the order in which objects and tile maps are torn down. Member
 * order in the fixtures matters, because members are destroyed in reverse and a world must go
 * before what it was built on. Several tests pass the world pointers to locals and take them back
 * before the body ends, since the fixture's world outlives those locals.
 */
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
#include "data/TableFixtures.h"
#include "support/MemoryStream.h"
#include "animation/ParticleEmitter.h"
#include "animation/ParticleTestSupport.h"
#include "renderer/Frustum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// The world is declared after the resource manager and the type register, so it is destroyed
// before them and its objects never outlive the types they were made from. `map_` is a borrowed
// pointer to the map the world owns.
class ClientWorlds : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    ClientWorlds()
    {
        // The two paths give the tests one type for objects made on the client and one for an
        // object read from a server stream. Local's definition is a written file, while Shared is
        // only entered in the register.
        Write("Metadata/Local.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true }");
        reg_.Add(L"Metadata/Shared", L"");
        map_ = &world_.CreateTileMap(200, 200);
    }
    // Returns a reference to an object that the world keeps. It is already placed and flushed, so
    // a test can check its state at once.
    Game::GameObject& Make(const wchar_t* path, int32_t x, int32_t y)
    {
        Game::GameObject& object =
            Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(path, resources_, reg_));
        Place(object, x, y);
        return object;
    }
    // Teleport takes cell coordinates on the map grid, where 23 of them make one step of the
    // active window. The flush comes after the move so that `Awake` sees its outcome without a
    // world update in between.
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
    // The window covers the cell itself, 7 before it and 7 after, as a half-open range. At cell 0
    // that is -7 to 8, cut to 0 to 8.
    EXPECT_EQ(Game::ActiveWindowAround(0, 0, 200, 200), (Game::CellWindow{0, 8, 0, 8}));
    // 100 * 23 + 22 = 2322 still divides down to cell 100, so both axes give 93 to 108, which is
    // 15 cells.
    EXPECT_EQ(Game::ActiveWindowAround(100 * 23 + 22, 100 * 23, 200, 200), (Game::CellWindow{93, 108, 93, 108}));
    // Cell 199 gives 192 to 207, cut to the map's 200. Cell 6 gives -1 to 14, cut to 0 to 14. The
    // first two numbers of the window are the x range and the last two the y range.
    EXPECT_EQ(Game::ActiveWindowAround(199 * 23, 6 * 23, 200, 200), (Game::CellWindow{192, 200, 0, 14}));
}

TEST_F(ClientWorlds, ClientMadeObjectsSleepAndWakeAtTheWindowsEdge)
{
    // Window cell 5 lies inside the range 0 to 8 that a window around cell 0 covers.
    Game::GameObject& local = Make(L"Metadata/Local", 5 * 23, 5 * 23);
    ASSERT_TRUE(Game::IsClientMade(local.Id()));
    // The window starts empty: the object stays asleep until it reaches it.
    EXPECT_FALSE(Awake(local));
    map_->UpdateActiveWindow(0, 0);
    EXPECT_TRUE(Awake(local));
    // Less than a cell changes nothing.
    map_->UpdateActiveWindow(22, 22);
    EXPECT_TRUE(Awake(local));

    // Here the object moves and the window stands still. Cell 9 is past the end of 0 to 8, and
    // cell 7 is the last one inside, so moving an object must re-check it just as moving the
    // window does.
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
    // The bytes follow the order CreateFromStream reads: the id, one byte, then the state of the
    // Positioned component. A field added to that format has to be added here too.
    auto message = TestSupport::WriteStream();
    message->WriteU32(16838);
    message->WriteU8(0);
    for (uint8_t byte : TestObjects::PositionedFullState(world_, type)) message->WriteU8(byte);
    const auto bytes = TestSupport::Written(*message);
    auto stream = TestSupport::StreamOf(bytes);
    Game::GameObject& shared = Game::GameObject::CreateFromStream(world_, type, *stream);
    Place(shared, 2 * 23, 2 * 23);
    ASSERT_FALSE(Game::IsClientMade(shared.Id()));
    // Woken by hand, because the active window is not what wakes an object with a server id. The
    // window then moves to cells 143 to 158 while the object stays in cell 2, and it must remain
    // awake.
    world_.GetObjectManager().Wake(shared.Id());
    map_->UpdateActiveWindow(150 * 23, 150 * 23);
    EXPECT_TRUE(Awake(shared));
}

TEST_F(ClientWorlds, PortalDestinationsAreFoundByObjectId)
{
    // Both records carry id 42. The lookup must give the first of them, value 3, so a duplicate
    // never replaces the earlier record.
    world_.UpdatePortals({{42, 3, L"Town"}, {42, 5, L"Other"}});
    ASSERT_NE(world_.FindPortal(42), nullptr);
    EXPECT_EQ(world_.FindPortal(42)->value, 3u);
    EXPECT_EQ(world_.FindPortal(42)->name, L"Town");
    EXPECT_EQ(world_.FindPortal(43), nullptr);
}

TEST_F(ClientWorlds, PortalListsOpenAndCloseOnlyWhatChanged)
{
    Data::Testing::Tables tables{Resource::GetDefaultResourceManager()};
    std::vector<Data::Testing::AreaRow> areas;
    // A portal's value is used as a row index into the areas, and the test goes up to 7, so eight
    // rows are needed for each value to name a real row.
    for (const wchar_t* id : {L"a0", L"a1", L"a2", L"a3", L"a4", L"a5", L"a6", L"a7"}) areas.push_back({id, 0});
    tables.Put<Data::WorldAreas_Row>(Data::Testing::AreaRows(areas));
    // Registers the client's component factories, the Portal among them, before the first Arch
    // object is made. It stays alive for the whole test.
    const Game::ClientComponentFactories client(ot_.Registry());
    Write("Metadata/Arch.ot", L"version 2 extends \"nothing\" Portal { }");
    Game::GameObject& first = Make(L"Metadata/Arch", 46, 46);
    Game::GameObject& second = Make(L"Metadata/Arch", 92, 46);
    Game::GameObject& plain = Make(L"Metadata/Local", 138, 46);
    // Reads the destination through the component rather than the world's list, so the checks show
    // that the list really reached the object.
    auto destination = [](Game::GameObject& object) {
        return Game::FindComponentAs<Game::Portal>(object, Game::PortalType::ComponentName)->Destination().Index();
    };
    std::vector<uint32_t> opened;
    // Collects ids in the order the event fires, which lets the test check the order of opening as
    // well as the set.
    world_.portalOpened.AddFixed([&](Game::GameObject* object) { opened.push_back(object->Id()); });
    using Records = std::vector<Game::PortalRecord>;
    // Arriving out of order, the list is still compared as a sorted one; an object
    // without a Portal component and an unknown id are skipped.
    world_.UpdatePortals(Records{{second.Id(), 2, L"b"}, {first.Id(), 1, L"a"}, {plain.Id(), 4, L""}, {999, 1, L""}});
    // The ids are sorted because portals open in ascending id order, whatever order the records
    // came in. The plain object and id 999 must not appear.
    std::vector<uint32_t> both{first.Id(), second.Id()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(opened, both);
    EXPECT_EQ(destination(first), 1u);
    EXPECT_EQ(destination(second), 2u);

    // The same list again: nothing opens, nothing closes.
    opened.clear();
    world_.UpdatePortals(Records{{first.Id(), 1, L"a"}, {second.Id(), 2, L"b"}, {plain.Id(), 4, L""}, {999, 1, L""}});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(destination(first), 1u);

    // The first portal's value changes (close, then open again); the second closes.
    world_.UpdatePortals(Records{{first.Id(), 7, L"a"}});
    // Only the changed portal is reported. The second one is absent from the new list, so it loses
    // its destination and its record without an opening event.
    EXPECT_EQ(opened, std::vector<uint32_t>{first.Id()});
    EXPECT_EQ(destination(first), 7u);
    EXPECT_FALSE(Game::FindComponentAs<Game::Portal>(second, Game::PortalType::ComponentName)->Destination());
    EXPECT_EQ(world_.FindPortal(second.Id()), nullptr);
}

TEST_F(ClientWorlds, TimedEffectsExpireInOrderTurningAndMovingTheirObject)
{
    Game::GameObject& mover = Make(L"Metadata/Local", 460, 460);
    Game::GameObject& other = Make(L"Metadata/Local", 230, 230);
    auto& positioned = static_cast<Game::Positioned&>(mover.GetPositioned());
    std::vector<Game::TimedEffect> expired;
    // The event fires only for effects whose object still exists, so the entry for id 12345 leaves
    // the list without adding to `expired`.
    world_.timedEffectExpired.AddFixed([&](const Game::TimedEffect& effect) { expired.push_back(effect); });
    // Two for the same object expire in the same frame; the later one decides.
    world_.AddTimedEffect(mover.Id(), 0.5f, 100, 100, 7.0f, -1, false);
    world_.AddTimedEffect(mover.Id(), 0.25f, 200, 300, 7.0f, 3, true);
    world_.AddTimedEffect(other.Id(), 2.0f, 50, 50, -1.0f, -1, false);
    world_.AddTimedEffect(12345, 0.1f, 50, 50, 1.0f, -1, false);   // no such object: dropped quietly
    ASSERT_EQ(world_.TimedEffects().size(), 4u);
    // The list keeps the order in which effects were added, not the order in which they run out.
    // Remaining time starts equal to the duration.
    EXPECT_EQ(world_.TimedEffects()[1].remaining, 0.25f);
    EXPECT_EQ(world_.TimedEffects()[1].duration, 0.25f);

    // After half a second the first effect has exactly 0 left and the second is 0.25 past its end,
    // so both expire now. They are handled in list order, which is why the mover ends at 200, 300
    // and not at 100, 100.
    world_.Update(0.5f);
    ASSERT_EQ(expired.size(), 2u);
    EXPECT_EQ(expired[0].targetX, 100);
    EXPECT_EQ(expired[1].targetX, 200);
    EXPECT_EQ(expired[1].environmentIndex, 3);
    EXPECT_TRUE(expired[1].fade);
    EXPECT_EQ(positioned.Position(), (Utility::Point{200, 300}));
    // The turn of 7.0 is reduced by one full turn, to about 0.717.
    EXPECT_FLOAT_EQ(positioned.Rotation(), 7.0f - 6.2831855f);
    // Only the effect on `other` is left, with 2.0 - 0.5 = 1.5 seconds to run.
    ASSERT_EQ(world_.TimedEffects().size(), 1u);
    EXPECT_FLOAT_EQ(world_.TimedEffects()[0].remaining, 1.5f);

    world_.Update(1.5f);   // exactly 0 left: expires
    ASSERT_EQ(expired.size(), 3u);
    // A negative rotation is taken over as it is, because reduction only removes whole turns from
    // above.
    EXPECT_EQ(static_cast<Game::Positioned&>(other.GetPositioned()).Rotation(), -1.0f);
    EXPECT_TRUE(world_.TimedEffects().empty());
}

TEST(ReduceRotation, WholeTurnsComeOffAndNothingTurnsForEver)
{
    const float turn = 6.2831855f;
    struct Case {
        float in, out;
    };
    // A value of exactly one turn becomes 0, so the result stays below a full turn. Negative
    // values pass unchanged, and NaN and infinity become 0 rather than spreading into an object's
    // rotation.
    for (const Case& c : {Case{7.0f, 7.0f - turn}, Case{-1.0f, -1.0f}, Case{turn, 0.0f}, Case{0.5f, 0.5f},
                          Case{std::nanf(""), 0.0f}, Case{std::numeric_limits<float>::infinity(), 0.0f}})
        EXPECT_EQ(Game::ReduceRotation(c.in), c.out) << c.in;
    // At 1e30 neighbouring floats lie far more than one turn apart, so subtracting a turn gives
    // the same number again. A plain subtracting loop would never end on this input.
    EXPECT_LT(Game::ReduceRotation(1e30f), turn);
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
    // 5.497787 is seven quarters of pi, or 315 degrees. The arch stands at the same place without
    // `face_camera`, so the difference can only come from that setting.
    EXPECT_FLOAT_EQ(rotation(gate), 5.497787f);
    EXPECT_NE(rotation(arch), 5.497787f);
    auto* portal = dynamic_cast<Game::Portal*>(gate.GetComponent(Game::PortalType::ComponentName));
    ASSERT_NE(portal, nullptr);
    // No portal list has reached the world yet, so the component exists but its destination handle
    // is still empty.
    EXPECT_FALSE(portal->Destination());
}

namespace {

// Records what the client map asks its object factory for.
class RecordingFactory : public Terrain::MapObjectFactory {
public:
    Terrain::ObjectSide SideOf(const std::wstring&) override { return Terrain::ObjectSide::Both; }
    // Notes the request and returns null, so nothing is added to a world and the caller has to
    // cope with getting no object.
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
    // With no factory set the emitter's settings are still stored, but no object is asked for.
    // That is why the test later finds two emitters and only one made object.
    map_->AddSoundEmitter({23, 11}, wind);  // outside generation: settings only
    map_->objectFactory = &factory;
    map_->AddSoundEmitter({69, 11}, wind);
    // The factory is a local and the map belongs to the fixture, so the pointer is cleared before
    // the factory goes out of scope.
    map_->objectFactory = nullptr;
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made[0].type, L"Metadata/MiscellaneousObjects/SoundEmitter");
    // Half a cell is added to reach the centre, then 23 grid cells are scaled to 250 world units:
    // 69.5 * 250 / 23 is about 755.4, and 11.5 * 250 / 23 is 125. The comparison is exact, so the
    // arithmetic must round the same way in both places.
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
    // Lets `Player` in an object file create the test's bare player component. It has to be
    // registered before the Hero type is first looked up.
    ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
    Write("Metadata/Hero.ot", L"version 2 extends \"nothing\" Player { }");
    Game::GameObject& hero = Make(L"Metadata/Hero", 46, 46);
    auto& player = *Game::GetPlayerComponent(hero);
    // The player's full state with the character value v.
    auto readCharacter = [&](uint8_t v) {
        const auto out = TestSupport::WriteStream();
        // The writes mirror the order in which ReadFull takes the fields. Only the name and the
        // character byte carry meaning for this test, but the rest must be present or the read
        // would run short.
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
        // The choice is random, so each of twenty fixed seeds makes one pick and the set gathers
        // the names. The fixed seeds give the same picks on each run.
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
    // Character 3 admits only the male and 1 only the female. The value 200 falls back to variant
    // 7, the same as having no player.
    for (const Case& c : {Case{3, 3, {L"Deer/male"}}, Case{1, 1, {L"Deer/female"}},
                          Case{200, 7, {L"Deer/female", L"Deer/male"}}}) {
        readCharacter(c.character);
        // The player is named again after each state read, so the variant is taken from the
        // character that was just read.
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
        // The register must know the component registry before the first type lookup, which
        // follows a few lines down.
        reg_->SetPrimary(L"ot", &ot_);
        Write("Metadata/Plain.ot", L"version 2 extends \"nothing\"");
        world_.CreateTileMap(20, 20);
        // The component state is captured once, so that CreateThenRemove can build messages for
        // different ids without touching the world again.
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
    // Read by the register's constructor in the next initialiser, so it has to be declared before
    // `reg_`.
    std::wistringstream file_{L"Metadata/Plain"};
    // The resource manager owns the register, and `reg_` only borrows it.
    Game::GameObjectRegister* reg_ = resources_.Add(
        std::make_unique<Game::GameObjectRegister>(L"Metadata/GameObjectRegister", &resources_, std::vector<Game::RegisterRows>{}, file_));
    Game::GameObjectRegisterHandle handle_{reg_};
    std::vector<uint8_t> positioned_;
    // Declared before the world, so the world is destroyed first and can take its handler out of a
    // dispatcher that still exists.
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
        // A second world adds a handler of its own. Its destructor at the end of the block must
        // remove that one and leave the first world's in place.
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
        // Taken as x and y pairs, the triangle has the corners -3 -3, -3 3 and 3 3 around the
        // gate. The first check in the test reads a cell inside it.
        Write("Metadata/Gate.ao", L"version 2 extends \"nothing\" Hull { walk_tri = \"-3 -3 -3 3 3 3\" }");
        Write("Metadata/Gate.ot", L"version 2 extends \"nothing\" Positioned { } Animated { } "
                                  L"TriggerableBlockage { start_blocked = true }");
    }
    // Returns the gate's blockage component, owned by the given world and valid only while that
    // world keeps the gate. The gate is moved to its place before it gets the animated object
    // whose hull says which cells to block.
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
    // Held by pointer so the test decides when the world is destroyed. The reference to its map is
    // dead after the reset and must not be read again.
    auto world = std::make_unique<InGame::ClientWorld>();
    InGame::ClientTileMap& map = world->CreateTileMap(4, 4);
    ASSERT_TRUE(BlockedGate(*world, {40, 40}).Blocked());
    // Cell 38, 41 is offset -2, 1 from the gate at 40, 40, which lies inside the hull's triangle,
    // so a blocked gate makes it 0.
    EXPECT_EQ(map.GetGridLayerValue(38, 41, 0), 0);
    world.reset();  // the sanitizers see any write into a freed map

    // A map the world replaced is not written to when the gate goes.
    auto second = std::make_unique<InGame::ClientWorld>();
    second->CreateTileMap(4, 4);
    ASSERT_TRUE(BlockedGate(*second, {40, 40}).Blocked());
    InGame::ClientTileMap& replacement = second->CreateTileMap(2, 2);
    // A map of 2 by 2 tiles spans 46 cells each way, so 40, 40 exists in it as well. The 7 is a
    // marker: if the gate gave its cells back to this map, the value could change.
    replacement.SetGridLayerValue(40, 40, 0, 7);
    // Removes the gate while the replacement map is still alive, so a stray write could be seen in
    // the marker.
    second->GetObjectManager().Clear();
    EXPECT_EQ(replacement.GetGridLayerValue(40, 40, 0), 7);
}

}  // namespace

TEST(MoveAction, TheMoveIdIsTheNamesSixteenBitId)
{
    EXPECT_EQ(States::MoveActionId, 0x2909);
    // The id fits in 14 bits, so masking off the top two changes nothing.
    EXPECT_EQ(States::MoveActionId & 0x3FFF, 0x2909);
}

TEST(PlayerLight, ColourAndConeFactorsFollowTheSmoothedLife)
{
    struct Case {
        float life, colour, radius;
    };
    // Up to 32 the colour values fit life / 64: 30 gives 0.46875 and 32 gives 0.5. Above that they
    // climb by 0.1 a point, 0.9 at 36, and stop at 1. The radius fits life * 0.02 for 24, giving
    // 0.48, and 0.25 + life * 0.01 from 30 on, giving 0.55, with 80 capped at 1.
    for (const Case& c : {Case{30, 0.46875f, 0.55f}, Case{36, 0.9f, 0.61f}, Case{0, 0, 0}, Case{32, 0.5f, 0.57f},
                          Case{38, 1, 0.63f}, Case{24, 0.375f, 0.48f}, Case{80, 1, 1}}) {
        const InGame::PlayerLightFactors f = InGame::PlayerLightFactorsFor(c.life);
        EXPECT_NEAR(f.colour, c.colour, 1e-5f) << c.life;
        EXPECT_NEAR(f.radius, c.radius, 1e-5f) << c.life;
    }
}

TEST_F(ClientWorlds, AnNpcSaysTheClassLineOfTheLocalPlayersClassNumber)
{
    ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
    Write("Metadata/Hero.ot", L"version 2 extends \"nothing\" Player { }");
    Game::GameObject& hero = Make(L"Metadata/Hero", 46, 46);
    Data::Testing::Tables tables;
    // Classes numbered 0, 1 and 2 in rows whose ids name no class of the player.
    tables.Put<Data::Characters_Row>(
        Data::Testing::ClassRows({L"Metadata/Characters/C0", L"Metadata/Characters/C1", L"Metadata/Characters/C2"}));
    Data::TableWriter lines(20);
    // Greet1 refers to class row 0 and Greet2 to row 1. No line refers to row 2, which gives the
    // case where nothing is said.
    for (const auto& [id, character] : {std::pair{L"Greet1", 0u}, std::pair{L"Greet2", 1u}}) {
        const uint32_t r = lines.AddRow();
        lines.String(r, 0, id);
        lines.Ref(r, 4, character);
        lines.String(r, 12, std::wstring(L"said ") + id);
        lines.String(r, 16, L"");
    }
    world_.SetTextAudioTable(tables.Put<Data::NPCTextAudio_Row>(lines));
    std::vector<std::wstring> said;
    world_.speechLineEvent.AddFixed([&](const std::wstring& speaker, const std::wstring& text, uint32_t) {
        said.push_back(speaker + L": " + text);
    });
    const struct {
        int32_t characterClass;
        std::vector<std::wstring> said;
    } cases[] = {{1, {L"Guard: said Greet2"}}, {0, {L"Guard: said Greet1"}}, {2, {}}};
    for (const auto& c : cases) {
        said.clear();
        // The class number is set on the player's type, and the player is then named again so the
        // world works with the new number.
        Game::GetPlayerComponent(hero)->Type().characterClass = c.characterClass;
        world_.SetLocalPlayer(&hero, InGame::ClientWorld::kNoEnvironment);
        // The request names Greet1 each time. With class 1 the text spoken is that of Greet2, so
        // the local player's class decides the line and not just the id asked for.
        world_.textAudioRequested.Invoke(L"Guard", L"Greet1", std::nullopt, 0u, 1.0f);
        EXPECT_EQ(said, c.said) << c.characterClass;
    }
    // The table belongs to the local `tables`, which goes before the world does, so the world's
    // handle is dropped first.
    world_.SetTextAudioTable({});
}

// The water fragments move their first layer by water_scale's xy and the second by its
// zw, and lift their waves by water_spec's w.
TEST_F(ClientWorlds, WaterSettingsReachTheSceneAsTheWaterFragmentsReadThem)
{
    auto settings = std::make_unique<Renderer::EnvironmentSettings>();
    // Three different values, so that a mix-up between the two scales or with the specular value
    // shows in the result.
    settings->water.specular = 0.4f;
    settings->water.scale1 = 0.01f;
    settings->water.scale2 = 0.02f;
    world_.SetEnvironment(std::move(settings), L"water.env");
    Renderer::Scene scene;
    Renderer::CullingQuadtree geometry{250, 0, 0, 2000, 2000}, lights{250, 0, 0, 2000, 2000};
    world_.Activate(geometry, lights, scene);
    const auto values = [](const Platform::D3DXVECTOR4& v) { return std::array<float, 4>{v.x, v.y, v.z, v.w}; };
    EXPECT_EQ(values(scene.waterScale.value), (std::array<float, 4>{0.01f, 0.01f, 0.02f, 0.02f}));
    EXPECT_EQ(values(scene.waterSpec.value), (std::array<float, 4>{0.4f, 0.4f, 0.4f, 0.4f}));
    // The scene and both quadtrees are locals, so the world must leave them before the test body
    // ends.
    world_.Deactivate(geometry, lights, scene);
}

TEST_F(ClientWorlds, TimedEffectsOnTheLocalPlayerFadeTheScreenOutAndBackIn)
{
    Game::GameObject& hero = Make(L"Metadata/Local", 460, 460);
    Game::GameObject& other = Make(L"Metadata/Local", 230, 230);
    std::vector<std::pair<float, bool>> fades;
    world_.SetFader([&](float seconds, bool visible) { fades.push_back({seconds, visible}); });
    world_.SetLocalPlayer(&hero, InGame::ClientWorld::kNoEnvironment);
    ASSERT_EQ(fades.size(), 1u);   // naming the player shows the view at once
    EXPECT_EQ(fades[0], (std::pair<float, bool>{0.0f, true}));
    fades.clear();
    // The fade out starts as soon as the effect is added and lasts 2.0 seconds, within the
    // effect's 2.5.
    world_.AddTimedEffect(hero.Id(), 2.5f, 100, 100, 0.0f, -1, true);
    world_.AddTimedEffect(other.Id(), 2.5f, 100, 100, 0.0f, -1, true);   // not the player: no fade
    world_.AddTimedEffect(hero.Id(), 1.0f, 100, 100, 0.0f, -1, false);   // no fade asked
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_FLOAT_EQ(fades[0].first, 2.0f);
    EXPECT_FALSE(fades[0].second);
    // Ends the one-second effect. It asked for no fade, so it must not fade the view back in
    // either.
    world_.Update(1.0f);
    EXPECT_EQ(fades.size(), 1u);
    // Both 2.5-second effects run out here, but only the one on the player brings the view back.
    world_.Update(1.5f);
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_FLOAT_EQ(fades[1].first, 2.0f);
    EXPECT_TRUE(fades[1].second);
}

namespace {

// Environments rows: Id, ambient sound, settings name (empty: named after the area).
Data::TableWriter EnvironmentRows(std::initializer_list<std::array<const wchar_t*, 3>> rows)
{
    // Each offset below must match the layout of the row type. The strings take 4 bytes and the
    // lists 8, which is why the offsets jump from 8 to 16 and from 24 to 32.
    Data::TableWriter w(Data::Environments_Row::RowBytes);
    for (const auto& [id, ambient, file] : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, id);
        w.String(r, 4, ambient);
        w.RefList(r, 8, {});
        w.String(r, 16, file);
        w.String(r, 20, L"");
        w.RefList(r, 24, {});
        w.String(r, 32, L"");
    }
    return w;
}

}  // namespace

TEST_F(ClientWorlds, TheAreaEnvironmentIsChosenByIndexThenByNameAndLaterDifficultiesShareTheFirstsSettings)
{
    Data::Testing::Tables tables{Resource::GetDefaultResourceManager()};
    tables.Put<Data::Environments_Row>(EnvironmentRows({{L"Default", L"Audio/Wind", L"default"},
                                                        {L"town", L"Audio/Town", L""},
                                                        {L"cave", L"", L"caves"},
                                                        {L"swamp", L"", L""}}));
    const auto areas = tables.Put<Data::WorldAreas_Row>(
        Data::Testing::AreaRows({{L"2_town", 0}, {L"1_town", 0}, {L"4_cave", 0}, {L"x", 0}, {L"3_swamp", 0}}));
    struct Case {
        uint32_t area;
        uint32_t index;
        uint32_t row;
        const wchar_t* settings;
        const wchar_t* ambient;
    };
    const uint32_t none = InGame::ClientWorld::kNoEnvironment;
    // The area name without its number prefix picks the row, so 2_town finds town. With no
    // settings name the file is named after the area with prefix 1, so 3_swamp uses 1_swamp. Area
    // x matches nothing and gets row 0. A valid index overrides the name, but 9 is beyond the four
    // rows and is ignored. The cases must stay in this order, because the ambient sound carries
    // over from one to the next.
    for (const Case& c : {Case{0, none, 1, L"1_town", L"Audio/Town"}, Case{1, none, 1, L"1_town", L"Audio/Town"},
                          Case{2, none, 2, L"caves", L"Audio/Town"}, Case{3, none, 0, L"default", L"Audio/Wind"},
                          Case{4, none, 3, L"1_swamp", L"Audio/Wind"}, Case{0, 2, 2, L"caves", L"Audio/Wind"},
                          Case{3, 9, 0, L"default", L"Audio/Wind"}}) {
        world_.SetAreaRow(areas->RowAt(c.area));
        // Cleared for each case, because an environment already set is kept when no index is
        // given.
        world_.SetAreaEnvironment({});
        world_.ChooseAreaEnvironment(c.index);
        ASSERT_TRUE(world_.AreaEnvironment()) << c.area;
        EXPECT_EQ(world_.AreaEnvironment().Index(), c.row) << c.area << " " << c.index;
        EXPECT_EQ(world_.EnvironmentSettingsPath(), std::wstring(L"Metadata/EnvironmentSettings/") + c.settings + L".env");
        // An environment without an ambient sound leaves the last one playing.
        EXPECT_EQ(world_.AmbientSoundPath(), c.ambient) << c.area << " " << c.index;
    }
    // The environment the generator's topology named stays when no index is given.
    world_.SetAreaRow(areas->RowAt(3));
    world_.SetAreaEnvironment(world_.AreaEnvironment());
    const uint32_t before = world_.AreaEnvironment().Index();
    world_.ChooseAreaEnvironment(none);
    EXPECT_EQ(world_.AreaEnvironment().Index(), before);
}

// The environment's ambient particle effect runs on the camera while the world is in a
// scene: its emitters emit between the camera's frustum corners and its draw calls' boxes
// stand at the followed player.
TEST_F(ClientWorlds, TheEnvironmentsParticleEffectRunsOnTheCameraWhileInAScene)
{
    Data::Testing::Tables tables{Resource::GetDefaultResourceManager()};
    // The area 1_snow matches no row id, so the Default row applies, and its settings name leads
    // to the snowy.env file written below.
    tables.Put<Data::Environments_Row>(EnvironmentRows({{L"Default", L"", L"snowy"}}));
    const auto areas = tables.Put<Data::WorldAreas_Row>(Data::Testing::AreaRows({{L"1_snow", 0}}));
    ParticleTest::EmitterText snow;
    snow.type = L"CameraFrustumPlaneEmitter";
    snow.texture = L"\"Art/snow.dds\"";
    snow.emitterDuration = L"emitter_duration 0";
    Write("Metadata/Particles/snow.pet", ParticleTest::FileText({snow}));
    Write("Metadata/EnvironmentSettings/snowy.env",
          L"false false { 0.25 2 0.5 } x false 0.005 \"Metadata/Particles/snow.pet\"");
    world_.SetAreaRow(areas->RowAt(0));
    world_.ChooseAreaEnvironment(InGame::ClientWorld::kNoEnvironment);
    // Choosing the environment loads the effect's resource, but nothing runs until the world is
    // activated in a scene.
    ASSERT_TRUE(world_.Environment().ambientParticleEffect);
    EXPECT_EQ(world_.EnvironmentParticles(), nullptr);

    Renderer::Camera camera;
    Platform::D3DXMATRIX view, projection, viewProjection;
    const Platform::D3DXVECTOR3 eye{500, 400, -800}, target{500, 500, 0}, up{0, 0, -1};
    Platform::D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    Platform::D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.25f, 10, 2000);
    camera.SetMatrices(view, projection, eye);
    Renderer::Scene scene;
    // The camera is set before the world is activated, because the emitter places its particles by
    // the camera's frustum.
    scene.SetCamera(&camera);
    Renderer::CullingQuadtree geometry{250, 0, 0, 2000, 2000}, lights{250, 0, 0, 2000, 2000};
    world_.Activate(geometry, lights, scene);
    ASSERT_NE(world_.EnvironmentParticles(), nullptr);
    ASSERT_EQ(world_.EnvironmentParticleDrawCalls().size(), 1u);
    // Until the first update the box is the unit box around the origin, with no player to follow.
    EXPECT_EQ(world_.EnvironmentParticleDrawCalls()[0]->box.values, (std::array<float, 6>{-1, -1, -1, 1, 1, 1}));

    Game::GameObject& hero = Make(L"Metadata/Local", 460, 460);
    // Half a second of emission also moves the boxes to the player. Height is negated in the box,
    // since up is negative z in this world.
    world_.UpdatePlayerSurroundings(0.5f, hero, 100);
    const Utility::PointF at = static_cast<const Game::Positioned&>(hero.GetPositioned()).Drawn();
    const float ground = map_->GetHeightAt(at.x, at.y);
    EXPECT_EQ(world_.EnvironmentParticleDrawCalls()[0]->box.values,
              (std::array<float, 6>{at.x - 1, at.y - 1, -ground - 1, at.x + 1, at.y + 1, -ground + 1}));
    EXPECT_NE(world_.EnvironmentParticleDrawCalls()[0]->tree, nullptr);
    // Ten a second for half a second, each between the camera's side edges (corners 0-1
    // and 4-5), up to a quarter beyond their ends, lifted by 20.
    const auto& emitter = *world_.EnvironmentParticles()->emitters[0];
    EXPECT_EQ(emitter.GetType(), Animation::EmitterType::CameraFrustumPlaneEmitter);
    EXPECT_EQ(emitter.LiveCount(), 5u);
    Platform::D3DXMatrixMultiply(&viewProjection, &view, &projection);
    Renderer::Frustum frustum;
    frustum.Build(viewProjection);
    const auto& c = frustum.Corners();
    for (const Animation::Particle& particle : emitter.Particles()) {
        // The particle list also holds dead entries, whose positions say nothing about where the
        // emitter emits.
        if (particle.dead) continue;
        for (int axis = 0; axis < 3; ++axis) {
            const auto value = [&](const Platform::D3DXVECTOR3& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
            // Finds the range of the four corners 0, 1, 4 and 5 on one axis, starting from corner
            // 0.
            float low = value(c[0]), high = low;
            for (int k : {1, 4, 5}) {
                low = std::min(low, value(c[size_t(k)]));
                high = std::max(high, value(c[size_t(k)]));
            }
            // A quarter of the range covers the overshoot past the edges, and 21 is the lift of 20
            // plus 1 of slack. The same margin is used on each axis, so the check is a loose bound
            // and not an exact position.
            const float reach = (high - low) * 0.25f + 21.0f;
            EXPECT_GE(value(particle.position), low - reach) << axis;
            EXPECT_LE(value(particle.position), high + reach) << axis;
        }
    }

    // A new environment in the scene starts the effect anew; leaving the scene ends it.
    world_.ApplyEnvironmentToScene();
    ASSERT_NE(world_.EnvironmentParticles(), nullptr);
    // The emitter is looked up again through the world, because the reference taken earlier
    // belongs to the effect that was replaced. No live particles shows that this one has just
    // started.
    EXPECT_EQ(world_.EnvironmentParticles()->emitters[0]->LiveCount(), 0u);
    world_.Deactivate(geometry, lights, scene);
    EXPECT_EQ(world_.EnvironmentParticles(), nullptr);
    EXPECT_TRUE(world_.EnvironmentParticleDrawCalls().empty());
    scene.SetCamera(nullptr);
}
