// SDL events to window messages.
#include "platform/gfx/gl/SdlInput.h"

#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace Platform::Gl {

namespace {

// Scan codes are those of a PC keyboard's first set, as a key message's lParam has them.
struct KeyRow {
    // SDL's name for the key's physical place, by which IdentifyKey searches the table.
    SDL_Scancode scancode;
    WPARAM key;
    uint8_t scanCode;
    bool extended;
};

// The keys whose codes follow no run; IdentifyKey computes letters, digits, F1 to F10 and F13 to
// F24 before it looks here. The extended flag separates keys that share a scan code: Enter and the
// keypad's Enter are both 0x1C, and Home and the keypad's 7 are both 0x47.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F11, VK_F1 + 10, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
};

// The first set's scan codes of the letters A to Z, where a US keyboard has them.
constexpr uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                          0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// F13 to F24.
constexpr uint8_t kHighFunctionScanCodes[12] = {0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};

// Writes the whole entry, so a release clears every bit of it. The mask keeps the index within 256
// entries.
void SetKey(KeyboardState& keys, WPARAM key, bool down)
{
    keys[key & 0xFF] = down ? kKeyPressed : 0;
}

bool Held(const KeyboardState& keys, WPARAM key)
{
    return (keys[key & 0xFF] & kKeyPressed) != 0;
}

// The side's own entry, and the shared one while either side is down.
void SetModifier(KeyboardState& keys, WPARAM key, const KeyIdentity& identity, bool down)
{
    WPARAM left = 0, right = 0;
    if (key == VK_SHIFT) left = VK_LSHIFT, right = VK_RSHIFT;
    if (key == VK_CONTROL) left = VK_LCONTROL, right = VK_RCONTROL;
    if (key == VK_MENU) left = VK_LMENU, right = VK_RMENU;
    // Both Shift rows are marked not extended, so the right Shift is known only by its scan code
    // 0x36; Ctrl and Alt differ by the extended flag.
    const bool rightSide = key == VK_SHIFT ? identity.scanCode == 0x36 : identity.extended;
    SetKey(keys, rightSide ? right : left, down);
    // Must follow the side's own update. With both Shifts down, releasing the right one clears
    // VK_RSHIFT but leaves VK_SHIFT pressed, because the left one is still held.
    SetKey(keys, key, Held(keys, left) || Held(keys, right));
}

}  // namespace

// Turns an SDL key into the virtual key, scan code and extended flag that a key message needs. The
// scan code follows the key's place even where the layout changes the virtual key.
KeyIdentity IdentifyKey(const SDL_Keysym& keysym)
{
    const SDL_Scancode code = keysym.scancode;
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        const int position = code - SDL_SCANCODE_A;
        // A letter key is named by the letter it types where the layout has Latin letters
        // (the key beside Tab is A on some keyboards), else by its place.
        const SDL_Keycode sym = keysym.sym;
        // On a French keyboard the key at the place of Q types a, so it becomes key 'A' with Q's
        // scan code 0x10. A layout that types no Latin letter there gives 'Q' with the same scan
        // code.
        const WPARAM key = sym >= SDLK_a && sym <= SDLK_z ? WPARAM('A' + (sym - SDLK_a)) : WPARAM('A' + position);
        return {key, kLetterScanCodes[position], false};
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
        // SDL orders the row 1 to 9 and then 0, as the scan codes do. Key 5 has position 4, which
        // gives '5' and 0x06; key 0 has position 9, which gives '0' and 0x0B.
        const int position = code - SDL_SCANCODE_1;   // 1 to 9, then 0
        return {WPARAM(position == 9 ? '0' : '1' + position), uint8_t(0x02 + position), false};
    }
    // Scan codes run on without a gap only as far as F10: F3 gives 0x3B + 2 = 0x3D. F11 and F12
    // sit elsewhere and come from the table.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
        return {VK_F1 + WPARAM(code - SDL_SCANCODE_F1), uint8_t(0x3B + (code - SDL_SCANCODE_F1)), false};
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24)
        return {VK_F13 + WPARAM(code - SDL_SCANCODE_F13), kHighFunctionScanCodes[code - SDL_SCANCODE_F13], false};
    for (const KeyRow& row : kKeys)
        if (row.scancode == code) return {row.key, row.scanCode, row.extended};
    // Key 0 marks a key without a counterpart; Key drops such an event.
    return {};
}

