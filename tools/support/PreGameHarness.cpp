#include "support/PreGameHarness.h"

#include "Resource/ResourceManager.h"
#include "app/LoadingState.h"
#include "Resource/GraphicsResourceManager.h"
#include "file/FileAccess.h"
#include "ingameui/hud/MessageList.h"
#include "platform/Text.h"
#include "settings/GameConfig.h"
#include "settings/options/GraphicsSource.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/layout/UiConstants.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <random>

namespace Tools {

namespace {

constexpr const wchar_t* kFonts[] = {L"Art/2DArt/Fonts/Quillon-Regular.ttf", L"Art/2DArt/Fonts/Quillon-Bold.ttf",
                                     L"Art/2DArt/Fonts/Quillon-Italic.ttf", L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
                                     L"Art/2DArt/Fonts/PraetoriaSemiBold.ttf"};

// Turns a failed result into an exception that names the step, such as "device reset failed".
void Check(Platform::HRESULT result, const char* what)
{
    if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

// create_directory returns false when the folder is already there, so the loop goes on to the next
// number; other failures throw. With run 7 the names are dkr-pregame-7-0, dkr-pregame-7-1 and so
// on. The random part keeps processes apart, the atomic counter the harnesses within one.
std::filesystem::path NewDocumentsFolder()
{
    static std::atomic<uint32_t> counter{0};
    static const uint32_t run = std::random_device{}();
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        const std::filesystem::path path =
            base / ("dkr-pregame-" + std::to_string(run) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(path)) return path;
    }
}

}  // namespace

// Keeps a record of each connection, but only the latest session. withLogin has to be read before
// the move at the end, which leaves session null.
void RecordingInGameState::ConnectToInstance(const Network::InstanceTicket& ticket, const std::wstring& characterName,
                                             std::unique_ptr<Network::LoginSession> session)
{
    Received r;
    r.ticket = ticket.ticket;
    r.areaHash = ticket.areaHash;
    r.characterName = characterName;
    r.keyBlock = ticket.keyBlock.bytes;
    r.withLogin = static_cast<bool>(session);
    received.push_back(std::move(r));
    login = std::move(session);
}

// Logged as text, so that order and size can be compared at once: 800 by 600 gives "create
// 800x600".
void RecordingBackdrop::Create(uint32_t width, uint32_t height)
{
    calls.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
}

void RecordingBackdrop::Resize(uint32_t width, uint32_t height)
{
    calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
}

// An empty path means a new temporary folder, which the destructor deletes; a folder given by the
// caller is left in place.
PreGameHarness::PreGameHarness(const std::filesystem::path& documents)
    : documents_(documents.empty() ? NewDocumentsFolder() : documents), ownDocuments_(documents.empty()),
      manager_(App::GameStateManager::Instance())
{
    // Copied at once, since the setenv below may invalidate the pointer. The flag tells a variable
    // that was unset from one that was empty.
    if (const char* before = std::getenv("DUSKREACH_DOCUMENTS")) {
        previousDocuments_ = before;
        hadDocuments_ = true;
    }
    setenv("DUSKREACH_DOCUMENTS", documents_.c_str(), 1);
    // The settings of the fresh folder: every default.
    Settings::GameConfig::DropInstance();
    Settings::GameConfig::Instance();

    for (const wchar_t* path : kFonts)
        fonts_.push_back(Platform::AddFontMemResource(File::OpenFileStream(path)->Bytes()));
    UI::UIManager& ui = UI::GetUIManager();
    // The UI manager outlives the harness, so a later harness in the same process may find the
    // settings loaded.
    if (!ui.IsReady() && ui.LoadUISettings(L"Metadata/UI/UISettings.xml") != UI::kSettingsLoaded)
        throw std::runtime_error("cannot load the UI settings");
    // Read the image definitions again: a test before may have read none.
    UI::ClearImageDefinitions();
    ui.SetScreenSize(kWidth, kHeight);
    ui.UpdateScale();
    const Platform::SurfaceDescription backBuffer{kWidth, kHeight, Platform::D3DFMT_A8R8G8B8, 0};
    Check(device_.Reset(backBuffer), "device reset");
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device_);
    resources.OnDeviceReset(device_);
    Check(ui.OnDeviceCreated(device_), "sprite batch creation");
    Check(ui.OnDeviceReset(device_, device_.BackBuffer()), "sprite batch reset");
    // Messages left in the queue by earlier code would otherwise be delivered in the first frame.
    Platform::ClearMessageQueue();
    Platform::SetMainWindow(&window_);
    // The procedure holds this, so the destructor must take it off the window.
    window_.SetProcedure([this](Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                Platform::LPARAM lParam) -> intptr_t {
        manager_->HandleMessage(&window, message, wParam, lParam);
        return 0;
    });

    caps_.maxAnisotropy = 16;
    caps_.backBufferFormatUsable = true;
    caps_.displayModes = {{800, 600}, {1280, 720}, {1920, 1080}};
    caps_.multisamples = {{0, 0}, {1, 0}};
    Settings::GraphicsSource source;
    // Asks for the instance at each call instead of keeping a reference, which would dangle once
    // the config is dropped.
    source.applied = [] { return Settings::GameConfig::Instance().GetDisplaySettings(); };
    source.capabilities = [this]() -> const Renderer::DeviceCapabilities* { return &caps_; };
    source.adapters = [] { return std::vector<Settings::AdapterChoice>{{0, L"Headless Adapter", L"headless"}}; };

