// dkrui: the UI's settings, images and fonts, and control trees built the way screens
// build them. Every command takes --pack PACK: settings, image definitions and fonts
// then come from the pack, other paths (scripts) from the disk.
//   dkrui settings FILE [--backbuffer WxH]   result N, and on 0
//                                            base W H scale SX SY (at the back buffer's
//                                            size, the base resolution without one)
//   dkrui font SIZE SCALE [--fixed]          font scaled S: the font key's size
//   dkrui image NAME [--settings FILE]       image SHEET X Y W H, or error: TEXT
//                                            (FILE defaults to Metadata/UI/UISettings.xml)
//   dkrui tree SCRIPT                        runs a line script under a 1920 x 1080
//                                            root frame at scale 1
//   dkrui markup TEXT [--size N] [--colour ARGB]
//                                            plain TEXT (plain alone when empty), then
//                                            per run: run START LENGTH size S bold B
//                                            italic I colour C bg C2 effects E (E - or
//                                            KIND:COLOUR,...); base size 12, colour
//                                            FFFFFFFF, colours 8 hex digits
//   dkrui layout TEXT --width W [--size N] [--runs]
//                                            the markup laid out in DejaVu Sans: per line
//                                            line START LENGTH WIDTH, then size W H
//                                            (pixels; width 0: no wrapping); --runs also
//                                            prints under each line its runs in layout
//                                            order: run START LENGTH LEVEL X WIDTH GLYPHS
//   dkrui flow vertical|horizontal W H L T R B [--autosize] CHILD...
//                                            a layout frame (padding L T R B) with one
//                                            frame per CHILD W,H,ML,MT,MR,MB[,hidden],
//                                            laid out: child I X Y per visible child
//   dkrui scene NAME [--size WxH] --screenshot FILE
//                                            draws a UI fixture scene (images, fonts,
//                                            shadow, richtext, bidi, frames; 320 x 240 by default) three frames
//                                            on the device DUSKREACH_PLATFORM chooses
//                                            and saves the back buffer as a PNG file
//   dkrui check FILE                         ok, or the layout's error lines as thrown
//   dkrui dump FILE [--screen WxH]           per control in tree order after one update:
//                                            FULLNAME | TYPE | X Y W H | VEFCH | TEXT
//                                            (in the parent, units; visible, enabled,
//                                            focus-accepting, clip, mouse-enabled as 1/0;
//                                            TEXT - without a text interface)
//   dkrui click FILE PATH... [--screen WxH]  clicks each path in turn (left button at
//                                            its centre), then the dump, then per check
//                                            box and radio button: checked FULLNAME 1|0
//   dkrui render FILE --png OUT [--screen WxH]
//                                            one frame of the layout as the game draws it
//                                            (1920 x 1080 by default; layouts load after
//                                            the content's Metadata/UI/Common/Constants.ui)
//   dkrui tabs FILE PATH --add NAME,... [--align 0|1|2]
//                                            adds the tabs to the tab container at PATH
//                                            (focused, after one update; 1920 x 1080) and
//                                            prints tab I X W per button (x in the button
//                                            strip), then overflow 1|0 selected S
//   dkrui walk FILE --png OUT                three tabs in every tab container, every tab
//                                            clicked, every text box clicked and typed
//                                            into, then the screen (1920 x 1080) saved
//   dkrui type LAYOUT PATH TEXT [--keys K,...]
//                                            TEXT typed into the text box PATH, then each
//                                            key K (Home, End, Left, Right, Delete,
//                                            Backspace with Shift+ / Ctrl+, Ctrl+A/C/X/V,
//                                            or one character): text VALUE, then
//                                            caret N sel A B
//   dkrui slider LAYOUT PATH --range MIN MAX [--value V] [--keys K,...] [--wheel N]...
//                                            keys PageUp, PageDown, Home, End, Left,
//                                            Right, Up, Down: value V
//   dkrui scroll LAYOUT PATH [--wheel N]...  the wheel, an update: scroll POSITION
//                                            MAXIMUM PAGE STEP of the vertical bar
//                                            (--wheel N: N notches toward the user at
//                                            PATH's centre; layouts at 1920 x 1080)
//   dkrui combo FILE PATH --items T,... [--keys K,...]
//                                            fills the combo box at PATH (focused, at
//                                            1920 x 1080), opens it with Down: list TOP
//                                            BOTTOM page P scrollbar 1|0; then each key
//                                            (Up, Down, Enter or one character typed):
//                                            highlight H selected S open 1|0
//   dkrui list FILE PATH --items T,... [--keys K,...]
//                                            fills the list box at PATH, then each key
//                                            (Up, Down): list page P position S current C
// A layout FILE is the file as named (absolute, or relative to the working folder) when
// there is one, else a content path; the files it includes and the art it names are
// content. Exit 0 on success, 1 on a failure (a settings result other than 0), 2 on bad
// usage (a layout file that is not there included).
//
// Script lines (# starts a comment line):
//   new PARENT NAME TYPE X Y W H   PARENT "-" for the root frame, NAME "" for none,
//                                  TYPE a control type name
//   float PATH MODE OFFSET         MODE 0-5 or none, inside-left, outside-left,
//                                  inside-right, outside-right, center, centre
//   resize PATH W H | hide PATH | show PATH | mouse PATH 1|0
//   padding PATH L T R B | margin PATH L T R B      (frames)
//   autosize PATH BW BH | autospan PATH BW BH       (frames; flags 1 or 0)
//   update                         one root update: pending auto sizes and spans run
//   accept PATH 1|0                whether the control takes the focus
//   focus PATH                     gives it the focus (a control that may not take it
//                                  clears the focus)
//   move X Y                       the mouse moves to (X, Y) pixels through the root
//   const number|text|colour NAME VALUE
// Queries, one output line each:
//   find PATH      -> found FULLNAME | none
//   at X Y         -> at FULLNAME | at none
//   pos PATH       -> pos FULLNAME X Y W H (relative to the parent, units), after the
//                     pending auto sizes and spans have run
//   root           -> root focus F capture C hover H (full names, - for none)
//   typeid NAME    -> typeid N
//   typename N     -> typename NAME (- for none)
//   int16 NAME     -> int16 N | missing
// A bad line prints "error: line N: TEXT" and exits 1; bad usage exits 2.
#include "Resource/Exception.h"
#include "audio/AudioDevice.h"
#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"
#include "support/UiScreenshot.h"
#include "LayoutCommands.h"
#include "ListCommands.h"
#include "Scenes.h"
#include "Flow.h"
#include "EditCommands.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "ui/ControlTypes.h"
#include "ui/FontDescription.h"
#include "ui/ImageReference.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/text/RichTextLayout.h"
#include "Resource/GraphicsResourceManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage kUsage("dkrui", {
    {"settings FILE [--backbuffer WxH]", "a UI settings file's result, base size and scale"},
    {"font SIZE SCALE [--fixed]", "the font key's size scaled"},
    {"image NAME [--settings FILE]", "an image definition's sheet and rectangle"},
    {"tree SCRIPT", "a line script of controls under a 1920 x 1080 root"},
    {"markup TEXT [--size N] [--colour ARGB]", "markup's plain text and runs"},
    {"layout TEXT --width W [--size N] [--runs]", "markup laid out in lines (and runs)"},
    {"flow vertical|horizontal W H L T R B [--autosize] CHILD...", "a layout frame's children placed"},
    {"scene images|fonts|shadow|richtext|bidi|frames|controls-FAMILY [--size WxH] --screenshot FILE",
     "a UI fixture scene drawn and saved as a PNG"},
    {"check FILE", "whether a layout loads, else its errors"},
    {"dump FILE [--screen WxH]", "a layout's controls after one update"},
    {"render FILE --png OUT [--screen WxH]", "one frame of a layout as the game draws it"},
    {"click FILE PATH... [--screen WxH]", "controls clicked in turn, then the dump"},
    {"tabs FILE PATH --add NAME,... [--align 0|1|2]", "tabs added to a tab container"},
    {"walk FILE --png OUT", "every tab and text box of a layout used, then the screen"},
    {"type LAYOUT PATH TEXT [--keys K,...]", "text and keys typed into a text box"},
    {"slider LAYOUT PATH --range MIN MAX [--value V] [--keys K,...] [--wheel N]...", "a slider's value after keys"},
    {"scroll LAYOUT PATH [--wheel N]...", "a scroll bar after wheel turns"},
    {"combo FILE PATH --items T,... [--keys K,...]", "a combo box filled, opened and driven by keys"},
    {"list FILE PATH --items T,... [--keys K,...]", "a list box filled and driven by keys"},
}, "Every verb takes --pack PACK: settings, images and fonts then come from the pack. CHILD: W,H,ML,MT,MR,MB[,hidden].");

