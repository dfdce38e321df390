// Initialisation and shut-down of the game and the renderer, the message pump, and
// the listeners of sound and display settings.
#include "app/Application.h"
#include "app/LoadingState.h"
#include "app/Log.h"
#include "app/startup/Startup.h"

#include "audio/AudioDevice.h"
#include "audio/MusicPlayer.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "ingame/InGameState.h"
#include "platform/Dxut.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "pregame/LoginScene.h"
#include "pregame/PreGameStates.h"
#include "network/TestingMaster.h"
#include "renderer/Renderer.h"
#include "settings/GameConfig.h"
#include "ui/UIManager.h"
#include "ui/UiStateScreen.h"

#include <optional>

namespace Startup {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

// Brings the game up and takes it down around state that outlives single calls: the registered
// fonts, the last applied display settings and flags for the listeners already attached.
// InitialiseGame prepares sound, fonts, UI settings and game states in that order, and a false
// return leaves the steps already done in place. InitialiseRenderer sends the configured display
// settings through ApplyDisplaySettings, the path that later changes take too, by way of the
// settings object's change list. The flags let start-up run again without attaching a listener
// twice.
constexpr const wchar_t* kFonts[] = {
    L"Art/2DArt/Fonts/Quillon-Regular.ttf",   L"Art/2DArt/Fonts/Quillon-Bold.ttf",
    L"Art/2DArt/Fonts/Quillon-Italic.ttf",    L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
    L"Art/2DArt/Fonts/PraetoriaSemiBold.ttf",
};
constexpr const wchar_t* kUISettings = L"Metadata/UI/UISettings.xml";

std::vector<Platform::FontHandle> g_fonts;
// Empty until the first ApplyDisplaySettings and again after ShutdownGame; while it is empty, the
// next apply cannot be skipped as unchanged.
std::optional<Settings::DisplaySettings> g_applied;
bool g_managerListening = false;

// Subscribes the free listeners to the settings object's change lists; its members
// are what the lists call, so each can be removed again by target and function.
struct SettingsListeners {
    void OnSoundChanged(const float& effects, const float& music, const float& dialogue)
    {
        ApplySoundVolumes(effects, music, dialogue);
    }
    // Answers with the settings put into effect, so the settings object stores those.
    void OnDisplayChanged(Settings::DisplaySettings& settings)
    {
        ApplyDisplaySettings(settings);
        settings = AppliedDisplaySettings();
    }
};
SettingsListeners g_listeners;
// Stays true through ShutdownGame, which detaches the display listener alone, so a second
// InitialiseGame does not add the sound listener again.
bool g_soundSubscribed = false;
bool g_displaySubscribed = false;

}  // namespace

GameStates& States()
{
    static GameStates states;
    return states;
}

void ShowExceptionMessage(const std::exception& error)
{
    Platform::ShowMessageBox(Platform::WideFromUtf8(error.what()), L"Exception");
}

// Looks at the queue first without removing, so a quit message already at its head throws before
// anything is dispatched. A quit message met later is removed and dispatched, and then ends the
// loop with the throw. An empty queue returns normally.
void PumpMessages()
{
    Platform::Message message;
    if (!Platform::PeekMessage(message, false)) message.message = 0;
    while (message.message != Platform::WM_QUIT) {
        if (!Platform::PeekMessage(message, true)) return;
        Platform::DispatchMessage(message);
    }
    throw UserQuitException();
}

void ApplySoundVolumes(float effects, float music, float dialogue)
{
    Audio::AudioDevice& audio = Audio::GetAudioDevice();
    audio.SetEffectsVolume(effects);
    audio.SetMusicVolume(music);
    audio.SetDialogueVolume(dialogue);
}

