// The SDL window's events as window messages, fed with made-up events (no display
// needed) and read back through the message loop's own steps.
#include "platform/gfx/gl/SdlInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Platform;
using Platform::Gl::SdlInput;

namespace {

// One message as the window's procedure received it. The defaulted comparison covers all three
// values, so comparing two lists checks the order, the number and the parameters of the messages
// at once.
struct Seen {
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen&) const = default;
};

// The test library finds this through the argument's namespace and uses it to print a mismatch as
// readable hex. The base set on a stream stays set, so it is put back to decimal at the end.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << std::hex << "{0x" << seen.message << ", 0x" << seen.wParam << ", 0x" << seen.lParam << "}"
               << std::dec;
}

// The scancode is the key's place and the keycode is what the layout puts there; they are passed
// separately so that a case can make them differ. The event's modifier field is not filled in, so
// a test shows shift, ctrl or alt by sending their own key events first.
SDL_Event KeyEvent(bool down, SDL_Scancode scancode, SDL_Keycode sym, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    return event;
}

SDL_Event TextEvent(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Text shorter than the array is padded with zeros and so ends properly. Longer text would be
    // cut, possibly inside a UTF-8 sequence, so keep test strings to a few bytes.
    std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return event;
}

// The position is in client coordinates. A click count of 2 is how SDL marks the second press of a
// double click.
SDL_Event ButtonEvent(bool down, uint8_t button, int x, int y, uint8_t clicks = 1)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event WheelEvent(float notches, int x, int y, bool flipped = false)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    // The whole-notch field drops any fraction while the precise field keeps it: 0.5 notches would
    // give 0 and 0.5. The tests use whole notches, so both fields agree.
    event.wheel.y = static_cast<int32_t>(notches);
    event.wheel.preciseY = notches;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return event;
}

// For a size change the two data values are the new width and height; the focus and close events
// leave them at zero.
SDL_Event WindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<uint8_t>(id);
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// A main window, an empty queue and key table; the window's procedure records what is
// sent to it, and Drain runs the message loop's steps (character step, dispatch).
class SdlInputTest : public testing::Test {
protected:
    SdlInputTest()
    {
        // The queue and the key table are reached through free functions and do not belong to the
        // window, so what an earlier test left there would show up in this one.
        ClearMessageQueue();
        SetKeyboardState(KeyboardState{});
        // The procedure records and changes nothing, so a proposed size change passes through as
        // it came.
        window_.SetProcedure([this](Window&, uint32_t message, WPARAM wParam, LPARAM lParam) -> intptr_t {
            seen_.push_back({message, wParam, lParam});
            return 0;
        });
        // Every test starts with the window in the foreground. The record is emptied afterwards,
        // so that messages caused by this step do not count as a test's own.
        window_.BringToForeground();
        seen_.clear();
        SetMainWindow(&window_);
    }
    ~SdlInputTest() override
    {
        // Members are destroyed after this body runs, so the main window pointer has to be dropped
        // here, before the window it points to is gone.
        SetMainWindow(nullptr);
        ClearMessageQueue();
        SetKeyboardState(KeyboardState{});
    }

    // Translates the whole batch before reading any message, then drains the queue. When a
    // key-down's character is made, later keys of the batch are already waiting, yet the expected
    // lists want the character directly behind its own key-down.
    std::vector<Seen> Feed(const std::vector<SDL_Event>& events)
    {
        for (const SDL_Event& event : events) input_.Translate(event);
        Message message;
        while (PeekMessage(message, true)) {
            TranslateMessage(message);
            DispatchMessage(message);
        }
        // Hands over the record and leaves it empty, so a second call in the same test returns
        // only its own messages.
        return std::exchange(seen_, {});
    }

    // Keeps only the character messages and joins their UTF-16 units. A character beyond the first
    // plane takes two messages: U+1F642 comes as D83D, then DE42.
    std::u16string Typed(const std::vector<SDL_Event>& events)
    {
        std::u16string text;
        for (const Seen& seen : Feed(events))
            if (seen.message == WM_CHAR) text += static_cast<char16_t>(seen.wParam);
        return text;
    }

