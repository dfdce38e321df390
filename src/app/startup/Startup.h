// The program's spine: the main routine that brings every subsystem up in a fixed
// order, runs the main loop and takes everything down again; the initialisation of
// the game and the renderer; the message pump; and the seven window/device callbacks.
#pragma once

#include "app/GameState.h"
#include "platform/Device.h"
#include "platform/Window.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Settings {
struct DisplaySettings;
}

namespace Startup {

using Platform::HRESULT;

// Thrown by PumpMessages when it meets the quit message; caught only by ClientMain.
class UserQuitException {};

// The process entry's work: installs the crash handlers and runs ClientMain inside
// the crash guard (an exception that leaves it is reported, then goes on).
int RunWithCrashHandlers(int argc, const char* const* argv);
// Start-up, main loop and shut-down; returns the process exit code.
int ClientMain(int argc, const char* const* argv);

bool InitialiseGame();
bool InitialiseRenderer();
// Undoes both; safe after either failed.
void ShutdownGame();
// Dispatches every pending message; throws UserQuitException on the quit message.
void PumpMessages();
// A message box with the exception's text and the caption "Exception".
void ShowExceptionMessage(const std::exception& error);

void ApplySoundVolumes(float effects, float music, float dialogue);
void ApplyWindowStyle(const Settings::DisplaySettings& settings);
void FitBorderlessWindow(const Settings::DisplaySettings& settings);
void ApplyDisplaySettings(const Settings::DisplaySettings& settings);
// Tells the testing master, when there is one, the width and height of the settings.
void ReportClientResolution(const Settings::DisplaySettings& settings);

// "--patching-server": host, then the port text after the first ':' (or the default).
struct HostAndPort {
    std::string host;
    std::string port;
};
HostAndPort SplitPatchingServer(const std::wstring& value, const std::string& defaultPort);

// The twelve game states, in the order of creation; each also registered by name.
struct GameStates {
    App::GameStatePtr preGame, inGame, escape, areaLoading, loading, waiting, login, createAccount, selectCharacter,
        createCharacter, deleteCharacter, changePassword;
};
GameStates& States();

// The seven callbacks.
HRESULT OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer);
void OnDeviceLost();
void OnDeviceDestroyed();
intptr_t OnWindowMessage(Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                         Platform::LPARAM lParam, bool& noFurtherProcessing);
void OnFrameMove(Platform::Device& device, double time, float elapsed);
HRESULT OnFrameRender(Platform::Device& device, double time, float elapsed);
void OnWindowPosChanging(Platform::Window& window, Platform::WindowPos& record);
// The testing master's question about a control: the first shown control of that name
// on the stacked screens, top first, as "NAME LEFT TOP RIGHT BOTTOM FOCUSED TEXT" (the
// rectangle in client pixels, rounded down, as drawn and as the mouse finds it; FOCUSED
// 1 when it has the keyboard focus; TEXT only for a control with text), or "NAME none".
std::wstring AnswerControlQuery(const std::wstring& name);
// Hands the seven callbacks to the driver, in the order it expects them.
void SetDriverCallbacks();

// The display settings last applied (those of the settings object before any).
Settings::DisplaySettings AppliedDisplaySettings();

// While set, window size changes are the program's own and are not clamped.
bool& ProgramResizes();

}  // namespace Startup
