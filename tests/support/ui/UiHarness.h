// The way UI tests drive controls: UiHarness sets up a headless window and device at
// 1280 x 720 with the sample content's UI settings, fonts and images (on a base of its own,
// 1920 x 1080), and a UIRoot that receives the window's messages; UiDriver posts real input into the
// window's queue (as a person or the testing link makes it) and pumps it through the
// message loop's character step into the root.
//
//   UiTest::UiHarness ui;
//   auto& box = ui.Add<MyControl>(L"", L"box", 100, 100, 200, 50);
//   UiTest::UiDriver input(ui);
//   ASSERT_TRUE(input.Click(L"box"));   // fails when something else is hit there
//   input.Type(L"hello");
#pragma once

#include "platform/Device.h"
#include "platform/Fonts.h"
#include "platform/Window.h"
#include "ui/Frame.h"
#include "ui/UIRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace UiTest {

class UiHarness {
public:
    static constexpr uint32_t kWidth = 1280;
    static constexpr uint32_t kHeight = 720;
    static constexpr uint32_t kBaseWidth = 1920;
    static constexpr uint32_t kBaseHeight = 1080;

    UiHarness();
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    UI::UIRoot& Root() { return *root_; }
    UI::Frame& RootFrame() { return *root_->GetRootFrame(); }
    Platform::Window& Window() { return window_; }
    Platform::Device& Device() { return device_; }

    // The control at a dotted path under the root frame ("" is the root frame itself);
    // a missing one fails the test and throws.
    UI::Control& Find(const std::wstring& path);
    // Adds a new control under the parent's path, named and placed (units).
    template <class T = UI::Frame, class... Args>
    T& Add(const std::wstring& parentPath, const std::wstring& name, float x, float y, float width, float height,
           Args&&... args)
    {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        control->SetName(name);
        control->SetPosition(x, y);
        control->SetSize(width, height);
        T& added = *control;
        Find(parentPath).Children().Append(control.release());
        return added;
    }

    // Dispatches every queued message through the character step to the root.
    void Pump();
    // What the root answered for each message since the last call, in order.
    std::vector<bool> TakeResults();
    // The root's answer to the last message routed.
    bool LastResult() const { return last_; }
    // One frame: the root updated by `elapsed` milliseconds and drawn on the device.
    void DrawFrame(uint32_t elapsedMilliseconds = 16);

private:
    std::filesystem::path previousFolder_;
    std::vector<Platform::FontHandle> fonts_;
    Platform::Window window_{L"Duskreach", int(kWidth), int(kHeight)};
    Platform::Window* previousMain_ = nullptr;
    Platform::Device device_;
    std::unique_ptr<UI::UIRoot> root_;
    std::vector<bool> results_;
    bool last_ = false;
};

class UiDriver {
public:
    explicit UiDriver(UiHarness& ui) : ui_(ui) {}

    // The centre of a control on the window (pixels).
    Platform::Point CentreOf(const UI::Control& control) const;
    // Moves the mouse (client pixels) and routes the move.
    void MoveTo(int x, int y);
    // Moves onto the control's centre; true when the root then hovers the control (or a
    // control inside it), else the test fails with what was hit instead.
    bool MoveTo(const std::wstring& path);
    // Press and release of a button (UI::MouseButton code) on the control's centre, after
    // checking the hit as MoveTo does: an overlay fails the test and nothing is clicked.
    bool Click(const std::wstring& path, int32_t button = UI::kMouseLeft);
    void ClickAt(int x, int y, int32_t button = UI::kMouseLeft);
    // The halves of a click: a press on the control's centre (checked as Click does),
    // and a move to (x, y) with the button held followed by its release there.
    bool Press(const std::wstring& path, int32_t button = UI::kMouseLeft);
    void ReleaseAt(int x, int y, int32_t button = UI::kMouseLeft);
    // A press at a point and a move with the left button held (the halves of a drag).
    void PressAt(int x, int y, int32_t button = UI::kMouseLeft);
    void DragTo(int x, int y);
    // Press, release, double click and release, as the system sends a double click.
    bool DoubleClick(const std::wstring& path);
    // Wheel notches over the control (positive: away from the user).
    bool Wheel(const std::wstring& path, int notches);
    // Each character typed: its key pressed and released (with Shift where the US
    // layout needs it); a character no key types arrives as WM_CHAR alone.
    void Type(const std::wstring& text);
    // A key pressed and released; or only pressed / only released.
    void Key(Platform::WPARAM key, bool shift = false);
    void KeyDown(Platform::WPARAM key, bool shift = false);
    void KeyUp(Platform::WPARAM key, bool shift = false);
    // The application gaining or losing the foreground.
    void Activate(bool active);
    // Time passing: the root's update.
    void Tick(uint32_t milliseconds) { ui_.Root().Update(milliseconds); }

private:
    bool Hits(const UI::Control& control, Platform::Point at);
    void Post(uint32_t message, Platform::WPARAM wParam, Platform::Point at);

    UiHarness& ui_;
};

}  // namespace UiTest
