// The window/device callbacks: closing, Alt and Alt+Enter, the size clamp through the window,
// the message pump, and the order of the device work.
#include "app/Application.h"
#include "app/startup/Startup.h"

#include "audio/AudioDevice.h"
#include "platform/Dxut.h"
#include "renderer/Renderer.h"
#include "settings/GameConfig.h"
#include "support/TestSupport.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Startup;

namespace {

// Notes each call in log, so a test can check which callbacks reached the application's listeners
// and in what order. The device callbacks report success, so a failure code seen by a test comes
// from elsewhere.
struct Listener : App::ApplicationListener {
    void Update(uint64_t, uint32_t) override { log.push_back("update"); }
    void Render(Platform::Device&, double, double) override { log.push_back("render"); }
    HRESULT OnDeviceCreated(Platform::Device&, const Platform::SurfaceDescription&) override
    {
        log.push_back("created");
        return Platform::S_OK;
    }
    HRESULT OnDeviceReset(Platform::Device&, const Platform::SurfaceDescription&) override
    {
        log.push_back("reset");
        return Platform::S_OK;
    }
    void OnDeviceLost() override { log.push_back("lost"); }
    void OnDeviceDestroyed() override { log.push_back("destroyed"); }
    bool HandleMessage(Platform::Window*, uint32_t message, Platform::WPARAM, Platform::LPARAM) override
    {
        log.push_back("message " + std::to_string(message));
        return handles;
    }
    std::vector<std::string> log;
    // What HandleMessage answers; true means the listener took the message.
    bool handles = false;
};

// Puts the shared pieces into a known state for each test: configuration, listener list, window
// framework and message queue. The tests then call the driver's callbacks directly or go through
// the window, which SetUp creates last, with the callbacks already in place.
class Callbacks : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the old configuration is dropped, so an instance made from here on finds the
        // variable in place.
        setenv("DUSKREACH_DOCUMENTS", temp.Path().c_str(), 1);
        Settings::GameConfig::DropInstance();
        App::Application::Instance().ClearListeners();
        App::Application::Instance().AddListener(&listener);
        Platform::Dxut::ResetForTests();
        Platform::ClearMessageQueue();
        SetDriverCallbacks();
        Platform::Dxut::CreateWindow(L"Duskreach", 101, 1024, 768);
    }
    void TearDown() override
    {
        Platform::Dxut::ResetForTests();
        // The application was given a pointer to listener, which dies with the fixture, so it has
        // to be removed here.
        App::Application::Instance().ClearListeners();
        Settings::GameConfig::DropInstance();
        unsetenv("DUSKREACH_DOCUMENTS");
    }
    // Calls the window callback directly with lParam 0. noFurther is cleared first, so a true
    // value afterwards was set by the callback.
    intptr_t Send(uint32_t message, Platform::WPARAM wParam, bool& noFurther)
    {
        noFurther = false;
        return OnWindowMessage(*Platform::Dxut::GetWindow(), message, wParam, 0, noFurther);
    }

    TestSupport::TempDir temp;
    Listener listener;
};

}  // namespace

TEST_F(Callbacks, AltAloneIsMarkedHandledAndOtherSystemKeysAreLeftAlone)
{
    struct Case {
        uint32_t message;
        Platform::WPARAM key;
        bool listenerHandles;
        bool expectedNoFurther;
    };
    // Alt alone is marked handled even when the listener declines it, but only as a system key;
    // WM_KEYDOWN with the same key is not. For F the listener's answer decides. The listener sees
    // the message in all five rows.
    const Case cases[] = {
        {Platform::WM_SYSKEYUP, Platform::VK_MENU, false, true},
        {Platform::WM_SYSKEYDOWN, Platform::VK_MENU, false, true},
        {Platform::WM_SYSKEYDOWN, 'F', false, false},
        {Platform::WM_KEYDOWN, Platform::VK_MENU, false, false},
        {Platform::WM_SYSKEYDOWN, 'F', true, true},
    };
    for (const Case& c : cases) {
        listener.handles = c.listenerHandles;
        listener.log.clear();
        bool noFurther = false;
        EXPECT_EQ(Send(c.message, c.key, noFurther), 0);
        EXPECT_EQ(noFurther, c.expectedNoFurther) << c.message << " " << c.key;
        EXPECT_EQ(listener.log, std::vector<std::string>{"message " + std::to_string(c.message)});
    }
}

