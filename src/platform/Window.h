// The window, its message queue and the message numbers the game reacts to. This is
// the headless implementation: messages come from tests, signals and the program
// itself; a real window system can later feed the same queue.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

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
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;

constexpr WPARAM MK_LBUTTON = 0x0001;

constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_LSHIFT = 0xA0;
constexpr WPARAM VK_RSHIFT = 0xA1;
constexpr WPARAM WA_INACTIVE = 0;

constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;

constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;

class Window;

struct Message {
    Window* window = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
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
    void BringToForeground() { foreground_ = true; }
    int CursorResource() const { return cursor_; }
    void SetCursorResource(int id) { cursor_ = id; }

    // The outer rectangle: the client area grown by the frame of the style.
    Rect WindowRect() const;
    // Moves or sizes as the flags allow; a size change first passes
    // WM_WINDOWPOSCHANGING to the procedure, which may change the record.
    void SetWindowPos(int x, int y, int width, int height, uint32_t flags);
    int X() const { return x_; }
    int Y() const { return y_; }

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

// The one message queue of the main thread. Posting is safe from any thread.
void PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The next message, removed from the queue when `remove` is set. A close requested by
// a signal is turned into WM_CLOSE for the main window here.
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

// The size of the primary screen (headless: 1920 x 1080).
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
