// UIRoot: the tree, its references, message routing, Tab order, updating and drawing.
#include "ui/UIRoot.h"

#include "app/MathHelpers.h"
#include "file/FileAccess.h"
#include "ui/Colour.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"

#include <cmath>

namespace UI {

using namespace Platform;

// --- key bindings ---

void KeyBinding::SetAction(int32_t kind, Action action)
{
    // The kind indexes entries_, so an invalid one is ignored. A new action starts out armed, even
    // when it is set from inside the action it replaces.
    if (!Valid(kind)) return;
    entries_[size_t(kind)] = {std::move(action), true};
}

bool KeyBinding::Fire(int32_t kind)
{
    if (!Armed(kind)) return false;
    Entry& entry = entries_[size_t(kind)];
    // Disarmed before the action runs, so a nested Fire of the same kind does nothing, and an
    // action that rebinds itself stays armed afterwards.
    entry.armed = false;
    // The action may rebind keys: run a copy.
    const Action action = entry.action;
    action();
    return true;
}

void KeyBinding::Arm(int32_t kind)
{
    if (Has(kind)) entries_[size_t(kind)].armed = true;
}

void KeyBinding::Disarm(int32_t kind)
{
    if (Has(kind)) entries_[size_t(kind)].armed = false;
}

void KeyBindingTable::Bind(int32_t key, std::shared_ptr<KeyBinding> binding)
{
    // The first binding of a key wins: emplace leaves an existing entry alone, and generation_
    // then stays the same. A null binding is ignored.
    if (binding && bindings_.emplace(key, std::move(binding)).second) ++generation_;
}

bool KeyBindingTable::Fire(int32_t kind, int32_t key)
{
    const auto found = bindings_.find(key);
    if (found == bindings_.end()) return false;
    // Held while it runs: the action may clear the table.
    const std::shared_ptr<KeyBinding> binding = found->second;
    return binding->Fire(kind);
}

void KeyBindingTable::Arm(int32_t kind, int32_t key)
{
    const auto found = bindings_.find(key);
    if (found != bindings_.end()) found->second->Arm(kind);
}

// Makes press and release take turns. The first key-down fires the press, disarms it and arms the
// release; repeats while the key is held find the press disarmed and return false; the key-up
// fires the release and arms the press again.
bool KeyBindingTable::FireThenArm(int32_t fire, int32_t arm, int32_t key)
{
    const auto found = bindings_.find(key);
    if (found == bindings_.end()) return false;
    const std::shared_ptr<KeyBinding> binding = found->second;
    // If the generation is unchanged after the action, the binding at hand is armed directly.
    // Otherwise the key is looked up again, because it may now belong to another binding or to
    // none.
    const uint64_t generation = generation_;
    const bool fired = binding->Fire(fire);
    if (generation == generation_) binding->Arm(arm);
    else Arm(arm, key);
    return fired;
}

void KeyBindingTable::ReleaseHeld()
{
    // Held means that the press has fired and its release has not. The bindings are gathered
    // first, with shared ownership, because a release action may change bindings_ and break a loop
    // running over it.
    std::vector<std::shared_ptr<KeyBinding>> held;
    for (const auto& [key, binding] : bindings_)
        if (binding->Has(KeyBinding::kPress) && binding->Has(KeyBinding::kRelease) &&
            !binding->Armed(KeyBinding::kPress) && binding->Armed(KeyBinding::kRelease))
            held.push_back(binding);
    for (const std::shared_ptr<KeyBinding>& binding : held) {
        binding->Fire(KeyBinding::kRelease);
        // The real key-up may never arrive, so the press is armed here; without this the key would
        // stay dead after the release.
        binding->Arm(KeyBinding::kPress);
    }
}

// The pointer is not an owner: it is good only as long as something, normally this table, keeps
// the binding.
const KeyBinding* KeyBindingTable::Find(int32_t key) const
{
    const auto found = bindings_.find(key);
    return found == bindings_.end() ? nullptr : found->second.get();
}

// --- helpers ---

bool IsShiftKeyDown()
{
    // GetKeyState sets the high bit of its 16-bit result for a key that is down, which makes the
    // value negative.
    return GetKeyState(VK_SHIFT) < 0;
}

bool IsCtrlKeyDown()
{
    return GetKeyState(VK_CONTROL) < 0;
}

bool IsAltKeyDown()
{
    return GetKeyState(VK_MENU) < 0;
}

bool IsMouseButtonDown(int32_t button)
{
    switch (button) {
    case kMouseLeft: return GetKeyState(VK_LBUTTON) < 0;
    case kMouseRight: return GetKeyState(VK_RBUTTON) < 0;
    case kMouseMiddle: return GetKeyState(VK_MBUTTON) < 0;
    case kMouseExtra1: return GetKeyState(VK_XBUTTON1) < 0;
    case kMouseExtra2: return GetKeyState(VK_XBUTTON2) < 0;
    default: return false;
    }
}

int32_t GetWheelScrollLines()
{
    const uint32_t lines = Platform::GetWheelScrollLines();
    // The system reports "one page at a time" as the largest unsigned value, which would become -1
    // here; the cap makes it 100.
    return lines > 100 ? 100 : static_cast<int32_t>(lines);
}

namespace {

// Keys that type a character reach the controls through the WM_CHAR after them.
bool IsCharacterKey(WPARAM key)
{
    // VK_TAB is 9 and falls outside both tests, so RouteKey passes Tab along on its key-down, as
    // it does the arrow keys.
    if (key == 3 || key == 8 || key == 13 || key == 32) return true;
    return key >= 0x30 && !(key >= 0x70 && key <= 0x7F);
}

int32_t ButtonOf(uint32_t message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return kMouseLeft;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return kMouseRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return kMouseMiddle;
    default: return kMouseNone;
    }
}

bool IsButtonDown(uint32_t message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

bool IsButtonUp(uint32_t message)
{
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

bool IsDoubleClick(uint32_t message)
{
    return message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

bool IsKeyDownMessage(uint32_t message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

bool IsKeyUpMessage(uint32_t message)
{
    return message == WM_KEYUP || message == WM_SYSKEYUP;
}

// Wheel notches of a WM_MOUSEWHEEL: its signed high word over 120, truncated.
int32_t WheelNotches(WPARAM wParam)
{
    // A high word of 0xFF88 is -120 and gives -1. A partial turn of 60 gives 0, and the remainder
    // is not carried over to the next message.
    return static_cast<int16_t>(static_cast<uint16_t>((wParam >> 16) & 0xFFFF)) / WHEEL_DELTA;
}

bool IsStop(const Control& control)
{
    // Covers the conditions SetFocus checks, so a stop found by the Tab search is not turned away
    // there.
    return control.IsTabStop() && control.IsShownOnScreen() && control.IsEnabled() && control.AcceptsFocus();
}

// Tab indices compare as unsigned 32-bit values.
uint32_t TabIndex(const Control& control)
{
    // An index of -1 therefore becomes 0xFFFFFFFF and sorts after all the others going forward.
    return static_cast<uint32_t>(control.GetTabIndex());
}

bool Better(uint32_t index, uint32_t best, bool forward)
{
    // Strict, so of several equal indices the one met first in the walk is kept.
    return forward ? index < best : index > best;
}

bool Reachable(uint32_t index, uint32_t from, bool forward)
{
    // Inclusive, because siblings that share an index follow each other in child order.
    return forward ? index >= from : index <= from;
}

// The integer part of the opacity x 255, low 8 bits.
uint32_t OpacityAlpha(float opacity)
{
    // An opacity of 0.5 gives 127.5, cut to 127.
    const double value = std::trunc(static_cast<double>(opacity) * 255.0);
    // Opacities from 0 to 1 (nearly all) need no wrapping.
    if (value >= 0.0 && value < 256.0) return static_cast<uint32_t>(value);
    if (!std::isfinite(value)) return 0;
    // fmod keeps the sign, so 256 is added before the mask: an opacity of -0.1 gives -25, then
    // 231, and an opacity of 2 gives 510, then 254.
    return static_cast<uint32_t>(Utility::CheckedFloatToInt<int64_t>(std::fmod(value, 256.0) + 256.0)) & 0xFFu;
}

}  // namespace

// --- UIRoot: lifetime ---

UIRoot::UIRoot()
{
    CreateRootFrame();
}

UIRoot::~UIRoot()
{
    // With every reference empty, a ForgetControl call made while the tree is destroyed matches
    // nothing and does not go on to ReleaseCapture.
    focus_ = savedFocus_ = capture_ = hover_ = cursorControl_ = tooltipOwner_ = popupOwner_ = nullptr;
    // The pointer is cleared before the tree goes: controls leaving it call back here.
    std::unique_ptr<Frame> old = std::move(rootFrame_);
    old.reset();
}

void UIRoot::CreateRootFrame()
{
    // The old tree goes while rootFrame_ is already null, for the same reason as in the
    // destructor.
    std::unique_ptr<Frame> old = std::move(rootFrame_);
    old.reset();
    auto frame = std::make_unique<Frame>();
    const UIManager& manager = GetUIManager();
    // The size is copied once, so the settings must be loaded before the frame is made; earlier
    // than that it starts at 0 by 0.
    frame->SetSize(static_cast<float>(manager.BaseWidth()), static_cast<float>(manager.BaseHeight()));
    frame->SetScaleMode(kScaleBoth);
    frame->SetPropagateProperties(false);
    frame->SetName(L"root");
    frame->SetRoot(this);
    rootFrame_ = std::move(frame);
}

void UIRoot::Reset()
{
    // The controls of these layouts go with the old root frame; a path left in the set would make
    // LoadLayout return without loading anything.
    loadedLayouts_.clear();
    // Dropped silently: no control gets OnFocusLost or OnCaptureLost. The input handlers and key
    // bindings are left in place.
    capture_ = focus_ = savedFocus_ = cursorControl_ = hover_ = tooltipOwner_ = popupOwner_ = nullptr;
    mouseEvent_ = MouseEvent{};
    keyEvent_ = KeyEvent{};
    CreateRootFrame();
}

bool UIRoot::LoadLayout(const std::wstring& path)
{
    const std::wstring normalised = File::NormalisePath(path, L'/');
    if (IsLayoutLoaded(normalised)) return true;
    rootFrame_->LoadUiFile(normalised);
    // Recorded only after the load has returned, so a layout whose load throws can be tried again.
    // The return value is true on both paths; a failure can only show as an exception.
    loadedLayouts_.insert(normalised);
    return true;
}

bool UIRoot::IsLayoutLoaded(const std::wstring& path) const
{
    return loadedLayouts_.contains(File::NormalisePath(path, L'/'));
}

// --- focus, capture, references ---

void UIRoot::SetFocus(Control* control)
{
    // Comes before the checks below, so asking for the control that already has the focus changes
    // nothing, even if it has been disabled or hidden since.
    if (control && control == focus_) return;
    // A refused control counts as null, so the request takes the focus away from its present owner
    // instead of leaving it there.
    if (control && (!control->IsEnabled() || !control->AcceptsFocus() || !control->IsShownOnScreen()))
        control = nullptr;
    if (control == focus_) return;
    Control* old = focus_;
    // Stored before either callback, so handlers see the new state. focus_ is read again
    // afterwards because OnFocusLost may have moved or cleared it.
    focus_ = control;
    if (old) old->OnFocusLost();
    if (focus_) focus_->OnFocusGained();
}

void UIRoot::ClearFocus()
{
    if (!focus_) return;
    Control* old = focus_;
    focus_ = nullptr;
    old->OnFocusLost();
    if (focus_) focus_->OnFocusGained();
}

Window* UIRoot::GameWindow() const
{
    // The window of the latest message is preferred; the main window serves until one has arrived.
    return window_ ? window_ : MainWindow();
}

void UIRoot::SetCapture(Control* control)
{
    // The system captures for the whole window, which keeps mouse messages coming when the cursor
    // leaves it; capture_ then picks the control that gets them. The previous holder is not told.
    if (Window* window = GameWindow()) Platform::SetCapture(window);
    capture_ = control;
}

void UIRoot::ReleaseCapture()
{
    // Cleared first: releasing the system's capture sends WM_CAPTURECHANGED back here.
    Control* old = capture_;
    capture_ = nullptr;
    // The system's capture is given up only if the game's window holds it; another window's
    // capture is left alone.
    if (Platform::GetCapture() && Platform::GetCapture() == GameWindow()) Platform::ReleaseCapture();
    if (old) old->OnCaptureLost();
}

// Clears every reference the root keeps to a control, and must run before the control is
// destroyed. The focus is dropped without an OnFocusLost.
void UIRoot::ForgetControl(Control* control)
{
    if (!control) return;
    if (hover_ == control) hover_ = nullptr;
    if (focus_ == control) focus_ = nullptr;
    if (savedFocus_ == control) savedFocus_ = nullptr;
    if (cursorControl_ == control) cursorControl_ = nullptr;
    if (tooltipOwner_ == control) tooltipOwner_ = nullptr;
    if (popupOwner_ == control) popupOwner_ = nullptr;
    // Goes through ReleaseCapture so that the system's capture ends too. That calls OnCaptureLost
    // on the control, which must therefore still be able to take the call.
    if (capture_ == control) ReleaseCapture();
}

PointF UIRoot::GetCursorPosition()
{
    Point cursor;
    Window* window = GameWindow();
    if (window && GetCursorPos(cursor)) {
        const Point client = window->ScreenToClient(cursor);
        // This also moves the position that UpdateHover tests. Without a window, or when the
        // system call fails, the last known position is returned.
        mouse_ = {static_cast<float>(client.x), static_cast<float>(client.y)};
    }
    return mouse_;
}

Control* UIRoot::UpdateHover()
{
    Control* previous = hover_;
    // The hover is frozen during a capture. Previous and current are then the same control, so
    // RouteMouse causes no enter or leave.
    if (capture_ && hover_) return previous;
    Control* candidate = nullptr;
    // The focused control and the open menu are tried before the tree, in keeping with Render,
    // which draws both over it.
    if (focus_) candidate = focus_->FindControlAt(mouse_, nullptr);
    if (!candidate && popupOwner_ && popupOwner_->GetContextMenu())
        candidate = popupOwner_->GetContextMenu()->FindControlAt(mouse_, nullptr);
    if (!candidate && rootFrame_) candidate = rootFrame_->FindControlAt(mouse_, nullptr);
    hover_ = candidate;
    return previous;
}

// --- routing ---

bool UIRoot::HandleMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (window) window_ = window;
    if (!rootFrame_) return false;
    switch (message) {
    case WM_ACTIVATEAPP:
        if (wParam != 0) {
            Control* saved = savedFocus_;
            // SetFocus repeats its checks, so a control that was disabled or hidden in the
            // meantime does not get the focus back.
            savedFocus_ = nullptr;
            SetFocus(saved);
        } else {
            // Must come before ClearFocus, which empties focus_. If the control goes away in the
            // meantime, ForgetControl clears the saved pointer.
            savedFocus_ = focus_;
            ClearFocus();
            tooltipOwner_ = nullptr;
            ReleaseCapture();
            // Keys let go in another application send no key-up here, so their release actions are
            // run now.
            keyBindings_.ReleaseHeld();
        }
        return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR: return RouteKey(message, wParam, lParam);
    case WM_DEADCHAR: return false;
    case WM_CAPTURECHANGED:
        // lParam names the window that gains the capture. When it is the game's own window,
        // nothing has been lost.
        if (reinterpret_cast<Window*>(lParam) != GameWindow()) ReleaseCapture();
        return false;
    default:
        // The range ends at the wheel message, so the extra mouse buttons, whose messages are
        // numbered above it, are not routed.
        if (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) return RouteMouse(message, wParam, lParam);
        return false;
    }
}

// Offers a key to the handlers before the focus, the open menu, the focused control, the handlers
// after the focus and last the key bindings, stopping at the first that handles it. Character keys
// take this path on their WM_CHAR, other keys on their key-down.
bool UIRoot::RouteKey(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    const auto key = static_cast<int32_t>(wParam);
    Control* menu = popupOwner_ ? popupOwner_->GetContextMenu() : nullptr;
    if (menu && !menu->IsEnabled()) menu = nullptr;
    if (IsKeyDownMessage(message)) {
        keyEvent_.key = key;
        // True only for the Escape that closes a popup; any other key-down sets it back to false.
        escapeClosedPopup_ = wParam == VK_ESCAPE && popupOwner_ != nullptr;
        if (wParam == VK_ESCAPE) {
            popupOwner_ = nullptr;
            return false;
        }
        if (!IsCharacterKey(wParam)) {
            if (RunKeyHandlers(preFocus_, message, wParam, lParam)) return true;
            if (menu && DispatchKey(menu, message, wParam)) return true;
            if (focus_ && focus_->IsEnabled() && DispatchKey(focus_, message, wParam)) return true;
            if (RunKeyHandlers(postFocus_, message, wParam, lParam)) return true;
            if (keyBindings_.FireThenArm(KeyBinding::kPress, KeyBinding::kRelease, key)) return true;
        }
        // Tab moves the focus only after everyone above has declined it, and not while a popup is
        // open.
        if (wParam != VK_TAB || popupOwner_) return false;
        const bool forward = !IsShiftKeyDown();
        if (focus_) {
            Control* next = NextTabStop(focus_, forward);
            if (next && next != focus_) {
                SetFocus(next);
                // Runs after OnFocusGained and tells the control that it was reached by Tab, which
                // a plain SetFocus does not do.
                next->OnTabFocus();
            }
        }
        // Tab counts as handled even when there was no focus or no other stop to go to.
        return true;
    }
    // A WM_CHAR carries a character instead of a key, so keyEvent_.key keeps the value of the
    // key-down before it. Typing "a" stores 0x41 on the key-down; the WM_CHAR with 0x61 then fires
    // the binding of 0x41.
    if (IsKeyUpMessage(message)) keyEvent_.key = key;
    if (RunKeyHandlers(preFocus_, message, wParam, lParam)) return false;
    if (menu && DispatchKey(menu, message, wParam)) return true;
    // Skipped when the focus is the menu itself, which has already had the message.
    if (focus_ && focus_->IsEnabled() && focus_ != menu && DispatchKey(focus_, message, wParam)) return true;
    if (RunKeyHandlers(postFocus_, message, wParam, lParam)) return true;
    const int32_t fire = message == WM_CHAR ? KeyBinding::kPress : KeyBinding::kRelease;
    return keyBindings_.FireThenArm(fire, fire == KeyBinding::kPress ? KeyBinding::kRelease : KeyBinding::kPress,
                                    keyEvent_.key);
}

void UIRoot::ReadModifiers()
{
    keyEvent_.shift = IsShiftKeyDown();
    keyEvent_.ctrl = IsCtrlKeyDown();
    keyEvent_.alt = IsAltKeyDown();
}

bool UIRoot::RunKeyHandlers(InputHandlerSet& set, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Reset at every stage, so the result speaks only for the handlers run here.
    keyEvent_.handled = false;
    keyEvent_.character = 0;
    // Bit 30 of lParam is the key's previous state: set on a key-down, it marks a repeat from a
    // key being held.
    keyEvent_.repeat = (static_cast<uint64_t>(lParam) & 0x40000000u) != 0;
    ReadModifiers();
    if (IsKeyDownMessage(message)) {
        keyEvent_.key = static_cast<int32_t>(wParam);
        set.keyDown.Invoke(this, &keyEvent_);
    } else if (IsKeyUpMessage(message)) {
        keyEvent_.key = static_cast<int32_t>(wParam);
        set.keyUp.Invoke(this, &keyEvent_);
    } else if (message == WM_CHAR) {
        keyEvent_.character = static_cast<uint16_t>(wParam);
        // Characters share the key-down event; a handler can tell them apart by the non-zero
        // character field.
        set.keyDown.Invoke(this, &keyEvent_);
    }
    return keyEvent_.handled;
}

// The repeat flag is not set here: it still holds what RunKeyHandlers, which RouteKey runs first,
// read from the same message.
bool UIRoot::DispatchKey(Control* control, uint32_t message, WPARAM wParam)
{
    keyEvent_.handled = false;
    keyEvent_.character = 0;
    ReadModifiers();
    if (IsKeyDownMessage(message)) {
        keyEvent_.key = static_cast<int32_t>(wParam);
        control->OnKeyDown(keyEvent_);
    } else if (message == WM_CHAR) {
        keyEvent_.character = static_cast<uint16_t>(wParam);
        control->OnKeyDown(keyEvent_);
    } else if (IsKeyUpMessage(message)) {
        keyEvent_.key = static_cast<int32_t>(wParam);
        control->OnKeyUp(keyEvent_);
    }
    return keyEvent_.handled;
}

bool UIRoot::RouteMouse(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Each half goes through a signed 16-bit type, because a captured mouse can be left of or
    // above the window: 0xFFFF must become -1, not 65535.
    Point point{static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(lParam) & 0xFFFF)),
                static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint64_t>(lParam) >> 16) & 0xFFFF))};
    // The wheel message carries screen coordinates, the other mouse messages client coordinates.
    if (message == WM_MOUSEWHEEL)
        if (Window* window = GameWindow()) point = window->ScreenToClient(point);
    mouse_ = {static_cast<float>(point.x), static_cast<float>(point.y)};

    if (IsButtonDown(message) && popupOwner_)
        if (Control* menu = popupOwner_->GetContextMenu()) {
            const RectF rect = menu->GetScreenRect();
            // The right and bottom edges count as outside. The menu closes before the message is
            // dispatched, so the same press still reaches whatever lies under it.
            if (!(rect.left <= mouse_.x && mouse_.x < rect.right && rect.top <= mouse_.y && mouse_.y < rect.bottom))
                popupOwner_ = nullptr;
        }
    // Runs before UpdateHover, so a message taken here leaves the hover as it was.
    if (RunMouseHandlers(preFocus_, message, wParam)) return false;
    Control* previous = UpdateHover();
    Control* current = hover_;

    // At most four pairs: the open menu, the capture, the focus, the hover change.
    struct Pair {
        Control* first;
        Control* second;
    };
    std::array<Pair, 10> targets{};
    size_t count = 0;
    auto add = [&](Control* first, Control* second) {
        // A control that holds both the capture and the focus is listed once and gets the message
        // once.
        for (size_t i = 0; i < count; ++i)
            if (targets[i].first == first) return;
        targets[count++] = {first, second};
    };
    if (popupOwner_)
        if (Control* menu = popupOwner_->GetContextMenu(); menu && menu->IsEnabled()) add(menu, menu);
    if (capture_) add(capture_, capture_);
    if (focus_) add(focus_, focus_);
    // Either side may be null: the first when the cursor comes from no control, the second when it
    // is over none now.
    if (previous || current) add(previous, current);
    for (size_t i = 0; i < count; ++i)
        if (DispatchMouse(targets[i].first, targets[i].second, message, wParam)) return true;

    // A left press that no control handled, made away from anything that accepts the focus, takes
    // the focus away from its owner.
    if (message == WM_LBUTTONDOWN && (!hover_ || !hover_->AcceptsFocus()) && focus_) ClearFocus();
    return RunMouseHandlers(postFocus_, message, wParam);
}