struct UsageError {};

// A fault in one script line; main adds the line number.
struct LineError {
    std::string text;
};

std::string Utf8(const std::wstring& text)
{
    return Platform::Utf8FromWide(text);
}

std::wstring Wide(const std::string& text)
{
    return Platform::WideFromUtf8(text);
}

float ParseFloat(const std::string& token)
{
    float value = 0.0f;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        throw LineError{"bad number \"" + token + "\""};
    return value;
}

int64_t ParseInteger(const std::string& token, int64_t low, int64_t high)
{
    int64_t value = 0;
    int base = 10;
    std::string_view digits = token;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value < low || value > high)
        throw LineError{"bad number \"" + token + "\""};
    return value;
}

using LayoutCommands::Number;

int32_t AnchorMode(const std::string& token)
{
    static const std::pair<const char*, int32_t> names[] = {
        {"none", UI::kAnchorNone},           {"inside-left", UI::kAnchorInsideLeft},
        {"outside-left", UI::kAnchorOutsideLeft}, {"inside-right", UI::kAnchorInsideRight},
        {"outside-right", UI::kAnchorOutsideRight}, {"center", UI::kAnchorCentre},
        {"centre", UI::kAnchorCentre},
    };
    for (const auto& [name, mode] : names)
        if (token == name) return mode;
    if (token.size() == 1 && token[0] >= '0' && token[0] <= '5') return token[0] - '0';
    throw LineError{"bad anchor \"" + token + "\""};
}

