/*
 * Builds game objects from byte streams and from local types, and checks their ids, links,
 * component states and path templates. Message composes the bytes of a create message, and
 * CreateFromStream reads them back in the same order: id, associations, then the state of each
 * networked component. Recording components log their calls in a shared journal, which shows how
 * far a read got and whether a failed one was undone. Types come from files or direct registration
 * and are loaded through the fixture's register, and the objects live in its world.
 */
#include "network/Exceptions.h"
#include "objects/BaseEvents.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "TestComponents.h"

#include <gtest/gtest.h>

using namespace TestObjects;
using Lines = std::vector<std::string>;

namespace {

// Types "Metadata/Net" (Positioned, Alpha with 2 state bytes, Gamma with 3, and the
// client-only Client) and "Metadata/Plain" (Positioned only).
class GameObjects : public ::testing::Test, public ObjectFilesFixture {
protected:
    // The last factory argument is how many state bytes the component reads. Client is given none
    // and is registered for .otc files, so it takes no part in the network state.
    GameObjects()
    {
        ot_.Emplace<RecordingFactory>(Alpha, std::vector<std::string>{}, 2);
        ot_.Emplace<RecordingFactory>(Gamma, std::vector<std::string>{}, 3);
        ot_.Emplace<Game::SimpleComponentFactory<Game::BaseEventsType>>();
        otc_.Emplace<RecordingFactory>(Client);
        reg_.SetPrimary(L"ot", &ot_);
        reg_.SetSecondary(L"otc", &otc_);
        Write("Metadata/Net.ot", L"version 2 extends \"nothing\" Alpha { } Gamma { }");
        Write("Metadata/Net.otc", L"version 2 extends \"nothing\" Client { }");
        // This type has no files. An entry with an empty parent is enough to load it, and it then
        // carries just the Positioned component.
        reg_.Add(L"Metadata/Plain", L"");
    }
    // Removes the objects while the fixture's members still exist, as the objects use types loaded
    // through them.
    ~GameObjects() override { world_.GetObjectManager().Clear(); }

    Game::GameObjectTypeHandle Type(const std::wstring& path) { return Game::GetGameObjectType(path, resources_, reg_); }
    // Gives a valid full state for Positioned, so the messages need not spell out its bytes and
    // their length can be taken from the vector.
    std::vector<uint8_t> Placed() { return PositionedFullState(world_, Type(L"Metadata/Plain")); }

    Resource::ResourceManager resources_;
    Game::ComponentRegistry ot_;
    Game::ComponentRegistry otc_;
    Game::TypeRegister reg_;
    Game::World world_;
};

// A create message body: id, associations, the Positioned state, then the other
// components' state bytes.
std::vector<uint8_t> Message(uint32_t id, const std::vector<std::pair<uint32_t, uint32_t>>& associations,
                             const std::vector<uint8_t>& positioned, const std::vector<uint8_t>& state)
{
    auto out = TestSupport::WriteStream();
    out->WriteU32(id);
    // The count is a single byte, so a message can carry at most 255 associations; 256 would be
    // written as 0.
    out->WriteU8(static_cast<uint8_t>(associations.size()));
    for (const auto& [key, object] : associations) {
        out->WriteU32(key);
        out->WriteU32(object);
    }
    for (uint8_t byte : positioned) out->WriteU8(byte);
    for (uint8_t byte : state) out->WriteU8(byte);
    return TestSupport::Written(*out);
}

}  // namespace

