// A session over a stream without a socket, with the server's side of the cipher and a
// clock the test moves.
#pragma once

#include "TableFixtures.h"
#include "network/instance/InstanceSession.h"
#include "objects/ActorTestSupport.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/TestComponents.h"
#include "support/MemoryStream.h"
#include "LoopbackPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestSessions {

using Bytes = std::vector<uint8_t>;

inline std::array<uint8_t, 64> TestKeyBlock()
{
    std::array<uint8_t, 64> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// An actor component for the local player: the "Actor" block of an object file makes
// one over a scripted body (one per object type, so one actor per type), with a
// scripted skill table the test fills.
class LocalActor : public Game::Actor {
public:
    LocalActor(Game::ObjectInstance& owner, Game::ActorType& type, TestActors::ScriptedBody& body)
        : Actor(owner, type, body), body_(&body)
    {
        body.actor = this;
    }
    Actions::ActionTable& GetActionTable() override { return table; }
    void PlayAnimation(uint32_t, float, uint32_t) override {}
    // The body answers for this object: its id seeds the action numbers.
    void OnCreated() override
    {
        body_->objectId = Components().object->Id();
        Actor::OnCreated();
    }

    // Another object the body can find, standing at p.
    void Know(Game::GameObject& object, Utility::Point p)
    {
        body_->objects[object.Id()] = &object;
        body_->positions[&object] = p;
    }

    TestActors::ScriptedTable table;

private:
    TestActors::ScriptedBody* body_;
};

class LocalActorType : public Game::ActorType {
public:
    explicit LocalActorType(Game::ObjectType& owner) : ActorType(owner)
    {
        stances = std::make_shared<TestActors::FixedStances>();
    }
    void GetRequiredComponents(std::vector<std::string>&) const override {}
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override
    {
        return std::make_unique<LocalActor>(owner, *this, body);
    }
    TestActors::ScriptedBody body;
};

inline constexpr char LocalActorName[] = "Actor";

class LocalActorFactory : public Game::ComponentFactory {
public:
    explicit LocalActorFactory(Game::ComponentRegistry& registry) : ComponentFactory(registry) { Register(); }
    std::unique_ptr<Game::ComponentType> Create(Game::ObjectType& owner) const override
    {
        return std::make_unique<LocalActorType>(owner);
    }
    const char* Name() const override { return LocalActorName; }
    void Configure(Game::ComponentType&, const std::wstring&) const override {}
};

class Sessions : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    Sessions()
    {
        Write("Metadata/Local.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true }");
        Write("Metadata/LocalActor.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Actor { }");
        world_.CreateTileMap(50, 50);
        auto stream = Network::SocketStream::InMemory();
        peer_ = stream->Peer();
        session_ = std::make_unique<Network::InstanceSession>(
            world_, std::move(stream), 0x01020304u, L"Hero", Network::SessionKeyBlock(keys_), [this] { return clock_; },
            [this](uint32_t key) { return areas_ ? areas_->FindByKey32(key) : Data::RowRef<Data::WorldAreas_Row>(); });
        session_->Disconnected.AddFixed([this](const std::wstring& text) { disconnects_.push_back(text); });
    }

    // Everything the session sent since the last call, deciphered after the login.
    Bytes Sent()
    {
        Bytes bytes(peer_->sent.begin() + static_cast<std::ptrdiff_t>(read_), peer_->sent.end());
        if (read_ == 0) {
            // The login goes in plain: id, name (count and units), ticket.
            const size_t plain = 1 + 2 + 2 * 4 + 4;
            cipher_.Decrypt(bytes.data() + plain, bytes.size() - plain);
        } else {
            cipher_.Decrypt(bytes.data(), bytes.size());
        }
        read_ = peer_->sent.size();
        return bytes;
    }
    void Receive(Bytes bytes)
    {
        cipher_.Encrypt(bytes.data(), bytes.size());
        peer_->incoming.insert(peer_->incoming.end(), bytes.begin(), bytes.end());
    }
    void Tick(uint32_t elapsedMs = 16)
    {
        now_ += elapsedMs;
        session_->Tick(now_, elapsedMs);
    }
    // The world holds an object; message 12 makes it the local player.
    Game::GameObject& EnterGame(const wchar_t* type = L"Metadata/Local")
    {
        Game::GameObject& object =
            Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(type, resources_, reg_));
        static_cast<Game::Positioned&>(object.GetPositioned()).Teleport({100, 100});
        world_.GetObjectManager().FlushPending();
        Assign(object);
        return object;
    }
    // Message 12 for an object the world holds.
    void Assign(Game::GameObject& object)
    {
        TestPeers::ByteWriter message;
        message.U8(12).U32(object.Id()).U16(0).WideString(u"").U32(0xFFFFFFFF).U8(0);
        Receive(message);
        Tick();
        Sent();
    }
    // An object of the type as the server announces it, under the server's id.
    Game::GameObject& Announce(const wchar_t* type, uint32_t id)
    {
        const Game::GameObjectTypeHandle handle = Game::GetGameObjectType(type, resources_, reg_);
        TestPeers::ByteWriter state;
        state.U32(id).U8(0).Raw(TestObjects::PositionedFullState(world_, handle));
        world_.GetObjectManager().FlushPending();
        const Bytes bytes = state.Take();
        auto stream = TestSupport::StreamOf(bytes);
        Game::GameObject& object = Game::GameObject::CreateFromStream(world_, handle, *stream);
        world_.GetObjectManager().FlushPending();
        return object;
    }

    // The local player with an actor component, under a server id (its first action
    // number is 70000 mod 65535 = 4465): message 12 makes its actor the session's.
    LocalActor& EnterGameWithActor()
    {
        Game::GameObject& object = Announce(L"Metadata/LocalActor", 70000);
        Assign(object);
        auto* actor = dynamic_cast<LocalActor*>(session_->LocalActor());
        if (actor == nullptr) throw std::runtime_error("the local player has no test actor");
        actor->Know(object, {100, 100});
        return *actor;
    }

    // The world areas the session looks hashes up in (default manager; the tables go
    // with the test).
    void PutAreas(const std::vector<Data::Testing::AreaRow>& rows)
    {
        Resource::CollectGarbage(0);
        areas_ = areaTables_.Put<Data::WorldAreas_Row>(Data::Testing::AreaRows(rows));
    }

    std::array<uint8_t, 64> keys_ = TestKeyBlock();
    TestPeers::PeerCipher cipher_{TestKeyBlock()};
    // Other tests of the program keep item tables in the default manager.
    Data::Testing::Tables areaTables_{Resource::GetDefaultResourceManager()};
    Resource::ResourceManager resources_;
    Data::TableHandle<Data::WorldAreas_Row> areas_;
    Game::TypeRegister reg_;
    Game::ObjectTypeRegistration ot_{reg_};
    LocalActorFactory actorFactory_{ot_.Registry()};
    InGame::ClientWorld world_;
    Network::MemoryPeer* peer_ = nullptr;
    std::unique_ptr<Network::InstanceSession> session_;
    uint64_t clock_ = 100000;
    uint64_t now_ = 5000;
    size_t read_ = 0;
    std::vector<std::wstring> disconnects_;
};

}  // namespace TestSessions
