// The headless frame driver: callbacks, device loss, full-screen toggle, exit code.
#include "platform/Dxut.h"
#include "platform/DxutAdapters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

// Logs the driver's callbacks as strings in the order they arrive. The callbacks hold a pointer to
// this object, so it must stay alive, and not move, for as long as they are installed; the tests
// call ResetForTests before it goes out of scope.
struct Recorder {
    std::vector<std::string> calls;
    // Read when the callback runs, not when it is installed, so a test may set it before or after
    // Install.
    HRESULT createdResult = S_OK;
    int framesBeforeQuit = 3;

    void Install()
    {
        // The driver's state and the message queue are shared by all tests in the process, so
        // leftovers go first: an old quit message would end the next loop before its first frame.
        Dxut::ResetForTests();
        ClearMessageQueue();
        Dxut::SetFrameInterval(0);
        Dxut::SetCallbackDeviceCreated([this](Device&, const SurfaceDescription& d) {
            calls.push_back("created " + std::to_string(d.width) + "x" + std::to_string(d.height));
            return createdResult;
        });
        Dxut::SetCallbackDeviceReset([this](Device&, const SurfaceDescription&) {
            calls.push_back("reset");
            return S_OK;
        });
        Dxut::SetCallbackDeviceLost([this] { calls.push_back("lost"); });
        Dxut::SetCallbackDeviceDestroyed([this] { calls.push_back("destroyed"); });
        Dxut::SetCallbackMsgProc([this](Window&, uint32_t message, WPARAM, LPARAM, bool& noFurther) -> intptr_t {
            calls.push_back("message " + std::to_string(message));
            // Only key-up messages are claimed as handled; others go on to the driver's own
            // handling, which the close test relies on.
            noFurther = message == WM_KEYUP;
            return 0;
        });
        Dxut::SetCallbackFrameMove([this](Device&, double, float) { calls.push_back("move"); });
        Dxut::SetCallbackFrameRender([this](Device&, double, float) -> HRESULT {
            calls.push_back("render");
            // The count goes down once per render, so the default of 3 gives three full frames.
            // Exit code 5 tells this quit from the 0 that other paths give.
            if (--framesBeforeQuit == 0) PostQuitMessage(5);
            return S_OK;
        });
    }
};

}  // namespace

TEST(Dxut, CreatesThenRunsFramesUntilQuitAndShutsDownInOrder)
{
    Recorder r;
    r.Install();
    ASSERT_EQ(Dxut::CreateWindow(L"Duskreach", 101, 1024, 768), S_OK);
    ASSERT_EQ(Dxut::CreateDevice({0, true, 1024, 768}), S_OK);
    EXPECT_EQ(Dxut::MainLoop(), 5);
    EXPECT_EQ(Dxut::GetExitCode(), 5);
    Dxut::Shutdown();
    // The reset callback also follows the first creation, so resources made there need no second
    // path. At shutdown "lost" comes before "destroyed", the reverse of that order.
    const std::vector<std::string> expected{"created 1024x768", "reset", "move", "render", "move", "render",
                                            "move", "render", "lost", "destroyed"};
    EXPECT_EQ(r.calls, expected);
    EXPECT_EQ(Dxut::GetDevice(), nullptr);
    Dxut::ResetForTests();
}

TEST(Dxut, FailingCreatedCallbackReleasesTheDevice)
{
    Recorder r;
    r.createdResult = E_FAIL;
    r.Install();
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    EXPECT_EQ(Dxut::CreateDevice({0, true, 800, 600}), E_FAIL);
    EXPECT_EQ(Dxut::GetDevice(), nullptr);
    // The device existed when the created callback failed, so "destroyed" is reported, but neither
    // "reset" nor "lost", because it never got as far as a reset.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"created 800x600", "destroyed"}));
    // Here the device itself cannot be made, so no callback runs at all.
    Dxut::SetDeviceCreationResult(E_FAIL);
    r.calls.clear();
    EXPECT_EQ(Dxut::CreateDevice({0, true, 800, 600}), E_FAIL);
    EXPECT_TRUE(r.calls.empty());
    Dxut::ResetForTests();
}

