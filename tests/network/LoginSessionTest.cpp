// The login session against the loopback login server over TCP: connecting, the key
// agreement, the requests, the signals and the errors that leave Tick.
#include "network/LoginSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackLoginServer.h"
#include "app/Log.h"
#include "data/TableFixtures.h"
#include "platform/Socket.h"

using Network::LoginSession;
using TestPeers::LoginServerState;
using TestPeers::LoopbackPeer;
namespace Scripts = TestPeers::LoginScripts;

namespace {

// Shared by the table row and the tickets, since the session finds the area by this hash.
constexpr uint32_t kAreaHash = 0x5EED0001;

// Every signal as one line: its name and arguments.
struct SessionRecorder {
    // The handlers are bound to this object's address, so a recorder has to stay where it was
    // constructed.
    explicit SessionRecorder(LoginSession& session)
    {
        session.ConnectResult.Add(this, &SessionRecorder::OnConnect);
        session.Disconnected.Add(this, &SessionRecorder::OnDisconnected);
        session.CharacterListReceived.Add(this, &SessionRecorder::OnCharacters);
        session.LeagueListReceived.Add(this, &SessionRecorder::OnLeagues);
        session.InstanceTicketReceived.Add(this, &SessionRecorder::OnTicket);
        session.QueuePositionChanged.Add(this, &SessionRecorder::OnQueue);
        session.LoginResult.Add(this, &SessionRecorder::OnLogin);
        session.CreateAccountResult.Add(this, &SessionRecorder::OnCreateAccount);
        session.ChangePasswordResult.Add(this, &SessionRecorder::OnChangePassword);
        session.CreateCharacterResult.Add(this, &SessionRecorder::OnCreateCharacter);
        session.DeleteCharacterResult.Add(this, &SessionRecorder::OnDeleteCharacter);
        session.PlayCharacterResult.Add(this, &SessionRecorder::OnPlay);
    }
    void OnConnect(std::wstring text, bool ok) { Put("ConnectResult " + Narrow(text) + (ok ? " true" : " false")); }
    void OnDisconnected(uint8_t code) { Put("Disconnected " + std::to_string(code)); }
    // Writes each character as name/level and then the select index, so one string comparison
    // covers order, contents and selection.
    void OnCharacters(std::vector<Network::CharacterEntry> list, uint32_t select)
    {
        std::string line = "CharacterListReceived";
        for (const auto& c : list) line += " " + Narrow(c.name) + "/" + std::to_string(c.level);
        Put(line + " select " + std::to_string(select));
    }
    void OnLeagues(std::vector<Network::LeagueEntry> list)
    {
        std::string line = "LeagueListReceived";
        for (const auto& l : list) line += " " + Narrow(l.name) + (l.Hardcore() ? "/hardcore" : "");
        Put(line);
    }
    // The area arrives as a table row already resolved from the ticket's hash. Only the number of
    // addresses is recorded, not the addresses themselves.
    void OnTicket(Network::InstanceTicket ticket, std::wstring name, Data::RowRef<Data::WorldAreas_Row> area)
    {
        Put("InstanceTicketReceived " + std::to_string(ticket.ticket) + " " + Narrow(name) + " " + Narrow(area->Id) +
            " " + std::to_string(ticket.addresses.size()));
    }
    void OnQueue(uint32_t ahead) { Put("QueuePositionChanged " + std::to_string(ahead)); }
    void OnLogin(uint8_t code) { Put("LoginResult " + std::to_string(code)); }
    void OnCreateAccount(uint8_t code) { Put("CreateAccountResult " + std::to_string(code)); }
    void OnChangePassword(uint8_t code) { Put("ChangePasswordResult " + std::to_string(code)); }
    void OnCreateCharacter(uint8_t code) { Put("CreateCharacterResult " + std::to_string(code)); }
    void OnDeleteCharacter(uint8_t code) { Put("DeleteCharacterResult " + std::to_string(code)); }
    void OnPlay(uint8_t code) { Put("PlayCharacterResult " + std::to_string(code)); }

