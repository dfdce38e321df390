// The headless window and message queue.
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace Platform;

TEST(MessageQueue, DeliversInPostingOrderAndPeekKeepsTheMessage)
{
    // The queue is shared by all windows and outlives a test, so leftovers have to go first.
    ClearMessageQueue();
    Window window(L"w", 800, 600);
    PostMessage(&window, WM_KEYDOWN, VK_ESCAPE, 0);
    PostQuitMessage(3);
    Message message;
    // With false the message stays in the queue, so the next call must return the same one; with
    // true it is taken out.
    ASSERT_TRUE(PeekMessage(message, false));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(message.window, &window);
    EXPECT_EQ(message.wParam, VK_ESCAPE);
    ASSERT_TRUE(PeekMessage(message, true));
    EXPECT_EQ(message.message, WM_QUIT);
    // The exit code given to PostQuitMessage travels in wParam.
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessage(message, true));
}

TEST(MessageQueue, CloseSignalsPostCloseToTheMainWindow)
{
    ClearMessageQueue();
    Window window(L"w", 800, 600);
    SetMainWindow(&window);
    // This has to come before the first raise, since the default action of both signals would end
    // the test program.
    InstallCloseSignals();
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        // raise returns only after the handler has run, so the message can be expected at once,
        // without waiting.
        std::raise(signalNumber);
        Message message;
        ASSERT_TRUE(PeekMessage(message, true));
        EXPECT_EQ(message.message, WM_CLOSE);
        EXPECT_EQ(message.window, &window);
        EXPECT_FALSE(PeekMessage(message, true));
    }
    // The window is a local variable, so the pointer to it is cleared before it goes out of scope.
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
    // A message without a window reaches no procedure and yields 0, which is why seen holds a
    // single entry below.
    EXPECT_EQ(DispatchMessage(Message{nullptr, WM_CHAR, 'a', 0}), 0);
    EXPECT_EQ(seen, std::vector<uint32_t>{WM_CHAR});
}

TEST(Window, SizeChangesPassThroughWindowPosChanging)
{
    Window window(L"w", 800, 600);
    window.SetProcedure([](Window&, uint32_t message, WPARAM, LPARAM lParam) -> intptr_t {
        if (message == WM_WINDOWPOSCHANGING) {
            // lParam carries the address of the proposed position and size. What the procedure
            // changes there is what the window then takes on.
            auto* record = reinterpret_cast<WindowPos*>(lParam);
            record->cx += 100;
        }
        return 0;
    });
    // Adjusting an empty client area leaves just the frame, so its width and height are what a
    // window adds around its content.
    const Rect frame = AdjustWindowRect(Rect{}, WS_OVERLAPPEDWINDOW);
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    window.SetWindowPos(0, 0, 1024 + frameWidth, 768 + frameHeight, SWP_NOMOVE | SWP_NOZORDER);
    // 1024 was asked for and the procedure added 100; the frame is taken off again. The height was
    // left alone.
    EXPECT_EQ(window.ClientWidth(), 1124);
    EXPECT_EQ(window.ClientHeight(), 768);
    window.SetStyle(WS_POPUP | WS_VISIBLE);
    // A popup has no frame, and the client size survives the change of style, so the outer width
    // now equals the client width.
    EXPECT_EQ(window.WindowRect().right - window.WindowRect().left, 1124);
}

