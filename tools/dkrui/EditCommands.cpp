// The editing commands of dkrui: type into a text box, move a slider, scroll a frame,
// each through the root as the window's messages arrive.
#include "EditCommands.h"

#include "LayoutCommands.h"
#include "Scenes.h"
#include "platform/Device.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "support/ToolArgs.h"
#include "ui/UIRoot.h"
#include "ui/controls/AdvancedTextBox.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Slider.h"
#include "ui/controls/TextBox.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>

namespace EditCommands {

namespace {

// Runs three commands that open a layout, work one control through posted window messages and
// print its resulting state. The words are parsed first, by Parse and ParseKey, so a usage error
// is thrown before a layout is opened. WithSession then opens the layout and wraps its root in a
// Session, which supplies the device and the main window. Type, Press and Wheel post messages, and
// Pump delivers them through the window procedure to the root. A Key carries either a typed
// character or a key code with its modifiers, never both.
struct Key {
    Platform::WPARAM code = 0;
    bool shift = false;
    bool ctrl = false;
    wchar_t typed = 0;
};

// The words after the command: positionals and the options, --wheel repeatable.
struct Arguments {
    std::vector<std::string> positional;
    // Kept as plain words, because which keys are allowed depends on the command; ParseKey checks
    // them later.
    std::vector<std::string> keys;
    std::vector<int> wheels;
    // Empty means the option was not given, which Parse uses to refuse a second one and Slider to
    // insist on the first.
    std::optional<std::pair<int32_t, int32_t>> range;
    std::optional<int32_t> value;
};

// Asking for the 32-bit limits makes the cast below lossless. A word that is no whole number in
// that range throws Usage.
int32_t Whole(const std::string& word)
{
    const auto value = Tools::WholeNumber(word, INT32_MIN, INT32_MAX);
    if (!value) throw Usage{};
    return int32_t(*value);
}

// Splits at commas: "Home,Shift+End" gives two words. An empty list, a trailing comma or two
// commas in a row leave an empty word and throw, so the result is never empty and a comma itself
// cannot be named as a key.
std::vector<std::string> KeyList(const std::string& list)
{
    std::vector<std::string> keys;
    size_t from = 0;
    for (;;) {
        const size_t comma = list.find(',', from);
        keys.push_back(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (keys.back().empty()) throw Usage{};
        if (comma == std::string::npos) return keys;
        from = comma + 1;
    }
}

// The three flags say which options the command takes. An option that is not allowed, repeated
// where only one may stand, or short of its values fails its own branch and ends in the one for
// words starting with "--", which throws.
Arguments Parse(const std::vector<std::string>& args, bool keys, bool wheel, bool slider)
{
    Arguments parsed;
    // Starts at 1 because the first word is the command itself.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool more = i + 1 < args.size();
        // An empty list can stand for "not given yet" because KeyList never returns one.
        if (word == "--keys" && keys && more && parsed.keys.empty()) {
            parsed.keys = KeyList(args[++i]);
        } else if (word == "--wheel" && wheel && more) {
            parsed.wheels.push_back(Whole(args[++i]));
            // The turn must fit the signed 16-bit field that Wheel fills. With 120 per notch, 273
            // give 32760, just under the limit of 32767, while 274 would give 32880.
            if (std::abs(parsed.wheels.back()) > 273) throw Usage{};
        } else if (word == "--range" && slider && i + 2 < args.size() && !parsed.range) {
            parsed.range = {Whole(args[i + 1]), Whole(args[i + 2])};
            // Skips both bounds. They are read as numbers without the "--" test, so a negative
            // bound such as -5 is accepted.
            i += 2;
        } else if (word == "--value" && slider && more && !parsed.value) {
            parsed.value = Whole(args[++i]);
        } else if (word.starts_with("--")) {
            throw Usage{};
        } else {
            parsed.positional.push_back(word);
        }
    }
    return parsed;
}

// Home, End, Left, Right, Delete, Backspace, PageUp, PageDown, Up, Down with optional
// Shift+ and Ctrl+ prefixes, or one character (Ctrl+ with a letter: its control code).
Key ParseKey(const std::string& word, bool slider)
{
    static const std::map<std::string, Platform::WPARAM> named{
        {"Home", Platform::VK_HOME}, {"End", Platform::VK_END},      {"Left", Platform::VK_LEFT},
        {"Right", Platform::VK_RIGHT}, {"Delete", Platform::VK_DELETE}, {"Backspace", Platform::VK_BACK},
        {"PageUp", Platform::VK_PRIOR}, {"PageDown", Platform::VK_NEXT}, {"Up", Platform::VK_UP},
        {"Down", Platform::VK_DOWN},
    };
    static const std::vector<std::string> textKeys{"Home", "End", "Left", "Right", "Delete", "Backspace"};
    static const std::vector<std::string> sliderKeys{"PageUp", "PageDown", "Home", "End", "Left", "Right", "Up", "Down"};
    Key key;
    std::string rest = word;
    // The prefixes may come in either order but only once each. "Ctrl+Shift+End" sets both flags
    // and leaves "End"; a bare "Shift+" is not stripped, and is refused further down as more than
    // one character.
    for (;;) {
        if (rest.starts_with("Shift+") && rest.size() > 6 && !key.shift) {
            key.shift = true;
            rest = rest.substr(6);
        } else if (rest.starts_with("Ctrl+") && rest.size() > 5 && !key.ctrl) {
            key.ctrl = true;
            rest = rest.substr(5);
        } else {
            break;
        }
    }
    const auto& allowed = slider ? sliderKeys : textKeys;
    if (std::find(allowed.begin(), allowed.end(), rest) != allowed.end()) {
        // The lookup cannot fail, because each name in both lists is also in the map. A name
        // outside the current list, such as "Up" for a text box, falls through and is refused for
        // its length.
        key.code = named.at(rest);
        return key;
    }
    // Sliders take named keys only. Shift alone with a character is refused too: a capital is
    // written as itself, "A" and not "Shift+a".
    if (slider || (key.shift && !key.ctrl)) throw Usage{};
    const std::wstring character = Platform::WideFromUtf8(rest);
    if (character.size() != 1) throw Usage{};
    if (key.ctrl) {
        // Ctrl+A, C, X and V, as the letter's key pressed with Ctrl held.
        const wchar_t letter = character[0];
        if (letter != L'A' && letter != L'C' && letter != L'X' && letter != L'V') throw Usage{};
        // The key code of a letter equals its capital's character code, which is why only capitals
        // are accepted and no table is needed.
        key.code = static_cast<Platform::WPARAM>(letter);
        return key;
    }
    key.typed = character[0];
    return key;
}

// The window the root's messages come through, with a headless device behind the UI.
class Session {
public:
    // Both failures are thrown before the main window is replaced. That matters because the
    // destructor does not run for a half-built Session, so nothing set after them would be put
    // back.
    explicit Session(UI::UIRoot& root) : root_(root)
    {
        if (Platform::Failed(device_.Reset(Platform::SurfaceDescription{1920, 1080, Platform::D3DFMT_A8R8G8B8, 0})))
            throw std::runtime_error("device reset failed");
        scope_ = std::make_unique<UiScenes::DeviceScope>(device_);
        if (Platform::Failed(root.OnScreenResized(&device_))) throw std::runtime_error("screen resize failed");
        // Remembered so that the destructor can put it back.
        previous_ = Platform::MainWindow();
        Platform::SetMainWindow(&window_);
        Platform::SetWheelScrollLines(3);
        // The procedure captures this, so the Session must stay at one address while the window
        // can receive messages.
        window_.SetProcedure([this](Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                    Platform::LPARAM lParam) -> intptr_t {
            root_.HandleMessage(&window, message, wParam, lParam);
            return 0;
        });
        // Lays the tree out before any input, as Wheel takes its mouse position from the control's
        // screen rectangle.
        root.Update(0);
    }
    ~Session()
    {
        // Runs before the members are destroyed: the procedure is detached, the old main window
        // returns, and messages left in the queue are dropped because they may still name this
        // window.
        window_.SetProcedure(nullptr);
        Platform::SetMainWindow(previous_);
        Platform::ClearMessageQueue();
    }
    // A copy would leave the window procedure and the main window pointer tied to the first
    // object.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The path is looked up from the root frame, and a miss throws. The focus is set before the
    // caller checks the type, since key messages carry no target control of their own.
    UI::Control& Focus(const std::string& path)
    {
        UI::Control* control = root_.GetRootFrame()->FindChildByPath(Platform::WideFromUtf8(path));
        if (!control) throw std::runtime_error("no control " + path);
        root_.SetFocus(control);
        return *control;
    }
    void Pump()
    {
        // Each message is removed as it is read. The loop runs until the queue is empty, so
        // messages posted during handling, such as a character made from a key press, are
        // delivered in the same call.
        for (Platform::Message message; Platform::PeekMessage(message, true);) {
            Platform::TranslateMessage(message);
            Platform::DispatchMessage(message);
        }
    }
    void Type(const std::wstring& text)
    {
        for (const wchar_t c : text) {
            Platform::PostTypedCharacter(&window_, c);
            // Pumped after each character, so the control has dealt with one before the next is
            // posted.
            Pump();
        }
    }
    void Press(const Key& key)
    {
        // A typed character goes as text and skips the modifiers; ParseKey never sets both.
        if (key.typed) return Type(std::wstring(1, key.typed));
        // The modifiers are held in the key table while the key's messages are handled.
        const auto hold = [&](bool down) {
            if (key.ctrl) Platform::PostKey(&window_, Platform::VK_CONTROL, down, false);
            if (key.shift) Platform::PostKey(&window_, Platform::VK_SHIFT, down, false);
            Pump();
        };
        hold(true);
        Platform::PostKey(&window_, key.code, true, false);
        Platform::PostKey(&window_, key.code, false, false);
        // The key's down and up messages must be handled before the modifiers are released below,
        // or it would be seen as pressed without them.
        Pump();
        hold(false);
    }
    // N notches toward the user at the control's centre.
    void Wheel(const UI::Control& control, int notches)
    {
        const UI::RectF rect = control.GetScreenRect();
        const int x = int((rect.left + rect.right) * 0.5f), y = int((rect.top + rect.bottom) * 0.5f);
        // Puts the mouse over the control first, so that the wheel message finds it there.
        Platform::PostMouse(&window_, Platform::WM_MOUSEMOVE, 0, x, y);
        // A negative delta means toward the user, so one notch becomes -120, or 0xFF88 as 16 bits.
        // Going through uint16_t keeps the sign from filling the upper bits when the value is
        // shifted into the high word.
        const auto delta = static_cast<uint16_t>(static_cast<int16_t>(-notches * Platform::WHEEL_DELTA));
        Platform::PostMouse(&window_, Platform::WM_MOUSEWHEEL, static_cast<Platform::WPARAM>(delta) << 16, x, y);
        Pump();
    }

private:
    UI::UIRoot& root_;
    Platform::Device device_;
    // Declared after device_, which it was built on, so it is destroyed before it.
    std::unique_ptr<UiScenes::DeviceScope> scope_;
    Platform::Window window_{L"Duskreach", 1920, 1080};
    Platform::Window* previous_ = nullptr;
};

template <class Act> int WithSession(const std::string& layout, Act&& act)
{
    return LayoutCommands::WithLayout(layout, 1920, 1080, [&](std::unique_ptr<UI::UIRoot>& root) {
        int result = 0;
        {
            // The inner block ends the Session while the root it refers to is still alive. The
            // root is then destroyed before control returns to WithLayout.
            Session session(*root);
            result = act(session);
        }
        root.reset();
        return result;
    });
}

// The selection is printed lower end first, whichever way it was made: caret 3 with anchor 8
// prints "caret 3 sel 3 8". Equal numbers mean that nothing is selected.
void PrintSelection(const std::wstring& text, int32_t caret, int32_t anchor)
{
    std::cout << "text " << Platform::Utf8FromWide(text) << "\n"
              << "caret " << caret << " sel " << std::min(anchor, caret) << " " << std::max(anchor, caret) << "\n";
}

}  // namespace

int Type(const std::vector<std::string>& args)
{
    const Arguments parsed = Parse(args, true, false, false);
    // The three words are the layout, the control's path and the text to type.
    if (parsed.positional.size() != 3) throw Usage{};
    std::vector<Key> keys;
    for (const std::string& word : parsed.keys) keys.push_back(ParseKey(word, false));
    return WithSession(parsed.positional[0], [&](Session& session) {
        UI::Control& control = session.Focus(parsed.positional[1]);
        // The plain and the rich box are tried separately, and one match is enough; it also
        // decides which object is read for the output.
        auto* box = dynamic_cast<UI::TextBox*>(&control);
        auto* rich = dynamic_cast<UI::AdvancedTextBox*>(&control);
        if (!box && !rich) throw std::runtime_error(parsed.positional[1] + " is not a text box");
        session.Type(Platform::WideFromUtf8(parsed.positional[2]));
        // The keys come after the text, so they move through and edit what was just typed.
        for (const Key& key : keys) session.Press(key);
        if (box) PrintSelection(box->GetText(), box->Caret(), box->Anchor());
        else PrintSelection(rich->GetText(), rich->Caret(), rich->Anchor());
        return 0;
    });
}

int Slider(const std::vector<std::string>& args)
{
    const Arguments parsed = Parse(args, true, true, true);
    if (parsed.positional.size() != 2 || !parsed.range) throw Usage{};
    std::vector<Key> keys;
    for (const std::string& word : parsed.keys) keys.push_back(ParseKey(word, true));
    return WithSession(parsed.positional[0], [&](Session& session) {
        UI::Control& control = session.Focus(parsed.positional[1]);
        auto* slider = dynamic_cast<UI::Slider*>(&control);
        if (!slider) throw std::runtime_error(parsed.positional[1] + " is not a slider");
        // The range comes first, so that a given value is set within the new bounds.
        slider->SetRange(parsed.range->first, parsed.range->second);
        if (parsed.value) slider->SetValue(*parsed.value, true);
        for (const Key& key : keys) session.Press(key);
        // Wheel turns follow all the keys, whatever order the options had on the command line.
        for (const int notches : parsed.wheels) session.Wheel(*slider, notches);
        std::cout << "value " << slider->GetValue() << "\n";
        return 0;
    });
}

int Scroll(const std::vector<std::string>& args)
{
    const Arguments parsed = Parse(args, false, true, false);
    if (parsed.positional.size() != 2) throw Usage{};
    return WithSession(parsed.positional[0], [&](Session& session) {
        UI::Control& control = session.Focus(parsed.positional[1]);
        auto* frame = dynamic_cast<UI::ScrollableFrame*>(&control);
        if (!frame) throw std::runtime_error(parsed.positional[1] + " is not a scrollable frame");
        for (const int notches : parsed.wheels) session.Wheel(*frame, notches);
        // Brings the frame up to date after the wheel messages, before the bar's numbers are read.
        if (UI::UIRoot* root = frame->GetRoot()) root->Update(16);
        // Without --wheel this simply reports the bar as the layout leaves it; a frame with no
        // vertical bar is an error.
        const UI::Scrollbar* bar = frame->VerticalBar();
        if (!bar) throw std::runtime_error(parsed.positional[1] + " has no vertical bar");
        std::cout << "scroll " << bar->position << " " << bar->maximum << " " << bar->page << " " << bar->step << "\n";
        return 0;
    });
}

}  // namespace EditCommands