class Script {
public:
    Script()
    {
        UI::UIManager& manager = UI::GetUIManager();
        manager.SetBaseResolution(1920, 1080);
        manager.SetScreenSize(manager.BaseWidth(), manager.BaseHeight());
        manager.UpdateScale();
        root_ = std::make_unique<UI::UIRoot>();
    }

    void Run(const std::string& line)
    {
        std::istringstream in(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
        if (words.empty() || words[0][0] == '#') return;
        const std::string& command = words[0];
        if (command == "new") return New(words);
        if (command == "const") return Const(line, words);
        if (command == "float") {
            Expect(words, 4, "float PATH MODE OFFSET");
            Find(words[1]).SetHorizontalAnchor(AnchorMode(words[2]), ParseFloat(words[3]));
        } else if (command == "resize") {
            Expect(words, 4, "resize PATH W H");
            Find(words[1]).SetSize(ParseFloat(words[2]), ParseFloat(words[3]));
        } else if (command == "hide" || command == "show") {
            Expect(words, 2, command + " PATH");
            Find(words[1]).SetVisible(command == "show");
        } else if (command == "mouse") {
            Expect(words, 3, "mouse PATH 1|0");
            Find(words[1]).SetMouseEnabled(ParseInteger(words[2], 0, 1) == 1);
        } else if (command == "padding" || command == "margin") {
            Expect(words, 6, command + " PATH L T R B");
            UI::Frame& frame = FindFrame(words[1]);
            const float l = ParseFloat(words[2]), t = ParseFloat(words[3]), r = ParseFloat(words[4]),
                        b = ParseFloat(words[5]);
            if (command == "padding") frame.SetPadding(l, t, r, b);
            else frame.SetMargin(l, t, r, b);
        } else if (command == "autosize" || command == "autospan") {
            Expect(words, 4, command + " PATH BW BH");
            UI::Frame& frame = FindFrame(words[1]);
            const bool w = ParseInteger(words[2], 0, 1) == 1, h = ParseInteger(words[3], 0, 1) == 1;
            if (command == "autosize") frame.SetAutoSize(w, h);
            else frame.SetAutoSpan(w, h);
        } else if (command == "update") {
            Expect(words, 1, "update");
            root_->Update(0);
        } else if (command == "accept") {
            Expect(words, 3, "accept PATH 1|0");
            Find(words[1]).SetAcceptsFocus(ParseInteger(words[2], 0, 1) == 1);
        } else if (command == "focus") {
            Expect(words, 2, "focus PATH");
            root_->SetFocus(&Find(words[1]));
        } else if (command == "move") {
            Expect(words, 3, "move X Y");
            const auto x = static_cast<int>(ParseInteger(words[1], -32768, 32767));
            const auto y = static_cast<int>(ParseInteger(words[2], -32768, 32767));
            root_->HandleMessage(nullptr, Platform::WM_MOUSEMOVE, 0, Platform::PackPoint(x, y));
        } else if (command == "root") {
            Expect(words, 1, "root");
            Print("root focus " + NameOf(root_->GetFocus()) + " capture " + NameOf(root_->GetCapture()) + " hover " +
                  NameOf(root_->GetHover()));
        } else if (command == "find") {
            Expect(words, 2, "find PATH");
            UI::Control* found = root_->GetRootFrame()->FindChildByPath(Wide(words[1]));
            Print(found ? "found " + Utf8(found->GetFullName()) : "none");
        } else if (command == "at") {
            Expect(words, 3, "at X Y");
            UI::Control* found = root_->GetRootFrame()->FindControlAt({ParseFloat(words[1]), ParseFloat(words[2])}, nullptr);
            Print(found ? "at " + Utf8(found->GetFullName()) : "at none");
        } else if (command == "pos") {
            Expect(words, 2, "pos PATH");
            const UI::Control& control = Find(words[1]);
            root_->GetRootFrame()->ApplyAutoLayout();
            Print("pos " + Utf8(control.GetFullName()) + " " + Number(control.GetX()) + " " + Number(control.GetY()) +
                  " " + Number(control.GetWidth()) + " " + Number(control.GetHeight()));
        } else if (command == "typeid") {
            Expect(words, 2, "typeid NAME");
            Print("typeid " + std::to_string(UI::ControlTypeId(Wide(words[1]))));
        } else if (command == "typename") {
            Expect(words, 2, "typename N");
            const std::wstring name = UI::ControlTypeName(static_cast<int32_t>(ParseInteger(words[1], INT32_MIN, INT32_MAX)));
            Print("typename " + (name.empty() ? std::string("-") : Utf8(name)));
        } else if (command == "int16") {
            Expect(words, 2, "int16 NAME");
            const auto [found, value] = UI::GetConstantInt16(Wide(words[1]));
            Print(found ? "int16 " + std::to_string(value) : "missing");
        } else {
            throw LineError{"unknown command \"" + command + "\""};
        }
    }

private:
    static void Expect(const std::vector<std::string>& words, size_t count, const std::string& form)
    {
        if (words.size() != count) throw LineError{"expected: " + form};
    }

    static void Print(const std::string& line) { std::cout << line << '\n'; }

    static std::string NameOf(const UI::Control* control)
    {
        return control ? Utf8(control->GetFullName()) : std::string("-");
    }

    UI::Frame& FindFrame(const std::string& path)
    {
        UI::Control& control = Find(path);
        if (!control.GetAutoSizeInterface()) throw LineError{"not a frame \"" + path + "\""};
        return static_cast<UI::Frame&>(control);
    }

    UI::Control& Find(const std::string& path)
    {
        if (path == "-") return *root_->GetRootFrame();
        UI::Control* found = root_->GetRootFrame()->FindChildByPath(Wide(path));
        if (!found) throw LineError{"no control \"" + path + "\""};
        return *found;
    }

    void New(const std::vector<std::string>& words)
    {
        Expect(words, 8, "new PARENT NAME TYPE X Y W H");
        UI::Control& parent = Find(words[1]);
        const int32_t typeId = UI::ControlTypeId(Wide(words[3]));
        if (typeId == UI::kAnyControlType) throw LineError{"unknown control type \"" + words[3] + "\""};
        const float x = ParseFloat(words[4]), y = ParseFloat(words[5]);
        const float width = ParseFloat(words[6]), height = ParseFloat(words[7]);
        std::unique_ptr<UI::Control> control;
        try {
            control = UI::NewControl(typeId);
        } catch (const std::logic_error& error) {
            throw LineError{error.what()};
        }
        control->SetName(words[2] == "\"\"" ? std::wstring() : Wide(words[2]));
        control->SetPosition(x, y);
        control->SetSize(width, height);
        parent.Children().Append(control.release());
    }

    void Const(const std::string& line, const std::vector<std::string>& words)
    {
        if (words.size() < 4) throw LineError{"expected: const KIND NAME VALUE"};
        const std::wstring name = Wide(words[2]);
        const std::string& kind = words[1];
        if (kind == "number") {
            Expect(words, 4, "const number NAME VALUE");
            UI::DefineNumberConstant(name, ParseFloat(words[3]));
        } else if (kind == "colour") {
            Expect(words, 4, "const colour NAME VALUE");
            UI::DefineColourConstant(name, static_cast<uint32_t>(ParseInteger(words[3], 0, UINT32_MAX)));
        } else if (kind == "text") {
            // The text is the rest of the line after the name.
            const size_t at = line.find(words[2], line.find(words[1]) + words[1].size()) + words[2].size();
            const size_t begin = line.find_first_not_of(" \t", at);
            const size_t end = line.find_last_not_of(" \t");
            UI::DefineTextConstant(name, Wide(line.substr(begin, end + 1 - begin)));
        } else {
            throw LineError{"unknown constant kind \"" + kind + "\""};
        }
    }

    std::unique_ptr<UI::UIRoot> root_;
};

int RunTree(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "error: cannot read " << path << "\n";
        return 1;
    }
    Script script;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            script.Run(line);
        } catch (const LineError& error) {
            std::cout.flush();
            std::cerr << "error: line " << number << ": " << error.text << "\n";
            return 1;
        }
    }
    return 0;
}