// Every message of this class goes through here, so that `posted_` tells Translate whether the
// event produced one. Only Key's key messages set typedByWindowSystem explicitly; the other
// callers leave the default.
void SdlInput::Post(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam, bool typedByWindowSystem)
{
    PostMessage(window, message, wParam, lParam, typedByWindowSystem);
    posted_ = true;
}

// Handles one SDL event and returns whether it posted a message itself. Moves and size changes act
// on the window directly and so return false. Without a main window, messages are still posted
// with a null window, and mouse positions get a fallback.
bool SdlInput::Translate(const SDL_Event& event)
{
    posted_ = false;
    Window* window = MainWindow();
    switch (event.type) {
    case SDL_QUIT: Post(window, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Post(window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Activate(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Activate(false); break;
        case SDL_WINDOWEVENT_MOVED:
            if (window) window->MoveClientTo(event.window.data1, event.window.data2);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window's own size change: the program may clamp it, and the window
            // system then takes the clamped size.
            if (window && (window->ClientWidth() != event.window.data1 || window->ClientHeight() != event.window.data2)) {
                // Adjusting an empty rectangle yields just the frame, with left and top at or
                // below zero. SDL reports the client size but SetWindowPos takes the outer one:
                // with a frame from -8 to 8, a client width of 800 becomes 816.
                const Rect frame = AdjustWindowRect(Rect{}, window->Style());
                window->SetWindowPos(0, 0, event.window.data1 + frame.right - frame.left,
                                     event.window.data2 + frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
            }
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: Key(event.key); break;
    case SDL_TEXTINPUT: Text(event.text.text); break;
    case SDL_MOUSEMOTION: {
        const Point screen = window ? window->ClientToScreen({event.motion.x, event.motion.y}) : Point{};
        // The stored cursor position is in screen coordinates and is set before the message is
        // posted; the message itself carries client coordinates.
        SetCursorPos(screen.x, screen.y);
        Post(window, WM_MOUSEMOVE, MouseKeys(), PackPoint(event.motion.x, event.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: Button(event.button); break;
    case SDL_MOUSEWHEEL: Wheel(event.wheel); break;
    default: break;
    }
    return posted_;
}

void SdlInput::Key(const SDL_KeyboardEvent& event)
{
    const KeyIdentity identity = IdentifyKey(event.keysym);
    if (identity.key == 0) return;
    const bool down = event.type == SDL_KEYDOWN;
    KeyboardState keys = GetKeyboardState();
    // Has to be read before the state changes below, as it tells a first press from a repeated
    // one.
    const bool wasDown = Held(keys, identity.key);
    if (identity.key == VK_SHIFT || identity.key == VK_CONTROL || identity.key == VK_MENU)
        SetModifier(keys, identity.key, identity, down);
    else
        SetKey(keys, identity.key, down);
    // Stored before anything is posted, so the state already includes this key when its message is
    // queued.
    SetKeyboardState(keys);
    // The left Alt without Ctrl makes system keys (the right one with Ctrl types
    // characters on many layouts); Alt's own release is one as well.
    const bool ctrl = Held(keys, VK_CONTROL);
    // When the left Alt is released its entry is already cleared, so the second half of the test
    // is what still makes that release a system key.
    const bool alt = Held(keys, VK_LMENU) || (identity.key == VK_MENU && !identity.extended);
    const bool system = alt && !ctrl;
    const uint32_t message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    const LPARAM lParam =
        KeyParam(identity.scanCode, identity.extended, system, down ? (event.repeat != 0 || wasDown) : true, !down);
    Window* window = MainWindow();
    Post(window, message, identity.key, lParam, true);
    // Releases and system keys type no characters, so they also leave `lastKeyDown_` alone.
    if (!down || system) return;
    // SDL's text event does not say which key typed it, so Text puts this value into the lParam of
    // the characters that follow.
    lastKeyDown_ = lParam;
    // Text input carries printing characters only: the control characters that keys
    // type (Enter, Backspace, Tab, Escape, Ctrl with a letter) come from the key.
    const uint16_t character = KeyCharacter(identity.key, Held(keys, VK_SHIFT), ctrl && !Held(keys, VK_MENU));
    // Enter gives 0x0D and is posted here; the letter a gives 0x61 and is left to Text. Posting it
    // here as well would type it twice.
    if (character != 0 && (character < 0x20 || character == 0x7F)) Post(window, WM_CHAR, character, lParam);
}

void SdlInput::Text(const char* utf8)
{
    const KeyboardState keys = GetKeyboardState();
    // With the left Alt alone the characters are the system's (menu keys): the game
    // takes none.
    if (Held(keys, VK_LMENU) && !Held(keys, VK_CONTROL)) return;
    Window* window = MainWindow();
    // Posts one message for each unit of the converted text. Control characters are left out
    // because Key has already posted them.
    for (const wchar_t unit : WideFromUtf8(utf8))
        if (unit >= 0x20 && unit != 0x7F) Post(window, WM_CHAR, WPARAM(unit), lastKeyDown_);
}

// Builds the MK_ flags from the stored keyboard state, where Button keeps the mouse buttons too.
// Button must therefore store its change before it calls this.
WPARAM SdlInput::MouseKeys() const
{
    const KeyboardState keys = GetKeyboardState();
    WPARAM flags = 0;
    if (Held(keys, VK_LBUTTON)) flags |= MK_LBUTTON;
    if (Held(keys, VK_RBUTTON)) flags |= MK_RBUTTON;
    if (Held(keys, VK_MBUTTON)) flags |= MK_MBUTTON;
    if (Held(keys, VK_XBUTTON1)) flags |= MK_XBUTTON1;
    if (Held(keys, VK_XBUTTON2)) flags |= MK_XBUTTON2;
    if (Held(keys, VK_SHIFT)) flags |= MK_SHIFT;
    if (Held(keys, VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

void SdlInput::Button(const SDL_MouseButtonEvent& event)
{
    struct Messages {
        uint32_t down, up, doubleClick;
        WPARAM key;
        WPARAM which = 0;   // a side button's number, in the high word of wParam
    };
    Messages messages;
    switch (event.button) {
    case SDL_BUTTON_LEFT: messages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, VK_LBUTTON}; break;
    case SDL_BUTTON_RIGHT: messages = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, VK_RBUTTON}; break;
    case SDL_BUTTON_MIDDLE: messages = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, VK_MBUTTON}; break;
    case SDL_BUTTON_X1: messages = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, VK_XBUTTON1, XBUTTON1}; break;
    case SDL_BUTTON_X2: messages = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, VK_XBUTTON2, XBUTTON2}; break;
    // A button without a window message changes neither the key state nor the cursor.
    default: return;
    }
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    KeyboardState keys = GetKeyboardState();
    SetKey(keys, messages.key, down);
    // Because the state is stored first, a press carries its own button's flag in wParam and a
    // release no longer does.
    SetKeyboardState(keys);
    Window* window = MainWindow();
    const Point screen = window ? window->ClientToScreen({event.x, event.y}) : Point{};
    SetCursorPos(screen.x, screen.y);
    // The second press of a double click is the double click; a third is a press again.
    const uint32_t message = !down ? messages.up : event.clicks % 2 == 0 ? messages.doubleClick : messages.down;
    // For the second side button the high word is 2, so wParam is 0x20000 plus the held keys; the
    // three main buttons leave the high word 0. A press with click count 1 or 3 is sent as a plain
    // press, one with 2 or 4 as a double click.
    Post(window, message, messages.which << 16 | MouseKeys(), PackPoint(event.x, event.y));
}

void SdlInput::Wheel(const SDL_MouseWheelEvent& event)
{
    float notches = event.preciseY;
    // SDL reports a flipped direction with the values reversed, so changing the sign restores the
    // usual one.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // One notch is 120, so half a notch on a fine wheel gives 60. The clamp keeps the value within
    // the signed 16 bits the message has for it.
    const long delta = std::clamp(std::lround(notches * float(WHEEL_DELTA)), -32768L, 32767L);
    // A movement that rounds to nothing posts no message, and its fraction is not carried over to
    // the next event.
    if (delta == 0) return;
    Window* window = MainWindow();
    // The wheel's message carries the cursor in screen coordinates.
    const Point screen = window ? window->ClientToScreen({event.mouseX, event.mouseY}) : Point{event.mouseX, event.mouseY};
    // Going through 16 bits keeps the sign from spreading over the upper bits: -120 becomes
    // 0xFF88, which then fits the high word.
    const auto high = static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta)));
    Post(window, WM_MOUSEWHEEL, high << 16 | MouseKeys(), PackPoint(screen.x, screen.y));
}

// Reports a change of focus once. Until the first report `active_` is empty and the window's own
// foreground state stands in for it, so an event that only confirms the present state posts
// nothing.
void SdlInput::Activate(bool active)
{
    Window* window = MainWindow();
    const bool current = active_ ? *active_ : (window != nullptr && window->IsForeground());
    if (active == current) return;
    active_ = active;
    // Keys held while the focus left are up when it comes back.
    if (!active) SetKeyboardState(KeyboardState{});
    Post(window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

}  // namespace Platform::Gl
