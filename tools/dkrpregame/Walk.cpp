// The walk over the pre-game screens.
#include "Walk.h"

#include "Resource/ResourceManager.h"
#include "MasterLink.h"
#include "app/Log.h"
#include "data/WorldAreas.h"
#include "ingameui/hud/MessageList.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "settings/GameConfig.h"
#include "support/PreGameHarness.h"
#include "support/ToolArgs.h"
#include "support/ToolPack.h"
#include "ui/UIRoot.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/TextBox.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <map>
#include <set>
#include <ostream>
#include <sstream>
#include <thread>

namespace PreGameTool {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDefaultWaitSeconds = 10.0;
// An upper bound for every number of seconds a script gives; 3600 itself is still accepted.
constexpr double kLongestWaitSeconds = 3600.0;

std::string Line(int number)
{
    return "line " + std::to_string(number) + ": ";
}

std::string Narrow(const std::wstring& text)
{
    return Platform::Utf8FromWide(text);
}

// Seconds as a decimal number within [0, an hour]; none for anything else.
std::optional<double> Seconds(const std::string& text)
{
    // This check comes first because strtod alone would also take signs, exponents, hexadecimal,
    // "inf" and leading blanks. With only digits and dots left, the value cannot be negative.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // A number must use up the whole word: "1.2.3" stops at the second dot and "." converts
    // nothing, so both give none.
    if (end != text.c_str() + text.size() || value > kLongestWaitSeconds) return std::nullopt;
    return value;
}

// The names a "key" step may use, matched with their exact capitals. ReadWalkScript asks for the
// name here before it takes the code, so an unknown one becomes a BadScript.
const std::map<std::string, uint32_t>& KeyNames()
{
    static const std::map<std::string, uint32_t> names = {
        {"Enter", Platform::VK_RETURN}, {"Escape", Platform::VK_ESCAPE}, {"Up", Platform::VK_UP},
        {"Down", Platform::VK_DOWN},    {"Tab", Platform::VK_TAB},       {"Delete", Platform::VK_DELETE}};
    return names;
}

// Plays one step at a time on the harness and prints what each frame changed. Run acts on a
// control or posts a message, lets the harness advance, and Report compares the screens with what
// was last printed. The log lines Report gathers are also what wait-log searches, so a line is
// found even after it has faded from the screen.
class Walker {
public:
    // The ports and the window procedure are in place before Enter starts the states. The Report
    // at the end prints the opening state before the first step runs.
    Walker(const WalkOptions& options, std::ostream& out)
        : harness_(DocumentsFolder()), out_(out)
    {
        harness_.Login().SetLoginPort(std::to_wstring(options.loginPort));
        harness_.CreateAccount()->SetLoginPort(std::to_wstring(options.loginPort));
        // WM_CLOSE ends the walk as it ends the program; everything else reaches the states.
        harness_.Window().SetProcedure([this](Platform::Window& window, uint32_t message, Platform::WPARAM wParam,
                                              Platform::LPARAM lParam) -> intptr_t {
            if (message == Platform::WM_CLOSE) {
                // As the program closes: a password not to be remembered leaves the file.
                if (Settings::GameConfig& config = Settings::GameConfig::Instance(); !config.GetRememberPassword())
                    config.ForgetStoredPassword();
                // Only a flag is set: Tick, Until and RunWalk look at it and stop between frames.
                // The message itself is not passed on to the states.
                closed_ = true;
                return 0;
            }
            harness_.Manager().HandleMessage(&window, message, wParam, lParam);
            return 0;
        });
        harness_.Enter();
        Report();
    }
    // The procedure captures this object, so it is taken off while the members it uses still
    // exist.
    ~Walker() { harness_.Window().SetProcedure(nullptr); }

    bool Closed() const { return closed_; }

    // The statuses still on their way when the last step ended.
    void Finish()
    {
        // Closing comes before the Report, so that the last lines include every status the link
        // holds by then.
        statuses_.Close();
        Report();
    }

