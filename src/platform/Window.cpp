// The window and the main thread's message queue.
#include "platform/Window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace Platform {

// Keeps a window's position, size, style and foreground flag in memory and runs one message queue
// for the program. Input helpers update the key table and the cursor, then append messages;
// PeekMessage hands them out, TranslateMessage may put a character message at the front, and
// DispatchMessage reaches the window's procedure through Send. Posting only queues, while Send
// runs the procedure at once on the calling thread. g_queueLock is not recursive, so a function
// here that takes it must not be called by code already holding it. A window system is optional,
// and without one the same state simply has no outside counterpart.
Window::Window(std::wstring title, int clientWidth, int clientHeight)
    : title_(std::move(title)), clientWidth_(clientWidth), clientHeight_(clientHeight)
{
}

// The frame is added only when every bit of WS_OVERLAPPEDWINDOW is set. An empty rectangle comes
// back as (-8, -31, 8, 8), which is how the other methods obtain the frame's offsets; left and top
// are then negative.
Rect AdjustWindowRect(Rect client, uint32_t style)
{
    if ((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW) {
        client.left -= 8;
        client.right += 8;
        client.top -= 31;
        client.bottom += 8;
    }
    return client;
}

Rect Window::WindowRect() const
{
    Rect outer = AdjustWindowRect(Rect{0, 0, clientWidth_, clientHeight_}, style_);
    // Right and bottom must be shifted while left and top still hold the frame's offsets. An
    // overlapped 800 x 600 client at (100, 50) starts as (-8, -31, 808, 608) and ends as (100, 50,
    // 916, 689).
    outer.right += x_ - outer.left;
    outer.bottom += y_ - outer.top;
    outer.left = x_;
    outer.top = y_;
    return outer;
}

// Width and height are outer sizes, frame included. Nothing is stored until the procedure has seen
// the proposed record, so it can still alter the position or size.
void Window::SetWindowPos(int x, int y, int width, int height, uint32_t flags)
{
    const Rect current = WindowRect();
    WindowPos record{x, y, width, height, flags};
    if (flags & SWP_NOMOVE) {
        record.x = current.left;
        record.y = current.top;
    }
    if (flags & SWP_NOSIZE) {
        record.cx = current.right - current.left;
        record.cy = current.bottom - current.top;
    }
    // Sent on every call, even when neither position nor size will change. The record lives on
    // this stack frame, so the procedure must not keep the pointer. Its edits to x, y, cx and cy
    // are applied below; the later steps read the `flags` argument, not the record's.
    Send(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&record));
    // Only the main window has a counterpart in the window system; for other windows just the
    // members change.
    WindowSystem* system = MainWindow() == this ? GetWindowSystem() : nullptr;
    if ((flags & SWP_FRAMECHANGED) && system) system->Restyle(*this);
    const Rect frame = AdjustWindowRect(Rect{}, style_);
    const bool moved = record.x != x_ || record.y != y_;
    x_ = record.x;
    y_ = record.y;
    // The frame is measured after the message, so a style set by the procedure counts. For an
    // overlapped window it takes 16 pixels of width and 39 of height: an outer 816 x 639 leaves
    // 800 x 600.
    const int newWidth = record.cx - (frame.right - frame.left);
    const int newHeight = record.cy - (frame.bottom - frame.top);
    const bool resized = newWidth != clientWidth_ || newHeight != clientHeight_;
    clientWidth_ = newWidth;
    clientHeight_ = newHeight;
    // Place receives the window itself, so the new position and size must already be stored.
    if ((moved || resized) && system) system->Place(*this);
    if (resized) {
        // Height goes in the high word and width in the low one: 800 x 600 packs to 0x02580320.
        // The members are already updated, so a procedure that asks for the client size gets the
        // new one.
        const auto packed = (static_cast<uint32_t>(newHeight & 0xFFFF) << 16) | static_cast<uint32_t>(newWidth & 0xFFFF);
        Send(WM_SIZE, 0, static_cast<LPARAM>(packed));
    }
}

