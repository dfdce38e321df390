// dkrpeer master [--port N] [--send-key S,D,K] [--click X,Y] [--input FILE] [--connections N]
// [--wait MS]: plays the testing master for one client link (N links one after another,
// the processes of a self-update; each waited for as long as it takes, or at most MS):
// prints "listening PORT", then one line
// per message received ("hello PID", "status NAME VALUE" with the value as a JSON
// string), and after the first "EnterFrameLoop" sends the key (shift 0/1, down 0/1,
// virtual-key code) and the click. --input FILE runs an input script on every link
// instead, one line each ('#' comments):
//   after STATUS     waits for a status of that name that came after the last input
//                    sent or the last status waited for
//   key S,D,K        one key message;  click X,Y   a left click
//   type TEXT        each character's key down and up, with Shift for capitals and the
//                    shifted punctuation (US keyboard)
//   until STATUS MS  repeats the lines since the last `after` every MS until that status
//   until-file PATH MS  the same until the file PATH exists (whoever drives the road
//                    makes it)
//   wait MS          pauses;  shot FILE   asks for the client's picture, writes the PNG
//   wheel N          the wheel turned N notches (-273 to 273, positive away from the
//                    user) where the mouse is (the last click or drag left it)
//   drag X,Y,X2,Y2   a left-button drag (each at most 32767)
//   foreground 0|1   another application's window in front (0) or the client's (1)
//   click-object ID [DX DY]
//                    a left click where the client's last "WorldView" (or "PlayerIdle")
//                    status shows object ID, moved by DX, DY pixels (signed)
//   point-object ID [DX DY]
//                    the mouse moved there without a button (keys then act on what it
//                    points at)
//   query NAME [MS]  asks about the shown control NAME; the client answers with the status
//                    Control "NAME LEFT TOP RIGHT BOTTOM FOCUSED TEXT" (client pixels), or
//                    "NAME none"; with MS (on any screen, the pre-game's too) asks again MS
//                    after each "NAME none" until the control is shown; those print as
//                    "polled ..." lines
//   click-control NAME [DX DY]
//                    a left click at the middle of the control NAME where the last answer
//                    to a `query NAME` placed it, or DX, DY pixels (signed) from its
//                    top-left corner
//   shows NAME MS    in the area, until the client's shown controls name NAME: has it
//                    report them (the window put in front, where it is) and again MS
//                    after each report that does not; those print as "polled ..." lines
// Exit 0 when the clients closed their links, 1 on a malformed message or a bad input
// file (the reason on standard error), 2 bad usage.
//
// dkrpeer patch --tree DIR [--port N] [--notes URL] [--chunk N]: plays the patch server
// for DIR on 127.0.0.1 (port N, else a free one), digesting it as the pack would; prints
// "listening PORT" and "root DIGESTHEX", then serves one connection after another until
// standard input closes, each request as a line "request ..." on standard error;
// --notes answers notes requests with URL, --chunk sends every reply in N-byte pieces.
// With --web it also serves the tree's files over http on 127.0.0.1 under "/root/" and
// "/backup/" (the roots it sends: "http://127.0.0.1:W/root" without a closing '/', and
// "http://127.0.0.1:W/backup/" with one), a notes page at "/notes" (the notes URL unless
// --notes names one) and the metrics post at "/client/record-patching-metrics"; prints
// "web-port W" and each request as a line "web ..." on standard error. --auth USER:PASS
// asks Basic authentication on the roots and the notes; --web-script FILE makes the
// files' next requests fail (one line per file: steps such as 404*5,reset,short,long,
// corrupt,drip,delay:MS,until:FILE,ok, a blank, the path; until holds the answer until
// the file FILE exists).
//
// dkrpeer login|instance --script FILE [--port N] [--wait MS] [--connections N]: plays the
// login server or the instance server on 127.0.0.1 (port N, else a free one), as the
// script file says; prints "listening PORT" once it listens, then runs the script for one
// connection, or for N one after another, each from the script's first step (0: as many
// as come, until it is ended: a person's evening, where a connection that fails is
// reported and the next one served). It waits for the client (its connection, each
// message) as long as a person takes, or at most MS each time; a wait that runs out ends
// it with what it waited for. A login with another account or password is answered with
// the login result 1 (the account name or password is not correct) and the connection
// closed, printing "refused another password" (or "refused another account name"); the
// next connection is served.
//
// A script is one step per line (blank lines and lines starting with "#" are skipped),
// each a word and options of the form name=value; chunk=N cuts the step's replies into
// pieces of N bytes:
//   key-exchange [reply=no]     the key agreement (reply=no: answer only after the next step)
//   create-account [result=R]   a plain account request behind it, then the key exchange's answer
//                               (and the account result R, encrypted, when given)
//   login [account=A] [password=P] [queue=N,N...] [result=R]
//                               checks the login request; answers with queue positions, then 3
//   select [characters=NAME:LEAGUE:LEVEL:CLASS,...] [select=I] [leagues=NAME:FLAGS,...]
//          [leagues-first]      awaits 15 and answers with the lists
//   play [ticket=T] [area=HASH] [port=P] [key-block=HEX128] [result=R]
//                               awaits 8, prints "play NAME"; answers with a ticket
//                               (result 0; a random key block unless given; the area
//                               SampleDungeon's hash 3 unless given) or 9 with R
//   request ID [result=R]       awaits 4, 6 or 10; answers with ID + 1 and R
//   send HEX [pad=N]            sends a message as it is followed by N zero bytes
//                               (encrypted once the cipher is on)
//   await-file PATH [within=MS] holds the script until the file PATH exists (whoever
//                               drives the peer makes it), at most MS (the --wait limit
//                               by default)
//   await-close [within=MS] [drop=yes]
//                               the client must close without sending more (with drop:
//                               whatever it sends first), within MS (the --wait limit
//                               by default)
// The instance server's words (object ids default to 7; stats are ID:VALUE,...):
//   login [name=N] [ticket=T] [key-block=HEX128] [area=HASH] [seed=S] [flags=F]
//         [preloads=KEY,...] [stats=...]
//                               checks the plain login, turns the ticket's cipher on and
//                               describes the area (10; SampleDungeon's hash 3 unless
//                               given)
//   hashes [object=ID] [x=X] [y=Y] [stats=...] [delay=MS] [stash=NAME,...]
//                               awaits 40, prints "hashes TILE DOODAD"; announces the
//                               sample player (240) and makes it the client's (12), with
//                               the stash tabs named (customisable, contents not sent)
//   ping [delay=MS] [answer=no] awaits 8, prints "ping MS" (the time since the previous
//                               keep-alive, 0 for the first); answers with 9 after MS, or
//                               never
//   create [object=ID] [x=X] [y=Y] [stats=...]
//                               announces an object of the sample type (240)
//   stats [object=ID] stats=... changes the object's stats (241)
//   flood bytes=N [object=ID]   stats changes of the object (241, 100 stats each) until
//                               at least N bytes are sent
//   remove [object=ID]          removes the object (242)
//   disconnect [reason=R]       ends the session with 15
//   chat [sender=S] [flags=F]   awaits a chat line (4), prints "chat N TEXT" (N its link
//                               offsets, TEXT with units past 0x7E as '?') and sends it
//                               back as chat (5) from S (default "#Echo") with flags F
//                               (0x04 own echo, 0x08 moderator, 0x10 system)
//   await id=ID [widths=W,...]  awaits a request of that id (passing over keep-alives) and
//                               prints "request ID V ..." (its fields by their widths in
//                               bytes, 1, 2 or 4, big-endian)
//   send HEX, await-file, await-close
//                               as for the login server
// The key block defaults to the bytes 00 01 ... 3F.
//
// dkrpeer instance --world [--port N] [--name NAME] [--ticket T] [--key-block HEX128]
//                  [--area HASH] [--seed S] [--class C] [--level L] [--monsters K] [--items K]
//                  [--content DIR]... [--walk FILE] [--start X,Y] [--hit N] [--strike N] [--wait MS]
//                  [--connections N] [--area-stat ID=VALUE]... [--spit 0|1] [--waypoint HASH:SEED[:FILE]]...:
// plays the instance server as a small world for one client, for one visit or N one after
// another (0: as many as come, until it is ended with Ctrl-C or a kill, exit 0), the world
// kept as the visit before left it: prints "listening PORT", checks
// the login (the name, default Hero, and ticket, default 1) and turns the cipher on (the key
// block as above), describes the area (default SampleDungeon's hash 3, seed 0, with the
// --area-stat stats: 1042=1 makes the client lay it out as a labyrinth, 1041=P P % larger),
// awaits the terrain hashes and creates the character of sample class C (a Characters class index,
// default 1) at level L (default 1: its experience the level's start, its strength,
// dexterity and intelligence its class's, its passive skills and the points the level
// gives) with the content's first skill on the first skill key (when the content has skill rows)
// and its Fireball (which shoots, answered like any skill used on a monster) on the second, K monsters
// (default 2) and K ground items (default 2) of the sample content around it, the
// character's inventories and the area's banner; then answers the client's requests until it
// leaves (or closes), waiting as long as the client takes. The object types are read from
// the content folders (the repository's sample content unless given); --walk names the
// terrain tool's dump of the area (`dkrterrain gen ... --dump`) so that everything stands on
// walkable points nearest the start (default 230,230); each hit takes N life (default 40)
// from a monster of 100, and a monster that dies drops the Double Strike gem, which goes
// into the blade's red socket (21) and out (20); with --spit 1 a monster in the fight
// spits its "RootSpiderSpit" at a character out of its reach ("spits MONSTER") in place of
// its blow; a monster the character hit, or stands
// within 30 units of, strikes back every fourth keep-alive (its "Melee" blow), taking
// --strike N life (default 10, 0 never) from the character's 120; the blow that takes the
// last kills it (the died message, 35), and its respawn request (34) transfers the client
// (16) to a new instance of the area at a port of the world's own, where the character
// stands where it arrived with full life. Each waypoint area of the content that the world
// serves (the start area, and each --waypoint HASH:SEED area, its walk layer FILE: default
// the other of SampleDungeon and SampleOutdoor at seed S + 1) has a waypoint beside the
// arrival point, all of them activated (30); touching it (the "Interaction" at it) opens
// the world panel for travel (38), and travel from there (31) to another of them transfers
// the client to a new instance of that area (16) as for a respawn, the area kept as it
// was left ("touch ID", "travel AREA PORT", "refuse travel AREA": not at the waypoint, an
// old waypoint value, no waypoint there, or the area the character is in). A passive skill allocation (24) is allowed while
// a point is left (one a level after the first) and the node joins the allocated ones, a
// refund (25) while refunds are left (5) and the rest stays joined; either is answered
// with the whole allocation (23). Each kill gives each flask in the belt a charge back, up
// to its three. Prints one line per event (keep-alives are
// answered without one): "hashes TILE DOODAD", "struck MONSTER LIFE", "player dies",
// "respawn PORT", "move X Y TYPE SEQ" (a walk), "skill-at X Y TYPE SEQ" (another skill used
// at a point), "skill TARGET TYPE SEQ", "hit ID LIFE", "dies ID", "loot MONSTER GROUND
// NAME", "pickup GROUND ITEM NAME", "socket INV ITEM SOCKET", "unsocket INV ITEM SOCKET",
// "pick INV ITEM", "place INV X Y", "drop ITEM GROUND" ("drop none"), "use INV ITEM", "chat
// N TEXT", "stash TAB", "allocate NODE", "refund NODE" (each "refuse allocate NODE", "refuse
// refund NODE" when not allowed), "refuse ID", "leave B", "closed"; after "listening PORT" it names
// the objects it made: "player ID", "monster ID" and "item ID" lines. A request it does not
// model ("refuse ID") is answered with a system line in the chat. Exit 0 when the client
// left or closed between messages, 1 when it vanished mid-message or sent what no client
// sends, 2 bad usage.
// Exit status: 0 the script ran as written, 1 it did not or the file is wrong (the
// reason on standard error), 2 bad usage.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <pthread.h>

