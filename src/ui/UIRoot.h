// UIRoot: the owner of one control tree. It holds the root frame, the layouts loaded
// into it, and the controls that have the focus, the mouse capture, the hover, the
// tooltip and the open context menu; it routes the window messages of its game state
// to the controls, updates and draws the tree, moves the focus with Tab and runs the
// actions bound to keys.
#pragma once

#include "app/CallbackList.h"
#include "platform/Device.h"
#include "platform/Window.h"
#include "ui/Control.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace UI {

class Frame;
class UIRoot;

// Callbacks that see input before the controls (pre-focus) or what no control took
// (post-focus). Each sets the event's handled flag to stop the routing. The enter and
// leave lists are never raised; the key-down list also receives characters.
struct InputHandlerSet {
    using MouseList = Utility::CallbackList<UIRoot*, MouseEvent*>;
    using KeyList = Utility::CallbackList<UIRoot*, KeyEvent*>;
    MouseList doubleClick;
    MouseList mouseDown;
    MouseList mouseUp;
    MouseList mouseMove;
    MouseList mouseEnter;
    MouseList mouseLeave;
    MouseList mouseWheel;
    KeyList keyDown;
    KeyList keyUp;
};

// The actions of one key: a press entry (kind 0) and a release entry (kind 1), each
// armed when added. Firing disarms.
class KeyBinding {
public:
    static constexpr int32_t kPress = 0;
    static constexpr int32_t kRelease = 1;
    using Action = std::function<void()>;

    void SetAction(int32_t kind, Action action);
    bool Has(int32_t kind) const { return Valid(kind) && static_cast<bool>(entries_[size_t(kind)].action); }
    bool Armed(int32_t kind) const { return Has(kind) && entries_[size_t(kind)].armed; }
    // Runs an armed entry and disarms it; false when it is missing or disarmed.
    bool Fire(int32_t kind);
    void Arm(int32_t kind);
    void Disarm(int32_t kind);

private:
    static bool Valid(int32_t kind) { return kind == kPress || kind == kRelease; }
    struct Entry {
        Action action;
        bool armed = false;
    };
    std::array<Entry, 2> entries_;
};

class KeyBindingTable {
public:
    void Clear()
    {
        bindings_.clear();
        ++generation_;
    }
    // A key already bound keeps its first binding.
    void Bind(int32_t key, std::shared_ptr<KeyBinding> binding);
    bool Fire(int32_t kind, int32_t key);
    void Arm(int32_t kind, int32_t key);
    // Fire (fire, key), then Arm (arm, key), with one look-up unless the action changed
    // the table.
    bool FireThenArm(int32_t fire, int32_t arm, int32_t key);
    // Keys still held (press disarmed, release armed) are released: the release action
    // runs and the press entry is armed again.
    void ReleaseHeld();
    const KeyBinding* Find(int32_t key) const;
    size_t Count() const { return bindings_.size(); }

private:
    std::map<int32_t, std::shared_ptr<KeyBinding>> bindings_;
    // Counts the changes of the table.
    uint64_t generation_ = 0;
};

class UIRoot {
public:
    UIRoot();
    ~UIRoot();
    UIRoot(const UIRoot&) = delete;
    UIRoot& operator=(const UIRoot&) = delete;

    // Replaces the root frame by a new one named "root", as large as the base
    // resolution, scaled per axis and not propagating its font.
    void CreateRootFrame();
    Frame* GetRootFrame() const { return rootFrame_.get(); }
    // A fresh tree: no layouts, no references to controls, the events as constructed;
    // key bindings and handler sets stay.
    void Reset();
    // Loads a ".ui" file into the root frame once per path (separators normalised);
    // errors of the load propagate and leave the path unrecorded.
    bool LoadLayout(const std::wstring& path);
    bool IsLayoutLoaded(const std::wstring& path) const;

    // Routes one window message; true when the UI consumed it. `window` is the game
    // window (only WM_CAPTURECHANGED and capture use it).
    bool HandleMessage(Platform::Window* window, uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam);
    // Advances the clock and updates every control, tooltip part and context menu.
    void Update(uint32_t elapsedMilliseconds);
    // Draws the tree, the focus control above its siblings, the open context menu, the
    // cursor control and the tooltip, in that order.
    void Render();
    // A device reset: capture, tooltip and context menu end and the tree learns the
    // screen size.
    Platform::HRESULT OnScreenResized(Platform::Device* device);
    float Clock() const { return clock_; }