// The words of a command: the positional ones, and the value of each option given.
struct Words {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool flag = false;   // the command's one option without a value, when given
};

Words Split(const std::vector<std::string>& args, const std::set<std::string>& valued, const char* flag)
{
    Words words;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (flag != nullptr && word == flag && !words.flag) {
            words.flag = true;
        } else if (valued.contains(word)) {
            if (i + 1 >= args.size() || words.options.contains(word)) throw UsageError{};
            words.options[word] = args[++i];
        } else if (word.starts_with("--")) {
            throw UsageError{};
        } else {
            words.positional.push_back(word);
        }
    }
    return words;
}

std::string Fixed4(float value)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(4) << value;
    return out.str();
}

int Settings(const Words& words)
{
    if (words.positional.size() != 1) throw UsageError{};
    std::optional<long long> width, height;
    if (const auto found = words.options.find("--backbuffer"); found != words.options.end()) {
        const std::string& size = found->second;
        const size_t x = size.find('x');
        if (x == std::string::npos) throw UsageError{};
        width = Tools::WholeNumber(size.substr(0, x), 1, 65535);
        height = Tools::WholeNumber(size.substr(x + 1), 1, 65535);
        if (!width || !height) throw UsageError{};
    }
    UI::UIManager& manager = UI::GetUIManager();
    const int result = manager.LoadUISettings(Wide(words.positional[0]));
    std::cout << "result " << result << "\n";
    if (result != 0) return 1;
    manager.SetScreenSize(width ? uint32_t(*width) : manager.BaseWidth(), height ? uint32_t(*height) : manager.BaseHeight());
    manager.UpdateScale();
    std::cout << "base " << manager.BaseWidth() << " " << manager.BaseHeight() << " scale "
              << Fixed4(manager.ScaleX()) << " " << Fixed4(manager.ScaleY()) << "\n";
    return 0;
}