TEST(Input, KeysTypeTheirCharactersWithShiftAndCtrl)
{
    // A character of 0 means that the key types nothing.
    struct Case {
        WPARAM key;
        bool shift, ctrl;
        uint16_t character;
    };
    // With Ctrl, a letter keeps its low five bits: 'C' is 0x43 and gives 3, 'V' is 0x56 and gives
    // 0x16. The same sum explains some other keys: Shift+6 is '^', 0x5E, and gives 0x1E, while
    // Ctrl+6 without Shift gives none.
    const Case cases[] = {
        {'A', false, false, 'a'}, {'A', true, false, 'A'},   {'C', false, true, 3},     {'V', true, true, 0x16},
        {'1', false, false, '1'}, {'1', true, false, '!'},   {'0', true, false, ')'},   {'5', false, true, 0},
        {0xBD, false, false, '-'}, {0xBD, true, false, '_'}, {0xDE, true, false, '"'},  {0xDC, false, false, '\\'},
        {0x63, false, false, '3'}, {VK_SPACE, false, false, ' '}, {VK_RETURN, false, false, '\r'},
        {VK_BACK, false, false, 8}, {VK_TAB, true, false, 9}, {VK_ESCAPE, false, false, 0x1B},
        {VK_F1, false, false, 0}, {VK_LEFT, false, false, 0}, {VK_SHIFT, false, false, 0}, {VK_APPS, false, false, 0},
        // Ctrl with a key that is not a letter: the control codes a keyboard types, else none.
        {VK_RETURN, false, true, 0x0A}, {VK_RETURN, true, true, 0x0A}, {VK_BACK, false, true, 0x7F},
        {VK_SPACE, false, true, ' '},   {VK_ESCAPE, false, true, 0x1B}, {0xDB, false, true, 0x1B},
        {0xDC, false, true, 0x1C},      {0xDD, true, true, 0x1D},       {'6', true, true, 0x1E},
        {'6', false, true, 0},          {0xBD, true, true, 0x1F},       {0xBD, false, true, 0},
        {VK_TAB, false, true, 0},       {0x63, false, true, 0},         {0xBC, false, true, 0},
        {VK_F1, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.shift << c.ctrl);
        EXPECT_EQ(KeyCharacter(c.key, c.shift, c.ctrl), c.character);
    }
}

TEST(Input, TheCharacterStepPutsTheCharacterNextWithTheModifiersPostedWithTheKey)
{
    ClearMessageQueue();
    SetKeyboardState({});
    Window window(L"w", 800, 600);
    // Down and up queued together: Shift is already up again when the loop reads them.
    PostKey(&window, 'Q', true, true);
    // The first flag says whether the key goes down, the second whether Shift is held. Shift is
    // stored in the message itself, because the key table has moved on by the time the message is
    // read.
    PostKey(&window, 'Q', false, true);
    PostKey(&window, VK_F1, true, false);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState('Q'), 0);
    std::vector<Message> seen;
    for (Message m; PeekMessage(m, true);) {
        // For a key that types something, this puts a WM_CHAR at the front of the queue. It is
        // therefore read before the WM_KEYUP that was queued earlier, as the order below shows.
        TranslateMessage(m);
        seen.push_back(m);
    }
    // Q down, its character, Q up and F1 down.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, WM_KEYDOWN);
    EXPECT_TRUE(seen[0].shift);
    EXPECT_EQ(seen[1].message, WM_CHAR);
    EXPECT_EQ(seen[1].wParam, WPARAM('Q'));
    EXPECT_EQ(seen[1].window, &window);
    EXPECT_EQ(seen[2].message, WM_KEYUP);
    EXPECT_EQ(seen[2].lParam, kKeyReleaseParam);
    EXPECT_EQ(seen[3].message, WM_KEYDOWN);  // F1 types nothing
    // A negative state means that the key is down; F1 was never released.
    EXPECT_LT(GetKeyState(VK_F1), 0);
    EXPECT_FALSE(TranslateMessage(Message{&window, WM_KEYUP, 'A', 0}));
    // Without a window only the key table moves.
    PostKey(nullptr, VK_CONTROL, true, false);
    // seen[0] only serves as a place to write to, since nothing should arrive.
    EXPECT_FALSE(PeekMessage(seen[0], false));
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    // The key table is shared like the queue, so the held F1 and Ctrl must not leak into other
    // tests.
    SetKeyboardState({});
}

