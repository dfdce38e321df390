// The main routine: start-up in a fixed order, the main loop, and shut-down.
#include "app/Application.h"
#include "app/CrashInfo.h"
#include "app/Log.h"
#include "app/ProgramOptions.h"
#include "app/Registration.h"
#include "app/Strings.h"
#include "app/startup/Preload.h"
#include "app/startup/Startup.h"

#include "Resource/Exception.h"
#include "actions/ActionRegistration.h"
#include "animation/AnimatedRegistration.h"
#include "animation/GraphicsResources.h"
#include "audio/AudioDevice.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "ingame/InGameState.h"
#include "network/LoginHandshake.h"
#include "network/TestingMaster.h"
#include "ingameui/ClientItemRegistration.h"
#include "items/ItemRegistration.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/registries/ClientComponentFactories.h"
#include "patching/PatchWindow.h"
#include "patching/PatchWindowPainter.h"
#include "platform/gfx/gl/GlContext.h"
#include "patching/PatchingSession.h"
#include "platform/Dxut.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/Process.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "pregame/PreGameStates.h"
#include "renderer/Renderer.h"
#include "scripting/ClientObjectTypes.h"
#include "settings/GameConfig.h"
#include "shaders/EffectFeatureRegistry.h"
#include "shaders/ShaderSystem.h"
#include "skillvisuals/SkillVisualRegistration.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace Startup {

namespace {

// A registration whose start and end are logged ("Registered " / "Unregistered " +
// what), the end once the registration itself is gone.
template <class Held> std::shared_ptr<void> Logged(std::unique_ptr<Held> registration, const std::wstring& what)
{
    auto marker = std::make_shared<Utility::Registration>(what);
    return std::shared_ptr<void>(registration.release(), [marker](void* held) mutable {
        delete static_cast<Held*>(held);
        marker.reset();
    });
}

}  // namespace

namespace {

using Utility::LogLevel;
using Utility::LogMessage;
namespace Options = Utility::Options;

constexpr const wchar_t* kPackPath = L"Content.dskp";
constexpr const char* kDefaultPatchPort = "12995";
// The login-server hosts, one of which is the default patch server.
constexpr const char* kLoginHosts[] = {"login1.duskreach.example", "login2.duskreach.example",
                                       "login3.duskreach.example"};
constexpr int kIconResource = 101;
constexpr int kCursorResource = 102;
constexpr uint32_t kPreviousProcessWaitMs = 5000;

void Info(const std::wstring& text, uint32_t site)
{
    LogMessage(text, site, LogLevel::Info);
}

// What the main routine builds, released in the reverse order of building whatever
// way the routine ends: the preloaded assets, the factory registrations, the pack, the
// command line and its table, and last the log.
class Spine {
public:
    ~Spine()
    {
        if (!preloaded.Empty()) Info(L"Releasing preloaded assets", 0x1020);
        preloaded.Clear();
        while (!registrations.empty()) registrations.pop_back();
        Renderer::GetRenderer().programLibrary.shaderSystem = nullptr;
        shaders.reset();
        if (pack) {
            File::SetProcessPack(nullptr);
            pack.reset();
            Info(L"Closed " + std::wstring(kPackPath), 0x1021);
        }
        commandLine.reset();
        optionTable.reset();
        Info(L"Shut down", 0x1022);
        Utility::SetCurrentLog(nullptr);
        log.reset();
    }

