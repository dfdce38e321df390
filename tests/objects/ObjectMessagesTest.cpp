/*
 * Feeds hand-made byte bodies to an ObjectMessageHandler and checks what they do to the objects of
 * a World: id 240 makes an object, 241 updates one component of it, 242 removes it, and 243 is
 * declined. The fixture sets up registries and type files first and obtains the Positioned bytes
 * once, so that Create can join header, Positioned state and component state into a body. Handle
 * then passes a body on and can report how far it was read.
 */
#include "network/Exceptions.h"
#include "support/MemoryStream.h"
#include "objects/GameObjectRegister.h"
#include "objects/World.h"
#include "objects/messages/ObjectMessageHandler.h"
#include "TestComponents.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace TestObjects;

namespace {

// "Metadata/Plain" (Positioned only) and "Metadata/Net" (Positioned, then Alpha with
// two state bytes; the client-only Client after them).
class ObjectMessages : public ::testing::Test, public ObjectFilesFixture {
protected:
    ObjectMessages()
    {
        ot_.Emplace<RecordingFactory>(Alpha, std::vector<std::string>{}, 2);
        otc_.Emplace<RecordingFactory>(Client);
        reg_.SetPrimary(L"ot", &ot_);
        reg_.SetSecondary(L"otc", &otc_);
        Write("Metadata/Net.ot", L"version 2 extends \"nothing\" Alpha { }");
        Write("Metadata/Net.otc", L"version 2 extends \"nothing\" Client { }");
        // Comes last because looking up a type goes through the registries set above.
        positioned_ = PositionedFullState(world_, Game::GetGameObjectType(L"Metadata/Plain", resources_, reg_));
    }
    ~ObjectMessages() override { world_.GetObjectManager().Clear(); }

    // Four bytes of type key, four of id and one zero byte make the nine header bytes; the states
    // follow in component order.
    std::vector<uint8_t> Create(const std::wstring& type, uint32_t id, const std::vector<uint8_t>& state = {})
    {
        const auto out = TestSupport::WriteStream();
        out->WriteU32(Game::ObjectTypeKey(type));
        out->WriteU32(id);
        out->WriteU8(0);
        for (uint8_t byte : positioned_) out->WriteU8(byte);
        for (uint8_t byte : state) out->WriteU8(byte);
        return TestSupport::Written(*out);
    }
    // The result says whether the handler took the message. When HandleMessage throws, read keeps
    // its old value.
    bool Handle(uint8_t id, const std::vector<uint8_t>& body, uint64_t* read = nullptr)
    {
        const auto in = TestSupport::StreamOf(body);
        const bool taken = handler_.HandleMessage(id, *in);
        if (read) *read = in->ReadPosition();
        return taken;
    }

    Resource::ResourceManager resources_;
    Game::ComponentRegistry ot_;
    Game::ComponentRegistry otc_;
    // Declared before reg_, whose constructor is given this stream: members are initialised in the
    // order of their declaration.
    std::wistringstream file_{L"Metadata/Plain Metadata/Net"};
    Game::GameObjectRegister reg_{L"Metadata/GameObjectRegister", &resources_, {}, file_};
    Game::World world_;
    Game::ObjectMessageHandler handler_{world_, reg_};
    std::vector<uint8_t> positioned_;
};

}  // namespace

TEST_F(ObjectMessages, CreateReadsNineBytesAndThePositionedStateThenWakes)
{
    const auto body = Create(L"Metadata/Plain", 7);
    uint64_t read = 0;
    EXPECT_TRUE(Handle(240, body, &read));
    EXPECT_EQ(read, 9 + positioned_.size());
    EXPECT_TRUE(world_.GetObjectManager().IsAwake(7));
}

TEST_F(ObjectMessages, CreateCutAtAnyByteLeavesNoObject)
{
    const auto body = Create(L"Metadata/Net", 9, {1, 2});
    // A cut body still counts as taken; the failure shows only in Underflow. Id 9 is used
    // throughout, so the full body afterwards also proves that no cut left something in its way.
    for (size_t cut = 0; cut < body.size(); ++cut) {
        const std::vector<uint8_t> part(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut));
        const auto in = TestSupport::StreamOf(part);
        EXPECT_TRUE(handler_.HandleMessage(240, *in)) << cut;
        EXPECT_TRUE(in->Underflow()) << cut;
        EXPECT_EQ(world_.GetObjectManager().Find(9), nullptr) << cut;
    }
    EXPECT_TRUE(Handle(240, body));
    EXPECT_NE(world_.GetObjectManager().Find(9), nullptr);
}

TEST_F(ObjectMessages, UnknownTypesIdsAndComponents)
{
    EXPECT_THROW(Handle(240, Create(L"Metadata/Nowhere", 3)), std::runtime_error);
    try {
        Handle(240, Create(L"Metadata/Nowhere", 3));
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unknown object type serialized by server");
    }
    // Starts at 99 so that the 0 below must have been written: a declined message leaves its bytes
    // unread.
    uint64_t read = 99;
    EXPECT_FALSE(Handle(243, {1, 2, 3}, &read));
    EXPECT_EQ(read, 0u);

    ASSERT_TRUE(Handle(240, Create(L"Metadata/Net", 5, {1, 2})));
    Journal().clear();
    // The id 5 comes with its highest byte first, then component index 1 (Alpha, after Positioned
    // at 0), then the two state bytes.
    EXPECT_TRUE(Handle(241, {0, 0, 0, 5, 1, 8, 9}));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Alpha:ReadDelta"}));
    auto& alpha = dynamic_cast<RecordingComponent&>(world_.GetObjectManager().Find(5)->GetComponent(1));
    EXPECT_EQ(alpha.state, (std::vector<uint8_t>{8, 9}));
    // The client-only component (index 2) never travels.
    EXPECT_THROW(Handle(241, {0, 0, 0, 5, 2, 8, 9}), Network::DeserialisationFailure);

    EXPECT_TRUE(Handle(242, {0, 0, 0, 5}));
    EXPECT_EQ(world_.GetObjectManager().Find(5), nullptr);
    // An update for a removed object is declined, while removing an unknown id, or sending a body
    // too short for an id, still counts as taken.
    EXPECT_FALSE(Handle(241, {0, 0, 0, 5, 1, 8, 9}));
    EXPECT_TRUE(Handle(242, {0, 0, 0, 77}));
    EXPECT_TRUE(Handle(242, {0, 0}));
}
