// The stash verb of dkrhud.
#include "StashVerb.h"

#include "SlotScript.h"
#include "ingameui/windows/StashPanel.h"
#include "ingameui/windows/StashTabEditWindow.h"
#include "network/instance/InstanceSession.h"
#include "platform/Text.h"
#include "support/ToolArgs.h"
#include "support/ui/StubPanels.h"
#include "ui/ControlTypes.h"
#include "ui/InputEvents.h"
#include "ui/controls/Label.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/TextBox.h"
#include "ui/controls/TimerControl.h"
#include "ui/layout/UiConstants.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace HudTool {

// Reads a tab-edit script, replays it against a stash panel and its tab editor over a recording
// session, and prints what each step sent. The script is parsed in full into tabs and steps before
// any control exists, so a malformed line stops the run with nothing printed. The tabs go into the
// session first, then the panel and editor are attached to it, and whatever that sends is thrown
// away. Each step then drives the controls and takes the sends it caused.
const char* const StashUsage = "       dkrhud stash SCRIPT\n";

namespace {

// One line of the script that acts on the panel: a move uses from and to, an apply uses position,
// name and pick. The line number is kept for the "no tab at" error, which can only be raised while
// the steps run.
struct Step {
    int line = 0;
    bool move = false;
    int32_t from = 0, to = 0;  // move
    int32_t position = 0;      // apply
    std::wstring name;
    int32_t pick = -1;  // -1: keep
};

struct Script {
    // Left unset when the script has no default line; the verb then defines no colour of its own.
    std::optional<uint32_t> defaultColour;
    std::vector<Network::StashTabRecord> tabs;
    std::vector<Step> steps;
};

std::optional<uint32_t> Colour(const std::string& text)
{
    // Checked before the conversion because stoul alone would also take a sign, a 0x prefix or
    // leading spaces. Eight hex digits reach 0xFFFFFFFF at most, so the cast loses nothing:
    // "ff8040c0" gives 0xFF8040C0.
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

Script ReadScript(std::istream& in)
{
    Script script;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The file is opened in binary mode, so a CRLF ending leaves its carriage return here; it
        // would otherwise end up in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Tools::TabFields(line);
        // Builds the error without throwing it, so callers write throw bad(). It captures the
        // number and the line by reference and thus names the line being read.
        const auto bad = [&] { return std::invalid_argument("line " + std::to_string(number) + ": " + line); };
        const auto whole = [&](const std::string& text, long long low, long long high) {
            const auto value = Tools::WholeNumber(text, low, high);
            if (!value) throw bad();
            return static_cast<int32_t>(*value);
        };
        const auto flag = [&](const std::string& text) { return static_cast<uint8_t>(whole(text, 0, 1)); };
        // Tabs and the default colour are applied once, before the first step runs. Once a step
        // has been read, such a line matches no branch and is refused.
        const bool stepsBegun = !script.steps.empty();
        if (f[0] == "default" && f.size() == 2 && !stepsBegun) {
            script.defaultColour = Colour(f[1]);
            if (!script.defaultColour) throw bad();
        } else if (f[0] == "tab" && f.size() == 7 && !stepsBegun) {
            Network::StashTabRecord tab;
            tab.name = Platform::WideFromUtf8(f[1]);
            tab.position = static_cast<uint16_t>(whole(f[2], 0, 65535));
            tab.hidden = flag(f[3]);
            tab.removeOnly = flag(f[4]);
            tab.customisable = flag(f[5]);
            const std::optional<uint32_t> colour = Colour(f[6]);
            if (!colour) throw bad();
            tab.colour = *colour;
            script.tabs.push_back(tab);
        } else if (f[0] == "move" && f.size() == 3) {
            Step step;
            step.line = number;
            step.move = true;
            step.from = whole(f[1], 0, 65535);
            step.to = whole(f[2], 0, 65535);
            script.steps.push_back(step);
        } else if (f[0] == "apply" && f.size() == 4) {
            Step step;
            step.line = number;
            step.position = whole(f[1], 0, 65535);
            step.name = Platform::WideFromUtf8(f[2]);
            // Either the word keep, stored as -1, or a swatch index from 0 to 26.
            step.pick = f[3] == "keep" ? -1 : whole(f[3], 0, 26);
            script.steps.push_back(step);
        } else {
            throw bad();
        }
    }
    return script;
}

// Takes the recorded sends, so each call reports only what came since the one before. Two sends a
// and b print as "a | b", none as "-".
std::string Sends(HudTest::RecordingSession& session)
{
    std::string text;
    for (const std::string& send : session.TakeSends()) text += (text.empty() ? "" : " | ") + send;
    return text.empty() ? "-" : text;
}

}  // namespace