// Full-screen settings and a missing window are left alone. Otherwise mode 0 gives a framed
// window, mode 1 a borderless popup, and other modes a style of 0.
void ApplyWindowStyle(const Settings::DisplaySettings& settings)
{
    Platform::Window* window = Platform::Dxut::GetWindow();
    if (!window || settings.fullscreen) return;
    const uint32_t style = settings.windowMode == 0   ? Platform::WS_OVERLAPPEDWINDOW
                           : settings.windowMode == 1 ? (Platform::WS_POPUP | Platform::WS_VISIBLE)
                                                      : 0u;
    if (style == window->Style()) return;
    window->SetStyle(style);
    // Windows caches frame data, so a new style needs SWP_FRAMECHANGED to show; the zero position
    // and size are ignored because of SWP_NOMOVE and SWP_NOSIZE.
    window->SetWindowPos(0, 0, 0, 0,
                         Platform::SWP_SHOWWINDOW | Platform::SWP_FRAMECHANGED | Platform::SWP_NOZORDER |
                             Platform::SWP_NOMOVE | Platform::SWP_NOSIZE);
}

void FitBorderlessWindow(const Settings::DisplaySettings& settings)
{
    Platform::Window* window = Platform::Dxut::GetWindow();
    if (!window || settings.fullscreen || settings.windowMode != 1) return;
    const Platform::Rect rect = window->WindowRect();
    const int width = Platform::GetSystemMetrics(Platform::SM_CXSCREEN);
    const int height = Platform::GetSystemMetrics(Platform::SM_CYSCREEN);
    if (rect.right - rect.left == width && rect.bottom - rect.top == height) return;
    // At the screen's corner: the whole screen, not a screen's size from where the
    // window stood, partly off it.
    window->SetWindowPos(0, 0, width, height,
                         Platform::SWP_SHOWWINDOW | Platform::SWP_FRAMECHANGED | Platform::SWP_NOZORDER);
}

void ApplyDisplaySettings(const Settings::DisplaySettings& settings)
{
    if (g_applied && g_applied->Equals(settings)) return;
    ProgramResizes() = true;
    ApplyWindowStyle(settings);
    Renderer::GetRenderer().ApplyDisplaySettings(settings);
    // Repeated in case the renderer's call altered the style; when the style still matches, this
    // returns without touching the window. FitBorderlessWindow comes after it so that it measures
    // the window in its final style.
    ApplyWindowStyle(settings);
    FitBorderlessWindow(settings);
    // Recorded after the renderer has taken the settings, so an exception from it leaves the
    // previous record and a retry is not skipped.
    g_applied = settings;
    ProgramResizes() = false;
    ReportClientResolution(settings);
}

// Sends the two numbers with one space between them, e.g. "1280 720".
void ReportClientResolution(const Settings::DisplaySettings& settings)
{
    Network::SendTestingStatus(L"ClientResolution",
                               std::to_wstring(settings.width) + L" " + std::to_wstring(settings.height));
}

Settings::DisplaySettings AppliedDisplaySettings()
{
    return g_applied.value_or(Settings::GameConfig::Instance().GetDisplaySettings());
}