void UIRoot::FillMouseEvent(Control* relativeTo)
{
    mouseEvent_.handled = false;
    // Starts as the button held since the last press, which is what mouse moves report; button
    // messages overwrite it.
    mouseEvent_.button = buttonState_;
    mouseEvent_.window = mouse_;
    mouseEvent_.local = relativeTo ? relativeTo->ScreenToLocal(mouse_) : PointF{};
    mouseEvent_.wheelNotches = 0;
    mouseEvent_.wheelLines = 0;
}

bool UIRoot::RunMouseHandlers(InputHandlerSet& set, uint32_t message, WPARAM wParam)
{
    FillMouseEvent(nullptr);
    const int32_t button = ButtonOf(message);
    if (message == WM_MOUSEMOVE) {
        set.mouseMove.Invoke(this, &mouseEvent_);
    } else if (IsButtonDown(message)) {
        buttonState_ = mouseEvent_.button = button;
        set.mouseDown.Invoke(this, &mouseEvent_);
    } else if (IsButtonUp(message)) {
        buttonState_ = kMouseNone;
        mouseEvent_.button = button;
        set.mouseUp.Invoke(this, &mouseEvent_);
    } else if (IsDoubleClick(message)) {
        buttonState_ = mouseEvent_.button = button;
        set.doubleClick.Invoke(this, &mouseEvent_);
        // The system sends a double-click message in place of the second press, so mouseDown is
        // raised as well; otherwise its handlers would miss every second quick click.
        set.mouseDown.Invoke(this, &mouseEvent_);
    } else if (message == WM_MOUSEWHEEL) {
        const int32_t notches = WheelNotches(wParam);
        // The sign is turned round, so rolling towards the user counts as positive. One notch away
        // from the user with 3 lines set gives -1 notch and -3 lines.
        mouseEvent_.wheelNotches = -notches;
        mouseEvent_.wheelLines = -(GetWheelScrollLines() * notches);
        set.mouseWheel.Invoke(this, &mouseEvent_);
    }
    return mouseEvent_.handled;
}