TEST(Input, MouseInputMovesTheCursorAndTheButtonsAndTheWheelCarriesScreenPoints)
{
    ClearMessageQueue();
    SetKeyboardState({});
    Window window(L"w", 800, 600);
    // SWP_NOSIZE makes the two zero sizes count for nothing, so only the position changes.
    window.SetWindowPos(100, 50, 0, 0, SWP_NOSIZE);
    const Point client{30, 40};
    const Point screen = window.ClientToScreen(client);
    EXPECT_EQ(window.ScreenToClient(screen).x, 30);
    EXPECT_EQ(screen.x, 100 + 8 + 30);  // the frame is 8 wide with a 23-pixel caption
    // 31 is the 8-pixel frame plus the 23-pixel caption, which makes the screen point (138, 121).
    EXPECT_EQ(screen.y, 50 + 31 + 40);
    PostMouse(&window, WM_RBUTTONDOWN, MK_RBUTTON, 30, 40);
    Point cursor;
    // The cursor and the button state change as soon as the input is posted, before any message
    // has been read.
    ASSERT_TRUE(GetCursorPos(cursor));
    EXPECT_EQ(cursor.x, screen.x);
    EXPECT_EQ(cursor.y, screen.y);
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    PostMouse(&window, WM_RBUTTONUP, 0, 30, 40);
    EXPECT_EQ(GetKeyState(VK_RBUTTON), 0);
    // The upper word of wParam holds the wheel delta, and 120 is one notch.
    PostMouse(&window, WM_MOUSEWHEEL, WPARAM(120) << 16, 30, 40);
    PostClick(&window, -5, 7);
    std::vector<Message> seen;
    for (Message m; PeekMessage(m, true);) seen.push_back(m);
    // One message each for button down, button up and wheel, then three from PostClick: move, down
    // and up.
    ASSERT_EQ(seen.size(), 6u);
    // x is in the low word and y in the high word. Button messages use client points, while the
    // wheel message below uses screen points.
    EXPECT_EQ(seen[0].lParam, 40 * 65536 + 30);
    EXPECT_EQ(seen[2].lParam, PackPoint(screen.x, screen.y));
    EXPECT_EQ(seen[3].message, WM_MOUSEMOVE);
    EXPECT_EQ(seen[4].message, WM_LBUTTONDOWN);
    EXPECT_EQ(seen[4].wParam, MK_LBUTTON);
    EXPECT_EQ(seen[5].lParam, PackPoint(-5, 7));
    // In 16 bits, -5 is 0xFFFB, so a reader has to cast to a signed type to get points left of the
    // window right.
    EXPECT_EQ(static_cast<int16_t>(seen[5].lParam & 0xFFFF), -5);
    EXPECT_EQ(GetSystemMetrics(SM_CXCURSOR), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYCURSOR), 32);
    EXPECT_EQ(GetWheelScrollLines(), 3u);
}