    // Cuts every wide character down to a char, which keeps the text intact only for ASCII, as
    // used in these tests.
    static std::string Narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }
    void Put(std::string line) { lines.push_back(std::move(line)); }
    // Matches by prefix, so a test can wait for a signal without knowing its arguments:
    // "LoginResult" is found in "LoginResult 0".
    bool Has(const std::string& prefix) const
    {
        for (const auto& line : lines)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::vector<std::string> lines;
};

// Ticks the session (about a frame a millisecond) until `done` holds or 10 s passed.
bool TickUntil(LoginSession& session, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the first Tick, so one that already holds costs no frame.
    while (!done()) {
        // Bounds a test whose signal does not come; callers turn the false into a failed
        // assertion.
        if (std::chrono::steady_clock::now() > end) return false;
        session.Tick(0, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Ticks until a Tick throws (its text) or 10 s passed (empty).
std::string TickUntilError(LoginSession& session)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        // The first error ends the ticking, so a caller can examine the session just as that error
        // left it.
        try {
            session.Tick(0, 1);
        } catch (const std::exception& e) {
            return e.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "";
}

std::wstring PortOf(const LoopbackPeer& peer)
{
    return std::to_wstring(peer.Port());
}

// The world area table with one area, "Town", of the ticket's hash.
struct OneArea {
    // Has to exist before a ticket arrives; a hash without a row in the table is an error that
    // leaves Tick.
    OneArea() { tables.Put<Data::WorldAreas_Row>(Data::Testing::AreaRows({{L"Town", kAreaHash}})); }
    Data::Testing::Tables tables;
};

// Connects and waits for the key agreement.
void ConnectEncrypted(LoginSession& session, SessionRecorder& recorder, const LoopbackPeer& peer)
{
    // Returns before the outcome is known; the result comes as a signal, which is why the helper
    // ticks. It returns void because the ASSERT macros require that.
    session.ConnectAsync(L"127.0.0.1", PortOf(peer));
    ASSERT_TRUE(TickUntil(session, [&] { return recorder.Has("ConnectResult"); }));
    // Checks the first line and not just any, so no other signal may come before the connect
    // result.
    ASSERT_EQ(recorder.lines.front(), "ConnectResult Connected to login server. true");
    ASSERT_EQ(session.State(), LoginSession::kEncrypted);
}

}  // namespace

TEST(LoginSession, HostCompletionAddsTheDomainToBareNames)
{
    const std::string domain = LoginSession::LoginDomain();
    EXPECT_EQ(domain, ".invalid");
    // The results are in lower case, and names with a dot or a hyphen get no domain. "localhost"
    // stays bare but "LocalHost" becomes "localhost.invalid", so that exemption is compared before
    // the case is changed.
    const struct {
        const wchar_t* host;
        std::string connected;
    } cases[] = {
        {L"test1", "test1" + domain}, {L"Test1", "test1" + domain}, {L"LocalHost", "localhost" + domain},
        {L"localhost", "localhost"},  {L"test1.lan", "test1.lan"},  {L"Gate-1", "gate-1"},
        {L"127.0.0.1", "127.0.0.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoginSession::CompleteHostName(c.host), c.connected);
}

TEST(LoginSession, AFullLoginAtEveryChunkingPassesTheNameWithTheTicket)
{
    OneArea area;
    // Four chunk sizes times two list orders give eight complete logins, each with its own server
    // and session.
    for (const size_t chunk : {size_t{0}, size_t{1}, size_t{3}, size_t{17}}) {
        for (const bool leaguesFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(chunk) + (leaguesFirst ? " leagues first" : ""));
            LoginServerState state;
            const auto characters = TestPeers::CharacterList({{u"Ann", u"Standard", 0, 12}, {u"Bo", u"Hard", 0, 3}}, 1);
            const auto leagues = TestPeers::LeagueList({{u"Standard", u"", 0}, {u"Hard", u"x", 1}});
            std::vector<TestPeers::Bytes> lists = {characters, leagues};
            if (leaguesFirst) std::swap(lists[0], lists[1]);
            // The steps run in this order, so the client's calls below must follow it: the key
            // exchange, the login answered by queue positions 2 and 1 and a result of 0, id 15
            // answered by both lists, and id 8 answered by the ticket.
            LoopbackPeer peer({Scripts::AwaitKeyExchange(state, true, {}, chunk),
                               Scripts::AwaitLogin(state, {2, 1}, 0, chunk),
                               Scripts::Await(state, 15, lists, chunk),
                               Scripts::Await(state, 8, {TestPeers::InstanceTicket(77, kAreaHash, 6112)}, chunk)});
            LoginSession session;
            SessionRecorder recorder(session);
            ConnectEncrypted(session, recorder, peer);
            session.SendLogin(L"tester", Network::DigestPassword(L"secret"));
            ASSERT_TRUE(TickUntil(session, [&] { return recorder.Has("LoginResult"); }));
            // Written straight to the session's stream and then sent. The server holds both lists
            // back until this id 15 arrives.
            Network::IdOnlyMessage(Network::IdOnlyMessage::kCharacterSelectionOpened).Write(*session.Stream());
            session.Stream()->Send(false);
            // Waits for both lists, because either may come first.
            ASSERT_TRUE(TickUntil(session, [&] { return recorder.Has("CharacterList") && recorder.Has("LeagueList"); }));
            session.SendPlayCharacter(L"Bo");
            ASSERT_TRUE(TickUntil(session, [&] { return recorder.Has("InstanceTicket"); }));
            EXPECT_EQ(peer.Finish(), "");
            // The ticket is built from 77, the area hash and a port, without a character name. The
            // "Bo" in the last signal therefore comes from the play request, which the session has
            // to remember until the ticket arrives.
            std::vector<std::string> expected = {
                "ConnectResult Connected to login server. true", "QueuePositionChanged 2", "QueuePositionChanged 1",
                "LoginResult 0", "CharacterListReceived Ann/12 Bo/3 select 1", "LeagueListReceived Standard Hard/hardcore",
                "InstanceTicketReceived 77 Bo Town 1"};
            // Entries 4 and 5 are the two lists; signals follow the order of arrival.
            if (leaguesFirst) std::swap(expected[4], expected[5]);
            EXPECT_EQ(recorder.lines, expected);
            EXPECT_EQ(state.requested, std::vector<std::u16string>{u"Bo"});
            // The list stays with the session: the playing character's league is found by name.
            ASSERT_EQ(session.Characters().size(), 2u);
            ASSERT_NE(session.FindCharacter(L"Bo"), nullptr);
            EXPECT_EQ(session.FindCharacter(L"Bo")->league, L"Hard");
            EXPECT_EQ(session.FindCharacter(L"Ann")->league, L"Standard");
            // Names are compared with their case, so "bo" finds nobody and gives null.
            EXPECT_EQ(session.FindCharacter(L"bo"), nullptr);
        }
    }
}

TEST(LoginSession, EachRequestReachesTheServerAndItsResultItsSignal)
{
    LoginServerState state;
    using TestPeers::ResultMessage;
    // Each result id is one above its request: 4 and 5, 10 and 11, 6 and 7, 8 and 9. The codes 6
    // and 3 differ from 0, so a signal that carried a fixed code would be noticed.
    LoopbackPeer peer({Scripts::AwaitKeyExchange(state), Scripts::Await(state, 4, {ResultMessage(5, 0)}),
                       Scripts::Await(state, 10, {ResultMessage(11, 6)}), Scripts::Await(state, 6, {ResultMessage(7, 0)}),
                       Scripts::Await(state, 8, {ResultMessage(9, 3)})});
    LoginSession session;
    SessionRecorder recorder(session);
    ConnectEncrypted(session, recorder, peer);
    session.SendChangePassword(L"old", L"new");
    // The connect result is line one, so two lines mean the first answer has come. Each request
    // waits for the previous answer because the server handles its steps one at a time.
    ASSERT_TRUE(TickUntil(session, [&] { return recorder.lines.size() == 2; }));
    session.SendCreateCharacter(L"Cy", L"Standard", 4, L"");
    ASSERT_TRUE(TickUntil(session, [&] { return recorder.lines.size() == 3; }));
    session.SendDeleteCharacter(L"Ann");
    ASSERT_TRUE(TickUntil(session, [&] { return recorder.lines.size() == 4; }));
    session.SendPlayCharacter(L"Bo");
    ASSERT_TRUE(TickUntil(session, [&] { return recorder.lines.size() == 5; }));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"ConnectResult Connected to login server. true",
                                                         "ChangePasswordResult 0", "CreateCharacterResult 6",
                                                         "DeleteCharacterResult 0", "PlayCharacterResult 3"}));
    // Changing a password names no character, so four requests leave three names here.
    EXPECT_EQ(state.requested, (std::vector<std::u16string>{u"Cy", u"Ann", u"Bo"}));
}

TEST(LoginSession, AFailedConnectThenAGoodOneAndASecondConnectDiscardsTheFirst)
{
    // Opening a listener and closing it again yields a port that was just free and has nobody
    // listening, so the connection should be refused.
    Platform::LoopbackListener closed;
    const std::wstring closedPort = std::to_wstring(closed.Port());
    closed.Close();
    LoginServerState state;
    // This server expects nothing but the close of its connection, which the second connect below
    // has to cause.
    LoopbackPeer discarded({Scripts::AwaitClose()});
    LoopbackPeer peer({Scripts::AwaitKeyExchange(state)});
    LoginSession session;
    SessionRecorder recorder(session);
    session.ConnectAsync(L"127.0.0.1", closedPort);
    ASSERT_TRUE(TickUntil(session, [&] { return !recorder.lines.empty(); }));
    // A failed connect is reported as a signal and not as an exception, and the session can be
    // used for another attempt.
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"ConnectResult Unable to connect to login server. false"});
    EXPECT_EQ(session.State(), LoginSession::kNotConnected);

    session.ConnectAsync(L"127.0.0.1", PortOf(discarded));
    // No Tick runs between the two calls, so the first attempt is replaced before the session
    // could report on it.
    session.ConnectAsync(L"127.0.0.1", PortOf(peer));
    // The failed connect gave line one. Two lines in all mean that the discarded attempt raised no
    // signal of its own.
    ASSERT_TRUE(TickUntil(session, [&] { return recorder.lines.size() == 2; }));
    EXPECT_EQ(recorder.lines[1], "ConnectResult Connected to login server. true");
    EXPECT_EQ(discarded.Finish(), "");
    EXPECT_EQ(peer.Finish(), "");
}