bool UIRoot::DispatchMouse(Control* first, Control* second, uint32_t message, WPARAM wParam)
{
    FillMouseEvent(second);
    if (message == WM_MOUSEMOVE) {
        if (first != second) {
            if (first) {
                // A copy, because the local position has to be relative to the control being left
                // while mouseEvent_ stays relative to the one being entered. A handled flag set on
                // the copy is not looked at.
                MouseEvent leave = mouseEvent_;
                leave.local = first->ScreenToLocal(mouse_);
                first->OnMouseLeave(leave);
            }
            if (!second) return mouseEvent_.handled;
            second->OnMouseEnter(mouseEvent_);
        }
        // The enter handler may have taken the control out of the tree.
        if (second->GetRoot() == this) second->OnMouseMove(mouseEvent_);
        return mouseEvent_.handled;
    }
    if (!second) return false;
    const int32_t button = ButtonOf(message);
    if (IsButtonDown(message)) {
        buttonState_ = mouseEvent_.button = button;
        second->OnMouseDown(mouseEvent_);
    } else if (IsButtonUp(message)) {
        buttonState_ = kMouseNone;
        mouseEvent_.button = button;
        second->OnMouseUp(mouseEvent_);
    } else if (IsDoubleClick(message)) {
        buttonState_ = mouseEvent_.button = button;
        second->OnDoubleClick(mouseEvent_);
        // Unlike the handler sets, a control gets the press only if it did not handle the double
        // click.
        if (!mouseEvent_.handled) second->OnMouseDown(mouseEvent_);
    } else if (message == WM_MOUSEWHEEL) {
        const int32_t notches = WheelNotches(wParam);
        mouseEvent_.wheelNotches = -notches;
        mouseEvent_.wheelLines = -(GetWheelScrollLines() * notches);
        second->OnMouseWheel(mouseEvent_);
        // The wheel climbs through the parents until one handles it, so a list can scroll while
        // the cursor is over one of its items. The local position is worked out anew for each
        // parent.
        for (Control* at = second->GetParent(); at && !mouseEvent_.handled; at = at->GetParent()) {
            mouseEvent_.local = at->ScreenToLocal(mouse_);
            at->OnMouseWheel(mouseEvent_);
        }
    }
    return mouseEvent_.handled;
}

