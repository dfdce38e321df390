// The seven window/device callbacks and the window-size rules.
#include "app/Application.h"
#include "app/startup/Startup.h"

#include "Resource/GraphicsResourceManager.h"
#include "audio/AudioDevice.h"
#include "ingame/InGameState.h"
#include "network/TestingMaster.h"
#include "pregame/EscapeState.h"
#include "pregame/PreGameState.h"
#include "platform/Dxut.h"
#include "renderer/Renderer.h"
#include "renderer/Screenshot.h"
#include "settings/GameConfig.h"
#include "ui/ControlInterfaces.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/Frame.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Startup {

namespace {

using Resource::GetGraphicsResourceManager;

// The two activation messages pack their state differently. WM_ACTIVATEAPP has a zero wParam when
// the application loses activation. WM_ACTIVATE holds the activation kind in the low 16 bits and a
// non-zero high half when the window is minimised, so wParam 0x00010001 (low 1, high 1) counts as
// background although the low half says active. With the mute setting off the answer is false for
// both, which leaves the sound at full factor.
bool InBackground(uint32_t message, Platform::WPARAM wParam)
{
    if (!Settings::GameConfig::Instance().GetMuteInBackground()) return false;
    if (message == Platform::WM_ACTIVATEAPP) return wParam == 0;
    const auto low = static_cast<uint32_t>(wParam & 0xFFFF);
    const auto high = static_cast<uint32_t>((wParam >> 16) & 0xFFFF);
    return low == Platform::WA_INACTIVE || high != 0;
}

// The factor goes in before the volumes are set again from their own getters, so each setter runs
// with the new factor in place while the levels themselves are carried over.
void ApplyBackground(bool background)
{
    Audio::AudioDevice& audio = Audio::GetAudioDevice();
    audio.SetBackgroundFactor(background ? 0.0f : 1.0f);
    audio.SetMusicVolume(audio.MusicVolume());
    audio.SetEffectsVolume(audio.EffectsVolume());
    audio.SetDialogueVolume(audio.DialogueVolume());
}

// The shown control of that name in a tree, depth first.
const UI::Control* FindShown(const UI::Control& control, const std::wstring& name)
{
    // A control that is not shown ends the search of its whole subtree, so nothing beneath it can
    // be found.
    if (!control.IsShownOnScreen()) return nullptr;
    if (control.GetName() == name) return &control;
    // Children are tried in list order and null entries are skipped; with duplicate names the
    // first match wins, and a parent wins over its descendants.
    for (const UI::Control* child : control.Children().List())
        if (const UI::Control* found = child ? FindShown(*child, name) : nullptr) return found;
    return nullptr;
}

// Gives null for a state that is none of these three kinds, and passes on whatever pointer the
// in-game state returns, so the caller tests the result before use.
UI::UIRoot* ScreenRoot(App::GameState& state)
{
    if (auto* preGame = dynamic_cast<States::PreGameState*>(&state)) return &preGame->Root();
    if (auto* escape = dynamic_cast<States::EscapeState*>(&state)) return &escape->Root();
    if (auto* inGame = dynamic_cast<States::InGameState*>(&state)) return inGame->UiRoot();
    return nullptr;
}

}  // namespace

// The answer is the name, the four screen edges, 1 or 0 for focus and, for a control with a text
// interface, its text. A focused box at 10.5, 20, 110.9, 44 holding "abc" gives "name 10 20 110 44
// 1 abc". The text comes last because it may contain blanks itself.
std::wstring AnswerControlQuery(const std::wstring& name)
{
    const App::GameStateManager& manager = *App::GameStateManager::Instance();
    // Walks from the top state down, so a control on an upper screen hides one of the same name
    // below. The test comes before the decrement: a stack of 3 visits 2, 1, 0 and an empty one
    // visits nothing, without the unsigned index wrapping into use.
    for (size_t i = manager.StackSize(); i-- > 0;) {
        UI::UIRoot* root = ScreenRoot(*manager.GetAt(i));
        const UI::Control* control = root && root->GetRootFrame() ? FindShown(*root->GetRootFrame(), name) : nullptr;
        if (!control) continue;
        const UI::RectF rect = control->GetScreenRect();
        std::wstring answer = name;
        // Floor rounds towards minus infinity where a bare cast would round towards zero: an edge
        // at -0.5 is reported as -1, not 0.
        for (const float edge : {rect.left, rect.top, rect.right, rect.bottom})
            answer += L" " + std::to_wstring(static_cast<int64_t>(std::floor(edge)));
        answer += root->GetFocus() == control ? L" 1" : L" 0";
        if (const UI::TextInterface* text = const_cast<UI::Control*>(control)->GetTextInterface())
            answer += L" " + text->GetText();
        return answer;
    }
    return name + L" none";
}