#include "LoopbackInstanceServer.h"
#include "LoopbackLoginServer.h"
#include "LoopbackPatchServer.h"
#include "LoopbackWebServer.h"
#include "LoopbackWorld.h"
#include "TestingMasterPeer.h"
#include "support/ToolArgs.h"
#include "support/ToolUsage.h"

namespace {

const Tools::ToolUsage kUsage("dkrpeer", {
    {"master [--port N] [--send-key S,D,K] [--click X,Y] [--input FILE] [--connections N] [--wait MS]",
     "the testing master for client links, a line per message; --input runs an input script"},
    {"patch --tree DIR [--port N] [--notes URL] [--chunk N] [--web [--auth USER:PASS] [--web-script FILE]]",
     "the patch server for DIR, with --web its http roots too"},
    {"login --script FILE [--port N] [--wait MS] [--connections N]",
     "the login server, as the script says, for one connection or N (0: until ended)"},
    {"instance --script FILE [--port N] [--wait MS] [--connections N]",
     "the instance server, as the script says, for one connection or N (0: until ended)"},
    {"instance --world [--port N] [--name NAME] [--ticket T] [--key-block HEX128] [--area HASH] [--seed S] "
     "[--class C] [--level L] [--monsters K] [--items K] [--content DIR]... [--walk FILE] [--start X,Y] [--hit N] "
     "[--strike N] [--wait MS] [--connections N] [--area-stat ID=VALUE]... [--spit 0|1] [--waypoint HASH:SEED[:FILE]]...",
     "the instance server as a small world for one client's visits, one or N (0: until ended)"},
}, "The script and input words are described at the top of tools/dkrpeer/main.cpp.");

using namespace TestPeers;
namespace Scripts = LoginScripts;

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

uint32_t Number(const std::string& text)
{
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 0);
    } catch (const std::logic_error&) {
        throw std::invalid_argument(text);
    }
    if (used != text.size() || value > 0xFFFFFFFFul) throw std::invalid_argument(text);
    return static_cast<uint32_t>(value);
}

