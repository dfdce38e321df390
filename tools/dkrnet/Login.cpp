// dkrnet login HOST PORT --pack PACK --account NAME (--password TEXT | --digest HEX)
//   [--keys DIR] [--play NAME | --play-first] [--create-account EMAIL] [--timeout S]
// drives a login session as the pre-game screens will: on "Connected" it sends the
// login; after a login result of 0 it opens the character selection; once both lists
// are in it plays NAME (else the list's selected character, else the first one) and
// stops at the ticket. With --create-account it connects in place, sends the account
// request right behind the key exchange and waits for its result. Every signal raised
// is one line: its name, then its arguments as JSON values.
#include "Login.h"

#include "Json.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "network/LoginHandshake.h"
#include "network/LoginSession.h"
#include "platform/Text.h"
#include "support/ToolPack.h"

namespace Dkrnet {

namespace {

// Drives a login session by reacting to its signals. Login parses the options, builds the session,
// attaches a Road to it and ticks until the Road has an outcome or time is up. Each Road handler
// prints its signal, and some send the next request, so the sequence lives in the handlers and not
// in the loop. The optional outcome is the only thing the loop reads: empty means carry on, a
// value is the exit status. Account creation is the exception, as Login sends that request itself.
struct Options {
    std::string host, port, pack, keys, play, createAccount;
    std::wstring account;
    std::optional<Network::PasswordDigest> digest;
    bool playFirst = false;
    uint32_t timeoutSeconds = 30;
};

// Walks the words one at a time because "--play-first" stands alone while the other flags take a
// value. A password is turned into its digest at once, and a second password or digest is refused,
// whichever came first.
bool Parse(const std::vector<std::string>& args, Options& o)
{
    if (args.size() < 2) return false;
    o.host = args[0];
    o.port = args[1];
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--play-first") {
            o.playFirst = true;
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) return false;
        // Steps over the value, so that the loop's own increment lands on the next flag.
        const std::string& value = args[++i];
        std::vector<uint8_t> bytes;
        if (flag == "--pack") o.pack = value;
        else if (flag == "--account") o.account = Platform::WideFromUtf8(value);
        else if (flag == "--password" && !o.digest) o.digest = Network::DigestPassword(Platform::WideFromUtf8(value));
        else if (flag == "--digest" && !o.digest && Platform::BytesFromHex(value, bytes) && bytes.size() == 32) {
            // The optional must hold a digest before its elements can be written. The condition
            // above has made sure of 32 bytes, or 64 hex digits.
            o.digest.emplace();
            std::copy(bytes.begin(), bytes.end(), o.digest->begin());
        } else if (flag == "--keys") o.keys = value;
        else if (flag == "--play") o.play = value;
        else if (flag == "--create-account") o.createAccount = value;
        else if (flag == "--timeout" && value.size() < 6 && value.find_first_not_of("0123456789") == std::string::npos)
            o.timeoutSeconds = static_cast<uint32_t>(std::stoul(value));
        else return false;
    }
    // The digest is required here, which is why later code dereferences it without a test. Naming
    // a character and "--play-first" exclude each other.
    return !o.account.empty() && o.digest && !(o.playFirst && !o.play.empty());
}

// Prints every signal and keeps what the road needs.
class Road {
public:
    // Attached before Login connects, so that the connect result is not missed. The session keeps
    // this object's address, so a Road must not be moved or copied.
    Road(Network::LoginSession& session, const Options& options) : session_(session), options_(options)
    {
        session.ConnectResult.Add(this, &Road::OnConnect);
        session.Disconnected.Add(this, &Road::OnDisconnected);
        session.CharacterListReceived.Add(this, &Road::OnCharacters);
        session.LeagueListReceived.Add(this, &Road::OnLeagues);
        session.InstanceTicketReceived.Add(this, &Road::OnTicket);
        session.QueuePositionChanged.Add(this, &Road::OnQueue);
        session.CreateAccountResult.Add(this, &Road::OnCreateAccount);
        session.LoginResult.Add(this, &Road::OnLogin);
        session.ChangePasswordResult.Add(this, &Road::OnChangePassword);
        session.CreateCharacterResult.Add(this, &Road::OnCreateCharacter);
        session.DeleteCharacterResult.Add(this, &Road::OnDeleteCharacter);
        session.PlayCharacterResult.Add(this, &Road::OnPlay);
    }

    std::optional<int> outcome;   // the exit status, once the road has ended

private:
    static void Line(const std::string& text) { std::cout << text << "\n" << std::flush; }
    // A code of 0 leaves the outcome alone, because a step that succeeded is usually not the last
    // one; any other code ends the road with status 1.
    void Result(const char* name, uint8_t code)
    {
        // Widened to pick the number overload: a bare uint8_t converts equally well to bool and
        // would be ambiguous.
        Line(std::string(name) + " " + Json(uint32_t{code}));
        if (code != 0) outcome = 1;
    }

