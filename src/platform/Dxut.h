// The driver that owns the window, the device and the main loop and drives the
// program through seven callbacks: device created, reset, lost and destroyed, window
// message, frame move and frame render. Headless: the window is a Platform::Window,
// the device a Platform::Device, and frames follow the monotonic clock.
#pragma once

#include "platform/Device.h"
#include "platform/Window.h"

#include <functional>
#include <memory>
#include <string>

namespace Platform::Dxut {

using DeviceCreatedCallback = std::function<HRESULT(Device&, const SurfaceDescription&)>;
using DeviceResetCallback = std::function<HRESULT(Device&, const SurfaceDescription&)>;
using DeviceLostCallback = std::function<void()>;
using DeviceDestroyedCallback = std::function<void()>;
// (window, message, wParam, lParam, no-further-processing flag) -> result
using MessageCallback = std::function<intptr_t(Window&, uint32_t, WPARAM, LPARAM, bool&)>;
using FrameMoveCallback = std::function<void(Device&, double time, float elapsed)>;
using FrameRenderCallback = std::function<HRESULT(Device&, double time, float elapsed)>;

void SetCallbackDeviceCreated(DeviceCreatedCallback callback);
void SetCallbackDeviceReset(DeviceResetCallback callback);
void SetCallbackDeviceLost(DeviceLostCallback callback);
void SetCallbackDeviceDestroyed(DeviceDestroyedCallback callback);
void SetCallbackMsgProc(MessageCallback callback);
void SetCallbackFrameRender(FrameRenderCallback callback);
void SetCallbackFrameMove(FrameMoveCallback callback);

// Neither parses the process's command line nor shows its own error boxes here; the
// arguments keep the call's shape.
HRESULT Init(bool parseCommandLine, bool showMessageBoxOnError);

// Creates the main window with the client size; its procedure passes every message
// to the message callback and, unless that asks for no further processing, turns
// WM_CLOSE into the quit message.
HRESULT CreateWindow(const std::wstring& title, int iconResource, int width, int height);

struct DeviceSettings {
    uint32_t adapter = 0;
    bool windowed = true;
    uint32_t width = 0;
    uint32_t height = 0;
    D3DFORMAT backBufferFormat = D3DFMT_A8R8G8B8;
    uint32_t multiSampleType = 0;
    uint32_t multiSampleQuality = 0;
    uint32_t presentInterval = 0;
    D3DFORMAT depthStencilFormat = D3DFMT_D24S8;
    uint32_t deviceType = 1;  // 1 hardware, 2 reference
};
// The two device-choice callbacks: whether an adapter's capabilities will do, and a
// last change to the settings before the device is made (false refuses them).
using IsDeviceAcceptableCallback =
    std::function<bool(const D3DCAPS9& caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool windowed)>;
using ModifyDeviceSettingsCallback = std::function<bool(DeviceSettings& settings)>;

// Creates the device and sends device created then device reset. A failing callback
// releases the device again and its result is returned. An adapter the headless
// adapter list lacks is D3DERR_INVALIDCALL.
HRESULT CreateDevice(const DeviceSettings& settings);
// Creates the device anew: a device that exists is lost (unless already reported) and
// destroyed first. An adapter whose capabilities the first callback refuses gives
// D3DERR_NOTAVAILABLE; a refusal of the second gives E_FAIL; no device is left then.
HRESULT CreateDevice(const DeviceSettings& settings, const IsDeviceAcceptableCallback& acceptable,
                     const ModifyDeviceSettingsCallback& modify);
const DeviceSettings& GetDeviceSettings();
// The back buffer of the current device (zeros without one).
SurfaceDescription GetBackBufferSurfaceDesc();
// What the next CreateDevice returns before calling anything (tests: no adapter).
void SetDeviceCreationResult(HRESULT result);

// Windowed <-> full screen: device lost, a reset with the new mode, device reset.
HRESULT ToggleFullScreen();
bool IsWindowed();

void Pause(bool pauseTime, bool pauseRendering);
bool IsRenderingPaused();

// Dispatches messages and, between them, runs frames (frame move, then frame render
// and present) until the quit message; returns its exit code. Key presses that type
// a character are followed by their WM_CHAR (TranslateMessage). A lost device is
// reported once and reset when it can be. With DUSKREACH_HEADLESS_FRAMES=n in the
// environment the quit message is posted after n frames.
int MainLoop();
int GetExitCode();

// Frames follow each other at this interval (milliseconds; 0 runs them back to back).
void SetFrameInterval(uint32_t milliseconds);

// Sends device lost and device destroyed, then releases the device and the window.
void Shutdown();

Window* GetWindow();
Device* GetDevice();
// Seconds since the device was created, not counting paused time.
double GetTime();

// Forgets callbacks, window, device and settings (tests start from a clean driver).
void ResetForTests();

}  // namespace Platform::Dxut
