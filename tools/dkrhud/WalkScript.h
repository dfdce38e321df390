// The walk of `dkrhud walk`: the real client, headless, in the sample area against the
// loopback servers and the testing master, driven by a script; prints the statuses the
// client reported, the controls its in-game UI showed after each input and the requests
// the instance server decoded.
#pragma once

#include "LabelScript.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace HudTool {

struct WalkStep {
    enum class Kind { Key, Click, Wait, Server, Shot, Type, Await, Wheel, Drag, Foreground, Stash, Shown, Left, Echo };
    Kind kind = Kind::Wait;
    size_t line = 0;
    std::string text;       // the line as written
    uint32_t a = 0, b = 0;  // key: code; click: X Y; wait: milliseconds; server, await: message id;
                            // foreground: 1 on, 0 off
    uint32_t c = 0, d = 0;  // drag: X2 Y2 (X Y in a, b)
    int32_t notches = 0;    // wheel
    std::string hex;        // server: the message's body in hexadecimal; type: the text; shot: the name;
                            // await: the field widths ("4,4", maybe none); stash: the tab names "A,B";
                            // shown: the control's name; echo: the sender
};

// Reads the script: `key VK` (pressed and released), `click X Y`, `type TEXT` (the rest
// of the line: letters, digits, space and US keyboard punctuation), `wait S` (seconds, at
// most 60), `server ID HEX` (ID 0-255, HEX an even count of hexadecimal digits, maybe
// none), `shot NAME` (letters, digits, '-' and '_'), `trade ID FLAGS NAME` (the server
// reports trade ID with the flags and partner name, offers 0: message 75 in `server`'s
// place), `await ID [W,...]` (the server waits for the client's request ID and decodes
// its fields by their widths in bytes, 1, 2 or 4), `wheel N` (the mouse wheel turned N
// notches, -273 to 273, positive away from the user, where the last click or drag left
// the mouse), `drag X Y X2 Y2` (the left button pressed at X Y, moved and released at
// X2 Y2), `foreground on|off` (the client's window in front or behind another), `stash
// NAME,...` (at most once: the area is a town, the player comes with stash tabs of those
// names, letters, digits, '-' and '_', at most 31 each, and the server opens the stash in
// `server`'s place), `shown NAME` (waits until the client shows the control NAME: letters,
// digits, '-' and '_'), `left` (waits until the client has left the area), `echo SENDER`
// (the server waits for the client's next chat line and sends it back as chat from
// SENDER: letters, digits, '-', '_' and '#'); blank lines and lines starting with '#' are
// skipped. A bad line throws LabelScriptError ("line N: TEXT").
std::vector<WalkStep> ReadWalkScript(std::istream& script);

// Runs the walk with the programs beside `pack` (duskreach, tools/dkrpeer/dkrpeer): the
// client logs in and enters the area; then the testing master runs the steps in order:
// each input, then it waits for the client's report of its shown controls (a key, click,
// type, wheel, drag or foreground line); `shown` waits for a report that names its
// control (one "shown" line); `left` for the client's leaving; `wait` pauses; a `server`
// message goes out at its place among them (once the walk has followed the master
// there, and after the server's first keep-alive); `await` and `echo` hold the server's
// later messages until the request or chat line came, and an `await` holds the master's
// later input too (a fast client would otherwise send the next input's requests before
// the one awaited); `shot` writes the client's picture to `png`/NAME.png. Then the walk
// closes the client. Prints, in the order the client sent them, "status NAME" for every
// status, "shown A,B,..." (or "shown -") for every report of the shown controls and
// "passive zoom Z x X y Y" for every report of the passive skill view (while its panel
// is shown: the view's scale and place), then "server LINE"
// for every request the instance server decoded ("request ID V ..." for an `await`) and
// "left TEXT" when the client left the area over a message. A `shot` without `png`
// throws LabelScriptError before anything starts; a road that does not come up, a step
// the client does not answer in time, or a server whose script failed (a request it
// awaited did not come, another came in its place) throws std::runtime_error with the
// programs' outputs.
void RunWalk(const std::filesystem::path& pack, const std::vector<WalkStep>& steps, std::ostream& out,
             const std::filesystem::path& png = {});

}  // namespace HudTool