TEST_F(GameObjects, FromStreamReadsIdAssociationsAndNetworkedStates)
{
    // This object has to exist before the message is built, because its id goes into one of the
    // associations.
    Game::GameObject& known = Game::GameObject::CreateLocal(world_, Type(L"Metadata/Plain"));
    // Alpha takes the bytes 1 and 2, and Gamma takes 3, 4 and 5. The final 0xEE belongs to no
    // component and must still be in the stream afterwards. No object has the id 999.
    const auto bytes = Message(77, {{0xAAAA, known.Id()}, {0xBBBB, 999}}, Placed(), {1, 2, 3, 4, 5, 0xEE});
    auto stream = TestSupport::StreamOf(bytes);
    Game::GameObject& object = Game::GameObject::CreateFromStream(world_, Type(L"Metadata/Net"), *stream);
    EXPECT_EQ(object.Id(), 77u);
    EXPECT_EQ(stream->Remaining(), 1u);   // the client-only component reads nothing
    EXPECT_FALSE(stream->Underflow());
    // Positioned, Alpha and Gamma are counted. Client is part of the type but not networked.
    EXPECT_EQ(object.Type().NetworkedComponentCount(), 3u);
    EXPECT_EQ(static_cast<RecordingComponent&>(*object.GetComponent(Alpha)).state, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(static_cast<RecordingComponent&>(*object.GetComponent(Gamma)).state, (std::vector<uint8_t>{3, 4, 5}));
    // The link to an unknown object is dropped; the asleep one is kept.
    ASSERT_EQ(object.Associations().size(), 1u);
    EXPECT_EQ(object.FindAssociated(0xAAAA), &known);
    EXPECT_EQ(object.FindAssociated(0xBBBB), nullptr);
    EXPECT_TRUE(world_.GetObjectManager().IsAsleep(77));
    EXPECT_EQ(&object.GetPositioned(), object.GetComponent(Game::PositionedType::ComponentName));
}

TEST_F(GameObjects, StreamCutAtAnyByteLeavesNoObject)
{
    Game::GameObject& known = Game::GameObject::CreateLocal(world_, Type(L"Metadata/Plain"));
    const auto placed = Placed();
    const auto bytes = Message(77, {{0xAAAA, known.Id()}}, placed, {1, 2, 3, 4, 5});
    // Held across the loop so that the reference count at the end means something: 1 is this
    // handle alone, which shows that the failed objects gave theirs back.
    const auto type = Type(L"Metadata/Net");
    // Each length short of the full message is tried, from no bytes at all to one byte missing.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The counts below are for one attempt, so what the previous cut logged has to go.
        Journal().clear();
        auto stream = TestSupport::StreamOf(std::span<const uint8_t>(bytes).first(cut));
        EXPECT_THROW(Game::GameObject::CreateFromStream(world_, type, *stream), Game::UnfinishedSerialisationException);
        EXPECT_TRUE(stream->Underflow());
        EXPECT_EQ(world_.GetObjectManager().Find(77), nullptr);
        // The one object left asleep is the known one, so the failed object is gone from this
        // count as well as from the lookup by id.
        EXPECT_EQ(world_.GetObjectManager().AsleepCount(), 1u);
        // Every component made was destroyed, none was told the object exists.
        const Lines expected{"Alpha:Create", "Gamma:Create", "Client:Create"};
        // Components are made before any byte is read, so even an empty stream logs three lines.
        // Taking them without a size check depends on that.
        Lines made(Journal().begin(), Journal().begin() + 3);
        EXPECT_EQ(made, expected);
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Alpha:OnCreated"), 0);
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Client:Destroy"), 1);
        // Reading stops at the first shortfall: Gamma reads only once Alpha's state is whole.
        const bool alphaWhole = cut >= 4 + 1 + 8 + placed.size() + 2;
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Gamma:ReadFull"), alphaWhole ? 1 : 0);
    }
    // A larger count would mean that a failed creation still held the type.
    EXPECT_EQ(type->References(), 1);
}

