// The headless driver: window, device, pause, main loop and exit code.
#include "platform/Dxut.h"

#include "platform/System.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace Platform::Dxut {

namespace {

// Runs the program around one window and one device, both kept in a single state that the
// functions here reach through Driver(). Callbacks must be set before the step that calls them;
// then the window and the device are made, and MainLoop alternates between queued messages and
// frames. Client size changes, mode switches and recovery from a loss all go through ResetDevice,
// which puts the lost and reset callbacks around the device's own reset. The state has no lock, so
// calls belong on one thread.
struct State {
    DeviceCreatedCallback created;
    DeviceResetCallback reset;
    DeviceLostCallback lost;
    DeviceDestroyedCallback destroyed;
    MessageCallback message;
    FrameRenderCallback render;
    FrameMoveCallback move;

    // Declared before the device: members are destroyed in reverse order, so at program exit the
    // device goes first.
    std::unique_ptr<Window> window;
    std::unique_ptr<Device> device;
    DeviceSettings settings;
    bool windowed = true;
    HRESULT creationResult = S_OK;
    // Set once the program has been told of a loss, cleared when the device resets or is
    // destroyed; it keeps one loss from being reported twice.
    bool lostReported = false;

    bool timePaused = false;
    bool renderingPaused = false;
    uint64_t startMs = 0;
    // Meaningful only while timePaused is set.
    uint64_t pausedSinceMs = 0;
    uint64_t pausedTotalMs = 0;
    double lastFrameTime = 0.0;
    uint32_t frameIntervalMs = 16;
    int exitCode = 0;
};

State& Driver()
{
    static State state;
    return state;
}

bool ResetDevice(State& s);

// A windowed back buffer follows the window's client area: a new client size resets the
// device with a back buffer of that size.
void FollowClientSize(State& s, int width, int height)
{
    // A full-screen back buffer keeps its size whatever the window does, and a client area without
    // width or height cannot hold one, so neither case resets the device.
    if (!s.device || !s.windowed || width <= 0 || height <= 0) return;
    if (s.settings.width == uint32_t(width) && s.settings.height == uint32_t(height)) return;
    // Stored before the reset because ResetDevice builds the back buffer from the settings.
    s.settings.width = uint32_t(width);
    s.settings.height = uint32_t(height);
    ResetDevice(s);
}

intptr_t WindowProcedure(Window& window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    State& s = Driver();
    bool noFurtherProcessing = false;
    intptr_t result = 0;
    if (s.message) result = s.message(window, message, wParam, lParam, noFurtherProcessing);
    // The flag also holds back the driver's own handling: a callback that sets it on WM_CLOSE
    // keeps the program running, and on WM_SIZE keeps the back buffer as it was.
    if (noFurtherProcessing) return result;
    if (message == WM_CLOSE) PostQuitMessage(0);
    if (message == WM_SIZE) FollowClientSize(s, window.ClientWidth(), window.ClientHeight());
    return result;
}

// A full-screen device takes the whole screen in the window system too.
void SetWindowed(State& s, bool windowed)
{
    const bool changed = windowed != s.windowed;
    // Recorded before the window switches, so a WM_SIZE handled during the switch is already
    // judged by the new mode.
    s.windowed = windowed;
    WindowSystem* system = GetWindowSystem();
    if (changed && system && s.window) system->SetFullScreen(*s.window, !windowed);
}

SurfaceDescription BackBufferOf(const State& s)
{
    return SurfaceDescription{s.settings.width, s.settings.height, s.settings.backBufferFormat,
                              s.settings.multiSampleType, s.settings.presentInterval};
}

void DestroyDevice(State& s)
{
    if (!s.device) return;
    // Both callbacks run while the device still exists, so the program can release what it made
    // from it. A loss already reported is not repeated.
    if (!s.lostReported && s.lost) s.lost();
    if (s.destroyed) s.destroyed();
    s.device.reset();
    s.lostReported = false;
}

// Device lost (once), then a reset; false while the reset fails.
bool ResetDevice(State& s)
{
    if (!s.lostReported && s.lost) s.lost();
    // Stays set when the device's reset fails, which makes MainLoop try again on a later frame
    // without a second lost callback.
    s.lostReported = true;
    if (Failed(s.device->Reset(BackBufferOf(s)))) return false;
    s.lostReported = false;
    if (s.reset && Failed(s.reset(*s.device, s.device->BackBuffer()))) return false;
    return true;
}

}  // namespace

