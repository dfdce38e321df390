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
};
// Creates the device and sends device created then device reset. A failing callback
// releases the device again and its result is returned.
HRESULT CreateDevice(const DeviceSettings& settings);
// What the next CreateDevice returns before calling anything (tests: no adapter).
void SetDeviceCreationResult(HRESULT result);

// Windowed <-> full screen: device lost, a reset with the new mode, device reset.
HRESULT ToggleFullScreen();
bool IsWindowed();

void Pause(bool pauseTime, bool pauseRendering);
bool IsRenderingPaused();

// Dispatches messages and, between them, runs frames (frame move, then frame render
// and present) until the quit message; returns its exit code. A lost device is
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