// Stores the position without a message or a call to Place, so a move reported by the window
// system is not sent back to it. With the overlapped frame, a client corner at (100, 100) gives an
// outer corner of (92, 69).
void Window::MoveClientTo(int screenX, int screenY)
{
    const Rect frame = AdjustWindowRect(Rect{}, style_);
    x_ = screenX + frame.left;
    y_ = screenY + frame.top;
}

void Window::BringToForeground()
{
    if (WindowSystem* system = GetWindowSystem(); system && MainWindow() == this) system->Raise(*this);
    SetForeground(true);
}

// The flag is not written here: Send sets it when it sees WM_ACTIVATEAPP. An unchanged state sends
// nothing.
void Window::SetForeground(bool foreground)
{
    if (foreground_ == foreground) return;
    Send(WM_ACTIVATEAPP, foreground ? 1 : 0, 0);
}

Point Window::ClientToScreen(Point client) const
{
    const Rect frame = AdjustWindowRect(Rect{}, style_);
    // The frame's left and top are zero or negative, so subtracting them moves inward: client (0,
    // 0) of an overlapped window at (100, 50) is screen (108, 81).
    return {client.x + x_ - frame.left, client.y + y_ - frame.top};
}

Point Window::ScreenToClient(Point screen) const
{
    const Rect frame = AdjustWindowRect(Rect{}, style_);
    return {screen.x - x_ + frame.left, screen.y - y_ + frame.top};
}

intptr_t Window::Send(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Set before the procedure runs, so IsForeground already gives the new state inside the
    // handler.
    if (message == WM_ACTIVATEAPP) foreground_ = wParam != 0;
    return procedure_ ? procedure_(*this, message, wParam, lParam) : 0;
}

namespace {

// Guards the queue, the cursor and writes to the key table.
std::mutex g_queueLock;
std::deque<Message> g_queue;
std::atomic<Window*> g_mainWindow{nullptr};
// Set from signal handlers: only a lock-free atomic may be touched there.
std::atomic<int> g_pendingCloseRequests{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The key table: written under the queue's lock (a posted message reads its modifiers
// with its place in the queue), read without it, as GetKeyState runs for every key
// message the UI routes.
std::array<std::atomic<uint8_t>, 256> g_keyboardState{};
Point g_cursor;
std::atomic<Window*> g_capture{nullptr};
std::atomic<uint32_t> g_wheelScrollLines{3};
std::atomic<WindowSystem*> g_windowSystem{nullptr};
// The window system's events are taken in by one thread at a time.
std::mutex g_pumpLock;

// The mask keeps any key code inside the 256 entries. The read takes no lock, which lets
// PostMessage call this while it holds g_queueLock.
bool KeyDown(WPARAM key)
{
    return (g_keyboardState[key & 0xFF].load(std::memory_order_relaxed) & kKeyPressed) != 0;
}

// Only counts the request; PeekMessage later builds the message, since locking a mutex or growing
// the queue is not allowed in a signal handler.
void OnCloseSignal(int)
{
    g_pendingCloseRequests.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void SetWindowSystem(WindowSystem* system)
{
    g_windowSystem.store(system);
}

WindowSystem* GetWindowSystem()
{
    return g_windowSystem.load();
}

void PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam, bool typedByWindowSystem)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    // The modifiers are read under the same lock as the insertion, so a key change from another
    // thread falls wholly before or after this message.
    g_queue.push_back(
        Message{window, message, wParam, lParam, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL), typedByWindowSystem});
}

void PostQuitMessage(int exitCode)
{
    // Widening through intptr_t keeps the sign, so an exit code of -1 survives the trip through
    // wParam.
    PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(exitCode)), 0);
}

