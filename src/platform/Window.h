// The window, its message queue and the message numbers the game reacts to. Messages
// come from tests, signals and the program itself, and, when a window system stands
// behind the main window (an SDL window), from the person at it: the window system
// turns its events into the same messages.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr bool Failed(HRESULT result) { return result < 0; }

// Message numbers and key codes keep the values that game code and tests expect.
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_WININICHANGE = 0x001A;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_DEADCHAR = 0x0103;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
// The side buttons: which one in the high word of wParam (XBUTTON1, XBUTTON2).
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM MK_XBUTTON1 = 0x0020;
constexpr WPARAM MK_XBUTTON2 = 0x0040;
constexpr WPARAM XBUTTON1 = 0x0001;
constexpr WPARAM XBUTTON2 = 0x0002;
// One notch of the wheel, in WM_MOUSEWHEEL's delta.
constexpr int WHEEL_DELTA = 120;

constexpr WPARAM VK_LBUTTON = 0x01;
constexpr WPARAM VK_RBUTTON = 0x02;
constexpr WPARAM VK_MBUTTON = 0x04;
constexpr WPARAM VK_XBUTTON1 = 0x05;
constexpr WPARAM VK_XBUTTON2 = 0x06;
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_PAUSE = 0x13;
constexpr WPARAM VK_CAPITAL = 0x14;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_SNAPSHOT = 0x2C;
constexpr WPARAM VK_INSERT = 0x2D;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_LWIN = 0x5B;
constexpr WPARAM VK_RWIN = 0x5C;
constexpr WPARAM VK_APPS = 0x5D;
constexpr WPARAM VK_NUMPAD0 = 0x60;
constexpr WPARAM VK_MULTIPLY = 0x6A;
constexpr WPARAM VK_ADD = 0x6B;
constexpr WPARAM VK_SUBTRACT = 0x6D;
constexpr WPARAM VK_DECIMAL = 0x6E;
constexpr WPARAM VK_DIVIDE = 0x6F;
constexpr WPARAM VK_F1 = 0x70;
constexpr WPARAM VK_F5 = 0x74;
constexpr WPARAM VK_F12 = 0x7B;
constexpr WPARAM VK_F13 = 0x7C;
constexpr WPARAM VK_NUMLOCK = 0x90;
constexpr WPARAM VK_SCROLL = 0x91;
constexpr WPARAM VK_LSHIFT = 0xA0;
constexpr WPARAM VK_RSHIFT = 0xA1;
constexpr WPARAM VK_LCONTROL = 0xA2;
constexpr WPARAM VK_RCONTROL = 0xA3;
constexpr WPARAM VK_LMENU = 0xA4;
constexpr WPARAM VK_RMENU = 0xA5;
// The punctuation keys, named by what they type on a US keyboard.
constexpr WPARAM VK_OEM_1 = 0xBA;       // ;
constexpr WPARAM VK_OEM_PLUS = 0xBB;    // =
constexpr WPARAM VK_OEM_COMMA = 0xBC;
constexpr WPARAM VK_OEM_MINUS = 0xBD;
constexpr WPARAM VK_OEM_PERIOD = 0xBE;
constexpr WPARAM VK_OEM_2 = 0xBF;       // /
constexpr WPARAM VK_OEM_3 = 0xC0;       // `
constexpr WPARAM VK_OEM_4 = 0xDB;       // [
constexpr WPARAM VK_OEM_5 = 0xDC;       // backslash
constexpr WPARAM VK_OEM_6 = 0xDD;       // ]
constexpr WPARAM VK_OEM_7 = 0xDE;       // '
constexpr WPARAM VK_OEM_102 = 0xE2;     // the extra key beside the left Shift
constexpr WPARAM WA_INACTIVE = 0;

constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;

constexpr uint32_t WS_CAPTION = 0x00C00000;   // a title bar (and a border)
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;

class Window;

struct Message {
    Window* window = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Shift and Ctrl as the key table held them when the message was posted: the key
    // state that goes with the message, which the character step reads.
    bool shift = false;
    bool ctrl = false;
    // A key message whose characters the window system delivers itself, as text input
    // (dead keys and input methods composed): the character step makes none for it.
    bool typedByWindowSystem = false;
};

// The bits of a key message's lParam: repeat count (bits 0-15), scan code (16-23), an
// extended key (24), Alt held (29), the key was already down (30), a release (31).
constexpr LPARAM kKeyExtended = LPARAM(1) << 24;
constexpr LPARAM kKeyAltHeld = LPARAM(1) << 29;
constexpr LPARAM kKeyWasDown = LPARAM(1) << 30;
constexpr LPARAM kKeyReleased = LPARAM(1) << 31;
constexpr LPARAM KeyParam(uint32_t scanCode, bool extended, bool altHeld, bool wasDown, bool released)
{
    return LPARAM(1) | LPARAM(scanCode & 0xFF) << 16 | (extended ? kKeyExtended : 0) | (altHeld ? kKeyAltHeld : 0) |
           (wasDown ? kKeyWasDown : 0) | (released ? kKeyReleased : 0);
}