// --- Tab order ---

Control* UIRoot::FindFirstTabStop(const Control* parent, bool forward)
{
    const std::vector<Control*>& children = parent->Children().List();
    // Starts from the worst value for the direction. Going backward, the children are also walked
    // from the last to the first, so among equal indices the last child wins.
    uint32_t best = forward ? 0xFFFFFFFFu : 0u;
    Control* result = nullptr;
    const size_t count = children.size();
    for (size_t n = 0; n < count; ++n) {
        Control* child = children[forward ? n : count - 1 - n];
        if (IsStop(*child)) {
            // Testing result first lets the first stop in even when its index equals the starting
            // value. Children with indices 5, 2 and 2 give the second one going forward.
            if (!result || Better(TabIndex(*child), best, forward)) {
                result = child;
                best = TabIndex(*child);
            }
            continue;
        }
        if (result) continue;
        // A container that is not a stop itself is searched only while no stop has been found
        // among its siblings, and a stop found inside it ends the search at once, whatever comes
        // later.
        if (Control* found = FindFirstTabStop(child, forward)) return found;
    }
    return result;
}

// Looks among the siblings of the current control, then climbs one level at a time. With siblings
// of index 1 (current), 3 and 2, going forward takes the 3 first and then replaces it by the 2.
Control* UIRoot::NextTabStop(Control* current, bool forward) const
{
    if (!current) return nullptr;
    // Forward, a stop inside the current control comes first.
    if (forward)
        if (Control* inside = FindFirstTabStop(current, true)) return inside;
    Control* answer = nullptr;
    Control* parent = current->GetParent();
    // True once the walk has passed the current control and taken nothing yet. A sibling with the
    // same index is then accepted: after a current control of index 1, the next one of index 1 is
    // the answer.
    bool takeNext = false;
    while (parent) {
        uint32_t best = forward ? 0xFFFFFFFFu : 0u;
        const uint32_t from = TabIndex(*current);
        const std::vector<Control*>& children = parent->Children().List();
        const size_t count = children.size();
        for (size_t n = 0; n < count; ++n) {
            Control* child = children[forward ? n : count - 1 - n];
            const bool candidate = IsStop(*child) && child != current && Reachable(TabIndex(*child), from, forward);
            if (candidate) {
                const uint32_t index = TabIndex(*child);
                if (Better(index, best, forward) || (takeNext && index == best)) {
                    if (answer || takeNext) answer = child;
                    best = index;
                    takeNext = false;
                    continue;
                }
                if (!takeNext) continue;
            }
            if (takeNext) {
                // A sibling that was not taken itself may still hold stops, so the first one
                // inside it is used.
                answer = FindFirstTabStop(child, forward);
                if (answer) break;
            }
            if (child == current) takeNext = true;
        }
        // The search does not leave a tab group; when the group offers no further stop, the result
        // is null.
        if (parent->IsTabGroup()) return answer;
        // From here on the container stands in for the current control, and its own tab index is
        // the one siblings are compared with.
        current = parent;
        parent = parent->GetParent();
        // At the root frame or a tab group the walk starts out ready to take, so children listed
        // before the container can be chosen too.
        takeNext = parent && (parent == rootFrame_.get() || parent->IsTabGroup());
        if (answer) return answer;
    }
    return answer;
}

