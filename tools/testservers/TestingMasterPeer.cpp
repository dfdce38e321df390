// The testing master's loopback peer.
#include "TestingMasterPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <sstream>
#include <utility>

namespace TestPeers {

namespace {

// Reads exactly `size` bytes, waiting without limit. False when the client closed first;
// `none` tells whether it closed before the first byte.
bool ReadExact(int socket, uint8_t* into, size_t size, bool& none)
{
    size_t have = 0;
    none = false;
    while (have < size) {
        const ssize_t n = ::recv(socket, into + have, size - have, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            none = have == 0;
            return false;
        }
        have += static_cast<size_t>(n);
    }
    return true;
}

class MasterConnection {
public:
    explicit MasterConnection(int socket) : socket_(socket) {}
    ~MasterConnection() { ::close(socket_); }

    // The next message's id; none when the client closed between messages.
    std::optional<uint8_t> Id()
    {
        uint8_t id = 0;
        bool none = false;
        if (ReadExact(socket_, &id, 1, none)) return id;
        return std::nullopt;
    }
    void Bytes(uint8_t* into, size_t size)
    {
        bool none = false;
        if (!ReadExact(socket_, into, size, none)) throw PeerFailure("the client closed inside a message");
    }
    uint32_t U32()
    {
        uint8_t b[4];
        Bytes(b, 4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    std::u16string WideString()
    {
        uint8_t count[2];
        Bytes(count, 2);
        std::vector<uint8_t> units(2 * (size_t(count[0]) << 8 | count[1]));
        Bytes(units.data(), units.size());
        std::u16string text;
        for (size_t i = 0; i < units.size(); i += 2) text.push_back(static_cast<char16_t>(units[i] | units[i + 1] << 8));
        return text;
    }
    void Send(const TestPeers::Bytes& bytes) { PeerConnection(socket_).SendRaw(bytes, 0, 0); }

private:
    int socket_;
};

using Clock = std::chrono::steady_clock;

// The input script over one link: runs what it can whenever asked, waits for statuses
// and pictures as they come.
class InputRunner {
public:
    InputRunner(const MasterInput& input, MasterConnection& connection) : input_(input), connection_(connection) {}

    // Runs the lines that can run now; the milliseconds until it wants to run again, or
    // -1 when only a message from the client can move it on. What the lines send goes in
    // one write, so the client takes a step's input (a key's press and release, a typed
    // word) in one frame and reports it once, however loaded the machine.
    int Run()
    {
        const int wait = RunLines();
        if (!pending_.Take().empty()) connection_.Send(std::exchange(pending_, ByteWriter()));
        return wait;
    }

private:
    int RunLines()
    {
        while (next_ < input_.size()) {
            const MasterInputLine& line = input_[next_];
            switch (line.kind) {
            case MasterInputLine::Kind::After:
                if (!SeenSince(answersFrom_, line.text)) return -1;
                answersFrom_ = statuses_.size();
                blockStart_ = ++next_;
                blockStatuses_ = statuses_.size();
                break;
            case MasterInputLine::Kind::ClickObject:
            case MasterInputLine::Kind::PointObject: {
                MasterInputLine at = line;
                at.click = ObjectPoint(line);
                Send(at);
                ++next_;
                break;
            }
            case MasterInputLine::Kind::ClickControl: {
                MasterInputLine at = line;
                at.kind = MasterInputLine::Kind::Click;
                at.click = ControlPoint(line);
                Send(at);
                ++next_;
                break;
            }
            case MasterInputLine::Kind::Key:
            case MasterInputLine::Kind::Click:
            case MasterInputLine::Kind::Type:
            case MasterInputLine::Kind::Wheel:
            case MasterInputLine::Kind::Drag:
            case MasterInputLine::Kind::Foreground:
                Send(line);
                ++next_;
                break;
            case MasterInputLine::Kind::Wait: {
                const int left = Timer(line.ms);
                if (left > 0) return left;
                ++next_;
                break;
            }
            case MasterInputLine::Kind::Until:
            case MasterInputLine::Kind::UntilFile: {
                const bool done = line.kind == MasterInputLine::Kind::Until ? SeenSince(blockStatuses_, line.text)
                                                                            : std::filesystem::exists(line.text);
                if (done) {
                    timed_ = false;
                    if (line.kind == MasterInputLine::Kind::Until) answersFrom_ = statuses_.size();
                    ++next_;
                    break;
                }
                const int left = Timer(line.ms);
                if (left > 0) return left;
                next_ = blockStart_;
                break;
            }
            case MasterInputLine::Kind::Query:
                if (line.ms == 0) {
                    Send(line);
                    ++next_;
                    break;
                }
                [[fallthrough]];
            case MasterInputLine::Kind::Shows:
                if (asked_) return -1;   // its answer is on the way
                if (asks_ > 0) {
                    const int left = Timer(line.ms);
                    if (left > 0) return left;
                }
                asked_ = true;
                ++asks_;
                if (line.kind == MasterInputLine::Kind::Shows) pending_.U8(TestingMasterPeer::kForegroundId).U8(1);
                else Send(line);
                answersFrom_ = statuses_.size();
                return -1;
            case MasterInputLine::Kind::Shot:
                if (!pictureAsked_) {
                    pictureAsked_ = true;
                    picture_.clear();
                    pending_.U8(TestingMasterPeer::kPictureRequestId);
                }
                return -1;
            }
        }
        return -1;
    }

public:
    // Takes a status; true when it answers a `shows` or a repeated `query` that asked,
    // saying that the control is not shown (printed as polled, not counted as a status).
    bool OnStatus(std::u16string name, const std::u16string& value)
    {
        if (name == u"WorldView" || name == u"PlayerIdle") worldView_ = value;
        if (Is(name, "Control")) controls_[std::u16string(value.substr(0, value.find(u' ')))] = value;
        if (const std::optional<bool> shown = asked_ ? Answer(input_[next_], name, value) : std::nullopt) {
            asked_ = false;
            if (!*shown) return true;
            asks_ = 0;
            ++next_;
            statuses_.push_back(std::move(name));
            answersFrom_ = statuses_.size();
            return false;
        }
        statuses_.push_back(std::move(name));
        return false;
    }

    // One part of a picture; an empty part ends it and the picture goes to its file.
    void OnPicturePart(const std::vector<uint8_t>& part)
    {
        if (!pictureAsked_) throw PeerFailure("a picture that was not asked for");
        if (!part.empty()) {
            picture_.insert(picture_.end(), part.begin(), part.end());
            return;
        }
        const std::string& file = input_[next_].text;
        if (picture_.empty()) throw PeerFailure("the client sent an empty picture for " + file);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(picture_.data()), static_cast<std::streamsize>(picture_.size()));
        if (!out.flush()) throw PeerFailure("cannot write " + file);
        pictureAsked_ = false;
        ++next_;
    }

private:
    static bool Is(const std::u16string& text, const std::string& name)
    {
        return std::equal(text.begin(), text.end(), name.begin(), name.end(),
                          [](char16_t a, char b) { return a == static_cast<unsigned char>(b); });
    }

    // Whether a comma-separated list names `name`.
    static bool Names(const std::u16string& list, const std::string& name)
    {
        for (size_t at = 0; at <= list.size();) {
            size_t comma = list.find(u',', at);
            if (comma == std::u16string::npos) comma = list.size();
            if (Is(list.substr(at, comma - at), name)) return true;
            at = comma + 1;
        }
        return false;
    }

    // Whether the status answers what the asking line asked (a `shows` the report of the
    // shown controls, a `query` the answer about its control), and then whether the
    // control is shown; nothing for any other status.
    static std::optional<bool> Answer(const MasterInputLine& line, const std::u16string& name,
                                      const std::u16string& value)
    {
        if (line.kind == MasterInputLine::Kind::Shows) {
            if (!Is(name, "ShownControls")) return std::nullopt;
            return Names(value, line.text);
        }
        const std::u16string control(line.text.begin(), line.text.end());
        if (!Is(name, "Control") || value.rfind(control + u" ", 0) != 0) return std::nullopt;
        return value != control + u" none";
    }

    bool SeenSince(size_t from, const std::string& name) const
    {
        for (size_t i = from; i < statuses_.size(); ++i)
            if (Is(statuses_[i], name)) return true;
        return false;
    }

    // The screen point of the line's object in the last world view, moved by the line's
    // offset; raises when the view does not name it.
    MasterClick ObjectPoint(const MasterInputLine& line) const
    {
        std::string view;
        for (const char16_t unit : worldView_) view += static_cast<char>(unit < 0x80 ? unit : '?');
        std::istringstream entries(view);
        for (std::string entry; std::getline(entries, entry, ';');) {
            std::istringstream fields(entry);
            uint32_t id = 0;
            int64_t x = 0, y = 0, sx = 0, sy = 0;
            if (!(fields >> id >> x >> y >> sx >> sy) || id != line.object) continue;
            return MasterClick{static_cast<uint32_t>(std::clamp<int64_t>(sx + line.offsetX, 0, kMaxDragPoint)),
                               static_cast<uint32_t>(std::clamp<int64_t>(sy + line.offsetY, 0, kMaxDragPoint))};
        }
        throw PeerFailure("the last world view does not show object " + std::to_string(line.object));
    }

    // The middle of the line's control where the last answer about it placed it, or the
    // line's offset from its top-left corner when the line has one; raises when no answer
    // placed it.
    MasterClick ControlPoint(const MasterInputLine& line) const
    {
        const auto found = controls_.find(std::u16string(line.text.begin(), line.text.end()));
        std::string answer;
        if (found != controls_.end())
            for (const char16_t unit : found->second) answer += static_cast<char>(unit < 0x80 ? unit : '?');
        std::istringstream fields(answer);
        std::string name;
        int64_t left = 0, top = 0, right = 0, bottom = 0;
        if (!(fields >> name >> left >> top >> right >> bottom))
            throw PeerFailure("no answer about the control " + line.text + " placed it");
        const int64_t x = line.hasOffset ? left + line.offsetX : (left + right) / 2;
        const int64_t y = line.hasOffset ? top + line.offsetY : (top + bottom) / 2;
        return MasterClick{static_cast<uint32_t>(std::clamp<int64_t>(x, 0, kMaxDragPoint)),
                           static_cast<uint32_t>(std::clamp<int64_t>(y, 0, kMaxDragPoint))};
    }

    // Starts the line's timer when it is not running; the milliseconds left (0 and the
    // timer stopped once it has run out).
    int Timer(uint32_t ms)
    {
        const Clock::time_point now = Clock::now();
        if (!timed_) {
            timed_ = true;
            due_ = now + std::chrono::milliseconds(ms);
        }
        if (now >= due_) {
            timed_ = false;
            return 0;
        }
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due_ - now).count());
    }

