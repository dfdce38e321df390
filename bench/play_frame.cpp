// A whole play frame of the client: the in-game state in the sample dungeon, entered over
// a loopback session from the loopback world in this process (50 monsters and 100 ground
// items around the player), with the in-game UI it builds on entering: the HUD, the
// inventory open, 500 lines in the chat. A frame is what the program's frame loop does:
// the state's update (the session's tick, the camera, picking, the UI's update), then
// the renderer's frame and the UI drawn over it, presented through the device's executor
// (headless, or OpenGL when DUSKREACH_PLATFORM says gl). The time counted is the main
// thread's processor time; the world's thread and the rasterizer's are not the client's.
//
// Against the same frame with the interface hidden (the UI root's frame not shown: the
// tree is still updated, as the game updates hidden controls, but nothing of it drawn),
// the two taken in turns.
// Goal: the play frame at most 2 times the hidden one. p50 and p95 of both, in ms.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AreaFrame.h"
#include "BenchRatio.h"
#include "ContentPack.h"
#include "LoopbackWorld.h"
#include "WorkFolder.h"

#include "Resource/GraphicsResourceManager.h"
#include "Resource/ResourceManager.h"
#include "actions/ActionRegistration.h"
#include "animation/AnimatedRegistration.h"
#include "animation/GraphicsResources.h"
#include "app/GameState.h"
#include "audio/AudioDevice.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "file/FileAccess.h"
#include "ingame/ClientWorld.h"
#include "ingame/InGameState.h"
#include "network/LoginSession.h"
#include "ingameui/ClientItemRegistration.h"
#include "items/ItemRegistration.h"
#include "scripting/ClientObjectTypes.h"
#include "shaders/EffectFeatureRegistry.h"
#include "skillvisuals/SkillVisualRegistration.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/social/ChatWindow.h"
#include "network/SockAddr.h"
#include "network/instance/InstanceSession.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/WorldObjectManager.h"
#include "objects/registries/ClientComponentFactories.h"
#include "platform/Fonts.h"
#include "platform/Text.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "settings/GameConfig.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr uint32_t kMonsters = 50, kGroundItems = 100, kChatLines = 500;
constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kFramesPerRun = 300;
constexpr uint32_t kSeed = 7;

constexpr const wchar_t* kFonts[] = {L"Art/2DArt/Fonts/Quillon-Regular.ttf", L"Art/2DArt/Fonts/Quillon-Bold.ttf",
                                     L"Art/2DArt/Fonts/Quillon-Italic.ttf", L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
                                     L"Art/2DArt/Fonts/PraetoriaSemiBold.ttf"};

void Check(Platform::HRESULT result, const char* what)
{
    if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(i * 29 + 3);
    return keys;
}

// The process as the program starts it, then the state entered into the area.
class PlayStage {
public:
    PlayStage()
    {
        try {
            Enter();
        } catch (...) {
            Leave();
            throw;
        }
    }
    ~PlayStage() { Leave(); }

    void Enter()
    {
        registrations_.push_back(Actions::RegisterActionTypes());
        registrations_.push_back(Skills::SkillVisualRegistration());
        registrations_.push_back(Items::RegisterItemObjectTypes());
        registrations_.push_back(UI::RegisterClientItemObjectTypes());
        registrations_.push_back(Game::RegisterObjectTypes());
        registrations_.push_back(Game::InstallClientComponentFactories());
        registrations_.push_back(Game::RegisterClientObjectTypes());
        registrations_.push_back(Game::RegisterAnimatedObjectTypes());
        registrations_.push_back(Animation::RegisterClientAnimatedObjectTypes());
        Renderer::InstallEffectFeatureFinder(Animation::GetTexture);
        setenv("DUSKREACH_DOCUMENTS", documents_.Path().c_str(), 1);
        Settings::GameConfig::DropInstance();
        Settings::GameConfig::Instance();
        for (const wchar_t* path : kFonts)
            fonts_.push_back(Platform::AddFontMemResource(File::OpenFileStream(path)->Bytes()));
        UI::UIManager& ui = UI::GetUIManager();
        if (ui.LoadUISettings(L"Metadata/UI/UISettings.xml") != UI::kSettingsLoaded)
            throw std::runtime_error("the UI settings do not load");
        ui.SetScreenSize(kWidth, kHeight);
        ui.UpdateScale();
        Check(device_.Reset(back_), "device reset");
        frame_ = std::make_unique<Scenes::FrameRenderer>(device_, Settings::DisplaySettings{}, 0xFF000000u);
        Check(ui.OnDeviceCreated(device_), "sprite batch creation");
        Check(ui.OnDeviceReset(device_, device_.BackBuffer()), "sprite batch reset");

        area_ = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager())->FindById(L"SampleDungeon");
        if (!area_) throw std::runtime_error("no sample dungeon");
        Utility::Point start;
        {
            InGame::ClientWorld probe;
            probe.LoadArea(area_, kSeed, Stats::SortedStatList());
            const auto found = Scenes::FindPlayerStart(*probe.GetClientTileMap());
            if (!found) throw std::runtime_error("no start in the sample dungeon");
            start = *found;
        }
        TestPeers::WorldOptions options;
        options.keyBlock = Keys();
        options.areaHash = area_->Hash;
        options.seed = kSeed;
        options.monsters = kMonsters;
        options.items = kGroundItems;
        options.content = {std::filesystem::path(DKR_SOURCE_DIR) / "content" / "files"};
        options.startX = start.x;
        options.startY = start.y;
        world_ = std::make_unique<TestPeers::LoopbackWorld>(std::move(options));
        peer_ = std::make_unique<TestPeers::LoopbackPeer>(world_->MakeScript(), 0, 600000);