int Font(const Words& words)
{
    if (words.positional.size() != 2) throw UsageError{};
    const auto size = Tools::WholeNumber(words.positional[0], 0, 65535);
    if (!size) throw UsageError{};
    float scale = 0.0f;
    try {
        scale = ParseFloat(words.positional[1]);
    } catch (const LineError&) {
        throw UsageError{};
    }
    const UI::FontDescription font(L"DejaVu Sans", false, false, static_cast<uint16_t>(*size), scale, words.flag);
    std::cout << "font scaled " << font.ScaledSize() << "\n";
    return 0;
}

int Image(const Words& words)
{
    if (words.positional.size() != 1) throw UsageError{};
    const auto found = words.options.find("--settings");
    const std::string settings = found == words.options.end() ? "Metadata/UI/UISettings.xml" : found->second;
    const int result = UI::GetUIManager().LoadUISettings(Wide(settings));
    if (result != 0) {
        std::cout << "error: settings result " << result << "\n";
        return 1;
    }
    try {
        const UI::ImageReference image = UI::GetImageReference(Wide(words.positional[0]));
        std::cout << "image " << Utf8(image.Texture()->Path()) << " " << image.X() << " " << image.Y() << " "
                  << image.Width() << " " << image.Height() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << "\n";
        return 1;
    }
}

