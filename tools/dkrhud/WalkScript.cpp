// The walk script: the client in the sample area against the loopback road.
#include "WalkScript.h"

#include "LoopbackPeer.h"
#include "LoopbackRoad.h"
#include "TestingMasterPeer.h"
#include "support/ToolArgs.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace HudTool {

namespace {

namespace fs = std::filesystem;
using LoopbackRoad::Program;

// Generous: the client may be built with the sanitizers and share the machine with other
// builds (a first picture on a software renderer took over 30 s under such load). A wait
// that is met costs nothing more for being long.
constexpr uint32_t kStartMs = 60000;
// Limits each of the two waits for entering the area, and the waits for a shown state and for
// leaving. It is also each step's share of the time the server waits for the close.
constexpr uint32_t kEnterMs = 120000;
// Limits the waits for a report, an awaited request and a picture, and each stage of the shutdown.
constexpr uint32_t kEndMs = 120000;

// Two digits make one byte, so an odd count is refused; empty text passes and stands for a message
// without a body.
bool IsHex(const std::string& text)
{
    if (text.size() % 2 != 0) return false;
    // The cast matters: isxdigit is undefined for negative values, which a plain char can hold.
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Uses the low eight bits only and always gives two digits: 75 becomes "4b", 38 becomes "26".
std::string HexByte(uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// The server's trade state (75): the trade, no offers, the flags (little-endian) and the
// partner's name, as hexadecimal after the id byte.
constexpr uint32_t kTradeState = 75;
// Leaves out the id byte, which the server step puts in front when the script is built. The name
// is widened one char to one UTF-16 unit, which is right for ASCII. Flags of 5 come out as
// 05000000.
std::string TradeStateHex(uint32_t id, uint32_t flags, const std::string& name)
{
    const TestPeers::Bytes body = TestPeers::ByteWriter()
                                      .U32(id)
                                      .U32(0)
                                      .U32(0)
                                      .U32Le(flags)
                                      .WideString(std::u16string(name.begin(), name.end()));
    return TestPeers::HexText(body);
}

// The server's request to open a panel (38), the stash (1).
constexpr uint32_t kOpenPanel = 38;
// The body only; with the id byte in front the server's line reads "send 2600000001".
const char* const kOpenStashHex = "00000001";

// Whether the input line gets the report of the shown controls.
bool Reported(WalkStep::Kind kind)
{
    using Kind = WalkStep::Kind;
    // RunWalk asks this twice, once to request a report after the input and once to wait for it.
    // Both passes must get the same answer, or the count of reports no longer matches the steps.
    return kind == Kind::Key || kind == Kind::Click || kind == Kind::Type || kind == Kind::Wheel || kind == Kind::Drag ||
           kind == Kind::Foreground;
}

// How often a `shown` step asks the client again for what it shows, and how often the
// master looks whether an awaited request has come.
constexpr uint32_t kShownAskMs = 200;
constexpr uint32_t kHeardAskMs = 50;

// The name becomes a file name for a picture and a word in the master's input, so separators, dots
// and spaces are kept out.
bool IsName(const std::string& text)
{
    return !text.empty() &&
           text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
}

// Stash tab names, comma-separated: letters, digits, '-' and '_', 1 to 31 each.
bool StashNames(const std::string& text)
{
    size_t at = 0;
    for (;;) {
        // Each round cuts out one name up to the next comma. After a trailing comma, as in "a,b,",
        // the last round finds an empty name and refuses the list.
        const size_t comma = text.find(',', at);
        const std::string name = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (name.empty() || name.size() > 31 ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") != std::string::npos)
            return false;
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

// A folder of its own under the system's temporary folder, removed at the end.
class WorkFolder {
public:
    WorkFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string; the
        // result is the path of the folder it made.
        std::string pattern = (fs::temp_directory_path() / "dkrhud-walk.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a work folder");
        path_ = pattern;
    }
    ~WorkFolder()
    {
        // The overload with an error code does not throw on a failed removal, as suits a
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the first is still in use.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

// Turns each line into one step, checking words and ranges here so that RunWalk can build its
// scripts without checking again. Blank lines and those starting with # are skipped but still
// counted, so error messages give the line's place in the file.
std::vector<WalkStep> ReadWalkScript(std::istream& script)
{
    std::vector<WalkStep> steps;
    std::string line;
    for (size_t number = 1; std::getline(script, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        // Splitting at white space yields no empty words, so the first character of w[0] can be
        // read once w is known not to be empty.
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        const auto bad = [&] { return LabelScriptError("line " + std::to_string(number) + ": " + line); };
        WalkStep step;
        step.line = number;
        step.text = line;
        if (w[0] == "key" && w.size() == 2) {
            const auto code = Tools::WholeNumber(w[1], 1, 255);
            if (!code) throw bad();
            step.kind = WalkStep::Kind::Key;
            step.a = static_cast<uint32_t>(*code);
        } else if (w[0] == "click" && w.size() == 3) {
            const auto x = Tools::WholeNumber(w[1], 0, 16383);
            const auto y = Tools::WholeNumber(w[2], 0, 16383);
            if (!x || !y) throw bad();
            step.kind = WalkStep::Kind::Click;
            step.a = static_cast<uint32_t>(*x);
            step.b = static_cast<uint32_t>(*y);
        } else if (w[0] == "wait" && w.size() == 2) {
            char* end = nullptr;
            const double seconds = std::strtod(w[1].c_str(), &end);
            // The end pointer must reach the end of the word, which refuses "5s". Written as a
            // negated range, the test also refuses NaN, for which both comparisons are false.
            if (end != w[1].c_str() + w[1].size() || !(seconds >= 0.0 && seconds <= 60.0)) throw bad();
            step.kind = WalkStep::Kind::Wait;
            // Adding a half rounds to the nearest millisecond: 0.0126 s gives 12.6, then 13.1,
            // stored as 13.
            step.a = static_cast<uint32_t>(seconds * 1000.0 + 0.5);
        } else if (w[0] == "server" && (w.size() == 2 || w.size() == 3)) {
            const auto id = Tools::WholeNumber(w[1], 0, 255);
            if (!id || (w.size() == 3 && !IsHex(w[2]))) throw bad();
            step.kind = WalkStep::Kind::Server;
            step.a = static_cast<uint32_t>(*id);
            step.hex = w.size() == 3 ? w[2] : std::string();
        } else if (w[0] == "trade" && w.size() == 4) {
            const auto id = Tools::WholeNumber(w[1], 0, UINT32_MAX);
            const auto flags = Tools::WholeNumber(w[2], 0, UINT32_MAX);
            if (!id || !flags) throw bad();
            // A trade line is shorthand for a server message, so from here on it is handled as
            // one, with a file of its own to wait for.
            step.kind = WalkStep::Kind::Server;
            step.a = kTradeState;
            step.hex = TradeStateHex(static_cast<uint32_t>(*id), static_cast<uint32_t>(*flags), w[3]);
        } else if (w[0] == "await" && (w.size() == 2 || w.size() == 3)) {
            const auto id = Tools::WholeNumber(w[1], 0, 255);
            if (!id) throw bad();
            if (w.size() == 3) {
                // Widths from 1 to 4 with 3 refused below, which leaves 1, 2 and 4. The text
                // itself is kept and goes into the server's script unchanged.
                const auto widths = Tools::WholeNumberList(w[2], 1, 4);
                if (!widths) throw bad();
                for (const long long width : *widths)
                    if (width == 3) throw bad();
            }
            step.kind = WalkStep::Kind::Await;
            step.a = static_cast<uint32_t>(*id);
            step.hex = w.size() == 3 ? w[2] : std::string();
        } else if (w[0] == "echo" && w.size() == 2) {
            if (w[1].find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_#") !=
                std::string::npos)
                throw bad();
            step.kind = WalkStep::Kind::Echo;
            step.hex = w[1];
        } else if (w[0] == "wheel" && w.size() == 2) {
            const auto notches = Tools::WholeNumber(w[1], -273, 273);
            if (!notches) throw bad();
            step.kind = WalkStep::Kind::Wheel;
            step.notches = static_cast<int32_t>(*notches);
        } else if (w[0] == "drag" && w.size() == 5) {
            uint32_t points[4];
            for (size_t i = 0; i < 4; ++i) {
                const auto value = Tools::WholeNumber(w[i + 1], 0, 16383);
                if (!value) throw bad();
                points[i] = static_cast<uint32_t>(*value);
            }
            step.kind = WalkStep::Kind::Drag;
            step.a = points[0];
            step.b = points[1];
            step.c = points[2];
            step.d = points[3];
        } else if (w[0] == "foreground" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
            step.kind = WalkStep::Kind::Foreground;
            step.a = w[1] == "on" ? 1 : 0;
        } else if (w[0] == "stash" && w.size() == 2) {
            // One stash line at most: the area and its tabs are fixed when the server's script is
            // built, before the walk starts.
            const bool again = std::any_of(steps.begin(), steps.end(),
                                           [](const WalkStep& s) { return s.kind == WalkStep::Kind::Stash; });
            if (again || !StashNames(w[1])) throw bad();
            step.kind = WalkStep::Kind::Stash;
            step.hex = w[1];
        } else if (w[0] == "shown" && w.size() == 2 && IsName(w[1])) {
            step.kind = WalkStep::Kind::Shown;
            step.hex = w[1];
        } else if (w[0] == "left" && w.size() == 1) {
            step.kind = WalkStep::Kind::Left;
        } else if (w[0] == "shot" && w.size() == 2) {
            if (!IsName(w[1])) throw bad();
            step.kind = WalkStep::Kind::Shot;
            step.hex = w[1];
        } else if (w[0] == "type" && line.rfind("type ", 0) == 0) {
            step.kind = WalkStep::Kind::Type;
            // Taken from the line and not from the split words, so inner and trailing spaces
            // survive: "type a  b" types both spaces.
            step.hex = line.substr(5);
            // Each character needs a key to be typed with; one without is reported before anything
            // starts.
            for (const char c : step.hex)
                if (!TestPeers::KeyForCharacter(c)) throw bad();
        } else {
            throw bad();
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// Works in two passes over the steps. The first writes the server's script and the master's input,
// the second follows the running programs and makes the files that release them, waiting for the
// answer each step calls for. The summary goes to out only after the client has closed and the
// others have finished, so a failed walk prints nothing there and throws with the road's report.
void RunWalk(const fs::path& pack, const std::vector<WalkStep>& steps, std::ostream& out, const fs::path& png)
{
    // Tested before any folder is made or any program started.
    for (const WalkStep& step : steps)
        if (step.kind == WalkStep::Kind::Shot && png.empty())
            throw LabelScriptError("line " + std::to_string(step.line) + ": " + step.text + " (no --png DIR)");
    if (!png.empty()) fs::create_directories(png);

    // The master's input goes once the client is in the area (the road's selection lines
    // end there), each input followed by the report of what it shows. Each server message
    // waits for a file of its own, which the walk makes when it has followed the master
    // to that message's place among the waits.
    // A stash step makes the area a town and gives the player its tabs.
    std::string stash;
    for (const WalkStep& step : steps)
        if (step.kind == WalkStep::Kind::Stash) stash = step.hex;
    const std::string area = stash.empty() ? LoopbackRoad::kAreaHash : LoopbackRoad::kTownHash;
    std::vector<std::string> instance = LoopbackRoad::InstanceRoad("7", "", area, stash);
    const WorkFolder work;
    // Named by script line, which no two steps share, so each message and each awaited request has
    // a distinct file.
    const auto gate = [&work](const WalkStep& step) { return (work.Path() / ("server-" + std::to_string(step.line))).string(); };
    const auto heard = [&work](const WalkStep& step) { return (work.Path() / ("heard-" + std::to_string(step.line))).string(); };
    std::string input;
    uint32_t waitMs = 0;
    for (const WalkStep& step : steps) {
        switch (step.kind) {
        case WalkStep::Kind::Server:
            instance.push_back("await-file " + gate(step));
            instance.push_back("send " + HexByte(step.a) + step.hex);
            break;
        // Has no file to wait for, so it goes out as soon as the server's script reaches it.
        case WalkStep::Kind::Stash: instance.push_back("send " + HexByte(kOpenPanel) + kOpenStashHex); break;
        case WalkStep::Kind::Echo: instance.push_back("chat sender=" + step.hex); break;
        case WalkStep::Kind::Wheel: input += "wheel " + std::to_string(step.notches) + "\n"; break;
        case WalkStep::Kind::Drag:
            input += "drag " + std::to_string(step.a) + "," + std::to_string(step.b) + "," + std::to_string(step.c) + "," +
                     std::to_string(step.d) + "\n";
            break;
        case WalkStep::Kind::Foreground: input += "foreground " + std::to_string(step.a) + "\n"; break;
        case WalkStep::Kind::Await:
            // The server and the master both stop at this step: the server until the request
            // comes, the master until the walk has seen that and made the file. Later input
            // therefore cannot overtake the request.
            instance.push_back("await id=" + std::to_string(step.a) + (step.hex.empty() ? "" : " widths=" + step.hex));
            input += "until-file " + heard(step) + " " + std::to_string(kHeardAskMs) + "\n";
            break;
        case WalkStep::Kind::Wait:
            // Summed for the server's limit on waiting for the close, worked out below.
            waitMs += step.a;
            input += "wait " + std::to_string(step.a) + "\n";
            break;
        case WalkStep::Kind::Key:
            // Two input lines but a single report, as the request for it is added once after the
            // switch.
            input += "key 0,1," + std::to_string(step.a) + "\nkey 0,0," + std::to_string(step.a) + "\n";
            break;
        case WalkStep::Kind::Click: input += "click " + std::to_string(step.a) + "," + std::to_string(step.b) + "\n"; break;
        case WalkStep::Kind::Type: input += "type " + step.hex + "\n"; break;
        // Made absolute so that the picture's place does not depend on the folder the master runs
        // in.
        case WalkStep::Kind::Shot: input += "shot " + (fs::absolute(png) / (step.hex + ".png")).string() + "\n"; break;
        // Brings its own report once the name is shown, which is why Reported leaves this kind out
        // although the walk counts its report too.
        case WalkStep::Kind::Shown: input += "shows " + step.hex + " " + std::to_string(kShownAskMs) + "\n"; break;
        case WalkStep::Kind::Left: break;
        }
        if (Reported(step.kind)) input += "after ShownControls\n";
    }
    // The waits plus one entry limit per step and two more. Three steps with one wait of 2 s give
    // 2000 + 5 * 120000 = 602000 ms.
    const uint32_t allMs = waitMs + kEnterMs * static_cast<uint32_t>(steps.size() + 2);
    // The server takes the keep-alives that come until the client closes.
    instance.push_back("await-close within=" + std::to_string(allMs) + " drop=yes");

    LoopbackRoad::Options options;
    options.programs = pack.parent_path();
    options.work = work.Path();
    // The login server gets the same area as the instance script above; the two must agree.
    options.loginScript = LoopbackRoad::ScriptText(LoopbackRoad::LoginRoad("", 240000, area));
    options.instanceScript = LoopbackRoad::ScriptText(instance);
    options.masterInput = input;
    LoopbackRoad::Road road(options);
    if (!road.Start(kStartMs)) throw std::runtime_error(road.Error() + "\n" + road.Report());
    // The two entry waits follow the client's path: first the login server plays the character,
    // then the client reports the instance. Failing at one or the other tells how far it got.
    if (!road.WaitFor(Program::Login, "play Hero", kEnterMs))
        throw std::runtime_error("the client did not play the character\n" + road.Report());
    if (!road.WaitFor(Program::Client, "Entered the instance", kEnterMs))
        throw std::runtime_error("the client did not enter the area\n" + road.Report());
    // The walk follows the master: an input is done once its report came, a picture once
    // its file is there.
    size_t inputs = 0;
    std::map<uint32_t, size_t> awaited;  // requests of each id the server has decoded so far
    for (const WalkStep& step : steps) {
        // The master waits the same time by its own input line; sleeping here keeps the walk from
        // making a later server file too early.
        if (step.kind == WalkStep::Kind::Wait) std::this_thread::sleep_for(std::chrono::milliseconds(step.a));
        // Only the file's existence counts. The temporary stream closes at the end of the
        // statement, before the walk moves on.
        if (step.kind == WalkStep::Kind::Server) std::ofstream(gate(step)).put('\n');
        bool done = true;
        // Reports look alike, so the wait is for the nth one, where n counts the inputs and shown
        // steps so far. Without the count an earlier report would satisfy it.
        if (Reported(step.kind))
            done = road.WaitFor(Program::Master, "status ShownControls ", kEndMs, ++inputs);
        // States come when the client gets to them: a loaded machine may take long.
        if (step.kind == WalkStep::Kind::Shown)
            done = road.WaitFor(Program::Master, "status ShownControls ", kEnterMs, ++inputs);
        if (step.kind == WalkStep::Kind::Left) done = road.WaitFor(Program::Client, "Left the instance: ", kEnterMs);
        if (step.kind == WalkStep::Kind::Await) {
            // The character after the id keeps 7 from matching 75. A request awaited with widths
            // is looked for with a space after the id, one without with the line's end.
            const std::string line = "request " + std::to_string(step.a) + (step.hex.empty() ? "\n" : " ");
            // Counted per id, so a second await of the same id needs a second request.
            done = road.WaitFor(Program::Instance, line, kEndMs, ++awaited[step.a]);
            // Releases the master, which has been asking for this file since it reached the step.
            if (done) std::ofstream(heard(step)).put('\n');
        }
        if (step.kind == WalkStep::Kind::Shot) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndMs);
            // Looks every 20 ms until the file is there or the limit has passed. The test after
            // the loop decides, so a picture that appears during the last sleep still counts.
            while (!fs::exists(png / (step.hex + ".png")) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = fs::exists(png / (step.hex + ".png"));
        }
        if (!done)
            throw std::runtime_error("line " + std::to_string(step.line) + ": no answer" +
                                     (step.kind == WalkStep::Kind::Shown ? " showing " + step.hex
                                      : step.kind == WalkStep::Kind::Left  ? " (the client did not leave the area)"
                                      : step.kind == WalkStep::Kind::Await ? " (the server did not get the request)"
                                                                           : std::string()) +
                                     "\n" + road.Report());
    }
    // The client closes first, since the server's script ends by waiting for that. Errors and
    // output are read only once both other programs have finished.
    road.CloseClient(kEndMs);
    road.Finish(Program::Instance, kEndMs);
    road.Finish(Program::Master, kEndMs);
    if (!road.Errors(Program::Master).empty()) throw std::runtime_error(road.Errors(Program::Master));
    // A request the server awaited that never came, or one it could not read.
    if (!road.Errors(Program::Instance).empty())
        throw std::runtime_error("the instance server: " + road.Errors(Program::Instance) + road.Report());

    std::istringstream master(road.Output(Program::Master));
    for (std::string line; std::getline(master, line);) {
        // The prefix with its opening quote is 22 characters long. Asking for at least 23 keeps
        // that quote from passing as the closing one; a line of exactly 23 has an empty list and
        // prints as "-".
        if (line.rfind("status ShownControls \"", 0) == 0 && line.size() >= 23 && line.back() == '"') {
            const std::string shown = line.substr(22, line.size() - 23);
            out << "shown " << (shown.empty() ? "-" : shown) << '\n';
        } else if (line.rfind("status PassiveView \"", 0) == 0 && line.size() >= 21 && line.back() == '"') {
            // The same cut with a prefix of 20 characters, but an empty view prints nothing after
            // the word.
            out << "passive " << line.substr(20, line.size() - 21) << '\n';
        } else if (line.rfind("status ", 0) == 0) {
            // Other states give just their name: the search starts after "status ", so "status
            // Name rest" prints "status Name". A line without a second space is printed whole.
            out << line.substr(0, line.find(' ', 7)) << '\n';
        }
    }
    std::istringstream server(road.Output(Program::Instance));
    // The server's own "listening" lines are left out; the rest is passed on in order.
    for (std::string line; std::getline(server, line);)
        if (line.rfind("listening ", 0) != 0) out << "server " << line << '\n';
    // What the client made of the server's messages when it left the area over one.
    std::istringstream log(road.Output(Program::Client));
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Searched for anywhere in the line, so text the log puts in front does no harm. The
        // phrase is 19 characters long, and what follows it is printed.
        const size_t at = line.find("Left the instance: ");
        if (at != std::string::npos) out << "left " << line.substr(at + 19) << '\n';
    }
}

}  // namespace HudTool