struct Point {
    int x = 0, y = 0;
};

// The record that WM_WINDOWPOSCHANGING points to (through lParam).
struct WindowPos {
    int x = 0, y = 0;
    int cx = 0, cy = 0;
    uint32_t flags = 0;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The window procedure: returns the message's result.
using WindowProcedure = std::function<intptr_t(Window&, uint32_t, WPARAM, LPARAM)>;

class Window {
public:
    Window(std::wstring title, int clientWidth, int clientHeight);

    const std::wstring& Title() const { return title_; }
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    uint32_t Style() const { return style_; }
    void SetStyle(uint32_t style) { style_ = style; }
    bool IsForeground() const { return foreground_; }
    // The window comes to the front with the keyboard: WM_ACTIVATEAPP (1) is sent at once
    // when it was not in front, so that the application is active before any screen
    // takes the keyboard focus.
    void BringToForeground();
    // Another application's window coming to the front (off) or this one coming back
    // (on): WM_ACTIVATEAPP with the new state is sent when it changes. A WM_ACTIVATEAPP
    // that reaches the window by any road sets the flag.
    void SetForeground(bool foreground);
    int CursorResource() const { return cursor_; }
    void SetCursorResource(int id) { cursor_ = id; }

    // The outer rectangle: the client area grown by the frame of the style.
    Rect WindowRect() const;
    // Moves or sizes as the flags allow; a size change first passes
    // WM_WINDOWPOSCHANGING to the procedure, which may change the record.
    void SetWindowPos(int x, int y, int width, int height, uint32_t flags);
    int X() const { return x_; }
    int Y() const { return y_; }
    // Where the window system put the client area's top-left corner on the screen.
    void MoveClientTo(int screenX, int screenY);

    // Client-area pixels to screen pixels and back.
    Point ClientToScreen(Point client) const;
    Point ScreenToClient(Point screen) const;

    void SetProcedure(WindowProcedure procedure) { procedure_ = std::move(procedure); }
    intptr_t Send(uint32_t message, WPARAM wParam, LPARAM lParam);

private:
    std::wstring title_;
    int clientWidth_;
    int clientHeight_;
    int x_ = 0, y_ = 0;
    uint32_t style_ = WS_OVERLAPPEDWINDOW;
    bool foreground_ = false;
    int cursor_ = 0;
    WindowProcedure procedure_;
};

// The frame that a style adds around a client rectangle (no menu). The headless
// frame has fixed sizes: 8 pixels at each side and a 23-pixel caption for
// overlapped windows, nothing for pop-ups.
Rect AdjustWindowRect(Rect client, uint32_t style);

// The window system behind the main window, when there is one (an SDL window): it
// shows the window at its client size, follows the program's size changes, brings it
// to the front and turns its events into posted messages.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual void Show(Window& window) = 0;
    // The window moved or its client area took another size: the system's window follows.
    virtual void Place(Window& window) = 0;
    virtual void Raise(Window& window) = 0;
    // The window's style changed: a window without a caption has no border either.
    virtual void Restyle(Window& window) = 0;
    // The device took the whole screen, or gave it back.
    virtual void SetFullScreen(Window& window, bool fullScreen) = 0;
    // The primary screen's size in pixels.
    virtual Point ScreenSize() const = 0;
    // Posts the messages of the events that arrived, up to and including the first event
    // that posts any; called by PeekMessage when the queue is empty, so that the key
    // table holds the state of the message being handled (as the system's own key
    // state does).
    virtual void PumpEvents() = 0;
};
// The window system (null: none); the caller keeps it alive while set.
void SetWindowSystem(WindowSystem* system);
WindowSystem* GetWindowSystem();

// The one message queue of the main thread. Posting is safe from any thread.
void PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam, bool typedByWindowSystem = false);
void PostQuitMessage(int exitCode);
// The next message, removed from the queue when `remove` is set. The window system's
// events are taken in first while the queue is empty, and a close requested by a signal
// is turned into WM_CLOSE for the main window here.
bool PeekMessage(Message& out, bool remove);
// Sends a message to its window's procedure; messages without a window are dropped.
intptr_t DispatchMessage(const Message& message);
// Drops every queued message (tests start from an empty queue).
void ClearMessageQueue();

