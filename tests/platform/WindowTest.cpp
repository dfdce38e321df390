// The headless window and message queue.
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace Platform;

TEST(MessageQueue, DeliversInPostingOrderAndPeekKeepsTheMessage)
{
    ClearMessageQueue();
    Window window(L"w", 800, 600);
    PostMessage(&window, WM_KEYDOWN, VK_ESCAPE, 0);
    PostQuitMessage(3);
    Message message;
    ASSERT_TRUE(PeekMessage(message, false));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(message.window, &window);
    EXPECT_EQ(message.wParam, VK_ESCAPE);
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessage(message, true));
}

TEST(MessageQueue, CloseSignalsPostCloseToTheMainWindow)
{
    ClearMessageQueue();
    Window window(L"w", 800, 600);
    SetMainWindow(&window);
    InstallCloseSignals();
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        std::raise(signalNumber);
        Message message;
        ASSERT_TRUE(PeekMessage(message, true));
        EXPECT_EQ(message.message, WM_CLOSE);
        EXPECT_EQ(message.window, &window);
        EXPECT_FALSE(PeekMessage(message, true));
    }
    SetMainWindow(nullptr);
}

TEST(Window, DispatchReachesTheProcedure)
{
    ClearMessageQueue();
    Window window(L"w", 800, 600);
    std::vector<uint32_t> seen;
    window.SetProcedure([&](Window&, uint32_t message, WPARAM, LPARAM) -> intptr_t {
        seen.push_back(message);
        return 7;
    });
    EXPECT_EQ(DispatchMessage(Message{&window, WM_CHAR, 'a', 0}), 7);
    EXPECT_EQ(DispatchMessage(Message{nullptr, WM_CHAR, 'a', 0}), 0);
    EXPECT_EQ(seen, std::vector<uint32_t>{WM_CHAR});
}

TEST(Window, SizeChangesPassThroughWindowPosChanging)
{
    Window window(L"w", 800, 600);
    window.SetProcedure([](Window&, uint32_t message, WPARAM, LPARAM lParam) -> intptr_t {
        if (message == WM_WINDOWPOSCHANGING) {
            auto* record = reinterpret_cast<WindowPos*>(lParam);
            record->cx += 100;
        }
        return 0;
    });
    const Rect frame = AdjustWindowRect(Rect{}, WS_OVERLAPPEDWINDOW);
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    window.SetWindowPos(0, 0, 1024 + frameWidth, 768 + frameHeight, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(window.ClientWidth(), 1124);
    EXPECT_EQ(window.ClientHeight(), 768);
    window.SetStyle(WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(window.WindowRect().right - window.WindowRect().left, 1124);
}
