// dkrnet instance HOST PORT --pack PACK --name NAME --ticket T --key-block HEX128
//   [--seconds S] [--frame-ms M]
// plays an instance ticket of one address (HOST a dotted IPv4 address or "localhost")
// into a client world, ticking the session every M ms (16) by the real clock. It prints
// "state <name>" at each change of the session's state, "area <Id> seed <S> tile <H>
// doodad <D>" (decimal) after each area the world loads, and "event <n> <JSON array>"
// for every event the session raises (texts as strings, records as arrays, objects by
// id, items by their type's path, talk rows by their number). It stops once the session failed or after S seconds
// (30), then prints "local player <id>" (0: none came), "stat <id> <value>" for each
// stat the server set on it (in id order, as they were while it was the local player)
// and "error <text>" when the session failed with one.
#include "Instance.h"

#include "Json.h"

#include <algorithm>
#include <chrono>
#include <concepts>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/Application.h"
#include "app/Log.h"
#include "ingame/ClientWorld.h"
#include "items/ItemRegistration.h"
#include "network/instance/InstanceSession.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Stats.h"
#include "objects/registries/ClientComponentFactories.h"
#include "platform/System.h"
#include "support/ToolPack.h"

namespace Dkrnet {

namespace {

// Plays one instance ticket from the command line into a client world and reports what happens as
// lines of text. Instance turns the arguments into options and a single socket address, then ticks
// a session that acts on the world until it fails or time runs out. Output comes from callbacks on
// the session's events, from a wrapper around the terrain generator, and from a state check after
// each tick. The Value functions turn event arguments into JSON by their static type. The wrapper
// finds the real generator through innerGenerator, which has to be set before the wrapper is
// installed.
struct InstanceOptions {
    std::string host, port, pack;
    std::wstring name;
    uint32_t ticket = 0;
    bool haveTicket = false;
    Network::SessionKeyBlock keyBlock;
    bool haveKeyBlock = false;
    uint32_t seconds = 30;
    uint32_t frameMs = 16;
};

// Takes plain decimal digits alone, so signs, spaces and an empty text fail. Ten characters at
// most keep stoull from overflowing, and the limit is tested before narrowing: "4294967296" has
// ten digits but is above 0xFFFFFFFF and is refused. On failure `out` keeps its old value.
bool Whole(const std::string& text, uint32_t limit, uint32_t& out)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long long value = std::stoull(text);
    if (value > limit) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// Reads host and port, then flags strictly in pairs with their values. An unknown flag, a missing
// or empty value, or a value that fails its check makes the whole command bad usage. A repeated
// flag overwrites the earlier one.
bool ParseInstance(const std::vector<std::string>& args, InstanceOptions& o)
{
    if (args.size() < 2) return false;
    o.host = args[0];
    o.port = args[1];
    uint32_t port = 0;
    // The number is only checked here and the text is kept. Instance converts the text again, and
    // this check is what keeps that stoul from throwing and its result within 16 bits.
    if (!Whole(o.port, 65535, port)) return false;
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size() || args[i + 1].empty()) return false;
        const std::string& flag = args[i];
        const std::string& value = args[i + 1];
        std::vector<uint8_t> bytes;
        if (flag == "--pack") o.pack = value;
        else if (flag == "--name") o.name = Platform::WideFromUtf8(value);
        else if (flag == "--ticket" && Whole(value, 0xFFFFFFFFu, o.ticket)) o.haveTicket = true;
        else if (flag == "--key-block" && Platform::BytesFromHex(value, bytes) && bytes.size() == 64) {
            // The condition above lets through exactly 64 bytes, that is 128 hex digits, so the
            // copy has a known length.
            std::copy(bytes.begin(), bytes.end(), o.keyBlock.bytes.begin());
            o.haveKeyBlock = true;
        } else if (flag == "--seconds" && Whole(value, 86400, o.seconds)) continue;
        else if (flag == "--frame-ms" && Whole(value, 10000, o.frameMs) && o.frameMs > 0) continue;
        else return false;
    }
    // Ticket and key block have their own flags because their values cannot show whether they were
    // given: "--ticket 0" is accepted.
    return !o.name.empty() && o.haveTicket && o.haveKeyBlock;
}