TEST(LoginSession, ClosesAndServerDisconnectsRaiseDisconnected)
{
    // A close without a message reports code 15, after the login result that came before it. A
    // disconnect message reports its own code, and a second one is still passed on although the
    // session is already disconnected.
    const struct {
        const char* what;
        std::vector<TestPeers::Bytes> sent;
        std::vector<std::string> after;   // the signals after connecting
    } cases[] = {
        {"a close right after the login result", {TestPeers::LoginResult(0)}, {"LoginResult 0", "Disconnected 15"}},
        {"code 4 twice, the second when already disconnected",
         {TestPeers::ResultMessage(14, 4), TestPeers::ResultMessage(14, 4)}, {"Disconnected 4", "Disconnected 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoginServerState state;
        LoopbackPeer peer({Scripts::AwaitKeyExchange(state), Scripts::Send(c.sent)});
        LoginSession session;
        SessionRecorder recorder(session);
        session.ConnectAsync(L"127.0.0.1", PortOf(peer));
        // Waits for the server's end to close, which can happen while messages are still unread.
        // The stream is tested for null first because it may not exist during the first frames.
        ASSERT_TRUE(TickUntil(session, [&] { return session.Stream() && !session.Stream()->Readable(); }));
        // The extra frames let the session take what is left in the stream. They also give a
        // repeated Disconnected time to appear, which the exact comparison below would catch.
        for (int frame = 0; frame < 50; ++frame) session.Tick(0, 16);
        EXPECT_EQ(peer.Finish(), "");
        std::vector<std::string> expected = {"ConnectResult Connected to login server. true"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(recorder.lines, expected);
        EXPECT_EQ(session.State(), LoginSession::kNotConnected);
        // The session has closed its sending side as well, so nothing more can be written to this
        // server.
        EXPECT_FALSE(session.Stream()->Writable());
    }
}

TEST(LoginSession, MessageErrorsLeaveTick)
{
    OneArea area;
    const std::string tooLarge = "Received a packet that is too large to deserialise";
    // The first ticket is well formed and fails only at the area lookup, since 12345 is not the
    // hash in the table. The league count is 65536, far above the 16383 that fit. Id 2 is one the
    // client sends but cannot read.
    const struct {
        const char* what;
        TestPeers::Bytes sent;
        std::string error;
    } cases[] = {
        {"an area the client does not know", TestPeers::InstanceTicket(1, 12345, 1),
         "Area reported by instance does not exist."},
        {"a character count too large", {13, 0xFF, 0xFF, 0xFF, 0xFF}, tooLarge},
        {"a league count too large", {16, 0, 1, 0, 0}, tooLarge},
        {"an id the login connection does not know", {2}, "Unable to deserialise packet with pid 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoginServerState state;
        LoopbackPeer peer({Scripts::AwaitKeyExchange(state), Scripts::Send({c.sent})});
        LoginSession session;
        SessionRecorder recorder(session);
        session.ConnectAsync(L"127.0.0.1", PortOf(peer));
        EXPECT_EQ(TickUntilError(session), c.error);
        // The agreement succeeded before the bad message came. That message must raise no signal,
        // neither its own nor Disconnected.
        EXPECT_EQ(recorder.lines, std::vector<std::string>{"ConnectResult Connected to login server. true"});
    }
}

TEST(LoginSession, AnUnknownAreaIsLoggedAsCritical)
{
    OneArea area;
    // Makes itself the current log and takes itself out again when destroyed, so later tests do
    // not write to an object that is gone. Declared before the session, it also outlives it.
    struct Capture : Utility::LogSink {
        Capture() : LogSink("Capture", 11) { Utility::SetCurrentLog(this); }
        ~Capture() override { Utility::SetCurrentLog(nullptr); }
        void Write(const Utility::LogStamp& stamp, std::wstring_view text) override
        {
            // Lines of other levels are dropped so that ordinary logging cannot disturb the exact
            // comparison.
            if (stamp.level == Utility::LogLevel::Crit) lines.emplace_back(text);
        }
        std::vector<std::wstring> lines;
    } capture;
    LoginServerState state;
    LoopbackPeer peer({Scripts::AwaitKeyExchange(state), Scripts::Send({TestPeers::InstanceTicket(1, 42, 1)})});
    LoginSession session;
    session.ConnectAsync(L"127.0.0.1", PortOf(peer));
    EXPECT_EQ(TickUntilError(session), "Area reported by instance does not exist.");
    // The log line adds the hash in decimal, which the exception's text leaves out.
    EXPECT_EQ(capture.lines, std::vector<std::wstring>{L"Area reported by instance does not exist. Hash was: 42"});
}

TEST(LoginSession, ABadServerKeyLeavesTheConnectionPlainAndSilent)
{
    LoginServerState state;
    // 128 zero bytes encode the value 0, which has the right length but is outside the subgroup,
    // so the derivation fails.
    LoopbackPeer peer(Scripts::BadKeyExchange(state, TestPeers::Bytes(128, 0)));
    {
        // The inner block destroys the session before Finish is called, so its connection is gone
        // by the time the server's outcome is examined.
        LoginSession session;
        SessionRecorder recorder(session);
        session.ConnectAsync(L"127.0.0.1", PortOf(peer));
        EXPECT_EQ(TickUntilError(session), "General Dovo Failure");
        // No filter means the cipher was not turned on, and the empty recorder shows that not even
        // a failed ConnectResult was raised.
        EXPECT_EQ(session.Stream()->Filter(), nullptr);
        EXPECT_TRUE(recorder.lines.empty());
        // The connection is half-closed: a request made now cannot leave in plain.
        EXPECT_EQ(session.State(), LoginSession::kNotConnected);
        session.SendLogin(L"tester", Network::DigestPassword(L"secret"));
    }
    EXPECT_EQ(peer.Finish(), "");
}

TEST(LoginSession, AccountCreationSendsItsRequestInPlainBehindTheKeyExchange)
{
    LoginServerState state;
    LoopbackPeer peer({Scripts::AwaitKeyExchange(state, false), Scripts::AwaitPlainCreateAccount(state),
                       Scripts::Send({TestPeers::ResultMessage(18, 0)})});
    LoginSession session;
    SessionRecorder recorder(session);
    // Connect is used here instead of ConnectAsync because the request follows with no Tick
    // between them. The stream must exist when Connect returns; without one, SendCreateAccount
    // would do nothing.
    session.Connect(L"127.0.0.1", PortOf(peer));
    session.SendCreateAccount(L"newcomer", L"new@example.invalid", Network::DigestPassword(L"pw"));
    ASSERT_TRUE(TickUntil(session, [&] { return recorder.Has("CreateAccountResult"); }));
    // The request went out before any Tick, yet the connect result is still signalled ahead of the
    // account result.
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"ConnectResult Connected to login server. true",
                                                         "CreateAccountResult 0"}));
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(state.accountName, u"newcomer");
    EXPECT_EQ(state.email, u"new@example.invalid");
    const auto digest = Network::DigestPassword(L"pw");
    // The password itself is not sent, so the server can be checked only for the digest.
    EXPECT_EQ(state.passwordDigest, TestPeers::Bytes(digest.begin(), digest.end()));
}

TEST(LoginSession, RequestsWithoutAStreamDoNothing)
{
    LoginSession session;
    SessionRecorder recorder(session);
    // The session has not been connected, so each of these calls has to return without touching a
    // stream.
    session.SendLogin(L"a", {});
    session.SendCreateAccount(L"a", L"b", {});
    session.SendPlayCharacter(L"c");
    session.SendChangePassword(L"a", L"b");
    session.SendCreateCharacter(L"n", L"l", 1, L"");
    session.SendDeleteCharacter(L"n");
    // Tick and HalfClose must accept the same state, since a caller may run them before connecting
    // or without connecting at all.
    session.Tick(0, 1);
    session.HalfClose();
    EXPECT_EQ(session.Stream(), nullptr);
    // The requests are dropped without a signal, so a caller that waits for a result would wait in
    // vain.
    EXPECT_TRUE(recorder.lines.empty());
}