TEST(Dxut, LostDeviceIsReportedOnceAndResetWhenItCanBe)
{
    Recorder r;
    r.framesBeforeQuit = 1;
    r.Install();
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    ASSERT_EQ(Dxut::CreateDevice({0, true, 800, 600}), S_OK);
    r.calls.clear();
    Dxut::SetFrameInterval(0);
    // The device stays lost for some frames, then may be reset.
    Device& device = *Dxut::GetDevice();
    // Only the answer of this call is replaced; Device::Lose is not used, so the test decides when
    // the device appears ready.
    device.SetResult(Device::Call::TestCooperativeLevel, D3DERR_DEVICELOST);
    int lostFrames = 3;
    Dxut::SetCallbackDeviceLost([&] {
        r.calls.push_back("lost");
    });
    // Keeps the posted messages out of the call list, where they would appear as "message 258",
    // and leaves noFurther false so that they reach the window procedure.
    Dxut::SetCallbackMsgProc([&](Window&, uint32_t, WPARAM, LPARAM, bool&) -> intptr_t { return 0; });
    // Each loop pass drains messages first: posting a harmless message per pass lets
    // the test count passes.
    Dxut::GetWindow()->SetProcedure([&](Window&, uint32_t, WPARAM, LPARAM) -> intptr_t {
        // lostFrames goes 2, 1, 0, so the third message turns "lost" into "not reset", the state
        // in which the driver may reset the device.
        if (--lostFrames == 0) device.SetResult(Device::Call::TestCooperativeLevel, D3DERR_DEVICENOTRESET);
        return 0;
    });
    for (int i = 0; i < 3; ++i) PostMessage(Dxut::GetWindow(), WM_CHAR, 'x', 0);
    EXPECT_EQ(Dxut::MainLoop(), 5);
    // "lost" appears once however often the device was found lost, and frames start again only
    // after "reset". The single allowed frame then posts the quit.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"lost", "reset", "move", "render"}));
    Dxut::ResetForTests();
}

TEST(Dxut, CloseBecomesQuitUnlessTheCallbackTakesIt)
{
    Recorder r;
    r.Install();
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    PostMessage(Dxut::GetWindow(), WM_KEYUP, VK_ESCAPE, 0);
    PostMessage(Dxut::GetWindow(), WM_CLOSE, 0, 0);
    // The recorder quits with 5, so 0 shows that the close message ended the loop. There is no
    // device, hence no "move" or "render" in the list.
    EXPECT_EQ(Dxut::MainLoop(), 0);
    // 257 is WM_KEYUP and 16 is WM_CLOSE. The callback sees both but claims only the first, so the
    // close goes on to become a quit.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"message 257", "message 16"}));
    Dxut::ResetForTests();
}

TEST(Dxut, ToggleFullScreenResetsTheDevice)
{
    Recorder r;
    r.Install();
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    ASSERT_EQ(Dxut::CreateDevice({0, true, 800, 600}), S_OK);
    r.calls.clear();
    EXPECT_TRUE(Dxut::IsWindowed());
    EXPECT_EQ(Dxut::ToggleFullScreen(), S_OK);
    EXPECT_FALSE(Dxut::IsWindowed());
    // The device is kept across the switch: no "destroyed" or "created", unlike a CreateDevice
    // with new settings.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"lost", "reset"}));
    Dxut::ResetForTests();
}

// The window system follows the device and the window: full screen on and off with the
// device, a border only with a caption, and the screen's size is the system's.
TEST(Dxut, TheWindowSystemFollowsFullScreenAndStyle)
{
    // Notes the calls that the test compares and stays silent on Raise and PumpEvents, so that
    // these do not disturb the expected list.
    struct Recording final : WindowSystem {
        std::vector<std::string> calls;
        void Show(Window&) override { calls.push_back("show"); }
        void Place(Window& window) override
        {
            const Point at = window.ClientToScreen({0, 0});
            calls.push_back("place " + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
                            std::to_string(window.ClientWidth()) + "x" + std::to_string(window.ClientHeight()));
        }
        void Raise(Window&) override {}
        void Restyle(Window& window) override { calls.push_back("style " + std::to_string(window.Style())); }
        void SetFullScreen(Window&, bool on) override { calls.push_back(on ? "full screen" : "windowed"); }
        Point ScreenSize() const override { return {2560, 1440}; }
        void PumpEvents() override {}
    } system;
    Recorder r;
    r.Install();
    // With no window system set, the screen size is a constant; afterwards the system's own size
    // is given.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), kPrimaryScreenWidth);
    SetWindowSystem(&system);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 2560);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1440);
    ASSERT_EQ(Dxut::CreateWindow(L"Duskreach", 101, 800, 600), S_OK);
    Window* window = Dxut::GetWindow();
    ASSERT_EQ(Dxut::CreateDevice({0, true, 800, 600}), S_OK);
    EXPECT_EQ(Dxut::ToggleFullScreen(), S_OK);
    EXPECT_EQ(Dxut::ToggleFullScreen(), S_OK);
    ASSERT_EQ(Dxut::CreateDevice({0, false, 800, 600}), S_OK);
    // The same full-screen settings as the call before, so the window system must not be told a
    // second time.
    ASSERT_EQ(Dxut::CreateDevice({0, false, 800, 600}), S_OK);
    window->SetStyle(WS_POPUP | WS_VISIBLE);
    // SWP_FRAMECHANGED is what passes the new style on. The next call, without that flag and with
    // neither move nor size, must report nothing, and the last one reports only a place.
    window->SetWindowPos(0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
    window->SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    window->SetWindowPos(0, 0, 2560, 1440, SWP_NOZORDER);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"show", "full screen", "windowed", "full screen",
                                                      "style " + std::to_string(WS_POPUP | WS_VISIBLE),
                                                      "place 0,0 2560x1440"}));
    // The system is a local object, so the pointer to it has to be cleared before the test
    // returns.
    SetWindowSystem(nullptr);
    Dxut::ResetForTests();
}