TEST_F(Callbacks, AltEnterTogglesFullScreenWithoutReachingTheListeners)
{
    // These two replace the driver's own callbacks, since its creation callback fails while the UI
    // is not ready. The driver's lost callback stays in place, and the "lost" in the log comes
    // through it.
    Platform::Dxut::SetCallbackDeviceCreated([](Platform::Device&, const Platform::SurfaceDescription&) {
        return Platform::S_OK;
    });
    Platform::Dxut::SetCallbackDeviceReset([](Platform::Device&, const Platform::SurfaceDescription&) {
        return Platform::S_OK;
    });
    ASSERT_EQ(Platform::Dxut::CreateDevice({0, true, 1024, 768}), Platform::S_OK);
    EXPECT_TRUE(Platform::Dxut::IsWindowed());
    bool noFurther = true;
    EXPECT_EQ(OnWindowMessage(*Platform::Dxut::GetWindow(), Platform::WM_SYSKEYDOWN, Platform::VK_RETURN, 0, noFurther), 0);
    EXPECT_TRUE(noFurther);   // left as it was
    EXPECT_FALSE(Platform::Dxut::IsWindowed());
    EXPECT_FALSE(Platform::Dxut::IsRenderingPaused());
    EXPECT_EQ(listener.log, std::vector<std::string>{"lost"});   // the reset's loss, no message
}