void SetCallbackDeviceCreated(DeviceCreatedCallback callback) { Driver().created = std::move(callback); }
void SetCallbackDeviceReset(DeviceResetCallback callback) { Driver().reset = std::move(callback); }
void SetCallbackDeviceLost(DeviceLostCallback callback) { Driver().lost = std::move(callback); }
void SetCallbackDeviceDestroyed(DeviceDestroyedCallback callback) { Driver().destroyed = std::move(callback); }
void SetCallbackMsgProc(MessageCallback callback) { Driver().message = std::move(callback); }
void SetCallbackFrameRender(FrameRenderCallback callback) { Driver().render = std::move(callback); }
void SetCallbackFrameMove(FrameMoveCallback callback) { Driver().move = std::move(callback); }

HRESULT Init(bool, bool)
{
    return S_OK;
}

HRESULT CreateWindow(const std::wstring& title, int, int width, int height)
{
    State& s = Driver();
    s.window = std::make_unique<Window>(title, width, height);
    // Set before Show, so that messages caused by showing the window already reach the program's
    // callback.
    s.window->SetProcedure(WindowProcedure);
    SetMainWindow(s.window.get());
    if (WindowSystem* system = GetWindowSystem()) system->Show(*s.window);
    return S_OK;
}

HRESULT CreateDevice(const DeviceSettings& settings)
{
    // The null pointers become empty functions, which the full version skips.
    return CreateDevice(settings, nullptr, nullptr);
}

