// The headless window and the main thread's message queue.
#include "platform/Window.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace Platform {

Window::Window(std::wstring title, int clientWidth, int clientHeight)
    : title_(std::move(title)), clientWidth_(clientWidth), clientHeight_(clientHeight)
{
}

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
    outer.right += x_ - outer.left;
    outer.bottom += y_ - outer.top;
    outer.left = x_;
    outer.top = y_;
    return outer;
}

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
    Send(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&record));
    const Rect frame = AdjustWindowRect(Rect{}, style_);
    x_ = record.x;
    y_ = record.y;
    const int newWidth = record.cx - (frame.right - frame.left);
    const int newHeight = record.cy - (frame.bottom - frame.top);
    if (newWidth != clientWidth_ || newHeight != clientHeight_) {
        clientWidth_ = newWidth;
        clientHeight_ = newHeight;
        const auto packed = (static_cast<uint32_t>(newHeight & 0xFFFF) << 16) | static_cast<uint32_t>(newWidth & 0xFFFF);
        Send(WM_SIZE, 0, static_cast<LPARAM>(packed));
    }
}

intptr_t Window::Send(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return procedure_ ? procedure_(*this, message, wParam, lParam) : 0;
}

namespace {

std::mutex g_queueLock;
std::deque<Message> g_queue;
std::atomic<Window*> g_mainWindow{nullptr};
// Set from signal handlers: only a lock-free atomic may be touched there.
std::atomic<int> g_pendingCloseRequests{0};
static_assert(std::atomic<int>::is_always_lock_free);

KeyboardState g_keyboardState{};

void OnCloseSignal(int)
{
    g_pendingCloseRequests.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    g_queue.push_back(Message{window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode)
{
    PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(exitCode)), 0);
}

bool PeekMessage(Message& out, bool remove)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    while (g_pendingCloseRequests.load(std::memory_order_relaxed) > 0) {
        g_pendingCloseRequests.fetch_sub(1, std::memory_order_relaxed);
        g_queue.push_back(Message{g_mainWindow.load(), WM_CLOSE, 0, 0});
    }
    if (g_queue.empty()) return false;
    out = g_queue.front();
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
    g_pendingCloseRequests.store(0);
}

KeyboardState GetKeyboardState()
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    return g_keyboardState;
}

void SetKeyboardState(const KeyboardState& state)
{
    std::lock_guard<std::mutex> guard(g_queueLock);
    g_keyboardState = state;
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
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void TerminateProcess(int exitCode)
{
    std::cout.flush();
    std::wcout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(exitCode);
}

}  // namespace Platform