// One line's options; what is read is taken out, so that unknown ones are found.
struct Options {
    std::map<std::string, std::string> values;
    std::string Take(const std::string& name, const std::string& otherwise = "")
    {
        const auto found = values.find(name);
        if (found == values.end()) return otherwise;
        std::string value = found->second;
        values.erase(found);
        return value;
    }
};

// The words both servers know; none when the word is another.
std::optional<ScriptStep> CommonStep(const std::string& word, const std::vector<std::string>& words, size_t chunk,
                                     Options& o)
{
    Bytes bytes;
    if (word == "send" && words.size() == 1 && ParseHex(words[0], bytes) && !bytes.empty()) {
        bytes.resize(bytes.size() + Number(o.Take("pad", "0")));
        return Scripts::Send({bytes}, chunk);
    }
    if (word == "await-file" && words.size() == 1) {
        const std::string within = o.Take("within");
        return Scripts::AwaitFile(words[0], within.empty() ? PeerConnection::kNoLimit : static_cast<int>(Number(within)));
    }
    if (word == "await-close") {
        const std::string within = o.Take("within");
        return Scripts::AwaitClose(within.empty() ? PeerConnection::kNoLimit : static_cast<int>(Number(within)),
                                   o.Take("drop", "no") != "no");
    }
    return std::nullopt;
}