int StashVerb(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        // The usage text starts with seven spaces to line up in a list; skipping six leaves the
        // one that follows "usage:".
        std::cerr << "usage:" << (StashUsage + 6);
        return 2;
    }
    std::ifstream file(args[1], std::ios::binary);
    if (!file) throw std::invalid_argument(args[1]);
    const Script script = ReadScript(file);

    HeadlessScreen stage(SlotScreen{1920, 1080, 1920, 1080});
    if (script.defaultColour) UI::DefineColourConstant(L"$defaultTabColour", *script.defaultColour);
    {
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
    }
    HudTest::RecordingSession session;
    session.Session().ReplaceStashTabs(script.tabs);
    UI::Frame& top = *stage.root.GetRootFrame();
    // The panel and the editor leave the session before it goes, however the verb ends.
    struct Controls {
        UI::Frame& top;
        // The guard is declared after the session, so it is destroyed first, and before the
        // controls are made, so it also covers an exception thrown by a step.
        ~Controls() { top.Children().DeleteAllOfType(UI::kAnyControlType, true); }
    } controls{top};
    auto* panel = new UI::StashPanel();
    top.Children().Append(panel);
    auto* editor = new UI::StashTabEditWindow();
    top.Children().Append(editor);
    editor->SetVisible(false);
    editor->SetSession(&session.Session());
    // The panel gets the one editor made above through a raw pointer; both are deleted together by
    // the guard.
    panel->SetEditWindowSource([editor] { return editor; });
    panel->SetSession(&session.Session());
    panel->SetVisible(true);
    // Drops what the set-up sent, so the first step reports only its own bytes.
    session.TakeSends();

    std::string names;
    for (const UI::TabEntry& tab : panel->Tabs().Tabs())
        names += (names.empty() ? "" : "|") + Platform::Utf8FromWide(tab.button->Label()->GetText());
    std::cout << "tabs " << names << '\n';
    for (const Step& step : script.steps) {
        const int32_t count = panel->Tabs().GetTabCount();
        // Both ends of a move are at least 0, so testing the larger covers both: a move from 1 to
        // 4 among four tabs fails as "no tab at 4".
        const int32_t position = step.move ? std::max(step.from, step.to) : step.position;
        if (position >= count)
            throw std::invalid_argument("line " + std::to_string(step.line) + ": no tab at " +
                                        std::to_string(position));
        if (step.move) {
            panel->Tabs().SwapTabs(step.from, step.to);
            std::cout << "move " << Sends(session) << '\n';
            continue;
        }
        panel->OnTabButtonPressed(step.position, 2);
        // If the press did not bring the editor up, nothing is edited and the step just prints
        // what was sent, if anything.
        if (editor->IsVisible()) {
            UI::TextBox& box = editor->NameBox();
            box.SetText(L"");
            // Each character goes in at the current end of the emptied box, which keeps the order;
            // an empty name leaves nothing to insert.
            for (const wchar_t unit : step.name) box.InsertCharacter(box.TextLength(), unit);
            if (step.pick >= 0) {
                UI::MouseEvent left;
                left.button = UI::kMouseLeft;
                editor->Palette().OnSwatchMouseDown(editor->Palette().Children().At(step.pick), &left);
            }
            editor->Apply();
        }
        std::cout << "apply " << Sends(session) << '\n';
    }
    return 0;
}

}  // namespace HudTool