    // Carries out one step and raises WalkFailure, with the script's line number, if it cannot.
    // Waits and ticks may run many frames, or none when there is nothing to wait for.
    void Run(const WalkStep& step)
    {
        switch (step.kind) {
        case WalkStep::Kind::Select: {
            // The cast gives null both for a path that finds nothing and for a control of another
            // type, so both end in the same failure.
            auto* box = dynamic_cast<UI::ComboBox*>(Find(step));
            if (!box) throw WalkFailure(Line(step.line) + "no combo box " + step.path);
            const int32_t index = box->FindItem(step.text);
            // A box with a text field accepts text that matches no item. The index is set only
            // when there is a match, and SelectionChanged is not invoked from here.
            if (box->GetMode() == UI::kComboCombo && box->TextField()) {
                box->TextField()->SetText(step.text);
                if (index >= 0) box->SetSelectedIndex(index);
                return Frame();
            }
            // A list takes only its own items, chosen as a click does.
            if (index < 0) throw WalkFailure(Line(step.line) + "no item " + Narrow(step.text) + " in " + step.path);
            box->SetSelectedIndex(index);
            // Invoked before the frame, so the Report that follows already sees what the handlers
            // did.
            box->SelectionChanged.Invoke();
            return Frame();
        }
        case WalkStep::Kind::Type: {
            UI::Control* control = Find(step);
            if (!control) throw WalkFailure(Line(step.line) + "no control " + step.path);
            // The characters are posted to the window and name no control, so the focus has to be
            // set first.
            harness_.PreGame().Root().SetFocus(control);
            for (const wchar_t c : step.text) Platform::PostTypedCharacter(&harness_.Window(), c);
            return Frame();
        }
        case WalkStep::Kind::Key:
            // Press and release are both posted before the frame runs. The step names no control,
            // so the key goes to the window as it stands.
            Platform::PostKey(&harness_.Window(), step.key, true, false);
            Platform::PostKey(&harness_.Window(), step.key, false, false);
            return Frame();
        case WalkStep::Kind::Click: {
            UI::Control* control = Find(step);
            if (!control) throw WalkFailure(Line(step.line) + "no control " + step.path);
            return Click(*control);
        }
        case WalkStep::Kind::Wait:
            return Until(step, [&] {
                // Only the topmost state counts, and its name must match exactly; a state covered
                // by another keeps the wait going.
                const App::GameStatePtr top = harness_.Manager().Top();
                return top && top->GetName() == step.text;
            });
        case WalkStep::Kind::WaitLog:
            // Any line since the one the last wait-log found, earlier steps' included.
            return Until(step, [&] {
                // The cursor lives on between steps, and lines passed over are used up. After "A",
                // "B", "A", a first wait for "A" leaves the cursor at 1; a second skips "B", finds
                // the last line and leaves it at 3. A wait for "B" would then need a new "B".
                for (; logCursor_ < logSeen_.size(); ++logCursor_)
                    if (logSeen_[logCursor_] == step.text) {
                        // The return skips the loop's own increment; without this one, the next
                        // wait for the same text would find the same line again.
                        ++logCursor_;
                        return true;
                    }
                return false;
            });
        case WalkStep::Kind::WaitShown:
            // What a click needs besides its screen: the selection's rows, for one, come
            // after it opened, and Play is enabled before them (a click then plays nobody).
            return Until(step, [&] {
                // Looked up afresh on each turn, because the control may not exist yet. Here a
                // missing control means "not yet", unlike in a click, where it is a failure.
                const UI::Control* control = Find(step);
                return control && control->IsShownOnScreen();
            });
        case WalkStep::Kind::Tick: {
            // Measured in real time, not in frames. A close ends the tick early without a failure,
            // and "tick 0" runs no frame.
            const auto end = Clock::now() + std::chrono::duration<double>(step.seconds);
            while (!closed_ && Clock::now() < end) PacedFrame();
            return;
        }
        case WalkStep::Kind::Exit: {
            UI::Control* exitButton = harness_.Login().ScreenArea()
                                          ? harness_.Login().ScreenArea()->FindChildByPath(L"LoginFrame.exitButton")
                                          : nullptr;
            if (!exitButton) throw WalkFailure(Line(step.line) + "no exit button");
            return Click(*exitButton);
        }
        case WalkStep::Kind::Close:
            // Posted like any other message, so the closing goes through the procedure set in the
            // constructor rather than being done here.
            Platform::PostMessage(&harness_.Window(), Platform::WM_CLOSE, 0, 0);
            return Frame();
        }
    }

private:
    static std::filesystem::path DocumentsFolder()
    {
        // An unset variable and an empty one are treated alike: the harness gets an empty path.
        const char* documents = std::getenv("DUSKREACH_DOCUMENTS");
        return documents && *documents ? std::filesystem::path(documents) : std::filesystem::path();
    }

