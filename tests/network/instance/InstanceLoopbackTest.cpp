#include "LoopbackInstanceServer.h"
#include "LoopbackLoginServer.h"
#include "TableFixtures.h"
#include "ingame/ClientWorld.h"
#include "network/instance/InstanceSession.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Stats.h"
#include "objects/TestComponents.h"
#include "objects/registries/ClientComponentFactories.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kAreaHash = 0x51E1D500;

std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(0xA0 ^ i);
    return keys;
}

// Stands in for the terrain generation driver: a tile map, and hashes made from the
// seed so that the test knows what the session must report.
InGame::TerrainHashes SeededHashes(InGame::ClientWorld& world, const Data::RowRef<Data::WorldAreas_Row>&, uint32_t seed)
{
    world.CreateTileMap(8, 8);
    return {seed * 3u + 1u, seed ^ 0xD00DADu};
}

// The register file and the sample player type in the test's folder, the object tables
// the register reads (empty) and the world areas, in the default manager.
class LoopbackSessions : public ::testing::Test, public TestObjects::ObjectFilesFixture {
protected:
    LoopbackSessions()
    {
        Write("Metadata/GameObjectRegister", L"Metadata/Test/LoopbackPlayer");
        Write("Metadata/Test/LoopbackPlayer.ot", L"version 2 extends \"nothing\" Positioned { } Stats { }");
        // A table the last test's session loaded and let go stays in the manager until
        // collected; the world areas below must be the first of their name.
        Resource::CollectGarbage(0);
        tables_.Put<Data::WorldAreas_Row>(Data::Testing::AreaRows({{L"Shore", kAreaHash}}));
        tables_.Get<Data::Stats_Row>();
        tables_.Get<Data::BackendErrors_Row>();
        tables_.Get<Data::MonsterVarieties_Row>();
        tables_.Get<Data::Chests_Row>();
        tables_.Get<Data::NPCs_Row>();
        tables_.Get<Data::Projectiles_Row>();
        tables_.Get<Data::Characters_Row>();
        tables_.Get<Data::Pet_Row>();
        previous_ = InGame::GetTerrainGenerator();
        InGame::SetTerrainGenerator(SeededHashes);
        objects_ = Game::RegisterObjectTypes();
        client_ = Game::InstallClientComponentFactories();
    }
    ~LoopbackSessions() override { InGame::SetTerrainGenerator(previous_); }

    // Other tests of the program keep item tables in the default manager.
    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    InGame::TerrainGenerator previous_ = nullptr;
    std::unique_ptr<Game::ObjectTypeRegistration> objects_;
    std::unique_ptr<Game::ClientComponentFactories> client_;
};

// The stats an object held when it left the world: the last stats and the removal may
// arrive in one tick, so a look between ticks could miss what the session applied.
struct StatsAtRemoval : Game::WorldObjectListener {
    void OnObjectAdded(Game::GameObject&) override {}
    void OnObjectRemoved(Game::GameObject& object) override
    {
        if (auto* client = dynamic_cast<Game::ClientStats*>(Game::GetStatsComponent(object))) {
            stats = client->StatList().Entries();
        }
    }
    void OnObjectWake(Game::GameObject&) override {}
    void OnObjectSleep(Game::GameObject&) override {}
    std::vector<std::pair<Stats::StatId, int32_t>> stats;
};

}  // namespace

TEST_F(LoopbackSessions, ASessionCutAtEveryByteEntersAndReportsTheDriversHashes)
{
    using namespace TestPeers;
    InstanceServerState server;
    server.expectedName = u"Wren";
    server.expectedTicket = 4242;
    server.keyBlock = Keys();
    constexpr size_t kEveryByte = 1;
    const Script script = {
        InstanceScripts::AwaitLogin(server, {AreaMessage(kAreaHash, 99, 0, {}, {{5, 50}})}, kEveryByte),
        InstanceScripts::AwaitTerrainHashes(
            server, {CreatePlayerObject(7, 96, 96, {{10, 100}, {3, 30}}), LocalPlayerMessage(7, 1, {u"Ore", u"Maps"})},
            kEveryByte),
        InstanceScripts::AwaitPing(true),
        LoginScripts::Send({PlayerStatsDelta(7, {{3, 33}, {12, 120}}), RemoveObject(7), DisconnectReason(4)},
                           kEveryByte),
    };
    LoopbackPeer peer(script);

    std::vector<std::string> seen;
    StatsAtRemoval removed;
    {
        InGame::ClientWorld world;
        uint64_t clock = 10000;
        Network::InstanceSession session(world, {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer.Port())}, 4242,
                                         L"Wren", Network::SessionKeyBlock(Keys()), [&] { return clock; });
        session.EnteredInstance.AddFixed([&] { seen.push_back("entered"); });
        session.Disconnected.AddFixed([&](const std::wstring& text) { seen.push_back("disconnected"); (void)text; });
        world.GetObjectManager().AddListener(&removed);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (session.GetState() != Network::InstanceSession::Failed && std::chrono::steady_clock::now() < end) {
            clock += 5;
            session.Tick(clock, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(session.GetState(), Network::InstanceSession::Failed);
        EXPECT_EQ(world.LocalPlayer(), nullptr);   // removed by 242
        EXPECT_EQ(session.WeaponSet(), 1);
        // The player's stash tabs, in order, each customisable, shown and open for adding,
        // their contents still to come (inventory 0).
        const std::vector<Network::StashTabRecord>& tabs = session.StashTabs();
        ASSERT_EQ(tabs.size(), 2u);
        const wchar_t* const names[] = {L"Ore", L"Maps"};
        for (size_t i = 0; i < tabs.size(); ++i) {
            EXPECT_EQ(tabs[i].name, names[i]);
            EXPECT_EQ(tabs[i].inventoryId, 0u);
            EXPECT_EQ(tabs[i].position, i);
            EXPECT_EQ(tabs[i].customisable, 1);
            EXPECT_EQ(tabs[i].hidden, 0);
            EXPECT_EQ(tabs[i].removeOnly, 0);
        }
        EXPECT_EQ(session.Ticket(), 0u);
        EXPECT_EQ(session.ErrorText(), L"Error code 4");
    }
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"entered", "disconnected"}));
    EXPECT_TRUE(server.hashesReceived);
    EXPECT_EQ(server.tileHash, 99u * 3u + 1u);
    EXPECT_EQ(server.doodadHash, 99u ^ 0xD00DADu);
    std::sort(removed.stats.begin(), removed.stats.end());
    EXPECT_EQ(removed.stats, (std::vector<std::pair<Stats::StatId, int32_t>>{{3, 33}, {10, 100}, {12, 120}}));
}

TEST_F(LoopbackSessions, DerivedTypesOfRowsPastTheVarietiesAreSkipped)
{
    InGame::ClientWorld world;
    auto stream = Network::SocketStream::InMemory();
    Network::MemoryPeer& peer = *stream->Peer();
    Network::InstanceSession session(world, std::move(stream), 1, L"Wren", Network::SessionKeyBlock(Keys()),
                                     [] { return uint64_t{0}; });
    // Two pairs: row indices 3 and 0 (one little-endian block), variants 1 and 2; the
    // table has no rows.
    TestPeers::Bytes message = {11, 0, 2, 3, 0, 0, 0, 1, 2};
    TestPeers::PeerCipher(Keys()).Encrypt(message.data(), message.size());
    peer.incoming = message;
    session.Tick(16, 16);
    EXPECT_TRUE(session.DerivedTypes().empty());
    EXPECT_EQ(session.GetState(), Network::InstanceSession::Connected);
}