std::string Hex8(uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// The formatter of the two text commands: DejaVu Sans at --size (12) in --colour
// (FFFFFFFF), the markup parsed.
void ParseMarkup(const Words& words, std::vector<UI::MarkupRun>& runs, std::wstring& plain)
{
    if (words.positional.size() != 1) throw UsageError{};
    uint16_t size = 12;
    uint32_t colour = 0xFFFFFFFFu;
    if (const auto found = words.options.find("--size"); found != words.options.end()) {
        const auto value = Tools::WholeNumber(found->second, 1, 65535);
        if (!value) throw UsageError{};
        size = uint16_t(*value);
    }
    if (const auto found = words.options.find("--colour"); found != words.options.end()) {
        const std::string& hex = found->second;
        uint32_t value = 0;
        const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        if (hex.empty() || hex.size() > 8 || error != std::errc() || end != hex.data() + hex.size())
            throw UsageError{};
        colour = value;
    }
    UI::MarkupFormatter formatter;
    formatter.SetBaseFont(UI::FontDescription(L"DejaVu Sans", false, false, size, 1.0f, false), colour, 0);
    formatter.Parse(runs, plain, Wide(words.positional[0]));
}

int Markup(const Words& words)
{
    std::vector<UI::MarkupRun> runs;
    std::wstring plain;
    ParseMarkup(words, runs, plain);
    std::cout << (plain.empty() ? "plain" : "plain " + Utf8(plain)) << "\n";
    for (const UI::MarkupRun& run : runs) {
        std::string effects;
        for (const UI::MarkupEffect& effect : run.effects)
            effects += (effects.empty() ? "" : ",") + std::to_string(uint32_t(effect.kind)) + ":" + Hex8(effect.colour);
        std::cout << "run " << run.start << " " << run.length << " size " << run.font.PointSize() << " bold "
                  << (run.font.Bold() ? 1 : 0) << " italic " << (run.font.Italic() ? 1 : 0) << " colour "
                  << Hex8(run.colour) << " bg " << Hex8(run.backgroundColour) << " effects "
                  << (effects.empty() ? "-" : effects) << "\n";
    }
    return 0;
}

// The line's runs in the order they are laid out: each segment's part on the line with
// its bidi level, x and width in pixels and the glyphs of its characters.
void PrintRuns(const UI::RichTextLayout& layout, const UI::LayoutLine& line)
{
    int32_t x = 0;
    const int64_t lineFrom = line.start, lineTo = int64_t(line.start) + line.count;
    for (const UI::ShapedSegment& segment : layout.Segments()) {
        const int64_t from = std::max<int64_t>(segment.start, lineFrom);
        const int64_t to = std::min<int64_t>(int64_t(segment.start) + segment.length, lineTo);
        if (from >= to) continue;
        int32_t width = 0;
        std::set<uint16_t> clusters;
        for (int64_t i = from; i < to; ++i) {
            width += segment.characterWidths[size_t(i - segment.start)];
            clusters.insert(segment.clusters[size_t(i - segment.start)]);
        }
        // A cluster's glyphs run from its first to the next cluster's first.
        std::set<uint16_t> all(segment.clusters.begin(), segment.clusters.end());
        int32_t glyphs = 0;
        for (uint16_t first : clusters) {
            const auto next = all.upper_bound(first);
            glyphs += (next == all.end() ? segment.glyphCount : *next) - first;
        }
        std::cout << "run " << from << " " << (to - from) << " " << int(segment.analysis.level) << " " << x << " "
                  << width << " " << glyphs << "\n";
        x += width;
    }
}

int Layout(const Words& words)
{
    const auto width = words.options.find("--width");
    if (width == words.options.end()) throw UsageError{};
    const auto wrap = Tools::WholeNumber(width->second, 0, UINT32_MAX);
    if (!wrap) throw UsageError{};
    const UiScenes::ContentFonts fonts;
    Platform::Device device;
    Resource::GraphicsResourceManager& resources = Resource::GetGraphicsResourceManager();
    resources.OnDeviceCreated(device);
    resources.OnDeviceReset(device);
    int result = 0;
    {
        std::vector<UI::MarkupRun> runs;
        std::wstring plain;
        ParseMarkup(words, runs, plain);
        UI::RichTextLayout layout;
        layout.ReplaceRuns(std::move(runs));
        std::vector<UI::LayoutLine> lines;
        if (!plain.empty()) {
            if (!layout.Itemize(plain) || !layout.Shape(plain)) {
                std::cout << "error: the text cannot be laid out\n";
                result = 1;
            } else {
                layout.BreakLines(lines, plain, uint32_t(*wrap));
            }
        }
        if (result == 0) {
            for (const UI::LayoutLine& line : lines) {
                std::cout << "line " << line.start << " " << line.count << " " << line.width << "\n";
                if (words.flag) PrintRuns(layout, line);
            }
            const UI::TextSize size = layout.Measure(plain, int32_t(plain.size()) - 1, uint32_t(*wrap));
            std::cout << "size " << size.width << " " << size.height << "\n";
        }
    }
    resources.OnDeviceLost();
    resources.OnDeviceDestroyed();
    return result;
}

// A WxH option (1 to 4096 each) into width and height, when it is given.
void SizeOption(const Words& words, const char* option, uint32_t& width, uint32_t& height)
{
    const auto found = words.options.find(option);
    if (found == words.options.end()) return;
    const size_t x = found->second.find('x');
    const auto w = x == std::string::npos ? std::nullopt : Tools::WholeNumber(found->second.substr(0, x), 1, 4096);
    const auto h = x == std::string::npos ? std::nullopt : Tools::WholeNumber(found->second.substr(x + 1), 1, 4096);
    if (!w || !h) throw UsageError{};
    width = uint32_t(*w);
    height = uint32_t(*h);
}

int Scene(const Words& words)
{
    const auto& names = UiScenes::Names();
    const auto screenshot = words.options.find("--screenshot");
    if (words.positional.size() != 1 || screenshot == words.options.end() ||
        std::find(names.begin(), names.end(), words.positional[0]) == names.end())
        throw UsageError{};
    uint32_t width = 320, height = 240;
    SizeOption(words, "--size", width, height);
    Tools::DrawUiScreenshot(
        width, height, [&](Platform::Device& device) { UiScenes::Draw(device, words.positional[0], 3); },
        screenshot->second);
    return 0;
}

// check, dump and render: the file, the screen size and the picture.
int LayoutCommand(const std::string& command, const Words& words)
{
    if (command == "click" ? words.positional.size() < 2 : words.positional.size() != 1) throw UsageError{};
    uint32_t width = 1920, height = 1080;
    SizeOption(words, "--screen", width, height);
    const std::string& file = words.positional[0];
    if (command == "check") return LayoutCommands::Check(file);
    if (command == "dump") return LayoutCommands::Dump(file, width, height);
    if (command == "click")
        return LayoutCommands::Click(file, {words.positional.begin() + 1, words.positional.end()}, width, height);
    const auto png = words.options.find("--png");
    if (png == words.options.end()) throw UsageError{};
    return LayoutCommands::Render(file, png->second, width, height);
}

int TabsCommand(const Words& words)
{
    const auto add = words.options.find("--add");
    if (words.positional.size() != 2 || add == words.options.end()) throw UsageError{};
    int32_t alignment = 0;
    if (const auto align = words.options.find("--align"); align != words.options.end()) {
        const auto value = Tools::WholeNumber(align->second, 0, 2);
        if (!value) throw UsageError{};
        alignment = int32_t(*value);
    }
    const std::vector<std::string> names = ListCommands::SplitCommas(add->second);
    if (names.empty() || std::find(names.begin(), names.end(), "") != names.end()) throw UsageError{};
    return LayoutCommands::Tabs(words.positional[0], words.positional[1], names, alignment);
}

// type, slider and scroll read their own words (--wheel repeats); --pack as everywhere.
int EditCommand(std::vector<std::string> args)
{
    std::string pack;
    if (const auto at = std::find(args.begin(), args.end(), "--pack"); at != args.end()) {
        if (at + 1 == args.end()) throw UsageError{};
        pack = *(at + 1);
        args.erase(at, at + 2);
    }
    const Tools::ProcessPackScope opened(Wide(pack));
    try {
        if (args[0] == "type") return EditCommands::Type(args);
        if (args[0] == "slider") return EditCommands::Slider(args);
        return EditCommands::Scroll(args);
    } catch (const EditCommands::Usage&) {
        throw UsageError{};
    }
}

// combo and list: the file, the path, the items and the keys.
int ListCommand(const std::string& command, const Words& words)
{
    const auto items = words.options.find("--items");
    if (words.positional.size() != 2 || items == words.options.end()) throw UsageError{};
    std::vector<std::wstring> texts;
    for (const std::string& item : ListCommands::SplitCommas(items->second)) texts.push_back(Wide(item));
    const auto keys = words.options.find("--keys");
    const std::vector<std::string> sent = keys == words.options.end() ? std::vector<std::string>{}
                                                                      : ListCommands::SplitCommas(keys->second);
    try {
        return command == "combo" ? ListCommands::Combo(words.positional[0], words.positional[1], texts, sent)
                                  : ListCommands::List(words.positional[0], words.positional[1], texts, sent);
    } catch (const ListCommands::BadKey&) {
        throw UsageError{};
    }
}

int Run(const std::vector<std::string>& args)
{
    if (args.empty()) throw UsageError{};
    // The buttons' click sounds load for a closed device: the tool plays nothing.
    Audio::SetAudioFlags(true, false);
    if (args[0] == "flow") {
        try {
            return UiFlow::Run(args);
        } catch (const std::invalid_argument&) {
            throw UsageError{};
        }
    }
    if (args[0] == "type" || args[0] == "slider" || args[0] == "scroll") return EditCommand(args);
    const std::string& command = args[0];
    const std::set<std::string> valued = command == "settings" ? std::set<std::string>{"--pack", "--backbuffer"}
                                         : command == "image"  ? std::set<std::string>{"--pack", "--settings"}
                                         : command == "scene"  ? std::set<std::string>{"--pack", "--size", "--screenshot"}
                                         : command == "markup" ? std::set<std::string>{"--pack", "--size", "--colour"}
                                         : command == "layout" ? std::set<std::string>{"--pack", "--size", "--width"}
                                         : command == "dump" || command == "click" ? std::set<std::string>{"--pack", "--screen"}
                                         : command == "render" ? std::set<std::string>{"--pack", "--screen", "--png"}
                                         : command == "tabs"   ? std::set<std::string>{"--pack", "--add", "--align"}
                                         : command == "walk"   ? std::set<std::string>{"--pack", "--png"}
                                         : command == "combo" || command == "list" ? std::set<std::string>{"--pack", "--items", "--keys"}
                                                               : std::set<std::string>{"--pack"};
    const Words words = Split(args, valued, command == "font" ? "--fixed" : command == "layout" ? "--runs" : nullptr);
    std::string pack;
    if (const auto found = words.options.find("--pack"); found != words.options.end()) pack = found->second;
    static const std::set<std::string> commands{"settings", "font", "image", "tree",  "scene",
                                                "markup",   "layout", "check", "dump", "render", "click",
                                                "tabs",     "combo",  "list", "walk"};
    if (!commands.contains(command)) throw UsageError{};
    if (command == "tree" && words.positional.size() != 1) throw UsageError{};
    const Tools::ProcessPackScope opened(Wide(pack));
    if (command == "settings") return Settings(words);
    if (command == "font") return Font(words);
    if (command == "image") return Image(words);
    if (command == "scene") return Scene(words);
    if (command == "markup") return Markup(words);
    if (command == "layout") return Layout(words);
    if (command == "check" || command == "dump" || command == "render" || command == "click")
        return LayoutCommand(command, words);
    if (command == "tabs") return TabsCommand(words);
    if (command == "walk") {
        const auto png = words.options.find("--png");
        if (words.positional.size() != 1 || png == words.options.end()) throw UsageError{};
        return LayoutCommands::Walk(words.positional[0], png->second);
    }
    if (command == "combo" || command == "list") return ListCommand(command, words);
    return RunTree(words.positional[0]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError&) {
        return kUsage.Bad();
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}