    // Tries the path as written in each screen's area, in the order listed, and the first match
    // wins. Only then does it search the character selection more loosely. Null means that neither
    // way found it.
    UI::Control* Find(const WalkStep& step)
    {
        const std::wstring path = Platform::WideFromUtf8(step.path);
        for (UI::Frame* area : {harness_.Login().ScreenArea(), harness_.ChangePassword()->ScreenArea(),
                                harness_.SelectCharacter().ScreenArea(), harness_.CreateCharacter().ScreenArea()})
            if (area)
                if (UI::Control* control = area->FindChildByPath(path)) return control;
        // Panels built in code nest their parts: each name after the first is looked for
        // anywhere below the one before.
        UI::Control* found = harness_.SelectCharacter().ScreenArea();
        // For "a.b" the first turn has the dot at 1 and looks for "a"; the second starts at 2, has
        // no dot left, so the length 3 stands in for it, and looks for "b". The start then becomes
        // 4 and the loop ends. A name not found ends it at once with null.
        for (size_t start = 0; found && start <= path.size();) {
            const size_t dot = std::min(path.find(L'.', start), path.size());
            found = FindBelow(*found, path.substr(start, dot - start));
            start = dot + 1;
        }
        return found;
    }

    static UI::Control* FindBelow(const UI::Control& parent, const std::wstring& name)
    {
        // A parent's own children go before anything deeper, but after that each child's whole
        // subtree is searched before the next child's. Where names repeat, an earlier branch
        // therefore wins.
        if (UI::Control* child = parent.Children().FindByName(name)) return child;
        for (UI::Control* child : parent.Children().List())
            if (UI::Control* found = FindBelow(*child, name)) return found;
        return nullptr;
    }

    void Click(const UI::Control& control)
    {
        harness_.Click(control);
        Report();
    }

    void Frame()
    {
        harness_.Frame();
        Report();
    }

    // The log's lines not seen before, oldest first; lines leave the log as they fade.
    void ReportLog()
    {
        const UI::MessageList* log = harness_.PreGame().MessageLog();
        std::set<const void*> present;
        for (const UI::MessageList::Entry& entry : log ? log->Entries() : std::vector<UI::MessageList::Entry>{}) {
            present.insert(entry.line);
            // Lines are told apart by address, not by text, so the same message added twice is
            // printed twice.
            if (logLines_.count(entry.line)) continue;
            std::wstring text = entry.line->TextLabel().GetText();
            // The marker is cut only at the very start: "> Connected" is kept and printed as
            // "Connected", which is also how a wait-log step has to spell it.
            if (text.rfind(L"> ", 0) == 0) text.erase(0, 2);
            logSeen_.push_back(text);
            out_ << "log " << Narrow(text) << '\n';
        }
        // The set is replaced, not added to. Once a line has been seen to be gone, its address is
        // forgotten, and a later line that happens to reuse it counts as new.
        logLines_ = std::move(present);
    }

    void PacedFrame()
    {
        // Without the pause, a wait would run frames as fast as the processor allows.
        std::this_thread::sleep_for(std::chrono::milliseconds(PreGameHarness::kFrameMs));
        Frame();
    }

    // The condition is tested before the clock, so one that already holds succeeds without a
    // frame, even with a limit of 0. A close during the wait gives the same "timed out" failure at
    // once, as nothing more can come about.
    template <class Done> void Until(const WalkStep& step, Done done)
    {
        const auto end = Clock::now() + std::chrono::duration<double>(step.seconds);
        while (!done()) {
            if (closed_ || Clock::now() >= end) throw WalkFailure(Line(step.line) + "timed out");
            PacedFrame();
        }
    }