// A 64-byte key block in hexadecimal; none when the text is empty.
std::optional<std::array<uint8_t, 64>> KeyBlockOf(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    Bytes bytes;
    std::array<uint8_t, 64> block{};
    if (!ParseHex(text, bytes) || bytes.size() != block.size()) throw std::invalid_argument(text);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

// Prints a line at once: a test or a person reads it while the script goes on.
// Called from the main thread and from a peer's: a line is written whole.
void Say(const std::string& line)
{
    static std::mutex writing;
    const std::lock_guard guard(writing);
    std::cout << line << "\n" << std::flush;
}

// Adds `after` to the step's check.
ScriptStep ThenRun(ScriptStep step, std::function<void(PeerConnection&)> after)
{
    step.check = [check = std::move(step.check), after = std::move(after)](PeerConnection& connection) {
        if (check) check(connection);
        after(connection);
    };
    return step;
}

PeerStats StatsOf(const std::string& text)
{
    PeerStats stats;
    for (const std::string& s : Split(text, ',')) {
        const auto f = Split(s, ':');
        if (f.size() != 2 || Number(f[0]) > 0xFFFF) throw std::invalid_argument(s);
        stats.push_back({static_cast<uint16_t>(Number(f[0])), static_cast<int32_t>(Number(f[1]))});
    }
    return stats;
}

ScriptStep InstanceStep(InstanceServerState& state, const std::string& word, std::vector<std::string> words,
                        Options& o)
{
    const size_t chunk = Number(o.Take("chunk", "0"));
    if (word == "login") {
        state.expectedName = Wide(o.Take("name", "Hero"));
        state.expectedTicket = Number(o.Take("ticket", "1"));
        const auto block = KeyBlockOf(o.Take("key-block"));
        for (size_t i = 0; i < state.keyBlock.size(); ++i)
            state.keyBlock[i] = block ? (*block)[i] : static_cast<uint8_t>(i);
        std::vector<uint32_t> preloads;
        for (const std::string& k : Split(o.Take("preloads"), ',')) preloads.push_back(Number(k));
        const Bytes area = AreaMessage(Number(o.Take("area", std::to_string(kSampleDungeonHash))), Number(o.Take("seed", "0")),
                                       Number(o.Take("flags", "0")), preloads, StatsOf(o.Take("stats")));
        return InstanceScripts::AwaitLogin(state, {area}, chunk);
    }
    const uint32_t object = Number(o.Take("object", "7"));
    const int delay = static_cast<int>(Number(o.Take("delay", "0")));
    if (word == "hashes") {
        const int32_t x = static_cast<int32_t>(Number(o.Take("x", "0")));
        const int32_t y = static_cast<int32_t>(Number(o.Take("y", "0")));
        std::vector<std::u16string> tabs;
        for (const std::string& name : Split(o.Take("stash"), ',')) {
            if (name.empty() || name.size() > 31) throw std::invalid_argument(name);
            tabs.push_back(Wide(name));
        }
        if (tabs.size() > 0xFFFF) throw std::invalid_argument("stash");
        return ThenRun(InstanceScripts::AwaitTerrainHashes(
                           state, {CreatePlayerObject(object, x, y, StatsOf(o.Take("stats"))), LocalPlayerMessage(object, 0, tabs)},
                           chunk, delay),
                       [&state](PeerConnection&) {
                           Say("hashes " + std::to_string(state.tileHash) + " " + std::to_string(state.doodadHash));
                       });
    }
    if (word == "ping") {
        return ThenRun(InstanceScripts::AwaitPing(o.Take("answer", "yes") != "no", delay), [](PeerConnection&) {
            using Steady = std::chrono::steady_clock;
            static std::optional<Steady::time_point> previous;
            const Steady::time_point now = Steady::now();
            const auto since = previous ? std::chrono::duration_cast<std::chrono::milliseconds>(now - *previous).count() : 0;
            previous = now;
            Say("ping " + std::to_string(since));
        });
    }
    if (word == "create") {
        const int32_t x = static_cast<int32_t>(Number(o.Take("x", "0")));
        const int32_t y = static_cast<int32_t>(Number(o.Take("y", "0")));
        return Scripts::Send({CreatePlayerObject(object, x, y, StatsOf(o.Take("stats")))}, chunk);
    }
    if (word == "stats") return Scripts::Send({PlayerStatsDelta(object, StatsOf(o.Take("stats")))}, chunk);
    if (word == "flood") {
        const uint32_t bytes = Number(o.Take("bytes"));
        PeerStats stats;
        for (uint16_t id = 1; id <= 100; ++id) stats.push_back({id, id});
        std::vector<Bytes> messages;
        for (uint32_t sent = 0; sent < bytes;) {
            stats[0].second = static_cast<int32_t>(messages.size());   // each message another value
            messages.push_back(PlayerStatsDelta(object, stats));
            sent += static_cast<uint32_t>(messages.back().size());
        }
        return Scripts::Send(std::move(messages), chunk);
    }
    if (word == "remove") return Scripts::Send({RemoveObject(object)}, chunk);
    if (word == "chat") {
        const uint32_t flags = Number(o.Take("flags", "0"));
        if (flags > 0xFF) throw std::invalid_argument(std::to_string(flags));
        auto heard = std::make_shared<ChatInput>();
        return ThenRun(InstanceScripts::EchoChat(Wide(o.Take("sender", "#Echo")), static_cast<uint8_t>(flags), heard),
                       [heard](PeerConnection&) {
                           std::string text;
                           for (const char16_t unit : heard->text) text += unit >= 0x20 && unit <= 0x7E ? char(unit) : '?';
                           Say("chat " + std::to_string(heard->links.size()) + " " + text);
                       });
    }
    if (word == "await") {
        const uint32_t id = Number(o.Take("id"));
        if (id > 0xFF) throw std::invalid_argument(std::to_string(id));
        std::vector<uint8_t> widths;
        const std::string list = o.Take("widths");
        for (const std::string& width : Split(list, ',')) {
            const uint32_t bytes = Number(width);
            if (bytes != 1 && bytes != 2 && bytes != 4) throw std::invalid_argument(width);
            widths.push_back(static_cast<uint8_t>(bytes));
        }
        auto heard = std::make_shared<HeardFields>();
        return ThenRun(InstanceScripts::AwaitRequest(static_cast<uint8_t>(id), widths, heard),
                       [id, heard](PeerConnection&) {
                           std::string line = "request " + std::to_string(id);
                           for (const uint32_t value : heard->Fields()) line += " " + std::to_string(value);
                           Say(line);
                       });
    }
    if (word == "disconnect") {
        const uint32_t reason = Number(o.Take("reason", "0"));
        if (reason > 0xFF) throw std::invalid_argument(std::to_string(reason));
        return Scripts::Send({DisconnectReason(static_cast<uint8_t>(reason))}, chunk);
    }
    if (auto step = CommonStep(word, words, chunk, o)) return *step;
    throw std::invalid_argument(word);
}

ScriptStep LoginStep(LoginServerState& state, const std::string& word, std::vector<std::string> words, Options& o)
{
    const size_t chunk = Number(o.Take("chunk", "0"));
    if (word == "key-exchange") return Scripts::AwaitKeyExchange(state, o.Take("reply", "yes") != "no", {}, chunk);
    if (word == "create-account") {
        const std::string result = o.Take("result", "");
        if (result.empty()) return Scripts::AwaitPlainCreateAccount(state, chunk);
        const uint32_t code = Number(result);
        if (code > 0xFF) throw std::invalid_argument(result);
        return Scripts::AwaitPlainCreateAccount(state, chunk, static_cast<uint8_t>(code));
    }
    if (word == "login") {
        state.expectedAccount = Wide(o.Take("account", "tester"));
        state.expectedPassword = Wide(o.Take("password", "secret"));
        std::vector<uint32_t> queue;
        for (const std::string& n : Split(o.Take("queue"), ',')) queue.push_back(Number(n));
        return Scripts::AwaitLogin(state, queue, static_cast<uint8_t>(Number(o.Take("result", "0"))), chunk);
    }
    if (word == "select") {
        std::vector<PeerCharacter> characters;
        for (const std::string& c : Split(o.Take("characters"), ',')) {
            const auto f = Split(c, ':');
            if (f.size() != 4) throw std::invalid_argument(c);
            characters.push_back({Wide(f[0]), Wide(f[1]), 0, Number(f[2]), 0, static_cast<uint8_t>(Number(f[3]))});
        }
        std::vector<PeerLeague> leagues;
        for (const std::string& l : Split(o.Take("leagues"), ',')) {
            const auto f = Split(l, ':');
            if (f.size() != 2) throw std::invalid_argument(l);
            leagues.push_back({Wide(f[0]), u"", Number(f[1])});
        }
        std::vector<Bytes> lists = {CharacterList(characters, Number(o.Take("select", "0xFFFFFFFF"))),
                                    LeagueList(leagues)};
        if (o.Take("leagues-first", "no") != "no") std::swap(lists[0], lists[1]);
        return Scripts::Await(state, 15, lists, chunk);
    }
    if (word == "play") {
        const uint8_t result = static_cast<uint8_t>(Number(o.Take("result", "0")));
        const Bytes reply = result != 0 ? ResultMessage(9, result)
                                        : InstanceTicket(Number(o.Take("ticket", "1")),
                                                         Number(o.Take("area", std::to_string(kSampleDungeonHash))),
                                                         static_cast<uint16_t>(Number(o.Take("port", "6112"))),
                                                         KeyBlockOf(o.Take("key-block")));
        return ThenRun(Scripts::Await(state, 8, {reply}, chunk), [&state](PeerConnection&) {
            std::string name;
            for (const char16_t unit : state.requested.back()) name += unit < 0x80 ? static_cast<char>(unit) : '?';
            Say("play " + name);
        });
    }
    if (word == "request" && words.size() == 1) {
        const uint32_t id = Number(words[0]);
        if (id != 4 && id != 6 && id != 10) throw std::invalid_argument(words[0]);
        return Scripts::Await(state, static_cast<uint8_t>(id),
                              {ResultMessage(static_cast<uint8_t>(id + 1), static_cast<uint8_t>(Number(o.Take("result", "0"))))},
                              chunk);
    }
    if (auto step = CommonStep(word, words, chunk, o)) return *step;
    throw std::invalid_argument(word);
}

using StepMaker = std::function<ScriptStep(const std::string&, std::vector<std::string>, Options&)>;

Script ReadScript(const std::string& file, const StepMaker& makeStep)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error("Cannot read the script " + file);
    Script script;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::vector<std::string> words;
        for (const std::string& w : Split(line, ' '))
            if (!w.empty()) words.push_back(w);
        if (words.empty() || words[0][0] == '#') continue;
        Options options;
        std::vector<std::string> plain;
        for (size_t i = 1; i < words.size(); ++i) {
            const size_t equals = words[i].find('=');
            if (equals == std::string::npos && words[i] == "leagues-first") options.values[words[i]] = "yes";
            else if (equals == std::string::npos) plain.push_back(words[i]);
            else options.values[words[i].substr(0, equals)] = words[i].substr(equals + 1);
        }
        try {
            script.push_back(makeStep(words[0], plain, options));
            if (!options.values.empty()) throw std::invalid_argument(options.values.begin()->first);
        } catch (const std::logic_error& e) {
            throw std::runtime_error(file + ":" + std::to_string(number) + ": cannot read \"" + e.what() + "\"");
        }
    }
    return script;
}