TEST(Dxut, PausedTimeStandsStill)
{
    Recorder r;
    r.Install();
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    ASSERT_EQ(Dxut::CreateDevice({0, true, 800, 600}), S_OK);
    Dxut::Pause(true, true);
    EXPECT_TRUE(Dxut::IsRenderingPaused());
    const double paused = Dxut::GetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Exact equality is right although 20 ms have passed: a paused clock gives the same value
    // again. Once resumed it may have moved on, so the later check is only "not less".
    EXPECT_EQ(Dxut::GetTime(), paused);
    Dxut::Pause(false, false);
    EXPECT_FALSE(Dxut::IsRenderingPaused());
    EXPECT_GE(Dxut::GetTime(), paused);
    Dxut::ResetForTests();
}

// A real device's loss: the lost callback must give back default-pool objects, else
// the reset is refused (and tried again later) without a reset callback.
TEST(Dxut, ResetWaitsUntilTheDefaultPoolIsEmpty)
{
    Recorder r;
    r.Install();
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    ComPtr<IDirect3DVertexBuffer9> dynamic;
    bool release = false;
    Dxut::SetCallbackDeviceReset([&](Device& device, const SurfaceDescription&) {
        r.calls.push_back("reset");
        // Runs after the first creation too, so a default-pool buffer already exists when the
        // first toggle comes.
        return device.CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, dynamic.Receive());
    });
    Dxut::SetCallbackDeviceLost([&] {
        r.calls.push_back("lost");
        if (release) dynamic.Reset();
    });
    ASSERT_EQ(Dxut::CreateDevice({0, true, 800, 600}), S_OK);
    r.calls.clear();
    // With release still false the lost callback keeps the buffer, so the reset is refused and the
    // reset callback is not called.
    EXPECT_EQ(Dxut::ToggleFullScreen(), E_FAIL);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"lost"}));
    dynamic.Reset();
    EXPECT_EQ(Dxut::ToggleFullScreen(), S_OK);  // lost was reported already
    EXPECT_EQ(r.calls, (std::vector<std::string>{"lost", "reset"}));
    // The successful toggle has just made a new buffer. From here the lost callback gives it back
    // itself, and one toggle goes through without outside help.
    release = true;
    r.calls.clear();
    EXPECT_EQ(Dxut::ToggleFullScreen(), S_OK);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"lost", "reset"}));
    Dxut::ResetForTests();
}

