// The client's play scene for benchmarks: the in-game state in the sample dungeon, entered
// over a loopback session from the loopback world in this process (50 monsters and 100
// ground items around the player), with the in-game UI it builds on entering: the HUD,
// the inventory open, 500 lines in the chat. A frame is what the program's frame loop
// does: the state's update (the session's tick, the camera, picking, the UI's update),
// then the renderer's frame and the UI drawn over it, presented through the device.
#pragma once

#include <time.h>

#include <array>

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

namespace Bench {

namespace PlayStageDetail {
// With the player these make the 151 objects (1 + 50 + 100) that set-up waits for.
inline constexpr uint32_t kMonsters = 50, kGroundItems = 100, kChatLines = 500;
// Game time moves by this fixed step whatever the wall clock says, so each frame simulates the
// same span; the renderer gets it as 0.016 seconds.
inline constexpr uint32_t kFrameMs = 16;
// Shared by the probe that looks for the start and by the loopback world's options, so both are
// set up from the same area and seed.
inline constexpr uint32_t kSeed = 7;

inline constexpr const wchar_t* kFonts[] = {L"Art/2DArt/Fonts/Quillon-Regular.ttf", L"Art/2DArt/Fonts/Quillon-Bold.ttf",
                                     L"Art/2DArt/Fonts/Quillon-Italic.ttf", L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
                                     L"Art/2DArt/Fonts/PraetoriaSemiBold.ttf"};

// Turns a failed result into an exception; thrown during set-up it reaches the constructor, which
// tears the stage down again.
inline void Check(Platform::HRESULT result, const char* what)
{
    if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace PlayStageDetail

// The calling thread's processor time.
inline double ThreadMilliseconds()
{
    // Counts only time this thread spends on a processor: sleeping, and work done on other
    // threads, add nothing. Only the difference of two readings taken on one thread means
    // anything. For example, 2 s and 500000000 ns give 2000 + 500 = 2500.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

namespace PlayStageDetail {
// A fixed key block that the world's options and the client's ticket both take, so the two ends
// agree without exchanging it. The cast keeps the low byte: index 0 gives 3, index 1 gives 32, and
// index 9 gives 264, kept as 8.
inline std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(i * 29 + 3);
    return keys;
}

}  // namespace PlayStageDetail

// The process as the program starts it, then the state entered into the area, on a
// back buffer of the given size (the device replays on the executor the backend in use
// when the stage is made gives it).
class PlayStage {
public:
    PlayStage(uint32_t width, uint32_t height) : back_{width, height, Platform::D3DFMT_A8R8G8B8, 0}
    {
        // The destructor does not run for an object whose constructor throws, so a failed set-up
        // is undone here before the exception goes on. Leave must therefore cope with a stage that
        // got only part of the way.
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
        using namespace PlayStageDetail;
        // Each registration lives as long as the handle kept here, and Leave drops the handles
        // last to first. Add new ones where their place in both orders is right.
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
        // Set before the settings instance is dropped and made anew, so that one left from earlier
        // in the process is not carried into this stage.
        setenv("DUSKREACH_DOCUMENTS", documents_.Path().c_str(), 1);
        Settings::GameConfig::DropInstance();
        Settings::GameConfig::Instance();
        for (const wchar_t* path : kFonts)
            fonts_.push_back(Platform::AddFontMemResource(File::OpenFileStream(path)->Bytes()));
        UI::UIManager& ui = UI::GetUIManager();
        // The process loads the UI settings once, as the program does; a later stage keeps them.
        if (ui.BaseWidth() == 0 && ui.LoadUISettings(L"Metadata/UI/UISettings.xml") != UI::kSettingsLoaded)
            throw std::runtime_error("the UI settings do not load");
        // The scale is updated after the size is set, and both come before the device is reset to
        // the same width and height.
        ui.SetScreenSize(back_.width, back_.height);
        ui.UpdateScale();
        Check(device_.Reset(back_), "device reset");
        frame_ = std::make_unique<Scenes::FrameRenderer>(device_, Settings::DisplaySettings{}, 0xFF000000u);
        Check(ui.OnDeviceCreated(device_), "sprite batch creation");
        Check(ui.OnDeviceReset(device_, device_.BackBuffer()), "sprite batch reset");

        area_ = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager())->FindById(L"SampleDungeon");
        if (!area_) throw std::runtime_error("no sample dungeon");
        Utility::Point start;
        {
            // A throwaway client world, loaded only to find where the player can start; the point
            // is copied out, and the probe is gone before the session's own world is made.
            InGame::ClientWorld probe;
            probe.LoadArea(area_, kSeed, Stats::SortedStatList());
            const auto found = Scenes::FindPlayerStart(*probe.GetClientTileMap());
            if (!found) throw std::runtime_error("no start in the sample dungeon");
            start = *found;
        }
        // The key block and the area hash must equal those in the ticket below, since they
        // describe the same instance from the other end.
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
        // Made after the world because its script comes from it; its port is known only from here
        // on and goes into the ticket's address.
        peer_ = std::make_unique<TestPeers::LoopbackPeer>(world_->MakeScript(), 0, 600000);

        // The manager is shared by the whole process, so states an earlier user left in it are
        // exited before this one is registered.
        manager_.ExitAll();
        inGame_ = std::make_shared<States::InGameState>(frame_->Renderer());
        App::RegisterState(manager_, inGame_);
        // The state gets its device objects before it is pushed, so it is never entered without
        // them.
        Check(inGame_->OnDeviceCreated(device_, back_), "the state's device creation");
        Check(inGame_->OnDeviceReset(device_, back_), "the state's device reset");
        App::PushState(manager_, inGame_);

        Network::InstanceTicket ticket;
        ticket.ticket = 1;
        ticket.areaHash = area_->Hash;
        ticket.addresses = {Network::SockAddr::FromIpv4({127, 0, 0, 1}, peer_->Port())};
        ticket.keyBlock = Network::SessionKeyBlock(Keys());
        inGame_->ConnectToInstance(ticket, L"Hero", nullptr);
        // The limit is two minutes of real time, while game time gains 16 ms on every turn of
        // about a millisecond. The sleep leaves the processor to other threads between updates.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        const size_t wanted = 1 + kMonsters + kGroundItems;
        while (std::chrono::steady_clock::now() < end && Objects() < wanted) {
            manager_.Update(now_ += kFrameMs, kFrameMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Reaching the count is not enough: the steps below dereference the in-game UI, so its
        // absence fails the set-up too.
        if (Objects() < wanted || inGame_->Ui() == nullptr) {
            std::string why = "the area was not entered with its objects (" + std::to_string(Objects()) + ")";
            // A session still pending is the one that held up the entry, so it is reported ahead
            // of the established one.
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

    // Runs from the destructor and after a failed Enter, so members may still be null. Users go
    // before what they use: the states before the renderer they were built over, the peer before
    // the world that made its script, which is left to the member's own destruction.
    void Leave()
    {
        manager_.ExitAll();
        manager_.ClearRegistry();
        inGame_.reset();
        peer_.reset();
        UI::UIManager& ui = UI::GetUIManager();
        // The UI manager outlives the stage, so it must let go of its device objects while the
        // device still exists.
        ui.OnDeviceLost();
        ui.OnDeviceDestroyed();
        frame_.reset();
        // Collected once the state and the renderer have dropped their references, with the pack
        // still open.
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
        using PlayStageDetail::Check;
        using PlayStageDetail::kFrameMs;
        // Advances the clock and passes the new time: the first update of a stage sees 100016.
        manager_.Update(now_ += kFrameMs, kFrameMs);
        device_.Clear(Platform::D3DCLEAR_TARGET | Platform::D3DCLEAR_ZBUFFER | Platform::D3DCLEAR_STENCIL, 0, 1.0f, 0);
        Check(device_.BeginScene(), "BeginScene");
        // The world is not drawn at all when a panel covers the screen, so a benchmark that opens
        // such a panel measures the UI alone.
        if (!inGame_->OnePanelFillsScreen()) frame_->Renderer().RenderFrame(kFrameMs * 0.001f);
        // Drawn after the world and inside the same scene, so the UI lands on top. Times are in
        // seconds here, not milliseconds.
        manager_.Render(device_, double(now_) * 0.001, kFrameMs * 0.001);
        Check(device_.EndScene(), "EndScene");
        Check(device_.Present(), "Present");
    }

    Platform::Device& GetDevice() { return device_; }
    // Hides or shows the whole UI tree through its root frame; the state is updated as before.
    // Needs a stage that was entered.
    void ShowInterface(bool shown) { inGame_->UiRoot()->GetRootFrame()->SetVisible(shown); }
    // Answers 0 until the state has a world and no session is pending, so the set-up loop cannot
    // take a half-made connection for an entered area. Only awake objects count.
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
    // Members are destroyed in reverse order, so the pack stays open until everything declared
    // below it is gone.
    const Bench::ContentPack pack_{DKR_CONTENT_PACK};
    // The log's lines are kept, not written: the last ones tell why a set-up failed.
    struct KeptLog : Utility::LogSink {
        KeptLog() : LogSink("bench", 0) { Utility::SetCurrentLog(this); }
        ~KeptLog() override { Utility::SetCurrentLog(nullptr); }
        void Write(const Utility::LogStamp&, std::wstring_view text) override
        {
            // Trimmed before adding, so at most 21 lines are held, the newest last.
            if (lines.size() > 20) lines.erase(lines.begin());
            lines.emplace_back(text);
        }
        std::vector<std::wstring> lines;
    } log_;
    // The factory registrations of the program's start, undone from the back.
    std::vector<std::shared_ptr<void>> registrations_;
    // Declared before the scope that makes it current, so that scope ends first.
    Audio::AudioDevice audio_{Audio::AudioDeviceOptions{.loopback = true}};
    Audio::ScopedAudioDevice useAudio_{audio_};
    std::vector<Platform::FontHandle> fonts_;
    const Platform::SurfaceDescription back_;
    // Stands above the renderer and the state so that it outlives both.
    Platform::Device device_;
    std::unique_ptr<Scenes::FrameRenderer> frame_;
    Data::RowRef<Data::WorldAreas_Row> area_;
    std::unique_ptr<TestPeers::LoopbackWorld> world_;
    std::unique_ptr<TestPeers::LoopbackPeer> peer_;
    // One manager for the process: a second stage made while this one lives would exit this one's
    // states.
    App::GameStateManager& manager_ = *App::GameStateManager::Instance();
    std::shared_ptr<States::InGameState> inGame_;
    uint64_t now_ = 100000;
};

}  // namespace Bench