    Control* GetFocus() const { return focus_; }
    Control* GetCapture() const { return capture_; }
    Control* GetHover() const { return hover_; }
    Control* GetTooltipOwner() const { return tooltipOwner_; }
    Control* GetPopupOwner() const { return popupOwner_; }
    Control* GetCursorControl() const { return cursorControl_; }
    Control* GetSavedFocus() const { return savedFocus_; }
    void SetTooltipOwner(Control* owner) { tooltipOwner_ = owner; }
    void SetPopupOwner(Control* owner) { popupOwner_ = owner; }
    void SetCursorControl(Control* control) { cursorControl_ = control; }

    // Gives the focus to a control that is enabled, accepts focus and is shown;
    // any other control (or null) clears it.
    void SetFocus(Control* control);
    void ClearFocus();
    // Takes the system's capture for the game window and records the control.
    void SetCapture(Control* control);
    // Ends the capture, telling the control that held it.
    void ReleaseCapture();
    // Drops every reference to a control that leaves the tree.
    void ForgetControl(Control* control);

    PointF GetMousePosition() const { return mouse_; }
    void SetMousePosition(PointF pixels) { mouse_ = pixels; }
    // The system's cursor position in the game window's client area, stored as the
    // mouse position when it can be read.
    PointF GetCursorPosition();
    // Recomputes the control under the mouse; returns the previous hover.
    Control* UpdateHover();

    // The next Tab stop from `current`, forward or backward; null when there is none.
    Control* NextTabStop(Control* current, bool forward) const;
    static Control* FindFirstTabStop(const Control* parent, bool forward);

    InputHandlerSet& PreFocusHandlers() { return preFocus_; }
    InputHandlerSet& PostFocusHandlers() { return postFocus_; }
    KeyBindingTable& KeyBindings() { return keyBindings_; }
    const MouseEvent& LastMouseEvent() const { return mouseEvent_; }
    const KeyEvent& LastKeyEvent() const { return keyEvent_; }
    // Whether the last key press was an Escape that closed the open context menu (the
    // character it types then still reaches the handlers).
    bool EscapeClosedPopup() const { return escapeClosedPopup_; }
    int32_t ButtonState() const { return buttonState_; }

private:
    bool RouteKey(uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam);
    bool RouteMouse(uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam);
    bool RunKeyHandlers(InputHandlerSet& set, uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam);
    bool RunMouseHandlers(InputHandlerSet& set, uint32_t message, Platform::WPARAM wParam);
    bool DispatchKey(Control* control, uint32_t message, Platform::WPARAM wParam);
    bool DispatchMouse(Control* first, Control* second, uint32_t message, Platform::WPARAM wParam);
    void FillMouseEvent(Control* relativeTo);
    void ReadModifiers();
    void DrawRoot(Control& control);
    Platform::Window* GameWindow() const;

    InputHandlerSet preFocus_;
    InputHandlerSet postFocus_;
    std::set<std::wstring> loadedLayouts_;
    Platform::Device* device_ = nullptr;
    Platform::Window* window_ = nullptr;
    std::unique_ptr<Frame> rootFrame_;
    Control* capture_ = nullptr;
    Control* focus_ = nullptr;
    Control* savedFocus_ = nullptr;
    Control* cursorControl_ = nullptr;
    Control* hover_ = nullptr;
    Control* tooltipOwner_ = nullptr;
    Control* popupOwner_ = nullptr;
    PointF mouse_;
    MouseEvent mouseEvent_;
    int32_t buttonState_ = kMouseNone;
    KeyEvent keyEvent_;
    KeyBindingTable keyBindings_;
    bool escapeClosedPopup_ = false;
    float clock_ = 0.0f;
};

// The control's Update, then its children's, its tooltip parts' and its context menu's.
void UpdateControlTree(Control& control, float now, float elapsed);
// Draws a control and its visible children inside the clip (pixels) with the opacity,
// brightness and saturation passed down.
void DrawControlTree(Control& control, const RectF& clip, float opacity, float brightness, float saturation);

bool IsShiftKeyDown();
bool IsCtrlKeyDown();
bool IsAltKeyDown();
// For the codes 1, 2, 4, 8 and 16; false for any other.
bool IsMouseButtonDown(int32_t button);
// Lines per wheel notch as the system reports it, at most 100.
int32_t GetWheelScrollLines();

}  // namespace UI