// --- update and drawing ---

void UpdateControlTree(Control& control, float now, float elapsed)
{
    control.Update(now, elapsed);
    // Updates may add or remove children: the count is read at every step.
    for (int32_t i = 0; i < control.Children().Count(); ++i) UpdateControlTree(*control.Children().At(i), now, elapsed);
    // Tooltip parts and the context menu are updated apart from the children. A tooltip may fill
    // only some of its slots, hence the null test.
    if (control.GetTooltipPartCount() != 0)
        for (int32_t i = 0; i < kTooltipPartCount; ++i)
            if (Control* part = control.GetTooltipPart(i)) UpdateControlTree(*part, now, elapsed);
    if (Control* menu = control.GetContextMenu()) UpdateControlTree(*menu, now, elapsed);
}

void UIRoot::Update(uint32_t elapsedMilliseconds)
{
    const float elapsed = static_cast<float>(elapsedMilliseconds) * 0.001f;
    // The clock runs in seconds, and every control in one update gets the same value.
    clock_ += elapsed;
    if (rootFrame_) UpdateControlTree(*rootFrame_, clock_, elapsed);
}

Platform::HRESULT UIRoot::OnScreenResized(Platform::Device* device)
{
    device_ = device;
    ReleaseCapture();
    tooltipOwner_ = nullptr;
    popupOwner_ = nullptr;
    // The size comes from the manager, so UIManager::OnDeviceReset, which stores it, has to run
    // first.
    const UIManager& manager = GetUIManager();
    if (rootFrame_)
        rootFrame_->OnScreenResized({static_cast<int16_t>(manager.ScreenWidth()), static_cast<int16_t>(manager.ScreenHeight())});
    return S_OK;
}