bool InitialiseGame()
{
    Audio::GetAudioDevice();
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    ApplySoundVolumes(config.GetSoundEffectsVolume(), config.GetMusicVolume(), config.GetDialogueVolume());
    if (!g_soundSubscribed) {
        config.SoundVolumesChanged.Add(&g_listeners, &SettingsListeners::OnSoundChanged);
        g_soundSubscribed = true;
    }

    // A missing or unreadable font file ends the initialisation like unreadable UI
    // settings do, instead of escaping as an exception.
    std::vector<std::unique_ptr<File::FileStream>> streams;
    // Opens the whole list before registering any font, so a failed open returns with g_fonts
    // unchanged. The streams also stay in list order, which lets the next loop use one index for
    // both.
    for (const wchar_t* path : kFonts) {
        try {
            streams.push_back(File::OpenFileStream(path));
        } catch (const std::runtime_error& error) {
            LogMessage(L"Cannot open the font " + std::wstring(path) + L": " + Platform::WideFromUtf8(error.what()),
                       0x1011, LogLevel::Crit);
            return false;
        }
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        const Platform::FontHandle handle = Platform::AddFontMemResource(streams[i]->Bytes());
        // A zero handle means the bytes were not accepted as a font; start-up goes on without it,
        // unlike with a file that cannot be opened.
        if (handle == 0) {
            LogMessage(L"Not a font file: " + std::wstring(kFonts[i]), 0x1012, LogLevel::Warn);
            continue;
        }
        g_fonts.push_back(handle);
    }

    if (const int result = UI::GetUIManager().LoadUISettings(kUISettings); result != 0) {
        LogMessage(L"Cannot read " + std::wstring(kUISettings) + L" (" + std::to_wstring(result) + L")", 0x1013,
                   LogLevel::Crit);
        return false;
    }
    // The simple states' screens are UI roots, sized to the base resolution just read.
    UI::InstallStateScreenFactory();

    Renderer::RenderSystem& renderer = Renderer::GetRenderer();
    GameStates& s = States();
    // Kept under its concrete type until SetBackdrop has been called, then moved into the base
    // pointer. Before ::, name lookup ignores functions, so States::PreGameState finds the
    // namespace although States() is also in scope.
    auto preGame = std::make_shared<States::PreGameState>(renderer);
    preGame->SetBackdrop(std::make_shared<States::LoginSceneBackdrop>(renderer));
    s.preGame = std::move(preGame);
    s.inGame = std::make_shared<States::InGameState>(renderer);
    s.escape = std::make_shared<States::EscapeState>();
    s.areaLoading = std::make_shared<States::AreaLoadingState>();
    s.loading = std::make_shared<App::LoadingState>();
    s.waiting = std::make_shared<App::WaitingState>();
    s.login = std::make_shared<States::LoginState>();
    s.createAccount = std::make_shared<States::CreateAccountState>();
    s.selectCharacter = std::make_shared<States::SelectCharacterState>();
    s.createCharacter = std::make_shared<States::CreateCharacterState>();
    s.deleteCharacter = std::make_shared<States::DeleteCharacterState>();
    s.changePassword = std::make_shared<States::ChangePasswordState>();

    App::GameStateManager& manager = *App::GameStateManager::Instance();
    for (const auto& state : {s.preGame, s.inGame, s.escape, s.areaLoading, s.loading, s.waiting, s.login,
                              s.createAccount, s.selectCharacter, s.createCharacter, s.deleteCharacter,
                              s.changePassword})
        App::RegisterState(manager, state);
    // The manager is the application's one listener for the process's life.
    if (!g_managerListening) {
        App::Application::Instance().AddListener(App::GameStateManager::Instance().get());
        g_managerListening = true;
    }
    LogMessage(L"Game initialised", 0x1014, LogLevel::Info);
    return true;
}

bool InitialiseRenderer()
{
    // Without devices nothing is applied or subscribed, so a failed call leaves no display state
    // behind.
    if (!Renderer::GetRenderer().EnumerateDevices()) return false;
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    ApplyDisplaySettings(config.GetDisplaySettings());
    if (!g_displaySubscribed) {
        config.DisplaySettingsChanged.Add(&g_listeners, &SettingsListeners::OnDisplayChanged);
        g_displaySubscribed = true;
    }
    return true;
}

// Tolerates a partial start: the flag guards the listener, resetting an empty state pointer does
// nothing, and g_fonts holds just what was registered.
void ShutdownGame()
{
    LogMessage(L"Shutting down the game", 0x1015, LogLevel::Info);
    if (g_displaySubscribed) {
        Settings::GameConfig::Instance().DisplaySettingsChanged.Remove(&g_listeners,
                                                                       &SettingsListeners::OnDisplayChanged);
        g_displaySubscribed = false;
    }
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    // The active states are left while the objects still exist; the registry and the pointers
    // below let go of them afterwards.
    manager.ExitAll();
    manager.ClearRegistry();
    GameStates& s = States();
    // Takes addresses, since a list of the pointers themselves would hold copies, and resetting
    // those would leave States() unchanged.
    for (App::GameStatePtr* state : {&s.preGame, &s.inGame, &s.escape, &s.areaLoading, &s.loading, &s.waiting,
                                     &s.login, &s.createAccount, &s.selectCharacter, &s.createCharacter,
                                     &s.deleteCharacter, &s.changePassword})
        state->reset();
    Renderer::GetRenderer().ReleaseSharedDrawingResources();
    Audio::GetMusicPlayer().ReleaseStreams();
    for (const Platform::FontHandle font : g_fonts) Platform::RemoveFontMemResource(font);
    g_fonts.clear();
    // Makes a later InitialiseRenderer apply its settings in full even when they equal the ones
    // used before.
    g_applied.reset();
    LogMessage(L"Game shut down", 0x1016, LogLevel::Info);
}

}  // namespace Startup