TEST_F(GameObjects, AssociationCountsFromNoneToTwoHundredFiftyFive)
{
    Game::GameObject& known = Game::GameObject::CreateLocal(world_, Type(L"Metadata/Plain"));
    // These are the empty list, a single link and the most that the count byte can hold. The ids
    // become 100, 101 and 355, so the three objects can exist side by side.
    for (uint32_t count : {0u, 1u, 255u}) {
        std::vector<std::pair<uint32_t, uint32_t>> associations;
        // The keys differ while the target is the same object, so links are kept per key and are
        // not merged by target.
        for (uint32_t i = 0; i < count; ++i) associations.push_back({i, known.Id()});
        const auto bytes = Message(100 + count, associations, Placed(), {});
        auto stream = TestSupport::StreamOf(bytes);
        Game::GameObject& object = Game::GameObject::CreateFromStream(world_, Type(L"Metadata/Plain"), *stream);
        EXPECT_EQ(object.Associations().size(), count);
        EXPECT_EQ(stream->Remaining(), 0u);
    }
}

TEST_F(GameObjects, AnIdAlreadyInUseIsRefused)
{
    const auto bytes = Message(5, {}, Placed(), {});
    auto first = TestSupport::StreamOf(bytes);
    Game::GameObject& object = Game::GameObject::CreateFromStream(world_, Type(L"Metadata/Plain"), *first);
    // The same bytes are complete and readable, so the refusal comes from id 5 being taken and not
    // from a short stream.
    auto second = TestSupport::StreamOf(bytes);
    EXPECT_THROW(Game::GameObject::CreateFromStream(world_, Type(L"Metadata/Plain"), *second),
                 Network::DeserialisationFailure);
    // The refusal leaves the first object in place, and the count of 1 shows that no second object
    // stayed behind.
    EXPECT_EQ(world_.GetObjectManager().Find(5), &object);
    EXPECT_EQ(world_.GetObjectManager().AsleepCount(), 1u);
}

TEST_F(GameObjects, BaseEventsFlagsDecideIdsAndSide)
{
    struct Case {
        std::wstring block;
        bool serialised;
        Game::ObjectSide side;
    };
    // An empty block gives the defaults: serialised and on both sides. Writing no_serialise turns
    // serialisation off even with the value false, and the side keys leave it on.
    const Case cases[] = {
        {L"", true, Game::ObjectSide::Both},
        {L"BaseEvents { no_serialise = false }", false, Game::ObjectSide::Both},
        {L"BaseEvents { client_only = true }", true, Game::ObjectSide::ClientOnly},
        {L"BaseEvents { server_only = true }", true, Game::ObjectSide::ServerOnly},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has its own path, so its type is read afresh and not taken from an earlier
        // one. The increment waits for the second Write, since both files must share the number.
        const std::wstring path = L"Metadata/Flags" + std::to_wstring(n);
        Write("Metadata/Flags" + std::to_string(n) + ".ot", L"version 2 extends \"nothing\" " + c.block);
        Write("Metadata/Flags" + std::to_string(n++) + ".otc", L"version 2 extends \"nothing\"");
        const auto type = Type(path);
        EXPECT_EQ(type->GameType().Serialised(), c.serialised);
        EXPECT_EQ(type->GameType().Side(), c.side);
        // The client's world counts every id it makes, serialised types' too.
        const uint32_t id = Game::GameObject::CreateLocal(world_, type).Id();
        // Locally made ids have the top bit set, whatever the type's flags. Ids such as 77 in the
        // messages above leave it clear.
        EXPECT_NE(id & 0x80000000u, 0u);
    }
    Write("Metadata/Both.ot", L"version 2 extends \"nothing\" BaseEvents { client_only = true server_only = true }");
    Write("Metadata/Both.otc", L"version 2 extends \"nothing\"");
    // The text of the error matters as well as its class, so it is caught by hand. The failure
    // inside the block reports a load that wrongly succeeded.
    try {
        Type(L"Metadata/Both");
        ADD_FAILURE() << "no error";
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Details(), L"Can't set server_only because object was already client_only");
    }
}