    void Send(const MasterInputLine& line)
    {
        answersFrom_ = statuses_.size();
        ByteWriter& bytes = pending_;
        const auto key = [&bytes](const MasterKey& k, uint8_t down) {
            bytes.U8(TestingMasterPeer::kKeyId).U8(k.shift).U8(down).U8(k.key);
        };
        if (line.kind == MasterInputLine::Kind::Key) key(line.key, line.key.down);
        if (line.kind == MasterInputLine::Kind::Click || line.kind == MasterInputLine::Kind::ClickObject)
            bytes.U8(TestingMasterPeer::kClickId).U32(line.click.x).U32(line.click.y).U32(0);
        if (line.kind == MasterInputLine::Kind::PointObject)
            bytes.U8(TestingMasterPeer::kPointId).U32(line.click.x).U32(line.click.y);
        if (line.kind == MasterInputLine::Kind::Wheel)
            bytes.U8(TestingMasterPeer::kWheelId).U16(static_cast<uint16_t>(static_cast<int16_t>(line.notches)));
        if (line.kind == MasterInputLine::Kind::Drag)
            bytes.U8(TestingMasterPeer::kDragId).U32(line.drag.x).U32(line.drag.y).U32(line.drag.x2).U32(line.drag.y2);
        if (line.kind == MasterInputLine::Kind::Foreground)
            bytes.U8(TestingMasterPeer::kForegroundId).U8(line.on ? 1 : 0);
        if (line.kind == MasterInputLine::Kind::Query)
            bytes.U8(TestingMasterPeer::kQueryId).WideString(std::u16string(line.text.begin(), line.text.end()));
        if (line.kind == MasterInputLine::Kind::Type)
            for (const char c : line.text) {
                const MasterKey k = *KeyForCharacter(c);   // checked when the script was read
                key(k, 1);
                key(k, 0);
            }
    }