// The ticket's one address: a dotted IPv4 address or "localhost".
bool AddressOf(const std::string& host, uint16_t port, Network::SockAddr& out)
{
    // The name is replaced by its dotted form, so no name lookup takes place, and any other host
    // name fails in the number check below.
    const std::string dotted = host == "localhost" ? "127.0.0.1" : host;
    std::array<uint8_t, 4> parts{};
    std::stringstream in(dotted);
    std::string part;
    size_t count = 0;
    while (std::getline(in, part, '.')) {
        uint32_t value = 0;
        // The count is tested before the store, so the fifth part of "1.2.3.4.5" is refused and
        // not written past the array. Whole refuses the empty part in "1..2.3" and anything above
        // 255.
        if (count == 4 || part.size() > 3 || !Whole(part, 255, value)) return false;
        parts[count++] = static_cast<uint8_t>(value);
    }
    // Too few parts end the loop normally, so "10.0.1" is caught only here, with a count of 3.
    if (count != 4) return false;
    out = Network::SockAddr::FromIpv4(parts, port);
    return true;
}

std::string AddressText(const Network::SockAddr& address)
{
    std::wostringstream display;
    Network::WriteSocketAddress(display, address);
    return Json(display.str());
}

// Holds for types whose Fields can be called with a FieldPrinter on a non-const object; Value uses
// it to choose the record format.
template <class T> concept Record = requires(T& record, Network::FieldPrinter& printer) { record.Fields(printer); };

// Declared ahead because Values and Value call each other. Without it, Values would find no Value
// for elements such as plain integers, which have no namespace of their own to search.
template <class T> std::string Value(const T& value);

template <class T> std::string Values(const T& items)
{
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        out += (first ? "" : ",") + Value(item);
        first = false;
    }
    return out + "]";
}

// Gives id, text, leader's name, relation and the members, each member as a pair of relation and
// player name. A member without a player record gets null for the name, so the pair keeps its
// length.
std::string Value(const Network::PartyRecord& party)
{
    return "[" + Json(party.id) + "," + Json(party.text) + "," + Json(party.leaderName) + "," +
           Json(static_cast<uint32_t>(party.relation)) + "," + JsonList(party.members, [](const Network::PartyMember& m) {
               return "[" + Json(static_cast<uint32_t>(m.relation)) + "," +
                      (m.player != nullptr ? Json(m.player->playerName) : std::string("null")) + "]";
           }) + "]";
}

// The ticket without its key block, which stays secret.
std::string Value(const Network::InstanceTicket& ticket)
{
    return "[" + Json(ticket.ticket) + "," + Json(ticket.areaHash) + "," + JsonList(ticket.addresses, AddressText) + "]";
}

// Chooses the format at compile time, and the order of the tests matters: bool is also an integral
// type and would print as 1 or 0 if it came later. What no test claims is treated as a range, so a
// new argument type that cannot be iterated fails to compile.
template <class T> std::string Value(const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return Json(value);
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<uint64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        // A uint8_t is promoted to int here, so 65 prints as 65 and not as the letter A.
        return std::to_string(value);
    } else if constexpr (std::is_same_v<T, float>) {
        // Floats go through the record printer so that they look the same alone as inside a
        // record. The substr drops the first and last characters of its text, which enclose the
        // fields.
        Network::FieldPrinter printer;
        printer.Float(value);
        const std::string text = printer.Text();
        return text.substr(1, text.size() - 2);
    } else if constexpr (std::is_same_v<T, std::wstring>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, std::wstring*>) {
        return value != nullptr ? Json(*value) : "null";
    } else if constexpr (std::is_same_v<T, Game::GameObject*>) {
        return value != nullptr ? Json(value->Id()) : "null";
    } else if constexpr (std::is_same_v<T, const Items::Item*>) {
        return value != nullptr ? Json(value->Path()) : "null";
    } else if constexpr (std::is_same_v<T, Data::RowRef<Data::WorldAreas_Row>>) {
        return value ? Json(value->Id) : "null";
    } else if constexpr (std::is_same_v<T, Data::RowRef<Data::NPCTalk_Row>>) {
        return value ? Json(value->TalkNumber) : "null";
    } else if constexpr (std::is_same_v<T, const Network::KnownPlayerRecord*>) {
        return value != nullptr ? Value(*value) : "null";
    } else if constexpr (std::is_same_v<T, Network::PartyRecord> || std::is_same_v<T, Network::InstanceTicket>) {
        // This does not call itself: for equal matches the plain overloads above win over the
        // template. The branch is needed because Values is defined before those overloads, so
        // elements of a list arrive here in the template first.
        return Value(value);
    } else if constexpr (Record<T>) {
        // Fields is required on a non-const object while `value` is const, so a copy is printed.
        T copy = value;
        Network::FieldPrinter printer;
        printer(copy);
        return printer.Text();
    } else {
        return Values(value);   // vectors and arrays
    }
}

