// The in-game state in the built content's sample dungeon, in process: the loopback
// instance server names the area and the player, the state enters it, hands its world and
// camera to the scene, and the renderer's frame draws the area's main layers.
#include "AreaFrame.h"
#include "FrameRenderer.h"
#include "LoopbackInstanceServer.h"
#include "LoopbackLoginServer.h"
#include "support/TestSupport.h"

#include "Resource/ResourceManager.h"
#include "app/GameState.h"
#include "app/Log.h"
#include "platform/Text.h"
#include "audio/AudioDevice.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "ingame/ClientWorld.h"
#include "ingame/InGameState.h"
#include "network/LoginMessages.h"
#include "network/LoginSession.h"
#include "network/SockAddr.h"
#include "network/instance/InstanceSession.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/registries/ClientComponentFactories.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

TEST(InGameSampleArea, TheStateEntersTheSampleDungeonAndTheFrameDrawsItsMainLayers)
{
    Resource::GetDefaultResourceManager();
    const auto pack = File::PackFile::Open((TestSupport::BuildDir() / "Content.dskp").wstring(), false);
    ASSERT_NE(pack, nullptr);
    File::SetProcessPack(pack.get());
    TestSupport::TempDir documents;
    setenv("DUSKREACH_DOCUMENTS", documents.Path().c_str(), 1);
    // However the test ends, the next one finds no pack of this test's and no documents
    // folder that is gone.
    struct LeaveProcess {
        ~LeaveProcess()
        {
            unsetenv("DUSKREACH_DOCUMENTS");
            Resource::CollectGarbage(0);
            File::SetProcessPack(nullptr);
        }
    } leaveProcess;
    // The shader programs' disk cache is made in the working folder: a folder of the test's
    // own until the test ends, however it ends.
    struct WorkingFolder {
        std::filesystem::path before = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(before); }
    } working;
    std::filesystem::current_path(documents.Path());
    {
        const auto objectTypes = Game::RegisterObjectTypes();
        const auto clientComponents = Game::InstallClientComponentFactories();
        const auto animatedTypes = Game::RegisterAnimatedObjectTypes();
        const Data::RowRef<Data::WorldAreas_Row> area =
            Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager())->FindById(L"SampleDungeon");
        ASSERT_TRUE(area);
        // Where a player can stand: the start the tools take.
        Utility::Point start;
        {
            InGame::ClientWorld probe;
            probe.LoadArea(area, 12345, Stats::SortedStatList());
            const auto found = Scenes::FindPlayerStart(*probe.GetClientTileMap());
            ASSERT_TRUE(found);
            start = *found;
        }

        std::array<uint8_t, 64> keys{};
        for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(i * 13 + 1);
        TestPeers::InstanceServerState server;
        server.keyBlock = keys;
        TestPeers::LoopbackPeer peer({TestPeers::InstanceScripts::AwaitLogin(
                                          server, {TestPeers::AreaMessage(area->Hash, 12345, 0, {}, {})}),
                                      TestPeers::InstanceScripts::AwaitTerrainHashes(
                                          server, {TestPeers::CreatePlayerObject(5, start.x, start.y, {}),
                                                   TestPeers::LocalPlayerMessage(5)}),
                                      TestPeers::LoginScripts::AwaitClose(60000, true)},
                                     0, 60000);  // the set-up below is slow under the sanitizers

        // The in-game UI built on entering loads its cursor's and buttons' sounds: a loopback
        // device of the test's own, whatever device an earlier test left behind.
        Audio::AudioDevice audio{Audio::AudioDeviceOptions{.loopback = true}};
        Audio::ScopedAudioDevice useAudio{audio};
        Platform::Device device;
        ASSERT_FALSE(Platform::Failed(device.Reset(Platform::SurfaceDescription{320, 240, Platform::D3DFMT_A8R8G8B8, 0})));
        Scenes::FrameRenderer frame(device, Settings::DisplaySettings{}, 0xFF203040);
        App::GameStateManager& manager = *App::GameStateManager::Instance();
        // A failed assertion leaves no state behind pointing at this test's renderer.
        struct LeaveStates {
            App::GameStateManager& manager;
            ~LeaveStates()
            {
                manager.ExitAll();
                manager.ClearRegistry();
            }
        } leaveStates{manager};
        const auto inGame = std::make_shared<States::InGameState>(frame.Renderer());
        App::RegisterState(manager, inGame);
        App::PushState(manager, inGame);

        Network::InstanceTicket ticket;
        ticket.ticket = 1;
        ticket.areaHash = area->Hash;
        ticket.addresses = {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer.Port())};
        ticket.keyBlock = Network::SessionKeyBlock(keys);
        // The lines entering the area logs: the area has an environment of its own.
        struct Lines : Utility::LogSink {
            Lines() : LogSink("test", 0) { Utility::SetCurrentLog(this); }
            ~Lines() override { Utility::SetCurrentLog(nullptr); }
            void Write(const Utility::LogStamp&, std::wstring_view text) override { lines.emplace_back(text); }
            std::vector<std::wstring> lines;
        };
        auto lines = std::make_unique<Lines>();
        inGame->ConnectToInstance(ticket, L"Hero", nullptr);
        uint64_t now = 100000;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (inGame->InstancesEntered() == 0 && inGame->PendingSession() != nullptr &&
               std::chrono::steady_clock::now() < end) {
            manager.Update(now += 16, 16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::vector<std::wstring> logged = std::move(lines->lines);
        lines.reset();
        ASSERT_EQ(inGame->InstancesEntered(), 1u);
        for (const std::wstring& line : logged)
            EXPECT_EQ(line.find(L"Failed to load environment"), std::wstring::npos) << Platform::Utf8FromWide(line);
        // Its dust drifts around the camera.
        EXPECT_TRUE(inGame->World()->Environment().ambientParticleEffect);
        EXPECT_EQ(server.tileHash, inGame->World()->AreaHashes().tile);
        Renderer::Scene& scene = frame.Renderer().GetScene();
        EXPECT_EQ(scene.GetWorld(), static_cast<Renderer::SceneWorld*>(inGame->World()));
        EXPECT_EQ(scene.GetCamera(), &inGame->Camera());

        // A few played frames, each followed by the renderer's frame.
        frame.SettlePrograms();
        for (int i = 0; i < 3; ++i) {
            manager.Update(now += 33, 33);
            frame.DrawFrame(1.0f / 30.0f);
        }
        EXPECT_GT(inGame->PlayedFrames(), 0u);
        std::array<size_t, 10> layers{};
        for (const auto& [drawCall, position] : inGame->Camera().GetRenderList().GetEntries())
            ++layers.at(static_cast<size_t>(drawCall->BlendMode()));
        EXPECT_GT(layers[1], 0u) << "no opaque draws";
        size_t main = 0;
        for (size_t layer = 1; layer <= 8; ++layer) main += layers[layer];
        EXPECT_GT(main, layers[1]);
        EXPECT_EQ(layers[0], 0u);

        manager.ExitAll();
        manager.ClearRegistry();
        EXPECT_EQ(scene.GetWorld(), nullptr);
        EXPECT_EQ(peer.Finish(), "");
    }
}