    const MasterInput& input_;
    MasterConnection& connection_;
    ByteWriter pending_;   // what this run sends, in one write
    std::vector<std::u16string> statuses_;
    std::u16string worldView_;    // the value of the last "WorldView" or "PlayerIdle"
    std::map<std::u16string, std::u16string> controls_;   // the last "Control" answer by control name
    size_t next_ = 0;
    size_t blockStart_ = 0;       // the first line after the last `after`
    size_t blockStatuses_ = 0;    // the statuses received before it
    // The statuses received before the master's last input, or before the end of the last
    // wait for a status (`after`, `until`, `shows`): an `after` takes only a later one.
    // Waiting on a file, a pause or a picture does not move it: a status that came
    // meanwhile still answers the input before, and the master may see it before it
    // gets to the `after` (the client can be quicker than whoever makes the file).
    size_t answersFrom_ = 0;
    bool timed_ = false;
    Clock::time_point due_;
    bool pictureAsked_ = false;
    std::vector<uint8_t> picture_;
    bool asked_ = false;    // the answer to a `shows` or repeated `query` line's question is awaited
    uint32_t asks_ = 0;     // the questions the current such line has asked
};

// A whole number of at most `limit`, digits only.
std::optional<uint32_t> Number(const std::string& text, uint32_t limit)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long long value = std::stoull(text);
    if (value > limit) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// A signed offset of at most kMaxDragPoint either way ("-12", "30").
std::optional<int32_t> SignedOffset(const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const auto n = Number(negative ? text.substr(1) : text, kMaxDragPoint);
    if (!n) return std::nullopt;
    return negative ? -static_cast<int32_t>(*n) : static_cast<int32_t>(*n);
}

// Numbers separated by commas, one per limit.
std::optional<std::vector<uint32_t>> Numbers(const std::string& text, const std::vector<uint32_t>& limits)
{
    std::vector<uint32_t> values;
    size_t at = 0;
    for (size_t i = 0; i < limits.size(); ++i) {
        const size_t comma = i + 1 < limits.size() ? text.find(',', at) : text.size();
        if (comma == std::string::npos) return std::nullopt;
        const std::optional<uint32_t> value = Number(text.substr(at, comma - at), limits[i]);
        if (!value) return std::nullopt;
        values.push_back(*value);
        at = comma + 1;
    }
    return values;
}

}  // namespace