HRESULT CreateDevice(const DeviceSettings& requested, const IsDeviceAcceptableCallback& acceptable,
                     const ModifyDeviceSettingsCallback& modify)
{
    State& s = Driver();
    DestroyDevice(s);
    if (Failed(s.creationResult)) return s.creationResult;
    // Changes go into a copy, so a refused request leaves GetDeviceSettings with its earlier
    // values.
    DeviceSettings settings = requested;
    const auto& adapters = HeadlessAdapters();
    if (settings.adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    if (acceptable && !acceptable(adapters[settings.adapter].caps, D3DFMT_X8R8G8B8, settings.backBufferFormat,
                                  settings.windowed))
        return D3DERR_NOTAVAILABLE;
    if (modify && !modify(settings)) return E_FAIL;
    // The modify callback may have chosen another adapter, so the index is checked again before it
    // is used.
    if (settings.adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    // A windowed device's back buffer is the window's client area: the window takes its
    // size first (no device exists to follow it meanwhile).
    if (settings.windowed && s.window &&
        (s.window->ClientWidth() != int(settings.width) || s.window->ClientHeight() != int(settings.height))) {
        // Adjusting an empty rectangle yields just the frame's thickness. If it comes back as -8
        // to 8 across, a client width of 800 asks for a window 816 wide.
        const Rect frame = AdjustWindowRect(Rect{}, s.window->Style());
        s.window->SetWindowPos(0, 0, int(settings.width) + frame.right - frame.left,
                               int(settings.height) + frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        // The size the window really took counts, not the one requested; the lower bound of 1
        // keeps the back buffer from being empty.
        settings.width = uint32_t(std::max(s.window->ClientWidth(), 1));
        settings.height = uint32_t(std::max(s.window->ClientHeight(), 1));
    }
    s.settings = settings;
    SetWindowed(s, settings.windowed);
    s.device = std::make_unique<Device>(adapters[settings.adapter].caps);
    s.device->Reset(BackBufferOf(s));
    s.startMs = MonotonicMilliseconds();
    s.pausedTotalMs = 0;
    s.lostReported = false;
    HRESULT result = s.created ? s.created(*s.device, s.device->BackBuffer()) : S_OK;
    if (!Failed(result) && s.reset) result = s.reset(*s.device, s.device->BackBuffer());
    if (Failed(result)) {
        if (s.destroyed) s.destroyed();
        s.device.reset();
    }
    return result;
}

const DeviceSettings& GetDeviceSettings()
{
    return Driver().settings;
}

SurfaceDescription GetBackBufferSurfaceDesc()
{
    const State& s = Driver();
    return s.device ? s.device->BackBuffer() : SurfaceDescription{};
}

void SetDeviceCreationResult(HRESULT result)
{
    Driver().creationResult = result;
}

HRESULT ToggleFullScreen()
{
    State& s = Driver();
    // The mode changes even without a device, and stays changed if the reset fails.
    SetWindowed(s, !s.windowed);
    s.settings.windowed = s.windowed;
    if (!s.device) return S_OK;
    return ResetDevice(s) ? S_OK : E_FAIL;
}

bool IsWindowed()
{
    return Driver().windowed;
}

void Pause(bool pauseTime, bool pauseRendering)
{
    State& s = Driver();
    const uint64_t now = MonotonicMilliseconds();
    // Only a change of state touches the clock, so pauses do not nest: a second pause keeps the
    // first start, and one resume ends both. Pausing at 5000 ms and resuming at 8000 adds 3000 to
    // the total.
    if (pauseTime && !s.timePaused) s.pausedSinceMs = now;
    if (!pauseTime && s.timePaused) s.pausedTotalMs += now - s.pausedSinceMs;
    s.timePaused = pauseTime;
    s.renderingPaused = pauseRendering;
}

bool IsRenderingPaused()
{
    return Driver().renderingPaused;
}

double GetTime()
{
    const State& s = Driver();
    if (!s.device) return 0.0;
    // During a pause the clock stands at the moment the pause began. With a start at 1000 ms, 3000
    // ms of finished pauses and a present time of 9000, the result is 5.0 seconds.
    const uint64_t now = s.timePaused ? s.pausedSinceMs : MonotonicMilliseconds();
    return static_cast<double>(now - s.startMs - s.pausedTotalMs) / 1000.0;
}

// DUSKREACH_HEADLESS_FRAMES=n: the headless driver posts the quit message after n
// frames, as a user quitting would (scripted runs of the real program).
uint64_t FramesBeforeQuit()
{
    const char* text = std::getenv("DUSKREACH_HEADLESS_FRAMES");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const unsigned long long frames = std::strtoull(text, &end, 10);
    // The whole text must be a number: "12" gives 12, "12x" gives 0, and 0 means no limit.
    return *end == '\0' ? frames : 0;
}

int MainLoop()
{
    State& s = Driver();
    const uint64_t framesBeforeQuit = FramesBeforeQuit();
    uint64_t frames = 0;
    for (;;) {
        Message message;
        // The queue is emptied before each frame, and a quit message ends the loop at once,
        // without another frame.
        while (PeekMessage(message, true)) {
            if (message.message == WM_QUIT) {
                // Going through the signed type keeps a negative exit code negative.
                s.exitCode = static_cast<int>(static_cast<intptr_t>(message.wParam));
                return s.exitCode;
            }
            TranslateMessage(message);
            DispatchMessage(message);
        }
        // Paused rendering stops frame move as well as render, and such passes do not count as
        // frames.
        if (s.device && !s.renderingPaused) {
            const HRESULT level = s.device->TestCooperativeLevel();
            bool drawable = true;
            if (level == D3DERR_DEVICELOST) {
                if (!s.lostReported && s.lost) s.lost();
                s.lostReported = true;
                drawable = false;
            } else if (level == D3DERR_DEVICENOTRESET || s.lostReported) {
                // Also reached when the device reports itself usable but the program was last told
                // of a loss: it needs the reset callback before it can draw again.
                drawable = ResetDevice(s);
            }
            if (drawable) {
                const double time = GetTime();
                // Time spent paused is not in here, so a frame drawn while time is paused gets 0.
                // If rendering alone was paused, the next frame's value covers the whole gap.
                const auto elapsed = static_cast<float>(time - s.lastFrameTime);
                s.lastFrameTime = time;
                if (s.move) s.move(*s.device, time, elapsed);
                if (s.render) s.render(*s.device, time, elapsed);
                s.device->Present();
                // The count is at least 1 here, so a limit of 0 never matches.
                if (++frames == framesBeforeQuit) PostQuitMessage(0);
            }
        }
        // The sleep comes on top of the frame's own work: 16 ms after a 4 ms frame makes about 20
        // ms per pass. It also applies while paused, which keeps an idle loop from spinning.
        if (s.frameIntervalMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.frameIntervalMs));
    }
}

int GetExitCode()
{
    return Driver().exitCode;
}

void SetFrameInterval(uint32_t milliseconds)
{
    Driver().frameIntervalMs = milliseconds;
}

void Shutdown()
{
    State& s = Driver();
    DestroyDevice(s);
    // The main window is a plain pointer to the window freed next, so it is cleared first, but
    // only if it still points to this one.
    if (MainWindow() == s.window.get()) SetMainWindow(nullptr);
    s.window.reset();
}

Window* GetWindow()
{
    return Driver().window.get();
}

Device* GetDevice()
{
    return Driver().device.get();
}

void ResetForTests()
{
    if (MainWindow() == Driver().window.get()) SetMainWindow(nullptr);
    // Unlike Shutdown, this drops the device without sending the lost or destroyed callbacks.
    Driver() = State{};
}

}  // namespace Platform::Dxut
