// A testing master for tests and tools: listens on 127.0.0.1, takes the client's link,
// turns every message the client sends into one line (its hello, its statuses) and
// injects input as an input script says: a key and a click once after the first
// "EnterFrameLoop", or any lines at any time (keys, clicks, wheel turns, drags, the
// window's foreground flag, questions about a control).
#pragma once

#include "LoopbackPeer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace TestPeers {

struct MasterKey {
    uint8_t shift = 0;
    uint8_t down = 0;
    uint8_t key = 0;   // a virtual-key code
};

struct MasterClick {
    uint32_t x = 0;
    uint32_t y = 0;
};

struct MasterDrag {
    uint32_t x = 0, y = 0, x2 = 0, y2 = 0;
};

// One line of an input script.
struct MasterInputLine {
    enum class Kind {
        After,   // wait for a status of that name since the last input or status waited for
        Key,     // one key message: shift, down, key
        Click,   // a left click at x, y
        Type,    // each character's key down and up, Shift held for those that need it
        Until,   // repeat the lines since the last After every `ms` until the status came
        UntilFile,   // the same until the file `text` exists (its driver makes it)
        Wait,    // pause `ms` milliseconds
        Shot,    // ask the client for its picture and write the PNG to `text`
        Wheel,   // the wheel turned by `notches` where the mouse is
        Drag,    // a left-button drag
        Foreground,   // the window in front (`on`) or behind another
        ClickObject,  // a left click where the last world view shows `object`, moved by the offset
        PointObject,  // the mouse moved (no button) to where ClickObject would click
        Query,        // ask about the shown control named `text`; the answer is the status "Control";
                      // with `ms`, ask again `ms` after each answer that it is not shown, until it is
        Shows,        // nudge the client every `ms` until its shown controls name `text`
        ClickControl, // a left click at the middle of the control `text` as the last answer about it
                      // placed it, or at the offset from its top-left corner when `hasOffset`
    };
    Kind kind = Kind::After;
    std::string text;   // After/Until: the status name; Type: the characters; Shot, UntilFile: the file;
                        // Query, Shows, ClickControl: the control's name
    MasterKey key;
    MasterClick click;
    uint32_t ms = 0;
    int32_t notches = 0;
    MasterDrag drag;
    bool on = false;
    uint32_t object = 0;
    int32_t offsetX = 0, offsetY = 0;
    bool hasOffset = false;   // ClickControl: the offset is from the control's top-left corner
};
using MasterInput = std::vector<MasterInputLine>;

// Reads an input script, one line each (blank lines and lines starting with '#'
// skipped): "after STATUS", "key S,D,K" (shift and down 0/1, a virtual-key code),
// "click X,Y", "type TEXT" (the rest of the line; letters, digits, space and the US
// keyboard's punctuation), "until STATUS MS", "until-file PATH MS", "wait MS", "shot FILE", "wheel N" (N
// notches, -kMaxWheelNotches to kMaxWheelNotches, positive away from the user),
// "drag X,Y,X2,Y2" (each at most kMaxDragPoint), "foreground 0|1", "click-object ID [DX DY]"
// (a click where the client's last "WorldView" or "PlayerIdle" status shows the object,
// moved by DX, DY pixels, each signed and at most kMaxDragPoint), "point-object ID [DX
// DY]" (the mouse moved there without a button, so that keys act on what it points at), "query NAME" or
// "query NAME MS" (a control's name, printable ASCII without spaces), "click-control NAME
// [DX DY]" (a click at the middle of the control where the last answer about it placed
// it, or DX, DY pixels from its top-left corner), "shows NAME MS". A
// bad line raises PeerFailure "line N: cannot read \"LINE\"".
//
// `shows` and `query NAME MS` wait for a state rather than for time, asking the client
// until it shows the control NAME. `shows` (in the area) puts the window in front (which
// it is already: nothing changes) to have the client report its shown controls, and
// again MS after each report that does not name NAME. `query NAME MS` (on any screen,
// the pre-game's too) asks about NAME, and again MS after each answer "NAME none". One
// question is out at a time; the answers that do not show NAME are printed as "polled
// STATUS VALUE" instead of "status ...", so that the line adds one status, the one that
// shows NAME. Asking changes nothing on the client's screen: a script that must press a
// key once a screen has what the key acts on waits with these, never with `wait`.
inline constexpr int32_t kMaxWheelNotches = 273;
inline constexpr uint32_t kMaxDragPoint = 0x7FFF;
MasterInput ReadMasterInput(std::istream& in);
// The key that types `character` on a US keyboard and whether Shift goes with it;
// nothing for a character no key types.
std::optional<MasterKey> KeyForCharacter(char character);

// A wide text as a JSON string: quoted, with the quote, the backslash, control units
// and every unit outside printable ASCII escaped as \uXXXX.
std::string JsonString(std::u16string_view text);

class TestingMasterPeer {
public:
    static constexpr uint8_t kStatusId = 148;
    static constexpr uint8_t kHelloId = 149;
    static constexpr uint8_t kKeyId = 150;
    static constexpr uint8_t kClickId = 151;
    static constexpr uint8_t kPictureRequestId = 152;   // master to client, no body
    static constexpr uint8_t kPicturePartId = 153;      // client to master: U16 count, bytes; empty ends
    static constexpr uint8_t kWheelId = 154;            // master to client: signed U16 notches
    static constexpr uint8_t kDragId = 155;             // master to client: X, Y, X2, Y2 (U32 each)
    static constexpr uint8_t kForegroundId = 156;       // master to client: U8 0 or 1
    static constexpr uint8_t kQueryId = 157;            // master to client: a control's name
    static constexpr uint8_t kPointId = 158;            // master to client: the mouse moved to X, Y (U32 each)

    // Listens at `port` (0: a free one); raises PeerFailure when it cannot.
    explicit TestingMasterPeer(uint16_t port = 0);
    ~TestingMasterPeer();
    TestingMasterPeer(const TestingMasterPeer&) = delete;
    TestingMasterPeer& operator=(const TestingMasterPeer&) = delete;

    uint16_t Port() const { return port_; }

    // Serves the next connection (waiting at most `acceptTimeoutMs`, -1 without
    // limit): each message as a line, "hello <pid>" or "status <name> <value as a JSON
    // string>"; the input once after the first "EnterFrameLoop". True when the client
    // closed the link between messages; false on a malformed message, an unknown id, a
    // close inside a message or no client, with the reason in `error`.
    bool Serve(std::optional<MasterKey> key, std::optional<MasterClick> click,
               const std::function<void(const std::string&)>& line, std::string& error, int acceptTimeoutMs = -1);
    // The same, running `input` from the link's start alongside the lines: an `after`
    // waits for a status that came after the last input the master sent or the last
    // status it waited for (one that came while it paused or waited for a file counts);
    // a picture that cannot be written, or an empty one, fails the link; a `shows` or a
    // repeated `query` prints the answers that do not show its control as "polled <name>
    // <value>".
    bool Serve(const MasterInput& input, const std::function<void(const std::string&)>& line, std::string& error,
               int acceptTimeoutMs = -1);

private:
    int listener_ = -1;
    uint16_t port_ = 0;
};

}  // namespace TestPeers