std::optional<MasterKey> KeyForCharacter(char c)
{
    if (c >= 'a' && c <= 'z') return MasterKey{0, 0, static_cast<uint8_t>(c - 'a' + 'A')};
    if (c >= 'A' && c <= 'Z') return MasterKey{1, 0, static_cast<uint8_t>(c)};
    if (c >= '0' && c <= '9') return MasterKey{0, 0, static_cast<uint8_t>(c)};
    if (c == ' ') return MasterKey{0, 0, 0x20};
    static constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
    if (const size_t at = kShiftedDigits.find(c); at != std::string_view::npos)
        return MasterKey{1, 0, static_cast<uint8_t>('0' + at)};
    // The punctuation keys, unshifted and shifted.
    static constexpr struct {
        uint8_t key;
        char plain, shifted;
    } kPunctuation[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
                        {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
                        {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}};
    for (const auto& p : kPunctuation) {
        if (c == p.plain) return MasterKey{0, 0, p.key};
        if (c == p.shifted) return MasterKey{1, 0, p.key};
    }
    return std::nullopt;
}

MasterInput ReadMasterInput(std::istream& in)
{
    MasterInput input;
    std::string text;
    for (size_t number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream split(text);
        std::vector<std::string> w;
        for (std::string word; split >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        const PeerFailure bad("line " + std::to_string(number) + ": cannot read \"" + text + "\"");
        MasterInputLine line;
        using Kind = MasterInputLine::Kind;
        if (w[0] == "after" && w.size() == 2) {
            line.kind = Kind::After;
            line.text = w[1];
        } else if (w[0] == "key" && w.size() == 2) {
            const auto values = Numbers(w[1], {1, 1, 255});
            if (!values) throw bad;
            line.kind = Kind::Key;
            line.key = MasterKey{static_cast<uint8_t>((*values)[0]), static_cast<uint8_t>((*values)[1]),
                                 static_cast<uint8_t>((*values)[2])};
        } else if (w[0] == "click" && w.size() == 2) {
            const auto values = Numbers(w[1], {0xFFFFFFFF, 0xFFFFFFFF});
            if (!values) throw bad;
            line.kind = Kind::Click;
            line.click = MasterClick{(*values)[0], (*values)[1]};
        } else if (w[0] == "type" && text.rfind("type ", 0) == 0) {
            line.kind = Kind::Type;
            line.text = text.substr(5);
            for (const char c : line.text)
                if (!KeyForCharacter(c)) throw bad;
        } else if ((w[0] == "until" || w[0] == "until-file") && w.size() == 3) {
            const auto ms = Number(w[2], 600000);
            if (!ms || *ms == 0) throw bad;
            line.kind = w[0] == "until" ? Kind::Until : Kind::UntilFile;
            line.text = w[1];
            line.ms = *ms;
        } else if (w[0] == "wait" && w.size() == 2) {
            const auto ms = Number(w[1], 600000);
            if (!ms) throw bad;
            line.kind = Kind::Wait;
            line.ms = *ms;
        } else if (w[0] == "wheel" && w.size() == 2) {
            const bool negative = w[1][0] == '-';
            const auto notches = Number(w[1].substr(negative ? 1 : 0), kMaxWheelNotches);
            if (!notches) throw bad;
            line.kind = Kind::Wheel;
            line.notches = negative ? -static_cast<int32_t>(*notches) : static_cast<int32_t>(*notches);
        } else if (w[0] == "drag" && w.size() == 2) {
            const auto values = Numbers(w[1], {kMaxDragPoint, kMaxDragPoint, kMaxDragPoint, kMaxDragPoint});
            if (!values) throw bad;
            line.kind = Kind::Drag;
            line.drag = MasterDrag{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
        } else if (w[0] == "foreground" && w.size() == 2 && (w[1] == "0" || w[1] == "1")) {
            line.kind = Kind::Foreground;
            line.on = w[1] == "1";
        } else if ((w[0] == "click-object" || w[0] == "point-object") && (w.size() == 2 || w.size() == 4)) {
            const auto object = Number(w[1], 0xFFFFFFFF);
            const auto dx = w.size() == 4 ? SignedOffset(w[2]) : std::optional<int32_t>(0);
            const auto dy = w.size() == 4 ? SignedOffset(w[3]) : std::optional<int32_t>(0);
            if (!object || !dx || !dy) throw bad;
            line.kind = w[0] == "click-object" ? Kind::ClickObject : Kind::PointObject;
            line.object = *object;
            line.offsetX = *dx;
            line.offsetY = *dy;
        } else if (w[0] == "click-control" && (w.size() == 2 || w.size() == 4)) {
            const auto dx = w.size() == 4 ? SignedOffset(w[2]) : std::optional<int32_t>(0);
            const auto dy = w.size() == 4 ? SignedOffset(w[3]) : std::optional<int32_t>(0);
            if (!dx || !dy) throw bad;
            line.kind = Kind::ClickControl;
            line.text = w[1];
            line.hasOffset = w.size() == 4;
            for (const char c : line.text)
                if (c < 0x21 || c > 0x7E) throw bad;
            line.offsetX = *dx;
            line.offsetY = *dy;
        } else if (w[0] == "query" && (w.size() == 2 || w.size() == 3)) {
            line.kind = Kind::Query;
            line.text = w[1];
            for (const char c : line.text)
                if (c < 0x21 || c > 0x7E) throw bad;
            if (w.size() == 3) {
                const auto ms = Number(w[2], 600000);
                if (!ms || *ms == 0) throw bad;
                line.ms = *ms;
            }
        } else if (w[0] == "shows" && w.size() == 3) {
            const auto ms = Number(w[2], 600000);
            if (!ms || *ms == 0) throw bad;
            line.kind = Kind::Shows;
            line.text = w[1];
            line.ms = *ms;
        } else if (w[0] == "shot" && text.rfind("shot ", 0) == 0) {
            line.kind = Kind::Shot;
            line.text = text.substr(5);
        } else {
            throw bad;
        }
        input.push_back(std::move(line));
    }
    return input;
}

std::string JsonString(std::u16string_view text)
{
    std::string out = "\"";
    for (const char16_t unit : text) {
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
            out += escaped;
        }
    }
    return out + "\"";
}

TestingMasterPeer::TestingMasterPeer(uint16_t port)
{
    listener_ = ListenOnLoopback(port, port_);
}

TestingMasterPeer::~TestingMasterPeer()
{
    if (listener_ >= 0) ::close(listener_);
}

bool TestingMasterPeer::Serve(std::optional<MasterKey> key, std::optional<MasterClick> click,
                              const std::function<void(const std::string&)>& line, std::string& error,
                              int acceptTimeoutMs)
{
    MasterInput input{{MasterInputLine::Kind::After, "EnterFrameLoop", {}, {}, 0, 0, {}, false}};
    if (key) input.push_back({MasterInputLine::Kind::Key, {}, *key, {}, 0, 0, {}, false});
    if (click) input.push_back({MasterInputLine::Kind::Click, {}, {}, *click, 0, 0, {}, false});
    return Serve(input, line, error, acceptTimeoutMs);
}

bool TestingMasterPeer::Serve(const MasterInput& input, const std::function<void(const std::string&)>& line,
                              std::string& error, int acceptTimeoutMs)
{
    try {
        const int socket = AcceptNext(listener_, acceptTimeoutMs);
        MasterConnection connection(socket);
        InputRunner runner(input, connection);
        for (;;) {
            pollfd readable{socket, POLLIN, 0};
            const int ready = ::poll(&readable, 1, runner.Run());
            if (ready < 0 && errno != EINTR) throw PeerFailure("cannot wait for the client");
            if (ready <= 0) continue;
            const std::optional<uint8_t> id = connection.Id();
            if (!id) return true;
            if (*id == kHelloId) {
                line("hello " + std::to_string(connection.U32()));
            } else if (*id == kStatusId) {
                std::u16string name = connection.WideString();
                const std::u16string value = connection.WideString();
                std::string printable;
                for (const char16_t unit : name) printable += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
                const bool polled = runner.OnStatus(std::move(name), value);
                line((polled ? "polled " : "status ") + printable + " " + JsonString(value));
            } else if (*id == kPicturePartId) {
                uint8_t count[2];
                connection.Bytes(count, 2);
                std::vector<uint8_t> part(size_t(count[0]) << 8 | count[1]);
                connection.Bytes(part.data(), part.size());
                runner.OnPicturePart(part);
            } else {
                throw PeerFailure("unknown message id " + std::to_string(*id));
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace TestPeers