TEST_F(Callbacks, ACloseTheStatesTakeKeepsTheGameRunningAndAnyOtherEndsIt)
{
    // Each close runs in a child: one the states take returns, and the child ends itself
    // with 7; one they leave ends the process with 0.
    const auto closeThenExit = [this](bool taken, Platform::WPARAM wParam) {
        listener.handles = taken;
        bool noFurther = false;
        Send(Platform::WM_CLOSE, wParam, noFurther);
        // Reached only if the close returned. 7 needs both noFurther set and exactly one message
        // logged; otherwise the child ends with 3, which matches neither expectation.
        std::_Exit(noFurther && listener.log.size() == 1 ? 7 : 3);
    };
    // The lambda runs only in the child, so neither its exit nor its change to listener.handles
    // reaches the second check or later tests.
    EXPECT_EXIT(closeThenExit(true, 0), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(closeThenExit(false, 1), testing::ExitedWithCode(0), "");
}

TEST_F(Callbacks, WindowSizesAreClampedUnlessTheProgramResizes)
{
    Platform::Window& window = *Platform::Dxut::GetWindow();
    // SetWindowPos takes the outer size. Adjusting an empty rectangle gives the frame alone, which
    // is added to the client sizes below.
    const Platform::Rect frame = Platform::AdjustWindowRect(Platform::Rect{}, window.Style());
    const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // 1000 x 1000 is narrower than 4:3, so the height comes down to 750. 640 x 480 has the right
    // shape but is raised to 800 x 600. 2000 x 700 is wider than 4:3 and stays.
    for (const Case c : {Case{1000, 1000, 1000, 750}, Case{640, 480, 800, 600}, Case{2000, 700, 2000, 700}}) {
        window.SetWindowPos(0, 0, c.width + fw, c.height + fh, Platform::SWP_NOMOVE);
        EXPECT_EQ(window.ClientWidth(), c.expectedWidth);
        EXPECT_EQ(window.ClientHeight(), c.expectedHeight);
    }
    // The flag is separate from the window and stays set until cleared; left on, it would switch
    // off the clamp for later resizes too.
    ProgramResizes() = true;
    window.SetWindowPos(0, 0, 640 + fw, 480 + fh, Platform::SWP_NOMOVE);
    ProgramResizes() = false;
    EXPECT_EQ(window.ClientWidth(), 640);
    EXPECT_EQ(window.ClientHeight(), 480);
}

TEST_F(Callbacks, DeviceCreationFailsUntilTheUIIsReadyThenReachesTheListenersLast)
{
    // Leaves the UI not ready, whatever ran before, so that the first creation fails. The listener
    // must not hear of that attempt.
    UI::GetUIManager().Reset();
    Platform::Device device;
    EXPECT_EQ(OnDeviceCreated(device, {800, 600, 0}), Platform::E_FAIL);
    EXPECT_TRUE(listener.log.empty());
    // Make the UI ready from a settings file on disk.
    TestSupport::TempDir folder;
    // The current directory belongs to the whole process and is changed twice: to the temporary
    // folder for the relative settings path, then to the content for the effects. It is put back
    // before the remaining checks.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    std::filesystem::create_directories("Metadata/UI");
    TestSupport::WriteFileText("Metadata/UI/UISettings.xml",
                               "<Settings><BaseResolution width=\"1920\" height=\"1080\"/></Settings>");
    EXPECT_EQ(UI::GetUIManager().LoadUISettings(L"Metadata/UI/UISettings.xml"), 0);
    // The renderer loads its post-processing effects from the content with the device.
    std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
    EXPECT_EQ(OnDeviceCreated(device, {800, 600, 0}), Platform::S_OK);
    std::filesystem::current_path(previous);
    // The post-processing targets take the back buffer's format.
    EXPECT_EQ(OnDeviceReset(device, {1600, 1200, Platform::D3DFMT_A8R8G8B8}), Platform::S_OK);
    EXPECT_EQ(UI::GetUIManager().ScreenWidth(), 1600u);
    // 1600 x 1200 over the 1920 x 1080 base resolution.
    EXPECT_FLOAT_EQ(UI::GetUIManager().ScaleX(), 1600.0f / 1920.0f);
    EXPECT_FLOAT_EQ(UI::GetUIManager().ScaleY(), 1200.0f / 1080.0f);
    EXPECT_TRUE(Renderer::GetRenderer().HasDevice());
    EXPECT_TRUE(UI::GetUIManager().GetSpriteBatch().GetVertexBuffer());
    OnDeviceLost();
    EXPECT_FALSE(UI::GetUIManager().GetSpriteBatch().GetVertexBuffer());
    EXPECT_TRUE(Renderer::GetRenderer().DeviceLost());
    OnDeviceDestroyed();
    EXPECT_FALSE(Renderer::GetRenderer().HasDevice());
    // "created" appears once, for the successful creation; the failed one left no entry.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"created", "reset", "lost", "destroyed"}));
    UI::GetUIManager().Reset();
}

TEST_F(Callbacks, FrameRenderSkipsEverythingWhenTheSceneCannotBegin)
{
    Platform::Device device;
    // The renderer is shared and its counter runs on from earlier tests, so only the difference
    // counts.
    const uint64_t before = Renderer::GetRenderer().FramesDrawn();
    EXPECT_EQ(OnFrameRender(device, 1.0, 0.016f), Platform::S_OK);
    EXPECT_EQ(Renderer::GetRenderer().FramesDrawn(), before + 1);
    EXPECT_EQ(listener.log, std::vector<std::string>{"render"});
    device.SetResult(Platform::Device::Call::BeginScene, Platform::E_FAIL);
    listener.log.clear();
    EXPECT_EQ(OnFrameRender(device, 1.0, 0.016f), Platform::E_FAIL);
    EXPECT_TRUE(listener.log.empty());
    // The count covers both frames. A scene that did not begin must not be ended, so the one
    // EndScene belongs to the first frame.
    EXPECT_EQ(device.CallCount(Platform::Device::Call::EndScene), 1u);
    EXPECT_EQ(device.CallCount(Platform::Device::Call::Clear), 2u);
}

TEST_F(Callbacks, PumpMessagesDispatchesEverythingAndThrowsOnQuit)
{
    Platform::PostMessage(Platform::Dxut::GetWindow(), Platform::WM_KEYDOWN, 'A', 0);
    Platform::PostMessage(Platform::Dxut::GetWindow(), Platform::WM_KEYUP, 'A', 0);
    EXPECT_NO_THROW(PumpMessages());
    EXPECT_EQ(listener.log, (std::vector<std::string>{"message 256", "message 257"}));
    // The quit keeps its place in this queue, between the two keys: the B key-down is taken off
    // before it and the key-up is left. Windows itself reports a quit only once no posted messages
    // remain.
    Platform::PostMessage(Platform::Dxut::GetWindow(), Platform::WM_KEYDOWN, 'B', 0);
    Platform::PostQuitMessage(0);
    Platform::PostMessage(Platform::Dxut::GetWindow(), Platform::WM_KEYUP, 'B', 0);
    EXPECT_THROW(PumpMessages(), UserQuitException);
    // The quit ends the pump; what came after it stays queued.
    Platform::Message left;
    ASSERT_TRUE(Platform::PeekMessage(left, true));
    EXPECT_EQ(left.message, Platform::WM_KEYUP);
}

TEST_F(Callbacks, LosingFocusSilencesOnlyWhenMuteInBackgroundIsOn)
{
    Audio::AudioDevice audio(Audio::AudioDeviceOptions{.loopback = true});
    // Declared after audio, so this scope ends before the device it refers to is destroyed.
    Audio::ScopedAudioDevice use(audio);
    audio.SetDialogueVolume(0.5f);
    struct Case {
        bool mute;
        uint32_t message;
        Platform::WPARAM wParam;
        float expectedFactor;
    };
    // The rows share one device, so a 1 that follows a 0 also shows the sound coming back. In
    // WM_ACTIVATE the low half of wParam holds the activation state and the high half tells
    // whether the window is minimised.
    const Case cases[] = {
        {false, Platform::WM_ACTIVATEAPP, 0, 1.0f},
        {true, Platform::WM_ACTIVATEAPP, 0, 0.0f},
        {true, Platform::WM_ACTIVATEAPP, 1, 1.0f},
        {true, Platform::WM_ACTIVATE, Platform::WA_INACTIVE, 0.0f},
        {true, Platform::WM_ACTIVATE, 1, 1.0f},
        {true, Platform::WM_ACTIVATE, 1 | (1u << 16), 0.0f},   // active but minimised
    };
    for (const Case& c : cases) {
        Settings::GameConfig::Instance().SetMuteInBackground(c.mute);
        bool noFurther = false;
        Send(c.message, c.wParam, noFurther);
        EXPECT_EQ(audio.BackgroundFactor(), c.expectedFactor) << c.mute << " " << c.message << " " << c.wParam;
        // The stored volumes stay; only the factor they are applied with changes.
        EXPECT_EQ(audio.DialogueVolume(), 0.5f);
    }
}

TEST(PatchingServer, SplitsAtTheFirstColon)
{
    struct Case {
        const wchar_t* value;
        const char* host;
        const char* port;
    };
    // Without a colon the default port is used. Text after the first colon is passed on unchecked,
    // so "80:81" stays as the port, and a leading colon gives an empty host.
    const Case cases[] = {
        {L"patch.example", "patch.example", "12995"},
        {L"patch.example:8080", "patch.example", "8080"},
        {L"patch.example:80:81", "patch.example", "80:81"},
        {L":9", "", "9"},
    };
    for (const Case& c : cases) {
        const HostAndPort split = SplitPatchingServer(c.value, "12995");
        EXPECT_EQ(split.host, c.host);
        EXPECT_EQ(split.port, c.port);
    }
}
