// The UI test harness and driver.
#include "support/ui/UiHarness.h"

#include "Resource/ResourceManager.h"
#include "Resource/GraphicsResourceManager.h"
#include "file/FileAccess.h"
#include "platform/gfx/D3DXTexture.h"
#include "support/TestSupport.h"
#include "ui/UIManager.h"

#include <stdexcept>

namespace UiTest {

namespace {

// Builds the process-wide state a UI test needs, then turns driver calls into window messages that
// reach the control tree. The harness constructor replaces the working folder, main window, UI
// manager settings and graphics resources, and its destructor takes them down, so two harnesses
// must not be alive together. Driver actions post to the window's queue and pump it at once; the
// window procedure passes each message to the root and stores the answer, so hover and results are
// current when the call returns. Actions given a control path first move the mouse and check what
// the root hovers.
constexpr const wchar_t* kFonts[] = {L"Art/2DArt/Fonts/Quillon-Regular.ttf", L"Art/2DArt/Fonts/Quillon-Bold.ttf",
                                     L"Art/2DArt/Fonts/Quillon-Italic.ttf", L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
                                     L"Art/2DArt/Fonts/PraetoriaSemiBold.ttf"};

// Cuts each wide character down to one char, which keeps ASCII control names intact; it serves the
// failure texts.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

UiHarness::UiHarness() : previousFolder_(std::filesystem::current_path())
{
    // The font and settings paths below are relative, so the folder changes before the first file
    // is opened; the initialiser has already saved the old one.
    std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
    // Queue, key state and mouse capture outlive a single harness, so input left by an earlier
    // test would otherwise reach this root.
    Platform::ClearMessageQueue();
    Platform::SetKeyboardState({});
    Platform::ReleaseCapture();
    for (const wchar_t* path : kFonts) fonts_.push_back(Platform::AddFontMemResource(File::OpenFileStream(path)->Bytes()));
    // Each harness has a device of its own, whose textures go with it; the art's files
    // stay the same, so their decoded levels are kept for the program (building the
    // in-game UI's panels spent most of its time making the art's mip levels again).
    Platform::KeepMadeTextures(true);

    UI::UIManager& manager = UI::GetUIManager();
    manager.Reset();
    EXPECT_EQ(manager.LoadUISettings(L"Metadata/UI/UISettings.xml"), UI::kSettingsLoaded);
    // The controls under test stand on a layout of their own, whatever base the sample
    // content's layouts are written for.
    manager.SetBaseResolution(kBaseWidth, kBaseHeight);
    // The device gets its back buffer before the resource manager and the UI manager are told of
    // it, as both receive the device and the latter also its back buffer.
    EXPECT_EQ(device_.Reset(Platform::SurfaceDescription{kWidth, kHeight, Platform::D3DFMT_A8R8G8B8, 0}), Platform::S_OK);
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device_);
    resources.OnDeviceReset(device_);
    EXPECT_EQ(manager.OnDeviceCreated(device_), Platform::S_OK);
    EXPECT_EQ(manager.OnDeviceReset(device_, device_.BackBuffer()), Platform::S_OK);