    Renderer::RenderSystem& renderer = Renderer::GetRenderer();
    preGame_ = std::make_shared<States::PreGameState>(renderer);
    preGame_->SetGraphicsSource(source);
    backdrop_ = std::make_shared<RecordingBackdrop>();
    preGame_->SetBackdrop(backdrop_);
    preGame_->SetScreenshotAction([this] { ++screenshots_; });
    login_ = std::make_shared<States::LoginState>();
    select_ = std::make_shared<States::SelectCharacterState>();
    create_ = std::make_shared<States::CreateCharacterState>();
    inGame_ = std::make_shared<RecordingInGameState>(renderer);
    createAccount_ = std::make_shared<States::CreateAccountState>();
    changePassword_ = std::make_shared<States::ChangePasswordState>();
    // The list's type is spelled out because the pointers are of different classes and it could
    // not be deduced. Registration comes before the device calls below, which reach the states
    // through the manager.
    for (const App::GameStatePtr& state : std::initializer_list<App::GameStatePtr>{
             preGame_, login_, select_, create_, inGame_, createAccount_,
             std::make_shared<States::DeleteCharacterState>(), changePassword_, std::make_shared<App::WaitingState>()})
        App::RegisterState(*manager_, state);
    Check(manager_->OnDeviceCreated(device_, backBuffer), "states' device creation");
    Check(manager_->OnDeviceReset(device_, backBuffer), "states' device reset");
}

PreGameHarness::~PreGameHarness()
{
    // The states are left while the window, the device and the UI still exist, and only then taken
    // out of the registry.
    manager_->ExitAll();
    manager_->ClearRegistry();
    window_.SetProcedure(nullptr);
    Platform::SetMainWindow(nullptr);
    Platform::ClearMessageQueue();
    preGame_.reset();
    inGame_.reset();
    UI::UIManager& ui = UI::GetUIManager();
    ui.OnDeviceLost();
    ui.OnDeviceDestroyed();
    Resource::CollectGarbage(0);
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceLost();
    resources.OnDeviceDestroyed();
    for (const Platform::FontHandle font : fonts_) Platform::RemoveFontMemResource(font);
    Settings::GameConfig::DropInstance();
    // The pre-game layout's constants and the content's image definitions go with it.
    UI::ClearUiConstants();
    UI::ClearImageDefinitions();
    // A variable that was not set must be removed again, not left as an empty string.
    if (hadDocuments_)
        setenv("DUSKREACH_DOCUMENTS", previousDocuments_.c_str(), 1);
    else
        unsetenv("DUSKREACH_DOCUMENTS");
    // The overload with an error code is used because an exception leaving a destructor would end
    // the process.
    std::error_code ignored;
    if (ownDocuments_) std::filesystem::remove_all(documents_, ignored);
}

// Puts the message log on the harness's clock. Without a log it does nothing, so it has to be
// called again whenever one is made.
void PreGameHarness::TieLogClock()
{
    if (UI::MessageList* log = preGame_->MessageLog()) log->SetTickSource([this] { return Now(); });
}

void PreGameHarness::Enter()
{
    App::SwitchState(preGame_, *manager_);
    TieLogClock();
}

// Messages go first, so that input posted before the call acts in this same frame; the clock moves
// before the update, which sees the new time.
void PreGameHarness::Frame(uint32_t ms)
{
    for (Platform::Message message; Platform::PeekMessage(message, true);) {
        Platform::TranslateMessage(message);
        Platform::DispatchMessage(message);
    }
    now_ += ms;
    // Used only for comparing addresses: the update may destroy this log.
    UI::MessageList* before = preGame_->MessageLog();
    manager_->Update(now_, ms);
    // A state entered again made a new log.
    if (preGame_->MessageLog() != before) TieLogClock();
}

// Rounds up to whole frames: if kFrameMs were 16, Run(40) would play three frames, 48 ms, and
// Run(0) none.
void PreGameHarness::Run(uint32_t ms)
{
    for (uint32_t passed = 0; passed < ms; passed += kFrameMs) Frame(kFrameMs);
}

// One call is one half of a key press; a full press takes a call with down true and another with
// false.
void PreGameHarness::Key(Platform::WPARAM key, bool down)
{
    Platform::PostKey(&window_, key, down, false);
    Frame();
}

void PreGameHarness::Char(Platform::WPARAM character)
{
    Platform::PostMessage(&window_, Platform::WM_CHAR, character, 0);
    Frame();
}

// The condition is tested before the time limit, so one that already holds plays no frame, and one
// met in the last frame still counts. The limit is ten seconds of real time, and the short sleep
// gives other threads a chance to finish their work.
bool PreGameHarness::RunUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Clicks the middle of the control, cut to whole pixels: edges at 100 and 201 give x = 150.
void PreGameHarness::Click(const UI::Control& control)
{
    const UI::RectF rect = control.GetScreenRect();
    const int x = static_cast<int>((rect.left + rect.right) * 0.5f);
    const int y = static_cast<int>((rect.top + rect.bottom) * 0.5f);
    Platform::PostClick(&window_, x, y);
    Frame();
}

void PreGameHarness::Draw()
{
    Check(device_.BeginScene(), "BeginScene");
    Check(device_.Clear(Platform::D3DCLEAR_TARGET | Platform::D3DCLEAR_ZBUFFER, 0xFF202830u, 1.0f, 0), "Clear");
    device_.SetRenderState(Platform::D3DRS_SRGBWRITEENABLE, 1);
    // The manager takes seconds: 1500 ms on the clock becomes 1.5. The step is a nominal frame
    // whatever Frame was last given, and drawing does not move the clock.
    manager_->Render(device_, double(now_) / 1000.0, double(kFrameMs) / 1000.0);
    Check(device_.EndScene(), "EndScene");
    Check(device_.Present(), "Present");
}

}  // namespace Tools