TEST(Dxut, RecreationAsksTheDeviceChoiceCallbacks)
{
    Recorder r;
    r.Install();
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    ASSERT_EQ(Dxut::CreateDevice({0, true, 800, 600}), S_OK);
    r.calls.clear();
    // Pixel shader versions carry the major number in the second lowest byte and the minor in the
    // lowest, so this asks for 2.0 or better and a plain comparison is enough.
    auto acceptable = [](const D3DCAPS9& caps, D3DFORMAT, D3DFORMAT, bool) {
        return caps.PixelShaderVersion >= 0xFFFF0200;
    };
    // Changes the settings before the device is made; the 4 samples must show up in the back
    // buffer's description below.
    auto modify = [](Dxut::DeviceSettings& settings) {
        settings.multiSampleType = 4;
        return true;
    };
    ASSERT_EQ(Dxut::CreateDevice({0, false, 1280, 720}, acceptable, modify), S_OK);
    // New settings replace the device: the old one is lost and destroyed before the new one is
    // created and reset.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"lost", "destroyed", "created 1280x720", "reset"}));
    EXPECT_EQ(Dxut::GetBackBufferSurfaceDesc().multiSampleType, 4u);
    EXPECT_EQ(Dxut::GetBackBufferSurfaceDesc().format, uint32_t(D3DFMT_A8R8G8B8));
    EXPECT_FALSE(Dxut::GetDeviceSettings().windowed);

    AdapterDescription old;
    old.caps.PixelShaderVersion = 0xFFFF0101;
    SetHeadlessAdapters({old});
    r.calls.clear();
    EXPECT_EQ(Dxut::CreateDevice({0, true, 800, 600}, acceptable, modify), D3DERR_NOTAVAILABLE);
    // The old device is already gone when the choice finds no acceptable adapter (0xFFFF0101 is
    // below 0xFFFF0200), so a failed call leaves no device at all.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"lost", "destroyed"}));
    EXPECT_EQ(Dxut::GetDevice(), nullptr);
    // One adapter is configured, so ordinal 1 is out of range.
    EXPECT_EQ(Dxut::CreateDevice({1, true, 800, 600}), D3DERR_INVALIDCALL);
    SetHeadlessAdapters({AdapterDescription{}});
    Dxut::ResetForTests();
}

TEST(Dxut, AdaptersAreTheDevicesWithDuplicateDescriptionsNumbered)
{
    // The adapter list is shared by the whole process, so it is put back as soon as the result has
    // been taken.
    const std::vector<AdapterDescription> saved = HeadlessAdapters();
    AdapterDescription a, b, c;
    a.identifier.Description = "Card";
    b.identifier.Description = "Other";
    c.identifier.Description = "Card";
    SetHeadlessAdapters({a, b, c, a});
    const std::vector<Dxut::AdapterInfo> adapters = Dxut::Adapters();
    SetHeadlessAdapters(saved);
    ASSERT_EQ(adapters.size(), 4u);
    // The first of equal names stays plain and the count starts at 2. "Other" in between does not
    // restart it.
    const wchar_t* expected[] = {L"Card", L"Other", L"Card (#2)", L"Card (#3)"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(adapters[i].ordinal, i);
        EXPECT_EQ(adapters[i].description, expected[i]);
    }
}

TEST(Dxut, TheLoopFollowsAKeyThatTypesWithItsCharacter)
{
    Recorder r;
    r.framesBeforeQuit = 1;
    r.Install();
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    PostKey(Dxut::GetWindow(), 'K', true, false);
    PostKey(Dxut::GetWindow(), VK_F1, true, false);
    PostKey(Dxut::GetWindow(), 'K', false, false);
    // Posted before the loop starts, behind the keys: they are all delivered first, and the loop
    // ends without a frame.
    PostQuitMessage(0);
    EXPECT_EQ(Dxut::MainLoop(), 0);
    // K gives key-down 256 followed by its character 258; F1 types nothing and gives only 256; the
    // last 257 is K going up.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"message 256", "message 258", "message 256", "message 257"}));
    // F1 went down and never up, so the keyboard state is cleared for the tests that follow.
    SetKeyboardState({});
    Dxut::ResetForTests();
}

// Keys posted the way the testing link posts them type text through the loop: Shift held
// with the key gives the capital and the shifted sign.
TEST(Dxut, TheLoopTypesShiftedKeysAsCapitals)
{
    Recorder r;
    r.framesBeforeQuit = 1;
    r.Install();
    std::wstring typed;
    // Replaces the recorder's callback, so only characters are collected and key messages are
    // ignored.
    Dxut::SetCallbackMsgProc([&typed](Window&, uint32_t message, WPARAM wParam, LPARAM, bool&) -> intptr_t {
        if (message == WM_CHAR) typed += static_cast<wchar_t>(wParam);
        return 0;
    });
    Dxut::CreateWindow(L"Duskreach", 101, 800, 600);
    // Each pair is a key code and whether Shift is held. Codes name keys, not letters: 'I' without
    // Shift types "i", '1' with Shift types "!" and 0xBF with Shift types "?".
    for (const auto& [key, shift] : {std::pair<WPARAM, bool>{'H', true}, {'I', false}, {'1', true}, {0xBF, true}}) {
        PostKey(Dxut::GetWindow(), key, true, shift);
        PostKey(Dxut::GetWindow(), key, false, shift);
    }
    PostQuitMessage(0);
    EXPECT_EQ(Dxut::MainLoop(), 0);
    EXPECT_EQ(typed, L"Hi!?");
    SetKeyboardState({});
    Dxut::ResetForTests();
}