// The key table of the main thread: one entry per virtual-key code, bit 0x80 set while
// the key is down. Headless: only the program itself (and tests) change it.
constexpr uint8_t kKeyPressed = 0x80;
using KeyboardState = std::array<uint8_t, 256>;
KeyboardState GetKeyboardState();
void SetKeyboardState(const KeyboardState& state);

// GetKeyState: negative while the key is down in the key table, else 0.
int16_t GetKeyState(WPARAM key);

// The character step of a message loop: a WM_KEYDOWN of a key that types a character
// (and whose characters the window system does not deliver itself) puts its WM_CHAR
// at the front of the queue (so it is the next message), the
// character chosen from the key and the Shift and Ctrl held with it (US layout; Ctrl
// with a letter gives its control code, Ctrl+Enter a line feed, Ctrl+Backspace 0x7F,
// Ctrl with a digit or most punctuation nothing). True when a character was queued.
bool TranslateMessage(const Message& message);
// The character a key types with these modifiers, or 0 for a key that types none.
uint16_t KeyCharacter(WPARAM key, bool shift, bool ctrl);

// Mouse capture: the window that receives the mouse while it holds it. Taking it from
// another window, or releasing it, sends WM_CAPTURECHANGED to the window that loses it
// with the window gaining it (null on release) in lParam. SetCapture returns the
// previous holder.
Window* SetCapture(Window* window);
bool ReleaseCapture();
Window* GetCapture();

// Whether the main window is the one in front (the foreground window).
bool IsForeground();

// The cursor on the screen (pixels). Headless: a virtual cursor that starts at (0, 0)
// and that posted mouse input moves.
bool GetCursorPos(Point& out);
void SetCursorPos(int x, int y);

// System metrics the program asks for: the primary screen's size (the window system's,
// else kPrimaryScreenWidth x kPrimaryScreenHeight) and the cursor's, a fixed 32 x 32.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
int GetSystemMetrics(int index);
// Lines scrolled per wheel notch (3 unless changed, e.g. by a test).
uint32_t GetWheelScrollLines();
void SetWheelScrollLines(uint32_t lines);

// Posting input the way a person makes it, shared by the testing link and the UI test
// driver. A key goes down with lParam 0 and up with 0xC0000001 (repeat count 1, the
// previous-state and transition bits); with `shift`, Shift is held in the key table
// from the key's press to its release. The key's own entry follows it. Without a
// window only the key table changes.
constexpr LPARAM kKeyReleaseParam = 0xC0000001;
void PostKey(Window* window, WPARAM key, bool down, bool shift);
// A mouse message at client position (x, y): lParam y << 16 | x; the virtual cursor
// moves there (wheel messages carry screen coordinates, as the system sends them) and
// the button's entry in the key table follows presses and releases.
LPARAM PackPoint(int x, int y);
void PostMouse(Window* window, uint32_t message, WPARAM wParam, int x, int y);
// A left click: a move, a press and a release at (x, y).
void PostClick(Window* window, int x, int y);
// A left-button drag: a move to (x, y), a press there, kDragMoves moves with the button
// held at even steps along the way (the last at (x2, y2)) and the release at (x2, y2).
// DragSteps lists them (for a caller that posts one per frame, as a hand moves); PostDrag
// posts them all at once.
constexpr int kDragMoves = 4;
struct MouseStep {
    uint32_t message = 0;
    WPARAM wParam = 0;
    int x = 0, y = 0;
};
std::vector<MouseStep> DragSteps(int x, int y, int x2, int y2);
void PostDrag(Window* window, int x, int y, int x2, int y2);
// The wheel turned by `notches` (positive away from the user, WHEEL_DELTA each) where the
// cursor is now; the notches must fit the message's signed 16-bit delta
// (|notches| <= kMaxWheelNotches).
constexpr int kMaxWheelNotches = 32767 / WHEEL_DELTA;
void PostWheel(Window* window, int notches);
// Types one character: a press and release of the key that types it (with Shift when it
// needs that), or a bare WM_CHAR for a character no key types.
void PostTypedCharacter(Window* window, wchar_t character);

// The size of the primary screen without a window system.
constexpr int kPrimaryScreenWidth = 1920;
constexpr int kPrimaryScreenHeight = 1080;

// The window that a close request (SIGINT, SIGTERM) is posted to.
void SetMainWindow(Window* window);
Window* MainWindow();
// SIGINT and SIGTERM post WM_CLOSE to the main window, as closing a window does.
void InstallCloseSignals();

// Ends the process at once with the exit code after flushing the standard streams;
// no destructors run.
[[noreturn]] void TerminateProcess(int exitCode);

}  // namespace Platform