// Flushes after each line, so a program reading through a pipe sees it when it happens and not
// when a buffer fills.
void Line(const std::string& text)
{
    std::cout << text << "\n" << std::flush;
}

// One lambda serves events of any signature. It captures the number by value because it is called
// long after Watch has returned.
template <class... A> void Watch(Utility::CallbackList<A...>& event, int number)
{
    event.AddFixed([number](const A&... args) {
        std::string line = "event " + std::to_string(number) + " [";
        // Arguments are appended left to right with a comma before all but the first: 5 and true
        // on event 7 give "event 7 [5,true]", and an event without arguments gives an empty pair
        // of brackets.
        bool first = true;
        ((line += (first ? "" : ","), line += Value(args), first = false), ...);
        Line(line + "]");
    });
}

// The numbers are written by hand and are part of the output, so renumbering an event changes what
// readers of the lines see. An event raised before this call is not printed.
void WatchAll(Network::InstanceSession& s)
{
    Watch(s.Disconnected, 0), Watch(s.EnteredInstance, 1), Watch(s.InstanceTransfer, 2);
    Watch(s.QuitTimerStarted, 3), Watch(s.Unused4, 4), Watch(s.ChatReceived, 5), Watch(s.LocalPlayerDied, 6);
    Watch(s.WorldPanelRequested, 7), Watch(s.LocalActionStarted, 8), Watch(s.StashPanelRequested, 9);
    Watch(s.SocialPanelRequested, 10), Watch(s.NpcInteractionStarted, 11), Watch(s.NpcInteractionEnded, 12);
    Watch(s.RewardChoiceOffered, 13), Watch(s.PurchaseListReceived, 14), Watch(s.PanelKind2Requested, 15);
    Watch(s.MapDevicePanelRequested, 16), Watch(s.InstanceListReceived, 17), Watch(s.AreaChangeNotice, 18);
    Watch(s.AreaChangeNoticeEnded, 19), Watch(s.GemLevelReady, 20), Watch(s.GemExperienceChanged, 21);
    Watch(s.WeaponSetChanged, 22), Watch(s.ServerFrameTimeReceived, 23), Watch(s.WaypointStateReceived, 24);
    Watch(s.KnownPlayerUpdated, 25), Watch(s.KnownPlayerRemoved, 26), Watch(s.PartyChanged, 27);
    Watch(s.InvitationsChanged, 28), Watch(s.PartyInvitationReceived, 29), Watch(s.PartyJoined, 30);
    Watch(s.PartyLeft, 31), Watch(s.PartyMemberChanged, 32), Watch(s.PublicPartyListReceived, 33);
    Watch(s.PendingPartyUpdated, 34), Watch(s.PendingPartyGone, 35), Watch(s.FriendUpdated, 36);
    Watch(s.FriendRemoved, 37), Watch(s.Unused38, 38), Watch(s.Unused39, 39), Watch(s.TradeRequestUpdated, 40);
    Watch(s.TradeEnded, 41), Watch(s.VoteStateReceived, 42), Watch(s.StashTabUpdated, 43);
    Watch(s.InventoryFullNotice, 44), Watch(s.PvpQueueJoined, 45), Watch(s.PvpQueueCancelled, 46);
    Watch(s.PvpMatchListReceived, 47), Watch(s.PvpMatchStateReceived, 48), Watch(s.PvpMatchEvent, 49);
    Watch(s.ScreenshotKeyQuery, 50), Watch(s.StatusRecordReceived, 51);
}

// Maps the four states by hand; a state added to the session prints as "?" until it gets a case
// here.
const char* StateName(Network::InstanceSession::State state)
{
    switch (state) {
    case Network::InstanceSession::Connecting: return "Connecting";
    case Network::InstanceSession::Failed: return "Failed";
    case Network::InstanceSession::Connected: return "Connected";
    case Network::InstanceSession::InGame: return "InGame";
    }
    return "?";
}

// The terrain generator in place when the verb began: each area is handed on to it and
// printed with the hashes it gave.
InGame::TerrainGenerator innerGenerator = nullptr;

// Stands in for the real generator and passes its hashes back unchanged, so the world gets the
// same result as without the printing. The line comes after the call because the hashes are known
// only then.
InGame::TerrainHashes PrintingGenerator(InGame::ClientWorld& world, const Data::RowRef<Data::WorldAreas_Row>& area,
                                        uint32_t seed)
{
    // With no generator installed at the start, default hashes are printed and returned.
    const InGame::TerrainHashes hashes = innerGenerator != nullptr ? innerGenerator(world, area, seed)
                                                                   : InGame::TerrainHashes{};
    Line("area " + Platform::Utf8FromWide(std::wstring(area->Id)) + " seed " + std::to_string(seed) + " tile " +
         std::to_string(hashes.tile) + " doodad " + std::to_string(hashes.doodad));
    return hashes;
}