    // What changed since the last report, one line each.
    void Report()
    {
        App::GameStateManager& manager = harness_.Manager();
        std::string stack;
        // Joins the names of the whole stack, such as "A>B", so a state pushed or removed anywhere
        // in it prints a new line.
        for (size_t i = 0; i < manager.StackSize(); ++i)
            stack += (i ? ">" : "") + Narrow(manager.GetAt(i)->GetName());
        if (stack != stack_) {
            stack_ = stack;
            out_ << "state " << stack << '\n';
        }
        ReportLog();
        for (const std::string& status : statuses_.TakeStatuses())
            out_ << "status " << TestPeers::StatusName(status) << '\n';
        if (UI::Frame* area = harness_.Login().ScreenArea())
            if (auto* box = dynamic_cast<UI::ComboBox*>(area->FindChildByPath(L"LoginFrame.gatewayBox"))) {
                const int32_t index = box->GetSelectedIndex();
                // The index is checked at both ends, since a box may have no selection. The text
                // is compared with the last name printed, so an unchanged choice is not repeated
                // on each frame.
                if (index >= 0 && size_t(index) < box->items.size() && box->items[size_t(index)].text != selected_) {
                    selected_ = box->items[size_t(index)].text;
                    out_ << "selected " << Narrow(selected_) << '\n';
                }
            }
        if (harness_.SelectCharacter().Panel()) {
            const std::wstring character = harness_.SelectCharacter().GetSelectedCharacterName();
            if (!character.empty() && character != selected_) {
                selected_ = character;
                out_ << "selected " << Narrow(selected_) << '\n';
            }
        }
        const auto& received = harness_.InGame().received;
        // Entries before the cursor have been printed by earlier reports; only the new ones are
        // taken.
        for (; ingameSeen_ < received.size(); ++ingameSeen_) {
            const auto& r = received[ingameSeen_];
            out_ << "ingame " << Narrow(r.characterName) << ' ' << AreaName(r.areaHash) << '\n';
        }
        // Lets a reader on the other end of a pipe see each line as it happens, not when a buffer
        // fills.
        out_.flush();
    }

    // Gives the hash as a decimal number when the table has no such row or cannot be read, so a
    // lookup that fails does not stop the walk.
    static std::string AreaName(uint32_t hash)
    {
        try {
            const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
            if (const auto row = areas->FindByKey32(hash)) return Narrow(std::wstring(row->Id));
        } catch (const std::exception&) {
        }
        return std::to_string(hash);
    }

    using PreGameHarness = Tools::PreGameHarness;
    // The statuses the client reports, collected by a master of the walk's own.
    TestPeers::MasterLink statuses_;
    // Declared after statuses_ and so destroyed before it: the link is there for the harness's
    // whole life.
    PreGameHarness harness_;
    std::ostream& out_;
    bool closed_ = false;
    std::string stack_;
    std::wstring selected_;
    // Never shortened, as logCursor_ is an index into it.
    std::vector<std::wstring> logSeen_;
    // The lines present at the last report, used only to compare addresses; the pointers are not
    // followed.
    std::set<const void*> logLines_;
    size_t logCursor_ = 0;
    size_t ingameSeen_ = 0;
};

}  // namespace