namespace {

// The tree drawn with each control's screen position and scale worked out from its
// parent's as the walk goes down (asking a control for them walks up to the root).
void DrawTree(Control& control, PointF screen, PointF scale, const RectF& clip, float opacity, float brightness,
              float saturation)
{
    // Leaves out the whole subtree, not just this control.
    if (!control.IsVisible() || control.IsDrawSuppressed()) return;
    const PointF size = control.GetSize();
    // Positions and sizes are in units until scaled: x 100 and width 50 at a scale of 1.5 give 150
    // to 225 pixels.
    const RectF rect{screen.x * scale.x, screen.y * scale.y, (screen.x + size.x) * scale.x,
                     (screen.y + size.y) * scale.y};
    const bool inView =
        clip.right > rect.left && clip.bottom > rect.top && rect.right >= clip.left && rect.bottom >= clip.top;
    // Only a clipping control can be skipped with its subtree, since children of the others may
    // lie outside their parent and still be in view.
    if (control.GetClip() && !inView) return;
    const DrawContext context{screen, scale, &GetUIManager().GetSpriteBatch()};
    SpriteBatch& batch = *context.batch;
    // The modulation belongs to the batch, so each control puts back what it found. Its parent's
    // foreground is drawn later and relies on that.
    const uint32_t savedModulation = batch.ColourModulation();
    batch.SetColourModulation((OpacityAlpha(opacity) << 24) | (ScaleColourRGB(0xFFFFFFFFu, brightness) & 0x00FFFFFFu));
    const bool saturated = saturation != 1.0f;
    if (saturated) batch.PushSaturation(saturation);
    if (inView) {
        control.DrawBackground(context);
        control.DrawBorder(context);
    }
    if (control.Children().Count() != 0) {
        // A copy, so what PushClipRect does to it reaches the children but not the siblings, which
        // share the clip passed in.
        RectF childClip = clip;
        if (control.GetClip()) batch.PushClipRect(childClip, rect, true);
        for (int32_t i = 0; i < control.Children().Count(); ++i) {
            Control& child = *control.Children().At(i);
            if (!child.IsVisible()) continue;
            const PointF childScale = child.GetScale();
            // The factors multiply on the way down: an opacity of 0.5 inside 0.5 gives 0.25, an
            // alpha of 63.
            DrawTree(child, control.ChildScreenPosition(child, screen, scale, childScale), childScale, childClip,
                     child.GetOpacity() * opacity, child.GetBrightness() * brightness,
                     child.GetSaturation() * saturation);
        }
        if (control.GetClip()) batch.PopClipRect();
    }
    // Drawn after the children, so it lies over them, while background and border lie beneath.
    if (inView) control.DrawForeground(context);
    if (saturated) batch.PopSaturation();
    batch.SetColourModulation(savedModulation);
}

}  // namespace