    void OnConnect(std::wstring text, bool ok)
    {
        Line("ConnectResult " + Json(text) + " " + Json(ok));
        // When an account is to be created no login is sent here; Login sends the other request
        // after its own connect.
        if (!ok) outcome = 1;
        else if (options_.createAccount.empty()) session_.SendLogin(options_.account, *options_.digest);
    }
    // A disconnect ends the road with status 1, whatever its code.
    void OnDisconnected(uint8_t code)
    {
        Line("Disconnected " + Json(uint32_t{code}));
        outcome = 1;
    }
    void OnCharacters(std::vector<Network::CharacterEntry> list, uint32_t select)
    {
        Line("CharacterListReceived " + JsonList(list, [](const Network::CharacterEntry& c) {
                 return "[" + Json(c.name) + "," + Json(c.league) + "," + Json(c.value4) + "," + Json(c.level) + "," +
                        Json(c.value12) + "," + Json(uint32_t{c.classIndex}) + "]";
             }) + " " + Json(select));
        // Moved only after printing, since the move empties the list. From here on the optional is
        // set, which marks the list as received even when it has no characters.
        characters_ = std::move(list);
        select_ = select;
        PlayWhenBothListsAreIn();
    }
    void OnLeagues(std::vector<Network::LeagueEntry> list)
    {
        Line("LeagueListReceived " + JsonList(list, [](const Network::LeagueEntry& l) {
                 return "[" + Json(l.name) + "," + Json(l.text) + "," + Json(l.flags) + "]";
             }));
        // A flag is enough, as nothing later needs the leagues themselves.
        leaguesIn_ = true;
        PlayWhenBothListsAreIn();
    }
    void OnTicket(Network::InstanceTicket ticket, std::wstring name, Data::RowRef<Data::WorldAreas_Row> area)
    {
        Line("InstanceTicketReceived [" + Json(ticket.ticket) + "," + Json(ticket.areaHash) + "," +
             JsonList(ticket.addresses,
                      [](const Network::SockAddr& address) {
                          std::wostringstream display;
                          Network::WriteSocketAddress(display, address);
                          return Json(display.str());
                      }) +
             "] " + Json(name) + " " + Json(area->Id));
        // The ticket is the goal of the login road, so this is where it ends with status 0.
        outcome = 0;
    }
    void OnQueue(uint32_t ahead) { Line("QueuePositionChanged " + Json(ahead)); }
    void OnCreateAccount(uint8_t code)
    {
        Result("CreateAccountResult", code);
        // Result sets only failures. A created account is the end of its road, so success has to
        // be set here.
        if (code == 0) outcome = 0;
    }
    void OnLogin(uint8_t code)
    {
        Result("LoginResult", code);
        if (code != 0) return;
        // Write puts the message into the stream and Send passes it on to the socket; the two
        // lists are what the road waits for next.
        Network::IdOnlyMessage(Network::IdOnlyMessage::kCharacterSelectionOpened).Write(*session_.Stream());
        session_.Stream()->Send(false);
    }
    void OnChangePassword(uint8_t code) { Result("ChangePasswordResult", code); }
    void OnCreateCharacter(uint8_t code) { Result("CreateCharacterResult", code); }
    void OnDeleteCharacter(uint8_t code) { Result("DeleteCharacterResult", code); }
    void OnPlay(uint8_t code) { Result("PlayCharacterResult", code); }

    // Called by both list handlers, so the lists may come in either order and the second one
    // triggers the request.
    void PlayWhenBothListsAreIn()
    {
        // The last test stops a list that arrives again from sending a second play request.
        if (!characters_ || !leaguesIn_ || played_) return;
        played_ = true;
        std::wstring name = Platform::WideFromUtf8(options_.play);
        // A name given with "--play" is sent without looking it up in the list; the answer comes
        // back as the play result.
        if (name.empty()) {
            // Tested before the indexing below, which falls back to entry 0 and needs at least one
            // character.
            if (characters_->empty()) throw std::runtime_error("The account has no character to play");
            // The server's index is used only when it is in range: with 3 characters, 1 picks the
            // second and 7 falls back to the first.
            name = (*characters_)[select_ < characters_->size() ? select_ : 0].name;
        }
        session_.SendPlayCharacter(name);
    }

    Network::LoginSession& session_;
    // A reference, so the options must outlive the Road; in Login they are declared before it.
    const Options& options_;
    std::optional<std::vector<Network::CharacterEntry>> characters_;
    uint32_t select_ = 0;
    bool leaguesIn_ = false;
    bool played_ = false;
};

}  // namespace

int Login(const std::vector<std::string>& args, bool& badUsage)
{
    Options options;
    badUsage = !Parse(args, options);
    if (badUsage) return 2;
    const Tools::ProcessPackScope pack(Platform::WideFromUtf8(options.pack));
    // Replaces the handshake keys before the session exists, so its key exchange finds them in
    // place.
    if (!options.keys.empty()) Network::UseHandshakeKeys(Network::ReadHandshakeKeys(options.keys));

    Network::LoginSession session;
    Road road(session, options);
    const std::wstring host = Platform::WideFromUtf8(options.host), port = Platform::WideFromUtf8(options.port);
    // The asynchronous connect reports through ConnectResult, whose handler sends the login. The
    // other branch connects in place because its request is written on the very next line.
    if (options.createAccount.empty()) {
        session.ConnectAsync(host, port);
    } else {
        session.Connect(host, port);
        session.SendCreateAccount(options.account, Platform::WideFromUtf8(options.createAccount), *options.digest);
    }
    // One limit for the whole road, not for each step. The clock starts after an in-place connect,
    // so that connect is not counted.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    while (!road.outcome) {
        if (std::chrono::steady_clock::now() > end) {
            std::cerr << "Timed out after " << options.timeoutSeconds << " s\n";
            return 1;
        }
        // The session gets constant times here, unlike the instance verb, which passes the real
        // clock.
        session.Tick(0, 1);
        // Keeps the loop from using a whole processor core while it waits for the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return *road.outcome;
}

}  // namespace Dkrnet