// Returned by reference so that callers can write the flag. While it is true, OnWindowMessage
// leaves the sizes in WM_WINDOWPOSCHANGING as they are.
bool& ProgramResizes()
{
    static bool resizes = false;
    return resizes;
}

// The first failure is returned at once and the later subsystems are not told of the device. Any
// success code is flattened to S_OK.
HRESULT OnDeviceCreated(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    Resource::GetGraphicsResourceManager().OnDeviceCreated(device);
    HRESULT result = UI::GetUIManager().OnDeviceCreated(device);
    if (Platform::Failed(result)) return result;
    result = Renderer::GetRenderer().OnDeviceCreated(device);
    if (Platform::Failed(result)) return result;
    result = App::Application::Instance().OnDeviceCreated(device, backBuffer);
    return Platform::Failed(result) ? result : Platform::S_OK;
}

HRESULT OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    Resource::GetGraphicsResourceManager().OnDeviceReset(device);
    HRESULT result = UI::GetUIManager().OnDeviceReset(device, backBuffer);
    if (Platform::Failed(result)) return result;
    Renderer::RenderSystem& renderer = Renderer::GetRenderer();
    result = renderer.OnDeviceReset(device, backBuffer);
    if (Platform::Failed(result)) return result;
    // The settings follow a mode change the framework made itself (a full-screen toggle).
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    // Compared first, so a reset that changes no display setting leaves the configuration
    // unwritten.
    if (!renderer.GetDisplaySettings().Equals(config.GetDisplaySettings()))
        config.SetDisplaySettings(renderer.GetDisplaySettings());
    result = App::Application::Instance().OnDeviceReset(device, backBuffer);
    return Platform::Failed(result) ? result : Platform::S_OK;
}

// The application is told first, while the renderer, resources and UI manager have not yet handled
// the loss.
void OnDeviceLost()
{
    App::Application::Instance().OnDeviceLost();
    Renderer::GetRenderer().OnDeviceLost();
    Resource::GetGraphicsResourceManager().OnDeviceLost();
    UI::GetUIManager().OnDeviceLost();
}

void OnDeviceDestroyed()
{
    App::Application::Instance().OnDeviceDestroyed();
    Renderer::GetRenderer().OnDeviceDestroyed();
    Resource::GetGraphicsResourceManager().OnDeviceDestroyed();
    UI::GetUIManager().OnDeviceDestroyed();
}

intptr_t OnWindowMessage(Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                         Platform::LPARAM lParam, bool& noFurtherProcessing)
{
    switch (message) {
    case Platform::WM_ACTIVATEAPP:
    case Platform::WM_ACTIVATE:
        ApplyBackground(InBackground(message, wParam));
        break;
    case Platform::WM_CLOSE:
        // The game states may take a close first: during play the game leaves the area and
        // waits out the server's quit timer, whose own close (wParam 1) they let through.
        if (App::Application::Instance().HandleMessage(&window, message, wParam, lParam)) {
            noFurtherProcessing = true;
            return 0;
        }
        // Otherwise closing ends the process at once; no shut-down sequence runs. A password
        // that is not to be remembered leaves the settings file first.
        if (Settings::GameConfig& config = Settings::GameConfig::Instance(); !config.GetRememberPassword())
            config.ForgetStoredPassword();
        // Shut down explicitly because ending the process this way runs no destructors.
        Audio::GetAudioDevice().Shutdown();
        Platform::TerminateProcess(0);
    case Platform::WM_WINDOWPOSCHANGING:
        // lParam points to the pending position record, which is edited in place; the message then
        // still goes on to the application.
        if (!ProgramResizes()) OnWindowPosChanging(window, *reinterpret_cast<Platform::WindowPos*>(lParam));
        break;
    case Platform::WM_SYSKEYDOWN:
        // Return arriving as a system key means Alt+Enter. The switch is made while paused, and
        // the early return keeps the key from the game states.
        if (wParam == Platform::VK_RETURN) {
            Platform::Dxut::Pause(true, true);
            Platform::Dxut::ToggleFullScreen();
            Platform::Dxut::Pause(false, false);
            return 0;
        }
        break;
    case Platform::WM_WININICHANGE:
        if (UI::GetUIManager().IsReady()) UI::GetUIManager().RefreshDigitSubstitution();
        break;
    default:
        break;
    }
    noFurtherProcessing = App::Application::Instance().HandleMessage(&window, message, wParam, lParam);
    // Alt alone must not open the window menu.
    if (!noFurtherProcessing && (message == Platform::WM_SYSKEYDOWN || message == Platform::WM_SYSKEYUP) &&
        wParam == Platform::VK_MENU)
        noFurtherProcessing = true;
    return 0;
}