// A port in decimal; false for anything else.
bool ParsePort(const std::string& text, uint32_t& port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    port = static_cast<uint32_t>(std::stoul(text));
    return port <= 65535;
}

// A wait limit in milliseconds, 1 to 86,400,000 (a day); false for anything else.
bool ParseWait(const std::string& text, int& ms)
{
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long value = std::stoul(text);
    if (value == 0 || value > 86400000ul) return false;
    ms = static_cast<int>(value);
    return true;
}

// The end of a person's evening (no count of connections): Ctrl-C or a plain kill.
// Made before the peer's threads, which then leave both signals to the main thread,
// where Wait takes them; with a count the signals end the program as ever.
class EveningEnd {
public:
    explicit EveningEnd(uint32_t connections)
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        if (connections == 0) pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    void Wait() const
    {
        int signal = 0;
        sigwait(&signals_, &signal);
    }

private:
    sigset_t signals_;
};

// Serves until the evening ends (no count: the peer is then stopped, exit 0) or the
// counted connections are done.
int Served(LoopbackPeer& peer, uint32_t connections, const EveningEnd& end)
{
    if (connections == 0) {
        end.Wait();
        return 0;
    }
    const std::string outcome = peer.Finish();
    if (outcome.empty()) return 0;
    std::cerr << outcome << "\n";
    return 1;
}