void DrawControlTree(Control& control, const RectF& clip, float opacity, float brightness, float saturation)
{
    // The one place where the position and scale are asked of the control; below it they are
    // derived from the parent's.
    DrawTree(control, control.GetScreenPosition(), control.GetScale(), clip, opacity, brightness, saturation);
}

void UIRoot::DrawRoot(Control& control)
{
    SpriteBatch& batch = GetUIManager().GetSpriteBatch();
    const UIManager& manager = GetUIManager();
    RectF clip{0.0f, 0.0f, static_cast<float>(manager.ScreenWidth()), static_cast<float>(manager.ScreenHeight())};
    batch.PushClipRect(clip, clip, false);
    // Only the control's own opacity, brightness and saturation start the walk, also when it is
    // drawn apart from its parents.
    DrawControlTree(control, clip, control.GetOpacity(), control.GetBrightness(), control.GetSaturation());
    batch.PopClipRect();
}

void UIRoot::Render()
{
    UIManager& manager = GetUIManager();
    if (!manager.Rendering() || !rootFrame_) return;
    SpriteBatch& batch = manager.GetSpriteBatch();
    // Returns before any visibility is changed, so there is nothing to put back.
    if (Failed(batch.Begin())) return;
    // Hidden for the tree's pass, so that it is drawn only once, further down, above the other
    // controls.
    if (cursorControl_) cursorControl_->SetVisibleQuietly(false);
    Control* focus = focus_;
    const bool focusVisible = focus && focus->IsVisible();
    // The focused control is likewise left out of the tree's pass and drawn after it, which puts
    // it over its siblings. Its earlier visibility is put back, so one that was hidden stays
    // hidden.
    if (focus) focus->SetVisibleQuietly(false);
    DrawRoot(*rootFrame_);
    if (focus) {
        focus->SetVisibleQuietly(focusVisible);
        if (focusVisible) DrawRoot(*focus);
    }
    if (popupOwner_ && popupOwner_->IsVisible())
        if (Control* menu = popupOwner_->GetContextMenu()) DrawRoot(*menu);
    if (cursorControl_) {
        // Made visible whatever it was before, so a cursor control cannot be hidden through its
        // own flag.
        cursorControl_->SetVisibleQuietly(true);
        DrawRoot(*cursorControl_);
    }
    // Last, so tooltips cover everything, the cursor control included.
    if (tooltipOwner_ && tooltipOwner_->IsVisible() && tooltipOwner_->GetTooltipPartCount() != 0)
        for (int32_t i = 0; i < kTooltipPartCount; ++i)
            if (Control* part = tooltipOwner_->GetTooltipPart(i)) DrawRoot(*part);
    batch.End();
}

}  // namespace UI