    std::unique_ptr<Utility::Log> log;
    std::unique_ptr<Utility::OptionTable> optionTable;
    std::unique_ptr<Utility::CommandLine> commandLine;
    std::unique_ptr<File::PackFile> pack;
    // Until the renderer object owns it, the shader system lives here, from after the
    // device's creation to the end.
    std::unique_ptr<Renderer::ShaderSystem> shaders;
    // Every factory registration in the order made; undone from the back.
    std::vector<std::shared_ptr<void>> registrations;
    PreloadedAssets preloaded;
};

std::wstring ProgramName(int argc, const char* const* argv)
{
    if (argc < 1 || !argv[0]) return L"duskreach";
    return Platform::WideFromUtf8(std::filesystem::path(argv[0]).filename().string());
}

// The three pack-file errors the user is told about; caption "Error", exit 1.
int PackError(const std::wstring& text)
{
    Platform::ShowMessageBox(text, L"Error");
    return 1;
}

int Run(Spine& spine, int argc, const char* const* argv)
{
    // 1. The account name goes into crash reports from the start.
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    App::CrashInfo::SetUser(config.GetUsername());

    // 2. The main thread's file log; without it the console log keeps the lines.
    try {
        spine.log = std::make_unique<Utility::Log>("Client");
        spine.log->SetProcessId(Platform::ProcessId());
        Utility::SetCurrentLog(spine.log.get());
    } catch (const std::runtime_error&) {
    }
    Info(L"Starting Duskreach", 0x1001);
    // The settings were read before the log opened: what their load warned of goes in too.
    if (spine.log)
        for (const std::wstring& note : config.LoadNotes()) LogMessage(note, 0x2A01, LogLevel::Warn);

    // 3-4. Sockets need no start-up here. Caught exceptions go to a message box.
    // Interrupt and terminate signals close the window, as a user closing it would.
    Platform::InstallCloseSignals();
    ErrorCallback = ShowExceptionMessage;
    // Every message box goes into the log as well as before the person.
    Platform::SetMessageBoxLog([](const Platform::MessageBoxRecord& box) {
        Utility::LogMessage(box.caption.empty() ? box.text : box.caption + L": " + box.text, 0x1017,
                            Utility::LogLevel::Crit);
    });

    // 5-7. The command line and the patch-server defaults.
    spine.optionTable = std::make_unique<Utility::OptionTable>(Utility::BuildProgramOptionTable(ProgramName(argc, argv)));
    Platform::ClassicSrand(static_cast<uint32_t>(std::time(nullptr)));
    std::string patchHost = kLoginHosts[Platform::ClassicRand() % 3];
    std::string patchPort = kDefaultPatchPort;
    // The patch server's credentials: a setting with the built-in default, never logged.
    std::wstring patchAuth = config.GetPatchingAuth();
    Utility::RegisterLogSecret(patchAuth);
    // The login key agreement's static keys: a folder the settings name, else the
    // built-in ones.
    if (const std::wstring keyFolder = config.GetLoginKeyFolder(); !keyFolder.empty()) {
        try {
            Network::UseHandshakeKeys(Network::ReadHandshakeKeys(Platform::Utf8FromWide(keyFolder)));
        } catch (const std::runtime_error& error) {
            Platform::ShowMessageBox(Platform::WideFromUtf8(error.what()), L"Error");
            return 1;
        }
    }
    try {
        spine.commandLine = std::make_unique<Utility::CommandLine>(*spine.optionTable, argc, argv);
        const Utility::CommandLine& line = *spine.commandLine;
        if (line.IsSet(Options::Fail)) throw std::runtime_error("Successfully failing");
        if (line.IsSet(Options::PatchingServer)) {
            const HostAndPort server = SplitPatchingServer(line.GetValue(Options::PatchingServer), kDefaultPatchPort);
            patchHost = server.host;
            patchPort = server.port;
        }
        if (line.IsSet(Options::PatchingAuth)) {
            // Masked where the argument shows, never by its text: a short password would
            // mask every word that holds it.
            patchAuth = line.GetValue(Options::PatchingAuth);
        }
        const bool noSound = line.IsSet(Options::NoSound);
        Audio::SetAudioFlags(noSound, !noSound && line.IsSet(Options::SoftwareAudio));
    } catch (const Utility::CommandLineFormatIncorrect& error) {
        Platform::ShowMessageBox(Platform::WideFromUtf8(error.what()) + L"\n" + spine.optionTable->Usage(),
                                 L"Command Line format error");
        return 1;
    }
    const Utility::CommandLine& line = *spine.commandLine;

    // 8. Wait for the patcher that started us to end.
    if (line.IsSet(Options::PrevProcId)) {
        const int32_t previous = line.GetInt(Options::PrevProcId);
        Info(L"Waiting for process " + std::to_wstring(previous) + L" to exit", 0x1002);
        if (Platform::WaitForProcessExit(previous, kPreviousProcessWaitMs) == Platform::ProcessWait::TimedOut) {
            Platform::ShowMessageBox(L"Timed out waiting for patching process to exit.", L"Error");
            return 1;
        }
    }

    // 9. The testing master link, which also hears the frame clock's reports.
    Network::CreateTestingMaster(line);
    if (Network::TestingMaster* master = Network::GetTestingMaster()) master->SetControlQuery(AnswerControlQuery);
    App::Application::Instance().SetReportSink(
        [](const std::wstring& report) { Network::SendTestingStatus(L"PerformanceStats", report); });

    // 11. The pack file. Without the patcher nothing could fill a new empty pack, so a
    // missing one is reported instead of created.
    const bool patching = !line.IsSet(Options::NoPatch);
    try {
        if (!patching && !File::PathExists(kPackPath))
            throw File::FileNotFound(Utility::NarrowString(kPackPath), 2);
        spine.pack = File::PackFile::Open(kPackPath, false);
    } catch (const File::InvalidPackFormat& error) {
        return PackError(error.FormatNumber() != 0
                             ? L"Content.dskp is an unsupported version. Delete the pack file and redownload the assets."
                             : L"Content.dskp is not a pack file.");
    } catch (const File::CorruptPackFile&) {
        return PackError(L"Content.dskp is not a pack file.");
    } catch (const File::FileNotFound&) {
        return PackError(L"Unable to open Content.dskp. You might have another copy of the game already running.");
    }
    File::SetProcessPack(spine.pack.get());
    Info(L"Opened " + std::wstring(kPackPath), 0x1004);

    // 12. The patcher.
    if (patching) {
        std::vector<std::wstring> arguments;
        for (int i = 0; i < argc; ++i) arguments.push_back(Platform::WideFromUtf8(argv[i] ? argv[i] : ""));
        // On OpenGL the window is drawn on its own thread, which borrows the context until
        // the window is gone.
        const bool drawn = Platform::Gl::OpenBackend() != Platform::Gl::Backend::Headless;
        Patching::PatchWindow::Options windowOptions;
        if (drawn) {
            Platform::Gl::ReleaseCurrent();
            windowOptions.face = std::make_unique<Patching::DrawnPatchWindow>();
        }
        struct ContextBack {
            bool drawn;
            ~ContextBack()
            {
                if (drawn && !Platform::Gl::MakeCurrent())
                    Info(L"The OpenGL context could not be taken back from the patch window", 0x1011);
            }
        } contextBack{drawn};
        Patching::PatchWindow window(std::move(windowOptions));
        Patching::PatchRunSettings settings;
        settings.downloading.cancel = &window.CancelFlag();
        const bool goOn = Patching::PatchingSession::Run(arguments, patchHost, patchPort, L"~", window, spine.pack,
                                                         Utility::NarrowString(patchAuth), settings);
        File::SetProcessPack(spine.pack.get());
        if (window.Closed()) return Patching::PatchWindow::kClosedExitCode;
        // A run that failed is not a stop the patcher asked for: the caller hears it.
        if (!goOn) return window.ErrorShown() ? 1 : 0;
        Network::SendTestingStatus(L"PatchingComplete");
    }

    // 14-15. The factory registrations.
    const uint64_t startTime = App::GetTimeMs();
    spine.registrations.push_back(Actions::RegisterActionTypes());
    spine.registrations.push_back(Skills::SkillVisualRegistration());
    spine.registrations.push_back(Items::RegisterItemObjectTypes());
    spine.registrations.push_back(UI::RegisterClientItemObjectTypes());
    spine.registrations.push_back(std::shared_ptr<Game::ObjectTypeRegistration>(
        Game::RegisterObjectTypes().release(), [](Game::ObjectTypeRegistration* registration) {
            delete registration;
            Info(L"Unregistered object types", 0x1009);
        }));
    Info(L"Registered object types", 0x1005);
    spine.registrations.push_back(Logged(Game::InstallClientComponentFactories(), L"client component factories"));
    spine.registrations.push_back(Logged(Game::RegisterClientObjectTypes(), L"client object types"));
    spine.registrations.push_back(Logged(Game::RegisterAnimatedObjectTypes(), L"animated object types"));
    spine.registrations.push_back(
        Logged(Animation::RegisterClientAnimatedObjectTypes(), L"client animated object types"));

    Renderer::InstallEffectFeatureFinder(Animation::GetTexture, Animation::GetMaterial);

    // 16. The game.
    if (!InitialiseGame()) {
        ShutdownGame();
        Platform::ShowMessageBox(L"Failed to initialise.", L"Duskreach");
        return 1;
    }

    // 17-19. Options read by the states and the settings.
    GameStates& states = States();
    if (line.IsSet(Options::LoginPort))
        for (const App::GameStatePtr& screen : {states.login, states.createAccount})
            static_cast<States::PreGameOverlay&>(*screen).SetLoginPort(line.GetValue(Options::LoginPort));
    if (line.IsSet(Options::GarbageGenerations)) {
        const int32_t generations = line.GetInt(Options::GarbageGenerations);
        if (generations < 1) throw std::runtime_error("Must set a garbage generations to 1 or higher");
        static_cast<States::InGameState&>(*states.inGame).SetGarbageGenerations(static_cast<uint32_t>(generations));
    }
    if (line.IsSet(Options::UseDefaults)) config.ResetToDefaults();

    // 20-24. The window and the device.
    namespace Dxut = Platform::Dxut;
    SetDriverCallbacks();
    Dxut::Init(false, false);
    const Settings::DisplaySettings display = config.GetDisplaySettings();
    Dxut::CreateWindow(L"Duskreach", kIconResource, display.width, display.height);
    if (!InitialiseRenderer()) {
        ShutdownGame();
        Platform::ShowMessageBox(L"Failed to initialise renderer subsystem.", L"Duskreach");
        return 1;
    }
    const Settings::DisplaySettings applied = AppliedDisplaySettings();
    ApplyWindowStyle(applied);
    const std::optional<Resource::ContentFailure> before = Resource::LastContentFailure();
    const HRESULT created = Dxut::CreateDevice(Dxut::DeviceSettings{applied.adapter, !applied.fullscreen,
                                                                    static_cast<uint32_t>(applied.width),
                                                                    static_cast<uint32_t>(applied.height)});
    if (Platform::Failed(created)) {
        // A main loop without a device draws nothing and never ends: the start stops here,
        // naming the file that failed the device when one did.
        const std::optional<Resource::ContentFailure> failure = Resource::LastContentFailure();
        const bool content = failure && (!before || before->serial != failure->serial);
        LogMessage(content ? Resource::ContentFailureText(*failure) : L"The device could not be created", 0x1017,
                   LogLevel::Crit);
        ShutdownGame();
        Dxut::Shutdown();
        Platform::ShowMessageBox(content ? Resource::ContentFailureText(*failure) : L"DXUTCreateDevice failed",
                                 content ? L"Error" : L"");
        return 1;
    }
    ApplyWindowStyle(applied);
    FitBorderlessWindow(applied);
    if (Platform::Window* window = Dxut::GetWindow()) {
        window->SetCursorResource(kCursorResource);
        window->BringToForeground();
    }

    // 25-27. The loading screen, the shader fragments and the preload.
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    App::SwitchState(states.loading, manager);
    Dxut::Pause(true, true);
    PumpMessages();
    spine.shaders = std::make_unique<Renderer::ShaderSystem>();
    Renderer::GetRenderer().compileQueue = &spine.shaders->queue;
    Renderer::LoadShaderFragmentFiles(*spine.shaders);
    Renderer::GetRenderer().programLibrary.shaderSystem = spine.shaders.get();
    PumpMessages();
    if (!line.IsSet(Options::NoPreload)) {
        Info(L"Preloading assets", 0x1006);
        PreloadAssets(spine.preloaded, DefaultPreloadSources(), PumpMessages);
    }

    // 28-29. The pre-game screens.
    App::SwitchState(states.preGame, manager);
    Dxut::Pause(false, false);
    const uint64_t startupMs = App::GetTimeMs() - startTime;
    Info(L"Start-up took " + std::to_wstring(startupMs) + L" ms", 0x1007);
    ReportClientResolution(AppliedDisplaySettings());
    Network::SendTestingStatus(L"StartupTime", std::to_wstring(startupMs));

    // 30. The main loop.
    Dxut::MainLoop();
    Renderer::GetRenderer().compileQueue = nullptr;

    // 31. Shut-down; the spine releases the rest.
    ShutdownGame();
    Dxut::Shutdown();
    return Dxut::GetExitCode();
}

}  // namespace

