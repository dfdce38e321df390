// dkrui: builds a control tree the way screens do and asks it questions.
//   dkrui tree SCRIPT   runs a line script under a 1920 x 1080 root frame at scale 1
//
// Script lines (# starts a comment line):
//   new PARENT NAME TYPE X Y W H   PARENT "-" for the root frame, NAME "" for none,
//                                  TYPE a control type name
//   float PATH MODE OFFSET         MODE 0-5 or none, inside-left, outside-left,
//                                  inside-right, outside-right, center, centre
//   resize PATH W H | hide PATH | show PATH | mouse PATH 1|0
//   const number|text|colour NAME VALUE
// Queries, one output line each:
//   find PATH      -> found FULLNAME | none
//   at X Y         -> at FULLNAME | at none
//   pos PATH       -> pos FULLNAME X Y W H (relative to the parent, units)
//   typeid NAME    -> typeid N
//   typename N     -> typename NAME (- for none)
//   int16 NAME     -> int16 N | missing
// A bad line prints "error: line N: TEXT" and exits 1; bad usage exits 2.
#include "platform/Text.h"
#include "ui/ControlTypes.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/layout/UiConstants.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: dkrui tree SCRIPT";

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

// Shortest decimals that read back as the same float; no negative zero.
std::string Number(float value)
{
    if (value == 0.0f) value = 0.0f;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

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

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 2 || args[0] != "tree") {
        std::cerr << kUsage << "\n";
        return 2;
    }
    return RunTree(args[1]);
}