TEST_F(GameObjects, PositionedComesFirstAndFilesReopenIt)
{
    // Neither of this type's files mentions Positioned, yet it takes index 0 and moves Alpha to 1.
    const auto type = Type(L"Metadata/Net");
    EXPECT_EQ(type->Type().FindComponent(Game::PositionedType::ComponentName), 0);
    EXPECT_EQ(type->Type().FindComponent(Alpha), 1);
    Write("Metadata/Placed.ot", L"version 2 extends \"Metadata/Net\" Positioned { }");
    Write("Metadata/Placed.otc", L"version 2 extends \"Metadata/Net\"");
    const auto placed = Type(L"Metadata/Placed");
    // Positioned, Alpha, Gamma and Client make four. Naming Positioned again in the child reopens
    // the inherited one; a second copy would make five.
    EXPECT_EQ(placed->Type().ComponentCount(), 4u);
    EXPECT_EQ(placed->Type().FindComponent(Game::PositionedType::ComponentName), 0);
}

TEST_F(GameObjects, PathTemplates)
{
    Game::GameObject& object = Game::GameObject::CreateLocal(world_, Type(L"Metadata/Plain"));
    struct Case {
        std::optional<Game::CurrentArea> area;
        std::wstring pathTemplate;
        std::wstring expected;
    };
    // The fields are the area's id, its name, the difficulty number and the difficulty's name, as
    // the fifth and sixth templates below show.
    const Game::CurrentArea map{L"Map2Docks", L"The Docks", 2, L"Cruel"};
    const Game::CurrentArea chaos{L"5_1_1", L"Chaos", 3, L"Merciless"};
    const Game::CurrentArea town{L"1_1_town", L"Town", 1, L"Normal"};
    // The map and chaos areas both turn %area% into "chaos", while the town gives its own id. A
    // placeholder is replaced once, so a second %area% or %this% stays as text. With no current
    // area %area% is left alone, but %this% is still filled in from the object's type.
    const Case cases[] = {
        {map, L"Metadata/Fx/%this%_%area%", L"Metadata/Fx/Metadata/Plain_chaos"},
        {chaos, L"A/%area%", L"A/chaos"},
        {town, L"A/%this%_%area%", L"A/Metadata/Plain_1_1_town"},
        {std::nullopt, L"A/%this%_%area%", L"A/Metadata/Plain_%area%"},
        {town, L"%area%/%area%", L"1_1_town/%area%"},
        {map, L"%difficulty%-%difficultyname%-%areaname%", L"2-Cruel-The Docks"},
        {town, L"%this%%this%", L"Metadata/Plain%this%"},
    };
    for (const auto& c : cases) {
        // The expansion finds the area through the object's world, so it is set anew for each
        // case. An empty optional takes the previous area away.
        world_.SetCurrentArea(c.area);
        EXPECT_EQ(Game::ExpandObjectPath(c.pathTemplate, object), c.expected);
    }
}

TEST_F(GameObjects, InstanceWithoutComponentsFindsNothing)
{
    Game::ObjectType bare(L"Metadata/Bare");
    // A minimal resource that hands out a type built by the test instead of one read from files.
    // It keeps a plain pointer and does not own the type, so the type must exist for as long as
    // the resource is used.
    struct BareResource : Game::ObjectTypeResource {
        Game::ObjectType* type;
        BareResource(Game::ObjectType& t, Resource::ResourceManager* m) : ObjectTypeResource(L"Metadata/Bare", m), type(&t) {}
        Game::ObjectType& Type() const override { return *type; }
    };
    auto resource = std::make_unique<BareResource>(bare, &resources_);
    resources_.Add(std::move(resource));
    // The handle is looked up by the name the resource was added under, so adding it has to come
    // first.
    Game::AnimatedObject instance(resources_.FindHandle<Game::ObjectTypeResource>(L"Metadata/Bare"));
    EXPECT_EQ(instance.ComponentCount(), 0u);
    // Asking for a component the type lacks gives null, even when there are no components to
    // search.
    EXPECT_EQ(instance.GetComponent(Alpha), nullptr);
}