    // The starting size differs from the 1280 by 800 of the size test, so the first size event
    // there is a real change.
    Window window_{L"Duskreach", 1024, 768};
    SdlInput input_;
    std::vector<Seen> seen_;
};

// The flags after the scan code are, in order: extended key, alt held, key was already down, key
// being released. A first press has the last three clear; a repeat sets "already down".
constexpr LPARAM Down(uint32_t scan, bool extended = false, bool repeat = false)
{
    return KeyParam(scan, extended, false, repeat, false);
}
// A key going up was down before, so a release sets both of the last two flags.
constexpr LPARAM Up(uint32_t scan, bool extended = false)
{
    return KeyParam(scan, extended, false, true, true);
}

}  // namespace

// Text input and the key-down it follows give one character, not two: the key's own
// character step makes none for a key whose text the window system delivers.
TEST_F(SdlInputTest, EachTypedCharacterArrivesOnce)
{
    // Seven first presses but only five texts, hence five characters. The A key carries the
    // lower-case keycode even with shift held, so the capital can only come from the text event.
    // The bytes C3 A9 decode to U+00E9.
    const std::vector<SDL_Event> typing = {
        KeyEvent(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), KeyEvent(true, SDL_SCANCODE_A, SDLK_a), TextEvent("A"),
        KeyEvent(false, SDL_SCANCODE_A, SDLK_a), KeyEvent(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
        KeyEvent(true, SDL_SCANCODE_B, SDLK_b), TextEvent("b"), KeyEvent(false, SDL_SCANCODE_B, SDLK_b),
        KeyEvent(true, SDL_SCANCODE_1, SDLK_1), TextEvent("1"), KeyEvent(false, SDL_SCANCODE_1, SDLK_1),
        KeyEvent(true, SDL_SCANCODE_SPACE, SDLK_SPACE), TextEvent(" "), KeyEvent(false, SDL_SCANCODE_SPACE, SDLK_SPACE),
        // A dead acute, then e: the key-downs of both, one composed character.
        KeyEvent(true, SDL_SCANCODE_APOSTROPHE, SDLK_UNKNOWN), KeyEvent(false, SDL_SCANCODE_APOSTROPHE, SDLK_UNKNOWN),
        KeyEvent(true, SDL_SCANCODE_E, SDLK_e), TextEvent("\xC3\xA9"), KeyEvent(false, SDL_SCANCODE_E, SDLK_e)};
    EXPECT_EQ(Typed(typing), u"Ab1 \u00E9");
    // A Cyrillic layout and a character beyond the first plane (two UTF-16 units).
    EXPECT_EQ(Typed({KeyEvent(true, SDL_SCANCODE_A, 0x444), TextEvent("\xD1\x84"), KeyEvent(false, SDL_SCANCODE_A, 0x444),
                     TextEvent("\xF0\x9F\x99\x82")}),
              u"\u0444\U0001F642");
    // A held key repeats its character with each repeated key-down.
    EXPECT_EQ(Typed({KeyEvent(true, SDL_SCANCODE_X, SDLK_x), TextEvent("x"), KeyEvent(true, SDL_SCANCODE_X, SDLK_x, true),
                     TextEvent("x"), KeyEvent(false, SDL_SCANCODE_X, SDLK_x)}),
              u"xx");
}

// The virtual key follows the layout and the scan code follows the place: the Q key on a layout
// that puts A there gives 'A' with scan 0x10. Where the layout's character is no Latin letter, as
// with U+0444, the virtual key falls back to the place, giving 'A' with 0x1E.
TEST_F(SdlInputTest, KeysKeepTheirVirtualKeysScanCodesAndBits)
{
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        // The full list, so a message too many fails a case just as a missing one does.
        std::vector<Seen> expected;
    };
    // Letters without a text event expect no character, while return, backspace, tab and escape
    // make their own. Ctrl with V gives 0x16, the low five bits of 'V' (0x56). The two enter keys
    // differ only in the extended bit; the right shift is told by its scan code 0x36 and is not
    // extended. With alt held the text "f" is dropped, and alt's own release still has the alt bit
    // set.
    const Case cases[] = {
        {"letter by the layout's letter",
         {KeyEvent(true, SDL_SCANCODE_Q, SDLK_a), TextEvent("a")},
         {{WM_KEYDOWN, 'A', Down(0x10)}, {WM_CHAR, 'a', Down(0x10)}}},
        {"letter of a non-Latin layout by its place",
         {KeyEvent(true, SDL_SCANCODE_A, 0x444)},
         {{WM_KEYDOWN, 'A', Down(0x1E)}}},
        {"repeat and release",
         {KeyEvent(true, SDL_SCANCODE_W, SDLK_w), KeyEvent(true, SDL_SCANCODE_W, SDLK_w, true),
          KeyEvent(false, SDL_SCANCODE_W, SDLK_w)},
         {{WM_KEYDOWN, 'W', Down(0x11)}, {WM_KEYDOWN, 'W', Down(0x11, false, true)}, {WM_KEYUP, 'W', Up(0x11)}}},
        {"function keys", {KeyEvent(true, SDL_SCANCODE_F1, SDLK_F1), KeyEvent(true, SDL_SCANCODE_F12, SDLK_F12)},
         {{WM_KEYDOWN, VK_F1, Down(0x3B)}, {WM_KEYDOWN, VK_F12, Down(0x58)}}},
        {"page and arrow keys are extended",
         {KeyEvent(true, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), KeyEvent(true, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN),
          KeyEvent(true, SDL_SCANCODE_HOME, SDLK_HOME), KeyEvent(true, SDL_SCANCODE_END, SDLK_END),
          KeyEvent(true, SDL_SCANCODE_LEFT, SDLK_LEFT), KeyEvent(false, SDL_SCANCODE_DOWN, SDLK_DOWN)},
         {{WM_KEYDOWN, VK_PRIOR, Down(0x49, true)},
          {WM_KEYDOWN, VK_NEXT, Down(0x51, true)},
          {WM_KEYDOWN, VK_HOME, Down(0x47, true)},
          {WM_KEYDOWN, VK_END, Down(0x4F, true)},
          {WM_KEYDOWN, VK_LEFT, Down(0x4B, true)},
          {WM_KEYUP, VK_DOWN, Up(0x50, true)}}},
        {"keys that type control characters type them themselves",
         {KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN), KeyEvent(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
          KeyEvent(true, SDL_SCANCODE_TAB, SDLK_TAB), KeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
          KeyEvent(false, SDL_SCANCODE_RETURN, SDLK_RETURN), KeyEvent(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)},
         {{WM_KEYDOWN, VK_RETURN, Down(0x1C)},
          {WM_CHAR, 0x0D, Down(0x1C)},
          {WM_KEYDOWN, VK_BACK, Down(0x0E)},
          {WM_CHAR, 0x08, Down(0x0E)},
          {WM_KEYDOWN, VK_TAB, Down(0x0F)},
          {WM_CHAR, 0x09, Down(0x0F)},
          {WM_KEYDOWN, VK_ESCAPE, Down(0x01)},
          {WM_CHAR, 0x1B, Down(0x01)},
          {WM_KEYUP, VK_RETURN, Up(0x1C)},
          {WM_KEYDOWN, VK_RETURN, Down(0x1C, true)},
          {WM_CHAR, 0x0D, Down(0x1C, true)}}},
        {"ctrl with a letter types its control code",
         {KeyEvent(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL), KeyEvent(true, SDL_SCANCODE_V, SDLK_v)},
         {{WM_KEYDOWN, VK_CONTROL, Down(0x1D, true)}, {WM_KEYDOWN, 'V', Down(0x2F)}, {WM_CHAR, 0x16, Down(0x2F)}}},
        {"shift keys by side",
         {KeyEvent(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT), KeyEvent(false, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT)},
         {{WM_KEYDOWN, VK_SHIFT, Down(0x36)}, {WM_KEYUP, VK_SHIFT, Up(0x36)}}},
        {"alt makes system keys and takes no characters",
         {KeyEvent(true, SDL_SCANCODE_LALT, SDLK_LALT), KeyEvent(true, SDL_SCANCODE_F4, SDLK_F4),
          KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN), TextEvent("f"), KeyEvent(false, SDL_SCANCODE_LALT, SDLK_LALT)},
         {{WM_SYSKEYDOWN, VK_MENU, KeyParam(0x38, false, true, false, false)},
          {WM_SYSKEYDOWN, VK_F1 + 3, KeyParam(0x3E, false, true, false, false)},
          {WM_SYSKEYDOWN, VK_RETURN, KeyParam(0x1C, false, true, false, false)},
          {WM_SYSKEYUP, VK_MENU, KeyParam(0x38, false, true, true, true)}}},
        {"a key the game does not know", {KeyEvent(true, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK)}, {}},
    };
    for (const Case& c : cases) {
        // Several cases end with keys still down, ctrl among them, and a held key would change
        // what the next case produces.
        SetKeyboardState(KeyboardState{});
        EXPECT_EQ(Feed(c.events), c.expected) << c.name;
    }
}