bool PeekMessage(Message& out, bool remove)
{
    if (WindowSystem* system = g_windowSystem.load()) {
        // g_pumpLock is taken before g_queueLock and stays held during PumpEvents, so PumpEvents
        // must not call PeekMessage itself.
        std::lock_guard<std::mutex> pumping(g_pumpLock);
        bool empty;
        {
            // This lock ends with the inner block because PumpEvents posts messages, and
            // PostMessage takes the same lock.
            std::lock_guard<std::mutex> guard(g_queueLock);
            empty = g_queue.empty();
        }
        if (empty) system->PumpEvents();
    }
    std::lock_guard<std::mutex> guard(g_queueLock);
    // Requests are counted down one by one, so a signal arriving during the loop is not lost. The
    // message is pushed directly, as PostMessage would lock the mutex again, and it goes behind
    // those already waiting.
    while (g_pendingCloseRequests.load(std::memory_order_relaxed) > 0) {
        g_pendingCloseRequests.fetch_sub(1, std::memory_order_relaxed);
        g_queue.push_back(Message{g_mainWindow.load(), WM_CLOSE, 0, 0, false, false, false});
    }
    if (g_queue.empty()) return false;
    out = g_queue.front();
    // Without `remove` the message stays in front, and the next call can return it again.
    if (remove) g_queue.pop_front();
    return true;
}

intptr_t DispatchMessage(const Message& message)
{
    return message.window ? message.window->Send(message.message, message.wParam, message.lParam) : 0;
}

void ClearMessageQueue()
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    g_queue.clear();
    // Otherwise a signal received earlier would still become WM_CLOSE at the next PeekMessage. The
    // key table, cursor and capture are left as they are.
    g_pendingCloseRequests.store(0);
}

KeyboardState GetKeyboardState()
{
    // Keeps the copy from mixing old and new entries while another thread writes a whole table.
    std::lock_guard<std::mutex> guard(g_queueLock);
    KeyboardState state{};
    for (size_t key = 0; key < state.size(); ++key) state[key] = g_keyboardState[key].load(std::memory_order_relaxed);
    return state;
}

void SetKeyboardState(const KeyboardState& state)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    for (size_t key = 0; key < state.size(); ++key) g_keyboardState[key].store(state[key], std::memory_order_relaxed);
}

int16_t GetKeyState(WPARAM key)
{
    return KeyDown(key) ? int16_t(-128) : int16_t(0);
}