// A count of connections, 0 (no end) to 1000; false for anything else.
bool ParseConnections(const std::string& text, uint32_t& count)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = static_cast<uint32_t>(std::stoul(text));
    return count <= 1000;
}

// What hears how each connection ended, when not as its script says: a refusal is the
// server's own line; a failure goes to standard error when the serving goes on past it
// (no count), else it ends the serving and is printed once, at the end.
std::function<void(const std::string&)> EndedLines(uint32_t connections)
{
    return [connections](const std::string& outcome) {
        if (outcome.rfind("refused ", 0) == 0) Say(outcome);
        else if (!outcome.empty() && connections == 0) std::cerr << ("connection: " + outcome + "\n") << std::flush;
    };
}

// Numbers separated by commas, each at most its limit.
bool ParseList(const std::string& text, const std::vector<uint32_t>& limits, std::vector<uint32_t>& out)
{
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != limits.size() || (!text.empty() && text.back() == ',')) return false;
    out.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        try {
            out.push_back(Number(parts[i]));
        } catch (const std::invalid_argument&) {
            return false;
        }
        if (out.back() > limits[i]) return false;
    }
    return true;
}

int RunMaster(const std::vector<std::string>& args)
{
    uint32_t port = 0;
    uint32_t connections = 1;
    int wait = PeerConnection::kNoLimit;
    std::optional<MasterKey> key;
    std::optional<MasterClick> click;
    std::string inputFile;
    bool ok = true;
    std::vector<uint32_t> values;
    for (size_t i = 1; ok && i < args.size(); i += 2) {
        if (i + 1 >= args.size()) ok = false;
        else if (args[i] == "--port") ok = ParsePort(args[i + 1], port);
        else if (args[i] == "--send-key" && ParseList(args[i + 1], {1, 1, 255}, values))
            key = MasterKey{static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2])};
        else if (args[i] == "--click" && ParseList(args[i + 1], {0xFFFFFFFF, 0xFFFFFFFF}, values))
            click = MasterClick{values[0], values[1]};
        else if (args[i] == "--connections" && ParseList(args[i + 1], {16}, values) && values[0] != 0)
            connections = values[0];
        else if (args[i] == "--input" && inputFile.empty() && !args[i + 1].empty())
            inputFile = args[i + 1];
        else if (args[i] == "--wait") ok = ParseWait(args[i + 1], wait);
        else ok = false;
    }
    if (!ok || (!inputFile.empty() && (key || click))) {
        return kUsage.Bad();
    }
    try {
        std::optional<MasterInput> input;
        if (!inputFile.empty()) {
            std::ifstream file(inputFile);
            if (!file) throw PeerFailure(inputFile + ": cannot be read");
            try {
                input = ReadMasterInput(file);
            } catch (const PeerFailure& e) {
                throw PeerFailure(inputFile + ": " + e.what());
            }
        }
        TestingMasterPeer master(static_cast<uint16_t>(port));
        std::cout << "listening " << master.Port() << "\n" << std::flush;
        std::string error;
        for (uint32_t served = 0; served < connections; ++served) {
            const auto print = [](const std::string& line) { std::cout << line << "\n" << std::flush; };
            if (!(input ? master.Serve(*input, print, error, wait) : master.Serve(key, click, print, error, wait))) {
                std::cerr << error << "\n";
                return 1;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}

int RunPatch(const std::vector<std::string>& args)
{
    uint32_t port = 0;
    uint32_t chunk = 0;
    std::string tree;
    std::string notes;
    bool web = false;
    std::string auth;
    std::string webScript;
    bool ok = true;
    for (size_t i = 1; ok && i < args.size(); i += 2) {
        if (args[i] == "--web") {
            web = true;
            --i;
        } else if (i + 1 >= args.size()) ok = false;
        else if (args[i] == "--port") ok = ParsePort(args[i + 1], port);
        else if (args[i] == "--tree") tree = args[i + 1];
        else if (args[i] == "--notes") notes = args[i + 1];
        else if (args[i] == "--chunk") ok = ParsePort(args[i + 1], chunk) && chunk != 0;
        else if (args[i] == "--auth") ok = args[i + 1].find(':') != std::string::npos;
        else if (args[i] == "--web-script") webScript = args[i + 1];
        else ok = false;
        if (ok && args[i] == "--auth") auth = args[i + 1];
    }
    if (!ok || tree.empty() || (!web && (!auth.empty() || !webScript.empty()))) {
        return kUsage.Bad();
    }
    try {
        PatchServer::Options options;
        options.tree = ReadPatchTree(tree);
        const std::string rootHex = HexText(options.tree.root.data(), options.tree.root.size());
        std::unique_ptr<WebServer> webServer;
        if (web) {
            WebServer::Options webOptions{tree, auth, {}};
            if (!webScript.empty()) {
                std::ifstream in(webScript);
                if (!in) throw std::runtime_error("Cannot read the script " + webScript);
                std::stringstream text;
                text << in.rdbuf();
                webOptions.scripts = ParseWebScript(text.str());
            }
            webServer = std::make_unique<WebServer>(std::move(webOptions));
            // Requests are served on many threads: one line at a time.
            webServer->OnRequest([](const std::string& line) {
                static std::mutex one;
                const std::lock_guard guard(one);
                std::cerr << ("web " + line + "\n") << std::flush;
            });
            const std::string base = "http://127.0.0.1:" + std::to_string(webServer->Port());
            options.webRoot = PatchPathFromText(base + "/root");
            options.backupWebRoot = PatchPathFromText(base + "/backup/");
            if (notes.empty()) notes = base + "/notes";
        }
        options.notesUrl = PatchPathFromText(notes);
        options.chunk = chunk;
        PatchServer server(std::move(options), static_cast<uint16_t>(port));
        server.OnRequest([](const std::string& line) { std::cerr << "request " << line << "\n" << std::flush; });
        std::cout << "listening " << server.Port() << "\n"
                  << "root " << rootHex << "\n";
        if (webServer) std::cout << "web-port " << webServer->Port() << "\n";
        std::cout << std::flush;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}

// "ID=VALUE" of a 16-bit id, each id once.
bool ParseAreaStat(WorldOptions& options, const std::string& text)
{
    const auto stat = Tools::IdAndValue(text, 0xFFFF);
    return stat && AddAreaStat(options, static_cast<uint16_t>(stat->first), stat->second);
}

// "HASH:SEED" or "HASH:SEED:FILE" (the area's walk layer), each area once.
bool ParseWaypoint(WorldOptions& options, const std::string& text, std::map<uint32_t, std::filesystem::path>& walks)
{
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (first == std::string::npos) return false;
    const uint32_t hash = Number(text.substr(0, first));
    const uint32_t seed = Number(text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    for (const WorldOptions::WaypointArea& area : options.waypoints)
        if (area.areaHash == hash) return false;
    options.waypoints.push_back({hash, seed, std::nullopt});
    if (second != std::string::npos) {
        if (second + 1 >= text.size()) return false;
        walks[hash] = text.substr(second + 1);
    }
    return true;
}

int RunWorld(const std::vector<std::string>& args)
{
    WorldOptions options;
    for (size_t i = 0; i < options.keyBlock.size(); ++i) options.keyBlock[i] = static_cast<uint8_t>(i);
    uint32_t port = 0;
    std::optional<std::filesystem::path> walk;
    std::map<uint32_t, std::filesystem::path> waypointWalks;
    std::vector<uint32_t> values;
    int wait = PeerConnection::kNoLimit;
    uint32_t connections = 1;
    bool ok = true;
    try {
        for (size_t i = 2; ok && i < args.size(); i += 2) {
            if (i + 1 >= args.size()) {
                ok = false;
                break;
            }
            const std::string& name = args[i];
            const std::string& value = args[i + 1];
            if (name == "--port") ok = ParsePort(value, port);
            else if (name == "--name" && !value.empty()) options.name = Wide(value);
            else if (name == "--ticket") options.ticket = Number(value);
            else if (name == "--key-block" && !value.empty()) std::copy_n(KeyBlockOf(value)->begin(), 64, options.keyBlock.begin());
            else if (name == "--area") options.areaHash = Number(value);
            else if (name == "--seed") options.seed = Number(value);
            else if (name == "--class" && ParseList(value, {6}, values)) options.characterClass = static_cast<uint8_t>(values[0]);
            else if (name == "--monsters" && ParseList(value, {64}, values)) options.monsters = values[0];
            else if (name == "--items" && ParseList(value, {64}, values)) options.items = values[0];
            else if (name == "--content" && !value.empty()) options.content.push_back(value);
            else if (name == "--walk" && !value.empty()) walk = value;
            else if (name == "--waypoint") ok = ParseWaypoint(options, value, waypointWalks);
            else if (name == "--wait") ok = ParseWait(value, wait);
            else if (name == "--area-stat") ok = ParseAreaStat(options, value);
            else if (name == "--spit" && ParseList(value, {1}, values)) options.spit = values[0] != 0;
            else if (name == "--connections") ok = ParseConnections(value, connections);
            else if (name == "--level" && ParseList(value, {100}, values) && values[0] != 0) options.level = values[0];
            else if (name == "--hit" && ParseList(value, {1000000}, values) && values[0] != 0) options.hit = static_cast<int32_t>(values[0]);
            else if (name == "--strike" && ParseList(value, {1000000}, values)) {
                options.strike = static_cast<int32_t>(values[0]);
                if (options.strike == 0) options.strikeEvery = 0;
            }
            else if (name == "--start" && ParseList(value, {0x7FFFFFFF, 0x7FFFFFFF}, values)) {
                options.startX = static_cast<int32_t>(values[0]);
                options.startY = static_cast<int32_t>(values[1]);
            } else ok = false;
        }
    } catch (const std::invalid_argument&) {
        ok = false;
    }
    if (!ok) return kUsage.Bad();
    if (options.content.empty()) options.content.push_back(DKR_SAMPLE_CONTENT);
    try {
        if (walk) options.walk = WalkMap::Read(*walk);
        // Without waypoints named, the other sample area is the one the start area's leads to.
        if (options.waypoints.empty()) {
            options.waypoints.push_back({options.areaHash == kSampleOutdoorHash ? kSampleDungeonHash : kSampleOutdoorHash,
                                         options.seed + 1, std::nullopt});
        }
        for (WorldOptions::WaypointArea& area : options.waypoints)
            if (const auto file = waypointWalks.find(area.areaHash); file != waypointWalks.end())
                area.walk = WalkMap::Read(file->second);
        LoopbackWorld world(std::move(options), Say);
        // What the world holds is read before the peer starts: its thread changes it (an
        // item picked up, a monster killed) as soon as a client is in.
        std::vector<std::string> holds{"player " + std::to_string(world.PlayerId())};
        for (const uint32_t id : world.MonsterIds()) holds.push_back("monster " + std::to_string(id));
        for (const uint32_t id : world.GroundItemIds()) holds.push_back("item " + std::to_string(id));
        if (world.WaypointId() != 0) holds.push_back("waypoint " + std::to_string(world.WaypointId()));
        const EveningEnd end(connections);
        LoopbackPeer peer([&world] { return world.MakeScript(); }, static_cast<uint16_t>(port), wait, connections,
                          EndedLines(connections));
        Say("listening " + std::to_string(peer.Port()));
        for (const std::string& line : holds) Say(line);
        return Served(peer, connections, end);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "master") return RunMaster(args);
    if (!args.empty() && args[0] == "patch") return RunPatch(args);
    if (args.size() >= 2 && args[0] == "instance" && args[1] == "--world") return RunWorld(args);
    std::string scriptFile;
    uint32_t port = 0;
    uint32_t connections = 1;
    int wait = PeerConnection::kNoLimit;
    bool ok = args.size() >= 3 && (args[0] == "login" || args[0] == "instance");
    for (size_t i = 1; ok && i + 1 < args.size() + 1; i += 2) {
        if (i + 1 >= args.size()) ok = false;
        else if (args[i] == "--script") scriptFile = args[i + 1];
        else if (args[i] == "--port") ok = ParsePort(args[i + 1], port);
        else if (args[i] == "--wait") ok = ParseWait(args[i + 1], wait);
        else if (args[i] == "--connections") ok = ParseConnections(args[i + 1], connections);
        else ok = false;
    }
    if (!ok || scriptFile.empty()) return kUsage.Bad();
    try {
        LoginServerState login;
        InstanceServerState instance;
        // Each connection reads the script anew, its state made afresh: a new key
        // agreement, what the client sent forgotten.
        const auto makeScript = [&, server = args[0]] {
            if (server == "login") {
                login.handshake.Renew();
                return ReadScript(scriptFile, [&](const std::string& word, std::vector<std::string> words, Options& o) {
                    return LoginStep(login, word, std::move(words), o);
                });
            }
            instance = InstanceServerState{};
            return ReadScript(scriptFile, [&](const std::string& word, std::vector<std::string> words, Options& o) {
                return InstanceStep(instance, word, std::move(words), o);
            });
        };
        // A bad script is found before the peer listens.
        makeScript();
        const EveningEnd end(connections);
        LoopbackPeer peer(makeScript, static_cast<uint16_t>(port), wait, connections, EndedLines(connections));
        Say("listening " + std::to_string(peer.Port()));
        return Served(peer, connections, end);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}