TEST_F(SdlInputTest, TheKeyTableFollowsKeysAndModifierSides)
{
    // Both shifts go down and only the right one comes up, so the side-neutral shift has to stay
    // down for the left one.
    Feed({KeyEvent(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT), KeyEvent(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
          KeyEvent(false, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT), KeyEvent(true, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)});
    // A key that is down has the top bit of its 16-bit state set, which makes the value negative;
    // zero means up.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_RSHIFT), 0);
    EXPECT_LT(GetKeyState(VK_NEXT), 0);
    Feed({KeyEvent(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)});
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST_F(SdlInputTest, EveryButtonWithDoubleClicksAndTheWheelInScreenCoordinates)
{
    // Moves the client area off the screen's origin, so that client and screen coordinates differ
    // and a mix-up of the two shows.
    window_.MoveClientTo(100, 50);
    // A click count of 2 turns the press into a double-click message that replaces the
    // button-down; the release stays an ordinary button-up.
    const std::vector<Seen> seen = Feed({
        ButtonEvent(true, SDL_BUTTON_LEFT, 10, 20), ButtonEvent(false, SDL_BUTTON_LEFT, 10, 20),
        ButtonEvent(true, SDL_BUTTON_LEFT, 10, 20, 2), ButtonEvent(false, SDL_BUTTON_LEFT, 10, 20, 2),
        ButtonEvent(true, SDL_BUTTON_RIGHT, 30, 40), ButtonEvent(false, SDL_BUTTON_RIGHT, 30, 40),
        ButtonEvent(true, SDL_BUTTON_RIGHT, 30, 40, 2), ButtonEvent(true, SDL_BUTTON_MIDDLE, 5, 6),
        ButtonEvent(false, SDL_BUTTON_MIDDLE, 5, 6), ButtonEvent(true, SDL_BUTTON_MIDDLE, 5, 6, 2),
        ButtonEvent(true, SDL_BUTTON_X1, 5, 6), ButtonEvent(true, SDL_BUTTON_X2, 7, 8, 2),
        ButtonEvent(false, SDL_BUTTON_X2, 7, 8), WheelEvent(1.0f, 300, 200), WheelEvent(-2.0f, 300, 200), WheelEvent(1.0f, 300, 200, true),
    });
    // One notch is 120. Going through 16 bits keeps a negative delta's sign out of the bits above
    // the high word: -240 becomes 0xFF10, and with the held buttons 0xFF100032.
    const auto wheel = [](int delta, WPARAM keys) {
        return (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) | keys;
    };
    // The side buttons name themselves in the high word. The wheel comes last, with the
    // right and middle buttons still held from their double clicks and the first side
    // button from its press.
    const WPARAM held = MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1;
    // The middle button's double click comes before the first side button is pressed, so that
    // button is not yet among the held ones.
    const WPARAM beforeSide = MK_RBUTTON | MK_MBUTTON;
    // The button bits describe the state after the event: a press includes its own button, a
    // release no longer does. The wheel's client point (300, 200) becomes (400, 250) on the
    // screen, and a flipped wheel of +1 counts as -120.
    const std::vector<Seen> expected = {
        {WM_LBUTTONDOWN, MK_LBUTTON, PackPoint(10, 20)},   {WM_LBUTTONUP, 0, PackPoint(10, 20)},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, PackPoint(10, 20)}, {WM_LBUTTONUP, 0, PackPoint(10, 20)},
        {WM_RBUTTONDOWN, MK_RBUTTON, PackPoint(30, 40)},   {WM_RBUTTONUP, 0, PackPoint(30, 40)},
        {WM_RBUTTONDBLCLK, MK_RBUTTON, PackPoint(30, 40)}, {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, PackPoint(5, 6)},
        {WM_MBUTTONUP, MK_RBUTTON, PackPoint(5, 6)},        {WM_MBUTTONDBLCLK, beforeSide, PackPoint(5, 6)},
        {WM_XBUTTONDOWN, XBUTTON1 << 16 | held, PackPoint(5, 6)},
        {WM_XBUTTONDBLCLK, XBUTTON2 << 16 | held | MK_XBUTTON2, PackPoint(7, 8)},
        {WM_XBUTTONUP, XBUTTON2 << 16 | held, PackPoint(7, 8)},
        {WM_MOUSEWHEEL, wheel(120, held), PackPoint(400, 250)},
        {WM_MOUSEWHEEL, wheel(-240, held), PackPoint(400, 250)},
        {WM_MOUSEWHEEL, wheel(-120, held), PackPoint(400, 250)},
    };
    EXPECT_EQ(seen, expected);
    // The first side button was pressed and never released; the second was released.
    EXPECT_LT(GetKeyState(VK_XBUTTON1), 0);
    EXPECT_EQ(GetKeyState(VK_XBUTTON2), 0);
    // The wheel's point goes back to the client point the UI asks for.
    const Point client = window_.ScreenToClient({400, 250});
    EXPECT_EQ(client.x, 300);
    EXPECT_EQ(client.y, 200);
    Point cursor;
    GetCursorPos(cursor);
    // The cursor stands where the last button event put it, client (7, 8) plus the window's (100,
    // 50). The wheel events' own point does not move it.
    EXPECT_EQ(cursor.x, 107);
    EXPECT_EQ(cursor.y, 58);
}

// Focus changes become activation changes, once each; keys held while the focus left
// are up in the key table.
TEST_F(SdlInputTest, FocusBecomesActivationOncePerChange)
{
    // Holds a shift key, so that losing the focus later has something to clear.
    Feed({KeyEvent(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)});
    // The window is already in the foreground from the fixture's setup, so this gain changes
    // nothing and sends nothing.
    EXPECT_EQ(Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}), std::vector<Seen>{});
    // The second loss is no change and adds no message. The held shift is let go in the key table
    // only: no key-up message is expected for it.
    EXPECT_EQ(Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}),
              (std::vector<Seen>{{WM_ACTIVATEAPP, 0, 0}}));
    EXPECT_FALSE(window_.IsForeground());
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_LSHIFT), 0);
    // Three changes in one batch stay three messages; they are not merged into the final state.
    EXPECT_EQ(Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
                    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}),
              (std::vector<Seen>{{WM_ACTIVATEAPP, 1, 0}, {WM_ACTIVATEAPP, 0, 0}, {WM_ACTIVATEAPP, 1, 0}}));
    EXPECT_TRUE(window_.IsForeground());
}

// The window system's size change is the window's: the program sees its size change
// (and may clamp it) and the window's client size follows.
TEST_F(SdlInputTest, SizeChangesReachTheWindowAndCloseAsksToClose)
{
    std::vector<Seen> seen = Feed({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 800)});
    // Stops the test here if the count is wrong, since the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    // Only the message number is checked for this one, not its parameters.
    EXPECT_EQ(seen[0].message, WM_WINDOWPOSCHANGING);
    EXPECT_EQ(seen[1], (Seen{WM_SIZE, 0, PackPoint(1280, 800)}));
    EXPECT_EQ(window_.ClientWidth(), 1280);
    EXPECT_EQ(window_.ClientHeight(), 800);
    // The same size again is no change, so neither message is repeated.
    EXPECT_EQ(Feed({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 800)}), std::vector<Seen>{});
    // Closing arrives as a single request for the window's procedure to answer.
    EXPECT_EQ(Feed({WindowEvent(SDL_WINDOWEVENT_CLOSE)}), (std::vector<Seen>{{WM_CLOSE, 0, 0}}));
}