// The local player's id and its server-set stats, as last seen.
struct LocalPlayerRecord {
    uint32_t id = 0;
    std::vector<std::pair<Stats::StatId, int32_t>> stats;

    // Called after each tick. While there is no local player it returns early and keeps the last
    // record, so the summary still has the stats of a player that has since gone.
    void Take(const InGame::ClientWorld& world)
    {
        const Game::GameObject* local = world.LocalPlayer();
        if (local == nullptr) return;
        id = local->Id();
        // Cleared before the component is looked up, so a player without client stats does not
        // keep the entries of an earlier one.
        stats.clear();
        if (auto* client = dynamic_cast<Game::ClientStats*>(Game::GetStatsComponent(*local)))
            stats = client->StatList().Entries();
        // Pairs sort by id first, which gives the summary its id order.
        std::sort(stats.begin(), stats.end());
    }
};

}  // namespace

int Instance(const std::vector<std::string>& args, bool& badUsage)
{
    InstanceOptions options;
    Network::SockAddr address;
    // The order matters: the port text reaches stoul only after ParseInstance has accepted it.
    badUsage = !ParseInstance(args, options) ||
               !AddressOf(options.host, static_cast<uint16_t>(std::stoul(options.port)), address);
    if (badUsage) return 2;
    // Standard output carries the verb's lines alone: the log goes to standard error.
    Utility::ConsoleLog log("dkrnet", Platform::ProcessId(), false, std::cerr);
    Utility::SetCurrentLog(&log);
    // Declared after the log and so destroyed before it; the current log never points at a dead
    // object, even when an exception leaves the function.
    struct RestoreLog {
        ~RestoreLog() { Utility::SetCurrentLog(nullptr); }
    } restoreLog;
    // Locals end in reverse order, so the pack outlasts the registrations, the world and the
    // session below.
    const Tools::ProcessPackScope pack(Platform::WideFromUtf8(options.pack));
    const auto items = Items::RegisterItemObjectTypes();
    const auto objects = Game::RegisterObjectTypes();
    // The area's tile objects and the server's objects may be drawn by animated types.
    const Game::AnimatedObjectTypeRegistration animatedTypes;
    const auto clientComponents = Game::InstallClientComponentFactories();
    // Must be read before the wrapper is installed. The other way round, innerGenerator would be
    // the wrapper itself and the first area would recurse without end.
    innerGenerator = InGame::GetTerrainGenerator();
    InGame::SetTerrainGenerator(PrintingGenerator);
    struct Restore {
        ~Restore() { InGame::SetTerrainGenerator(innerGenerator); }
    } restore;

    InGame::ClientWorld world;
    LocalPlayerRecord local;
    std::string error;
    {
        // The session works on the world, so this inner block ends it first, before the summary is
        // printed.
        Network::InstanceSession session(world, std::vector<Network::SockAddr>{address}, options.ticket, options.name,
                                         options.keyBlock);
        WatchAll(session);
        // Starts empty, which equals no state, so the first showState prints the starting state.
        std::optional<Network::InstanceSession::State> shown;
        const auto showState = [&] {
            if (shown == session.GetState()) return;
            shown = session.GetState();
            Line(std::string("state ") + StateName(*shown));
        };
        showState();
        using Clock = std::chrono::steady_clock;
        // A steady clock keeps the limit right when the system time is changed.
        const auto end = Clock::now() + std::chrono::seconds(options.seconds);
        uint64_t last = App::GetTimeMs();
        while (session.GetState() != Network::InstanceSession::Failed && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(options.frameMs));
            const uint64_t now = App::GetTimeMs();
            // The session gets the time that really passed, not the frame length: a 16 ms sleep
            // that took 20 ms is passed on as 20.
            const uint32_t elapsed = static_cast<uint32_t>(now - last);
            last = now;
            session.Tick(now, elapsed);
            // Taken after the tick that fails the session too, since the loop condition is tested
            // only afterwards.
            local.Take(world);
            showState();
        }
        // Copied out because the session is gone when the error line is printed.
        error = Platform::Utf8FromWide(session.ErrorText());
    }
    Line("local player " + std::to_string(local.id));
    for (const auto& [id, value] : local.stats) Line("stat " + std::to_string(id) + " " + std::to_string(value));
    if (!error.empty()) Line("error " + error);
    return 0;
}

}  // namespace Dkrnet