// The record holds the outer size but the limits apply to the client area, so the frame is taken
// off, the rest clamped, and the frame added back. With a frame 16 wide, a cx of 816 is clamped as
// 800.
void OnWindowPosChanging(Platform::Window& window, Platform::WindowPos& record)
{
    if (record.flags & Platform::SWP_NOSIZE) return;
    // Adjusting an empty rectangle leaves just the frame: left -8 and right 8 give a width of 16.
    const Platform::Rect frame = Platform::AdjustWindowRect(Platform::Rect{}, window.Style());
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    // Held at zero before the cast: a cx of 10 with a 16 wide frame gives -6, which would become a
    // huge unsigned width.
    auto width = static_cast<uint32_t>(std::max(record.cx - frameWidth, 0));
    auto height = static_cast<uint32_t>(std::max(record.cy - frameHeight, 0));
    // Height is passed before width here.
    App::ClampClientSize(height, width);
    record.cx = static_cast<int>(width) + frameWidth;
    record.cy = static_cast<int>(height) + frameHeight;
}

void OnFrameMove(Platform::Device&, double time, float elapsed)
{
    static bool entered = false;
    if (!entered) {
        entered = true;
        Network::SendTestingStatus(L"EnterFrameLoop");
    }
    Network::TestingMaster* master = Network::GetTestingMaster();
    // Input the link brought last frame has been handled by now: after this frame's tick
    // the link is told what the in-game UI shows.
    const bool inputTaken = master && master->TakeInputTaken();
    // Input that arrives in this poll is reported after the next frame's tick, since the flag was
    // taken beforehand.
    if (master) master->Poll(Platform::Dxut::GetWindow());
    Renderer::GetRenderer().GetScene().time.value = static_cast<float>(time);
    Audio::GetAudioDevice().Update(elapsed);
    App::Application::Instance().Tick();
    const auto* inGame = dynamic_cast<const States::InGameState*>(States().inGame.get());
    if (inputTaken && inGame && inGame->Ui()) {
        master->SendStatus(L"ShownControls", inGame->ShownControls());
        if (const std::wstring passive = inGame->PassiveView(); !passive.empty()) master->SendStatus(L"PassiveView", passive);
        if (const std::wstring world = inGame->WorldView(); !world.empty()) {
            master->SendStatus(L"WorldView", world);
            master->SendStatus(L"InventoryView", inGame->InventoryView());
        }
    }
}

HRESULT OnFrameRender(Platform::Device& device, double time, float elapsed)
{
    device.Clear(Platform::D3DCLEAR_TARGET | Platform::D3DCLEAR_ZBUFFER | Platform::D3DCLEAR_STENCIL, 0, 1.0f, 0);
    const HRESULT begun = device.BeginScene();
    // No scene was begun, so EndScene is not called on this path.
    if (Platform::Failed(begun)) return begun;
    const auto* inGame = dynamic_cast<const States::InGameState*>(States().inGame.get());
    // The scene is skipped when one panel covers it; the application still draws.
    if (!(inGame && inGame->OnePanelFillsScreen())) Renderer::GetRenderer().RenderFrame(elapsed);
    App::Application::Instance().Render(device, time, static_cast<double>(elapsed));
    const HRESULT ended = device.EndScene();
    // The picture the testing link asked for: this frame as it will be presented.
    if (Network::TestingMaster* master = Network::GetTestingMaster(); master && master->PictureRequested())
        master->SendPicture(Renderer::EncodeBackBuffer(device));
    return ended;
}

// Run calls this before it creates the window and the device, so the first messages and the
// device's creation already reach these handlers.
void SetDriverCallbacks()
{
    namespace Dxut = Platform::Dxut;
    Dxut::SetCallbackDeviceCreated(OnDeviceCreated);
    Dxut::SetCallbackDeviceReset(OnDeviceReset);
    Dxut::SetCallbackDeviceLost(OnDeviceLost);
    Dxut::SetCallbackDeviceDestroyed(OnDeviceDestroyed);
    Dxut::SetCallbackMsgProc(OnWindowMessage);
    Dxut::SetCallbackFrameRender(OnFrameRender);
    Dxut::SetCallbackFrameMove(OnFrameMove);
    // A new texture quality reaches every loaded texture by loading it again.
    Renderer::GetRenderer().reloadTextures = [] { Resource::GetGraphicsResourceManager().ReloadResources(); };
}

}  // namespace Startup