// A drag holds the button through its moves, which step evenly to the end point (also
// backwards and on the spot); the wheel turns where the drag left the cursor, in client
// points converted to the screen, its delta clamped to what a 16-bit word holds.
TEST(Input, ADragHoldsTheButtonThroughItsMovesAndTheWheelTurnsWhereTheCursorIs)
{
    struct Case {
        Point from, to;
        std::vector<Point> moves;   // the moves with the button held
    };
    // Move i of four stands at i quarters of the way, rounded towards zero. In the last case x
    // goes 3/4, 6/4, 9/4, 12/4, giving 0, 1, 2, 3, and y goes -2/4, -4/4, -6/4, -8/4, giving 0,
    // -1, -1, -2.
    const Case cases[] = {
        {{10, 20}, {50, 100}, {{20, 40}, {30, 60}, {40, 80}, {50, 100}}},
        {{50, 100}, {10, 20}, {{40, 80}, {30, 60}, {20, 40}, {10, 20}}},
        {{7, 7}, {7, 7}, {{7, 7}, {7, 7}, {7, 7}, {7, 7}}},
        {{0, 0}, {3, -2}, {{0, 0}, {1, -1}, {2, -1}, {3, -2}}},
    };
    Window window(L"w", 800, 600);
    window.SetWindowPos(100, 50, 0, 0, SWP_NOSIZE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.x);
        ClearMessageQueue();
        SetKeyboardState({});
        PostDrag(&window, c.from.x, c.from.y, c.to.x, c.to.y);
        // The button is already up in the key table, although none of the messages has been read
        // yet.
        EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
        std::vector<Message> seen;
        for (Message m; PeekMessage(m, true);) seen.push_back(m);
        // The three others are the move to the start, the button down and the button up.
        ASSERT_EQ(seen.size(), 3u + c.moves.size());
        EXPECT_EQ(seen[0].message, WM_MOUSEMOVE);
        EXPECT_EQ(seen[0].wParam, 0u);
        EXPECT_EQ(seen[1].message, WM_LBUTTONDOWN);
        EXPECT_EQ(seen[1].lParam, PackPoint(c.from.x, c.from.y));
        for (size_t i = 0; i < c.moves.size(); ++i) {
            EXPECT_EQ(seen[2 + i].message, WM_MOUSEMOVE) << i;
            EXPECT_EQ(seen[2 + i].wParam, MK_LBUTTON) << i;
            EXPECT_EQ(seen[2 + i].lParam, PackPoint(c.moves[i].x, c.moves[i].y)) << i;
        }
        EXPECT_EQ(seen.back().message, WM_LBUTTONUP);
        EXPECT_EQ(seen.back().lParam, PackPoint(c.to.x, c.to.y));
        EXPECT_EQ(seen.back().window, &window);
    }

    const struct {
        int notches;
        int16_t delta;
    } wheels[] = {{1, 120}, {-3, -360}, {0, 0}, {273, 32760}, {274, 32760}, {-100000, -32760}};
    for (const auto& w : wheels) {
        ClearMessageQueue();
        PostDrag(&window, 5, 5, 30, 40);
        // Clearing the queue drops the messages of the drag but leaves the cursor at its end
        // point, which is where the wheel has to turn.
        ClearMessageQueue();
        PostWheel(&window, w.notches);
        Message m;
        ASSERT_TRUE(PeekMessage(m, true));
        EXPECT_EQ(m.message, WM_MOUSEWHEEL);
        EXPECT_EQ(static_cast<int16_t>(static_cast<uint16_t>(m.wParam >> 16)), w.delta) << w.notches;
        EXPECT_EQ(m.lParam, PackPoint(window.ClientToScreen({30, 40}).x, window.ClientToScreen({30, 40}).y));
        EXPECT_FALSE(PeekMessage(m, true));
        Point cursor;
        GetCursorPos(cursor);
        EXPECT_EQ(cursor.x, window.ClientToScreen({30, 40}).x);
    }
    ClearMessageQueue();
    SetKeyboardState({});
}

TEST(Input, CaptureChangesAreToldToTheWindowThatLosesIt)
{
    Window first(L"a", 10, 10), second(L"b", 10, 10);
    std::vector<std::pair<std::string, LPARAM>> told;
    auto record = [&](const char* name) {
        // told is captured by reference so that both procedures fill one list in order; name is
        // captured by value because the parameter is gone once record returns.
        return [&told, name](Window&, uint32_t message, WPARAM, LPARAM lParam) -> intptr_t {
            if (message == WM_CAPTURECHANGED) told.emplace_back(name, lParam);
            return 0;
        };
    };
    first.SetProcedure(record("a"));
    second.SetProcedure(record("b"));
    // SetCapture returns the previous holder, and at this point there is none.
    EXPECT_EQ(SetCapture(&first), nullptr);
    EXPECT_EQ(SetCapture(&first), &first);  // taking it again tells nobody
    EXPECT_EQ(SetCapture(&second), &first);
    EXPECT_EQ(GetCapture(), &second);
    EXPECT_TRUE(ReleaseCapture());
    // Releasing when nobody holds the capture also succeeds, but adds no entry to told.
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // lParam names the window that gains the capture: the first window is told of the second, and
    // the second gets 0 because a release passes it to nobody.
    const std::vector<std::pair<std::string, LPARAM>> expected{{"a", reinterpret_cast<LPARAM>(&second)}, {"b", 0}};
    EXPECT_EQ(told, expected);
}
