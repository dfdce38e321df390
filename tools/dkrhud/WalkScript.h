// The walk of `dkrhud walk`: the real client, headless, in the sample area against the
// loopback servers and the testing master, driven by a script; prints the statuses the
// client reported and the requests the instance server decoded.
#pragma once

#include "LabelScript.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace HudTool {

struct WalkStep {
    enum class Kind { Key, Click, Wait, Server, Shot };
    Kind kind = Kind::Wait;
    size_t line = 0;
    std::string text;       // the line as written
    uint32_t a = 0, b = 0;  // key: code; click: X Y; wait: milliseconds; server: message id
    std::string hex;        // server: the message's body in hexadecimal
};

// Reads the script: `key VK`, `click X Y`, `wait S` (seconds, at most 60), `server ID HEX`
// (ID 0-255, HEX an even count of hexadecimal digits, maybe none), `shot NAME`; blank
// lines and lines starting with '#' are skipped. A bad line throws LabelScriptError
// ("line N: TEXT").
std::vector<WalkStep> ReadWalkScript(std::istream& script);

// Runs the walk with the programs beside `pack` (duskreach, tools/dkrpeer/dkrpeer): the
// client logs in, enters the area, the server sends the `server` messages, the walk waits
// the `wait` steps' time and closes the client. Prints "status NAME" for every status the
// client reported and "server LINE" for every request the instance server decoded. A step
// the walk cannot run yet (input and pictures) throws LabelScriptError before anything
// starts; a road that does not come up throws std::runtime_error with the programs' outputs.
void RunWalk(const std::filesystem::path& pack, const std::vector<WalkStep>& steps, std::ostream& out);

}  // namespace HudTool