// The first matching group decides, with Ctrl tested before digits and punctuation. Caps Lock and
// Alt play no part.
uint16_t KeyCharacter(WPARAM key, bool shift, bool ctrl)
{
    if (key >= 'A' && key <= 'Z') {
        // Shift makes no difference here: Ctrl+C gives 3 either way.
        if (ctrl) return static_cast<uint16_t>(key - 'A' + 1);
        return static_cast<uint16_t>(shift ? key : key - 'A' + 'a');
    }
    if (ctrl) {
        // With Ctrl a key types a control code, or nothing: Enter a line feed, Backspace
        // a delete, and the keys the codes 27 to 31 are named after.
        switch (key) {
        case VK_RETURN: return 0x0A;
        case VK_BACK: return 0x7F;
        case VK_SPACE: return 0x20;
        case VK_ESCAPE:
        case 0xDB: return 0x1B;
        case 0xDC: return 0x1C;
        case 0xDD: return 0x1D;
        case '6': return shift ? 0x1E : 0;
        case 0xBD: return shift ? 0x1F : 0;
        default: return 0;
        }
    }
    // The string is indexed by the digit, so it starts with the shifted 0: Shift+2 picks '@'.
    if (key >= '0' && key <= '9') return static_cast<uint16_t>(shift ? u")!@#$%^&*("[key - '0'] : key);
    if (key >= 0x60 && key <= 0x69) return static_cast<uint16_t>('0' + (key - 0x60));
    // The punctuation keys of the US layout: key, plain, shifted.
    static constexpr struct {
        // The numeric keypad's operators (0x6A to 0x6F) carry the same character in both columns,
        // so Shift leaves them unchanged.
        WPARAM key;
        char16_t plain, shifted;
    } kPunctuation[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'},
                        {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'},
                        {0xDE, '\'', '"'}, {0x6A, '*', '*'}, {0x6B, '+', '+'}, {0x6D, '-', '-'}, {0x6E, '.', '.'},
                        {0x6F, '/', '/'}};
    for (const auto& p : kPunctuation)
        if (p.key == key) return shift ? p.shifted : p.plain;
    switch (key) {
    case VK_BACK: return 0x08;
    case VK_TAB: return 0x09;
    case VK_RETURN: return 0x0D;
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return 0x20;
    default: return 0;
    }
}

bool TranslateMessage(const Message& message)
{
    if (message.message != WM_KEYDOWN || message.typedByWindowSystem) return false;
    // Uses the modifiers stored in the message, not the live key table, in which Shift may already
    // be up by the time the press is handled.
    const uint16_t character = KeyCharacter(message.wParam, message.shift, message.ctrl);
    if (character == 0) return false;
    std::lock_guard<std::mutex> guard(g_queueLock);
    // Goes to the front so that the character precedes a WM_KEYUP already waiting. The key press
    // should have been removed from the queue first, or the character would land ahead of it.
    g_queue.push_front(Message{message.window, WM_CHAR, character, message.lParam, message.shift, message.ctrl, false});
    return true;
}

Window* SetCapture(Window* window)
{
    // The exchange comes before the message, so GetCapture already names the new holder while the
    // loser handles WM_CAPTURECHANGED. Capturing again for the same window sends nothing.
    Window* previous = g_capture.exchange(window);
    if (previous && previous != window) previous->Send(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

bool ReleaseCapture()
{
    Window* previous = g_capture.exchange(nullptr);
    if (previous) previous->Send(WM_CAPTURECHANGED, 0, 0);
    return true;
}

Window* GetCapture()
{
    return g_capture.load();
}

bool IsForeground()
{
    const Window* main = MainWindow();
    return main != nullptr && main->IsForeground();
}

bool GetCursorPos(Point& out)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    out = g_cursor;
    return true;
}

void SetCursorPos(int x, int y)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    g_cursor = {x, y};
}

int GetSystemMetrics(int index)
{
    if (index == SM_CXSCREEN || index == SM_CYSCREEN) {
        const WindowSystem* system = GetWindowSystem();
        const Point screen = system ? system->ScreenSize() : Point{kPrimaryScreenWidth, kPrimaryScreenHeight};
        return index == SM_CXSCREEN ? screen.x : screen.y;
    }
    return index == SM_CXCURSOR || index == SM_CYCURSOR ? 32 : 0;
}

uint32_t GetWheelScrollLines()
{
    return g_wheelScrollLines.load();
}

void SetWheelScrollLines(uint32_t lines)
{
    g_wheelScrollLines.store(lines);
}

namespace {

// One lock covers the whole list, so a message posted meanwhile sees all of these keys changed or
// none.
void SetKeys(std::initializer_list<WPARAM> keys, uint8_t value)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    for (const WPARAM key : keys) g_keyboardState[key & 0xFF].store(value, std::memory_order_relaxed);
}

}  // namespace