// Turns the script into steps, checking the form of each line but not whether its controls or
// states exist; that shows only when the step runs.
std::vector<WalkStep> ReadWalkScript(std::istream& script)
{
    std::vector<WalkStep> steps;
    int number = 0;
    for (std::string text; std::getline(script, text);) {
        // Blank and comment lines count too, so the number in a message is the one an editor
        // shows.
        ++number;
        // A script with Windows line ends would otherwise keep the carriage return in its texts.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '#') continue;
        std::istringstream words(text.substr(first));
        std::string word;
        words >> word;
        std::vector<std::string> args;
        for (std::string a; words >> a;) args.push_back(a);
        // The text after the first `skip` words of the line, as written.
        const auto rest = [&](size_t skip) {
            // Works on the line itself because splitting into words loses the spacing. The command
            // counts as a word: for "select Box New  York", rest(2) gives "New  York" with both
            // spaces.
            size_t at = first;
            for (size_t i = 0; i < skip; ++i) {
                at = text.find_first_not_of(" \t", at);
                at = text.find_first_of(" \t", at);
            }
            at = text.find_first_not_of(" \t", at);
            return at == std::string::npos ? std::string() : text.substr(at);
        };
        // Builds the exception without raising it, so each caller throws it where the reading
        // stops.
        const auto bad = [&] { return BadScript(Line(number) + "cannot read \"" + text.substr(first) + "\""); };
        WalkStep step;
        step.line = number;
        step.seconds = kDefaultWaitSeconds;
        if ((word == "select" || word == "type") && args.size() >= 2) {
            step.kind = word == "select" ? WalkStep::Kind::Select : WalkStep::Kind::Type;
            step.path = args[0];
            step.text = Platform::WideFromUtf8(rest(2));
        } else if (word == "key" && args.size() == 1 && KeyNames().count(args[0])) {
            step.kind = WalkStep::Kind::Key;
            step.key = KeyNames().at(args[0]);
        } else if (word == "click" && args.size() == 1) {
            step.kind = WalkStep::Kind::Click;
            step.path = args[0];
        } else if ((word == "wait" || word == "wait-shown") && (args.size() == 1 || args.size() == 2)) {
            // A state's name, or the path of a control that is to be shown.
            step.kind = word == "wait" ? WalkStep::Kind::Wait : WalkStep::Kind::WaitShown;
            if (word == "wait") step.text = Platform::WideFromUtf8(args[0]);
            else step.path = args[0];
            if (args.size() == 2) {
                const auto seconds = Seconds(args[1]);
                if (!seconds) throw bad();
                step.seconds = *seconds;
            }
        } else if (word == "wait-log" && !args.empty()) {
            // A last word that is a number is the time limit.
            step.kind = WalkStep::Kind::WaitLog;
            std::string line = rest(1);
            if (args.size() >= 2)
                if (const auto seconds = Seconds(args.back())) {
                    step.seconds = *seconds;
                    // Cuts the limit and the blanks before it. In "Connected to server 5" the "5"
                    // is at 20, the last character before it that is not blank is at 18, and the
                    // first 19 are kept. A text that itself ends in a number needs a limit after
                    // it: "wait-log Level 5" waits 5 seconds for "Level", "wait-log Level 5 10"
                    // waits 10 for "Level 5". A lone number is the text.
                    line = line.substr(0, line.find_last_not_of(" \t", line.rfind(args.back()) - 1) + 1);
                }
            step.text = Platform::WideFromUtf8(line);
        } else if (word == "tick" && args.size() == 1) {
            step.kind = WalkStep::Kind::Tick;
            // Unlike the waits, a tick has no default time, so its number is required.
            const auto seconds = Seconds(args[0]);
            if (!seconds) throw bad();
            step.seconds = *seconds;
        } else if (word == "exit" && args.empty()) {
            step.kind = WalkStep::Kind::Exit;
        } else if (word == "close" && args.empty()) {
            step.kind = WalkStep::Kind::Close;
        } else {
            throw bad();
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// Sets up the environment, log and pack before the Walker, whose constructor already starts the
// screens. A failing step leaves by its exception, so the steps after it and the last Finish do
// not run.
void RunWalk(const std::vector<WalkStep>& steps, const WalkOptions& options, std::ostream& out)
{
    if (!std::filesystem::is_regular_file(options.pack))
        throw WalkFailure("cannot read the pack " + options.pack.string());
    // Replaces a value already in the environment; without a web port, that value stays as it is.
    if (options.webPort) setenv("DUSKREACH_WEB_ROOT", ("127.0.0.1:" + std::to_string(*options.webPort)).c_str(), 1);
    // The program's log lines go to standard error: standard output is the walk's.
    Utility::ConsoleLog log("dkrpregame", Platform::ProcessId(), false, std::cerr);
    Utility::SetCurrentLog(&log);
    // Declared after the log and before the pack and the walker. On any way out, exceptions
    // included, the walker goes first, then the pack, then the current log is cleared, and only
    // then is the log object destroyed.
    struct Restore {
        ~Restore() { Utility::SetCurrentLog(nullptr); }
    } restore;
    const Tools::ProcessPackScope pack(Platform::WideFromUtf8(options.pack.string()));
    Walker walker(options, out);
    for (const WalkStep& step : steps) {
        walker.Run(step);
        // Steps after a close are skipped without a failure, and the remaining statuses are still
        // printed.
        if (walker.Closed()) break;
    }
    walker.Finish();
}

}  // namespace PreGameTool