        manager_.ExitAll();
        inGame_ = std::make_shared<States::InGameState>(frame_->Renderer());
        App::RegisterState(manager_, inGame_);
        Check(inGame_->OnDeviceCreated(device_, back_), "the state's device creation");
        Check(inGame_->OnDeviceReset(device_, back_), "the state's device reset");
        App::PushState(manager_, inGame_);

        Network::InstanceTicket ticket;
        ticket.ticket = 1;
        ticket.areaHash = area_->Hash;
        ticket.addresses = {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer_->Port())};
        ticket.keyBlock = Network::SessionKeyBlock(Keys());
        inGame_->ConnectToInstance(ticket, L"Hero", nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        const size_t wanted = 1 + kMonsters + kGroundItems;
        while (std::chrono::steady_clock::now() < end && Objects() < wanted) {
            manager_.Update(now_ += kFrameMs, kFrameMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (Objects() < wanted || inGame_->Ui() == nullptr) {
            std::string why = "the area was not entered with its objects (" + std::to_string(Objects()) + ")";
            if (const Network::InstanceSession* session = inGame_->PendingSession() ? inGame_->PendingSession() : inGame_->Session())
                why += ", the session in state " + std::to_string(session->GetState()) + " " +
                       Platform::Utf8FromWide(session->ErrorText());
            for (const std::wstring& line : log_.lines) why += "\n  " + Platform::Utf8FromWide(line);
            throw std::runtime_error(why);
        }

        UI::InGameUI& hud = *inGame_->Ui();
        hud.OpenPanel(hud.Panel(UI::HudPanel::Inventory), false);
        UI::ChatWindow& chat = *hud.GetChatWindow();
        for (uint32_t i = 0; i < kChatLines; ++i)
            chat.OnChatMessage(L"Wanderer" + std::to_wstring(i % 7),
                               L"line " + std::to_wstring(i) + L": the crypt is to the east, past the bridge", {}, 0);
        frame_->SettlePrograms();
        // A few frames for what the first ones load.
        for (int i = 0; i < 30; ++i) Frame();
    }

    void Leave()
    {
        manager_.ExitAll();
        manager_.ClearRegistry();
        inGame_.reset();
        peer_.reset();
        UI::UIManager& ui = UI::GetUIManager();
        ui.OnDeviceLost();
        ui.OnDeviceDestroyed();
        frame_.reset();
        Resource::CollectGarbage(0);
        for (const Platform::FontHandle font : fonts_) Platform::RemoveFontMemResource(font);
        Settings::GameConfig::DropInstance();
        fonts_.clear();
        while (!registrations_.empty()) registrations_.pop_back();
        unsetenv("DUSKREACH_DOCUMENTS");
    }

    // One frame of the program's loop.
    void Frame()
    {
        manager_.Update(now_ += kFrameMs, kFrameMs);
        device_.Clear(Platform::D3DCLEAR_TARGET | Platform::D3DCLEAR_ZBUFFER | Platform::D3DCLEAR_STENCIL, 0, 1.0f, 0);
        Check(device_.BeginScene(), "BeginScene");
        if (!inGame_->OnePanelFillsScreen()) frame_->Renderer().RenderFrame(kFrameMs * 0.001f);
        manager_.Render(device_, double(now_) * 0.001, kFrameMs * 0.001);
        Check(device_.EndScene(), "EndScene");
        Check(device_.Present(), "Present");
    }

    void ShowInterface(bool shown) { inGame_->UiRoot()->GetRootFrame()->SetVisible(shown); }
    size_t Objects() const
    {
        InGame::ClientWorld* world = inGame_ ? inGame_->World() : nullptr;
        if (world == nullptr || inGame_->PendingSession() != nullptr) return 0;
        size_t count = 0;
        world->GetObjectManager().ForEachAwake([&count](Game::GameObject&) { ++count; });
        return count;
    }

private:
    // The shader cache and the settings go to a folder of the run's own, the current one.
    Bench::WorkFolder documents_{"bench-play-frame-"};
    const Bench::ContentPack pack_{DKR_CONTENT_PACK};
    // The log's lines are kept, not written: the last ones tell why a set-up failed.
    struct KeptLog : Utility::LogSink {
        KeptLog() : LogSink("bench", 0) { Utility::SetCurrentLog(this); }
        ~KeptLog() override { Utility::SetCurrentLog(nullptr); }
        void Write(const Utility::LogStamp&, std::wstring_view text) override
        {
            if (lines.size() > 20) lines.erase(lines.begin());
            lines.emplace_back(text);
        }
        std::vector<std::wstring> lines;
    } log_;
    // The factory registrations of the program's start, undone from the back.
    std::vector<std::shared_ptr<void>> registrations_;
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice useAudio_{audio_};
    std::vector<Platform::FontHandle> fonts_;
    const Platform::SurfaceDescription back_{kWidth, kHeight, Platform::D3DFMT_A8R8G8B8, 0};
    Platform::Device device_;
    std::unique_ptr<Scenes::FrameRenderer> frame_;
    Data::RowRef<Data::WorldAreas_Row> area_;
    std::unique_ptr<TestPeers::LoopbackWorld> world_;
    std::unique_ptr<TestPeers::LoopbackPeer> peer_;
    App::GameStateManager& manager_ = *App::GameStateManager::Instance();
    std::shared_ptr<States::InGameState> inGame_;
    uint64_t now_ = 100000;
};

PlayStage& Stage()
{
    static PlayStage stage;
    return stage;
}

struct Figures {
    double p50 = 0, p95 = 0;
};
Figures g_play, g_hidden;

// The two frames in turns of kTurnFrames, so that both meet the same load on a busy
// machine (one after the other, the hidden frame's times moved with the load more than
// the difference measured). The first frame of a turn pays for the switch, which a player
// does not make every few frames: it is not counted.
constexpr uint32_t kTurnFrames = 10;

void BM_PlayAndHiddenFrames(benchmark::State& state)
{
    PlayStage& stage = Stage();
    std::vector<double> cpu[2], wall[2];
    for (auto _ : state) {
        for (uint32_t turn = 0; turn < 2 * kFramesPerRun / kTurnFrames; ++turn) {
            const bool shown = turn % 2 == 0;
            stage.ShowInterface(shown);
            for (uint32_t i = 0; i < kTurnFrames; ++i) {
                const auto started = std::chrono::steady_clock::now();
                const double startedCpu = ThreadMilliseconds();
                stage.Frame();
                if (i == 0) continue;
                cpu[shown].push_back(ThreadMilliseconds() - startedCpu);
                wall[shown].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            }
        }
    }
    stage.ShowInterface(true);
    g_play = {Bench::Percentile(cpu[1], 0.5), Bench::Percentile(cpu[1], 0.95)};
    g_hidden = {Bench::Percentile(cpu[0], 0.5), Bench::Percentile(cpu[0], 0.95)};
    state.counters["play_cpu_p50_ms"] = g_play.p50;
    state.counters["play_cpu_p95_ms"] = g_play.p95;
    state.counters["play_wall_p50_ms"] = Bench::Percentile(wall[1], 0.5);
    state.counters["hidden_cpu_p50_ms"] = g_hidden.p50;
    state.counters["hidden_cpu_p95_ms"] = g_hidden.p95;
    state.counters["hidden_wall_p50_ms"] = Bench::Percentile(wall[0], 0.5);
    state.counters["objects"] = double(stage.Objects());
}

}  // namespace

BENCHMARK(BM_PlayAndHiddenFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (const std::string error = Platform::Gl::UsePlatformFromEnvironment(); !error.empty()) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    try {
        Stage();
    } catch (const std::exception& error) {
        std::printf("the play scene could not be set up: %s\n", error.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_play.p50 <= 0 || g_hidden.p50 <= 0) return 0;
    std::printf("play frame: p50 %.2f ms, p95 %.2f ms; interface hidden: p50 %.2f ms, p95 %.2f ms\n", g_play.p50,
                g_play.p95, g_hidden.p50, g_hidden.p95);
    return Bench::PrintGoal("play frame p50", g_play.p50 / g_hidden.p50, "the frame with the interface hidden", 2.0) ? 0 : 1;
}