HostAndPort SplitPatchingServer(const std::wstring& value, const std::string& defaultPort)
{
    const std::string text = Utility::NarrowString(value);
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return HostAndPort{text, defaultPort};
    return HostAndPort{text.substr(0, colon), text.substr(colon + 1)};
}

int ClientMain(int argc, const char* const* argv)
{
    Spine spine;
    try {
        return Run(spine, argc, argv);
    } catch (const UserQuitException&) {
        Info(L"Quit requested", 0x1008);
        ShutdownGame();
        Platform::Dxut::Shutdown();
        return 0;
    } catch (const std::exception& error) {
        // A damaged or missing content file is no fault of the program: the person is told
        // which file it is and how to mend it, and no crash report is written.
        const std::optional<Resource::ContentFailure> failure = Resource::FindContentFailure(error);
        if (!failure) throw;
        const std::wstring text = Resource::ContentFailureText(*failure);
        LogMessage(text, 0x1018, LogLevel::Crit);
        try {
            ShutdownGame();
            Platform::Dxut::Shutdown();
        } catch (const std::exception& also) {
            LogMessage(L"Shutting down after it: " + Platform::WideFromUtf8(also.what()), 0x1018, LogLevel::Crit);
        }
        Platform::ShowMessageBox(text, L"Error");
        return 1;
    }
}

int RunWithCrashHandlers(int argc, const char* const* argv)
{
    App::InstallCrashHandlers();
    try {
        return ClientMain(argc, argv);
    } catch (...) {
        App::ReportUncaughtException();
        throw;
    }
}

}  // namespace Startup
