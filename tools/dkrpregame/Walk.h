// dkrpregame walk: the program's real pre-game states on the headless harness, driven
// by a script as a person would drive them, against login and web servers on this machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace PreGameTool {

// A script line that cannot be read: "line N: ..." (bad usage).
class BadScript : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A step that did not come about: "line N: ..." (a failure).
class WalkFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WalkStep {
    enum class Kind { Select, Type, Key, Click, Wait, WaitLog, WaitShown, Tick, Exit, Close };
    Kind kind = Kind::Tick;
    int line = 0;
    std::string path;        // select, type, click, wait-shown
    std::wstring text;       // select, type: the text; wait: the state; wait-log: the line
    uint32_t key = 0;        // key: the virtual-key code
    double seconds = 0.0;    // wait, wait-log, wait-shown: the time limit; tick: the time
};

struct WalkOptions {
    uint16_t loginPort = 0;
    std::optional<uint16_t> webPort;
    std::filesystem::path pack = "Content.dskp";
};

// One step per line; "#" starts a comment line. Raises BadScript.
std::vector<WalkStep> ReadWalkScript(std::istream& script);

// Runs the steps, printing what happens to `out` as it happens. Raises WalkFailure when
// a wait times out or a path names no control.
void RunWalk(const std::vector<WalkStep>& steps, const WalkOptions& options, std::ostream& out);

}  // namespace PreGameTool