// The table is set before the press is posted and cleared after the release is posted, so with
// `shift` both messages record Shift as held. Shift gets no key messages of its own.
void PostKey(Window* window, WPARAM key, bool down, bool shift)
{
    if (shift && down) SetKeys({VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, kKeyPressed);
    if (down) SetKeys({key}, kKeyPressed);
    if (window) PostMessage(window, down ? WM_KEYDOWN : WM_KEYUP, key, down ? 0 : kKeyReleaseParam);
    if (!down) SetKeys({key}, 0);
    if (shift && !down) SetKeys({VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, 0);
}

LPARAM PackPoint(int x, int y)
{
    // The masks keep a negative coordinate from spilling into the other half: (-1, 2) packs to
    // 0x0002FFFF.
    return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

void PostMouse(Window* window, uint32_t message, WPARAM wParam, int x, int y)
{
    Point screen{x, y};
    // Without a window, x and y are taken as screen coordinates.
    if (window) screen = window->ClientToScreen(screen);
    SetCursorPos(screen.x, screen.y);
    // The buttons' entries in the key table follow presses and releases.
    switch (message) {
    case WM_LBUTTONDOWN: SetKeys({VK_LBUTTON}, kKeyPressed); break;
    case WM_LBUTTONUP: SetKeys({VK_LBUTTON}, 0); break;
    case WM_RBUTTONDOWN: SetKeys({VK_RBUTTON}, kKeyPressed); break;
    case WM_RBUTTONUP: SetKeys({VK_RBUTTON}, 0); break;
    case WM_MBUTTONDOWN: SetKeys({VK_MBUTTON}, kKeyPressed); break;
    case WM_MBUTTONUP: SetKeys({VK_MBUTTON}, 0); break;
    default: break;
    }
    if (!window) return;
    if (message == WM_MOUSEWHEEL) PostMessage(window, message, wParam, PackPoint(screen.x, screen.y));
    else PostMessage(window, message, wParam, PackPoint(x, y));
}

void PostClick(Window* window, int x, int y)
{
    PostMouse(window, WM_MOUSEMOVE, 0, x, y);
    PostMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    PostMouse(window, WM_LBUTTONUP, 0, x, y);
}

std::vector<MouseStep> DragSteps(int x, int y, int x2, int y2)
{
    std::vector<MouseStep> steps{{WM_MOUSEMOVE, 0, x, y}, {WM_LBUTTONDOWN, MK_LBUTTON, x, y}};
    // Multiplying before dividing keeps the steps even and ends exactly on the target: from 10 to
    // 20 the moves are at 12, 15, 17 and 20.
    for (int step = 1; step <= kDragMoves; ++step)
        steps.push_back({WM_MOUSEMOVE, MK_LBUTTON, x + (x2 - x) * step / kDragMoves, y + (y2 - y) * step / kDragMoves});
    steps.push_back({WM_LBUTTONUP, 0, x2, y2});
    return steps;
}

void PostDrag(Window* window, int x, int y, int x2, int y2)
{
    for (const MouseStep& step : DragSteps(x, y, x2, y2)) PostMouse(window, step.message, step.wParam, step.x, step.y);
}

void PostWheel(Window* window, int notches)
{
    // The limit is 273 notches, a delta of 32760; one more would not fit in 16 signed bits.
    notches = std::clamp(notches, -kMaxWheelNotches, kMaxWheelNotches);
    Point cursor;
    GetCursorPos(cursor);
    // PostMouse expects client coordinates and converts them back, so the cursor stays where it
    // was.
    const Point client = window ? window->ScreenToClient(cursor) : cursor;
    // The cast to unsigned 16 bits stops a negative delta from filling the bits above the high
    // word: one notch back is -120, 0xFF88, and wParam becomes 0xFF880000.
    const auto delta = static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA));
    PostMouse(window, WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16, client.x, client.y);
}

void PostTypedCharacter(Window* window, wchar_t character)
{
    // Unshifted keys are tried first, lowest code first. '5' therefore uses the digit row, not the
    // keypad, but '*' is found as the keypad's 0x6A before Shift+8 is tried.
    for (const bool shift : {false, true}) {
        for (WPARAM key = 0x08; key < 0xE0; ++key) {
            if (KeyCharacter(key, shift, false) != static_cast<uint16_t>(character)) continue;
            // Both are queued together, as a quick key press arrives.
            PostKey(window, key, true, shift);
            PostKey(window, key, false, shift);
            return;
        }
    }
    // Leaves the key table alone; lParam 1 is a repeat count of one.
    if (window) PostMessage(window, WM_CHAR, static_cast<WPARAM>(character), 1);
}

void SetMainWindow(Window* window)
{
    g_mainWindow.store(window);
}

Window* MainWindow()
{
    return g_mainWindow.load();
}

void InstallCloseSignals()
{
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void TerminateProcess(int exitCode)
{
    // _exit does not flush buffers. The C++ streams go first, since they may pass their text on to
    // the C streams that fflush(nullptr) then writes out.
    std::cout.flush();
    std::wcout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(exitCode);
}

}  // namespace Platform