    root_ = std::make_unique<UI::UIRoot>();
    root_->OnScreenResized(&device_);
    previousMain_ = Platform::MainWindow();
    Platform::SetMainWindow(&window_);
    // The procedure captures this, so the destructor must clear it. A message arriving without a
    // root counts as not handled; the window gets 0 either way, and the root's answer is kept only
    // in last_ and results_.
    window_.SetProcedure([this](Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                Platform::LPARAM lParam) -> intptr_t {
        last_ = root_ && root_->HandleMessage(&window, message, wParam, lParam);
        results_.push_back(last_);
        return 0;
    });
}

UiHarness::~UiHarness()
{
    // Cut off first, so that nothing sent to the window during teardown enters a root that is
    // being destroyed.
    window_.SetProcedure(nullptr);
    Platform::ReleaseCapture();
    // The root goes while the manager and the device are still up; the device is then lost before
    // it is destroyed, for the UI manager and the resource manager alike.
    root_.reset();
    UI::UIManager& manager = UI::GetUIManager();
    manager.OnDeviceLost();
    manager.OnDeviceDestroyed();
    Resource::CollectGarbage(0);
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceLost();
    resources.OnDeviceDestroyed();
    manager.Reset();
    Platform::SetMainWindow(previousMain_);
    Platform::ClearMessageQueue();
    Platform::SetKeyboardState({});
    for (const Platform::FontHandle font : fonts_) Platform::RemoveFontMemResource(font);
    std::filesystem::current_path(previousFolder_);
}

UI::Control& UiHarness::Find(const std::wstring& path)
{
    if (path.empty()) return RootFrame();
    UI::Control* found = RootFrame().FindChildByPath(path);
    if (!found) {
        // The failure is recorded even if a caller catches the exception, which is needed because
        // there is no control to return a reference to.
        ADD_FAILURE() << "no control " << Narrow(path);
        throw std::runtime_error("no control " + Narrow(path));
    }
    return *found;
}

void UiHarness::Pump()
{
    // Runs until the queue is empty, so messages posted during dispatch are handled in the same
    // call. Translation queues the WM_CHAR of a key press, which a later pass then delivers.
    for (Platform::Message message; Platform::PeekMessage(message, true);) {
        Platform::TranslateMessage(message);
        Platform::DispatchMessage(message);
    }
}

std::vector<bool> UiHarness::TakeResults()
{
    return std::exchange(results_, {});
}

void UiHarness::DrawFrame(uint32_t elapsedMilliseconds)
{
    root_->Update(elapsedMilliseconds);
    EXPECT_EQ(device_.BeginScene(), Platform::S_OK);
    root_->Render();
    EXPECT_EQ(device_.EndScene(), Platform::S_OK);
    EXPECT_EQ(device_.Present(), Platform::S_OK);
}

// --- driver ---

Platform::Point UiDriver::CentreOf(const UI::Control& control) const
{
    const UI::RectF rect = control.GetScreenRect();
    // The midpoint is cut to whole pixels: edges at 100 and 201 give 150.5, so 150.
    return {static_cast<int>((rect.left + rect.right) * 0.5f), static_cast<int>((rect.top + rect.bottom) * 0.5f)};
}

void UiDriver::Post(uint32_t message, Platform::WPARAM wParam, Platform::Point at)
{
    Platform::PostMouse(&ui_.Window(), message, wParam, at.x, at.y);
    ui_.Pump();
}

void UiDriver::MoveTo(int x, int y)
{
    Post(Platform::WM_MOUSEMOVE, 0, {x, y});
}

bool UiDriver::Hits(const UI::Control& control, Platform::Point at)
{
    // A real move is routed, so the hover is the root's own hit test, and the mouse stays at this
    // point for the press that follows. A hovered child counts as a hit on its parent.
    Post(Platform::WM_MOUSEMOVE, 0, at);
    const UI::Control* hover = ui_.Root().GetHover();
    if (hover && (hover == &control || hover->IsDescendantOf(&control))) return true;
    ADD_FAILURE() << "at (" << at.x << ", " << at.y << ") the mouse hits "
                  << (hover ? Narrow(hover->GetFullName()) : std::string("nothing")) << ", not "
                  << Narrow(control.GetFullName());
    return false;
}

bool UiDriver::MoveTo(const std::wstring& path)
{
    const UI::Control& control = ui_.Find(path);
    return Hits(control, CentreOf(control));
}

namespace {

// The flag is the button's held bit, sent in wParam while it is down and left out of the release.
struct ButtonMessages {
    uint32_t down, up, doubleClick;
    Platform::WPARAM flag;
};

ButtonMessages MessagesOf(int32_t button)
{
    switch (button) {
    case UI::kMouseRight:
        return {Platform::WM_RBUTTONDOWN, Platform::WM_RBUTTONUP, Platform::WM_RBUTTONDBLCLK, Platform::MK_RBUTTON};
    case UI::kMouseMiddle:
        return {Platform::WM_MBUTTONDOWN, Platform::WM_MBUTTONUP, Platform::WM_MBUTTONDBLCLK, Platform::MK_MBUTTON};
    // The left button, and also the answer for a code not listed above.
    default:
        return {Platform::WM_LBUTTONDOWN, Platform::WM_LBUTTONUP, Platform::WM_LBUTTONDBLCLK, Platform::MK_LBUTTON};
    }
}

}  // namespace

void UiDriver::ClickAt(int x, int y, int32_t button)
{
    const ButtonMessages m = MessagesOf(button);
    Post(Platform::WM_MOUSEMOVE, 0, {x, y});
    Post(m.down, m.flag, {x, y});
    Post(m.up, 0, {x, y});
}

bool UiDriver::Click(const std::wstring& path, int32_t button)
{
    const UI::Control& control = ui_.Find(path);
    const Platform::Point at = CentreOf(control);
    if (!Hits(control, at)) return false;
    const ButtonMessages m = MessagesOf(button);
    Post(m.down, m.flag, at);
    Post(m.up, 0, at);
    return true;
}

bool UiDriver::Press(const std::wstring& path, int32_t button)
{
    const UI::Control& control = ui_.Find(path);
    const Platform::Point at = CentreOf(control);
    if (!Hits(control, at)) return false;
    const ButtonMessages m = MessagesOf(button);
    Post(m.down, m.flag, at);
    return true;
}

void UiDriver::ReleaseAt(int x, int y, int32_t button)
{
    // The move carries the held flag, so the root sees a drag to the point before the release
    // there.
    Post(Platform::WM_MOUSEMOVE, MessagesOf(button).flag, {x, y});
    Post(MessagesOf(button).up, 0, {x, y});
}

void UiDriver::PressAt(int x, int y, int32_t button)
{
    const ButtonMessages m = MessagesOf(button);
    Post(Platform::WM_MOUSEMOVE, 0, {x, y});
    Post(m.down, m.flag, {x, y});
}

void UiDriver::DragTo(int x, int y)
{
    Post(Platform::WM_MOUSEMOVE, Platform::MK_LBUTTON, {x, y});
}

bool UiDriver::DoubleClick(const std::wstring& path)
{
    const UI::Control& control = ui_.Find(path);
    const Platform::Point at = CentreOf(control);
    if (!Hits(control, at)) return false;
    Post(Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, at);
    Post(Platform::WM_LBUTTONUP, 0, at);
    // The second press arrives as a double-click message in place of another button-down, and
    // still needs its own release.
    Post(Platform::WM_LBUTTONDBLCLK, Platform::MK_LBUTTON, at);
    Post(Platform::WM_LBUTTONUP, 0, at);
    return true;
}

bool UiDriver::Wheel(const std::wstring& path, int notches)
{
    const UI::Control& control = ui_.Find(path);
    const Platform::Point at = CentreOf(control);
    if (!Hits(control, at)) return false;
    // The signed delta belongs in the high word. Going through 16 bits keeps a negative one from
    // spilling over: -1 notch is -120, or 0xFF88, and wParam becomes 0xFF880000.
    const auto delta = static_cast<uint16_t>(static_cast<int16_t>(notches * Platform::WHEEL_DELTA));
    Post(Platform::WM_MOUSEWHEEL, static_cast<Platform::WPARAM>(delta) << 16, at);
    return true;
}

void UiDriver::KeyDown(Platform::WPARAM key, bool shift)
{
    Platform::PostKey(&ui_.Window(), key, true, shift);
    ui_.Pump();
}

void UiDriver::KeyUp(Platform::WPARAM key, bool shift)
{
    Platform::PostKey(&ui_.Window(), key, false, shift);
    ui_.Pump();
}

void UiDriver::Key(Platform::WPARAM key, bool shift)
{
    // Both are queued before the pump, as a quick key press arrives.
    Platform::PostKey(&ui_.Window(), key, true, shift);
    Platform::PostKey(&ui_.Window(), key, false, shift);
    ui_.Pump();
}

void UiDriver::Type(const std::wstring& text)
{
    for (const wchar_t c : text) {
        Platform::PostTypedCharacter(&ui_.Window(), c);
        // Pumped for each character, so the focused control has handled one before the next is
        // queued.
        ui_.Pump();
    }
}

void UiDriver::Activate(bool active)
{
    Platform::PostMessage(&ui_.Window(), Platform::WM_ACTIVATEAPP, active ? 1 : 0, 0);
    ui_.Pump();
}

}  // namespace UiTest
