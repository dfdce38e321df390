// The network command, run as a person runs it, against a peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackLoginServer.h"
#include "app/Sha256.h"
#include "data/TableFixtures.h"
#include "file/PackFile.h"
#include "platform/Socket.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

namespace {

// The path is worked out on the first call and kept for later ones.
TestSupport::ProgramRun Dkrnet(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrnet" / "dkrnet";
    return TestSupport::RunProgram(program, args);
}

// The line that the handshake command prints for an agreed key block, computed from the server's
// side. Call it after the exchange, because the block belongs to the state the peer's script works
// on.
std::string KeyBlockLine(const TestPeers::LoginServerState& state)
{
    return "key block sha256 " + Platform::HexFromBytes(Utility::Sha256(state.handshake.KeyBlock())) + "\n";
}

// The plain key exchange step, with no extra bytes behind the reply. The chunk size is passed on
// to the script.
TestPeers::ScriptStep AwaitKeyExchange(TestPeers::LoginServerState& state, size_t chunk)
{
    return TestPeers::LoginScripts::AwaitKeyExchange(state, true, {}, chunk);
}

}  // namespace

TEST(Dkrnet, AddrPrintsTheThreeTextsOrStopsAtTheFirstError)
{
    const std::string zeros(40, '0');
    struct Case {
        std::string hex;
        int status;
        std::string out, err;
    };
    // Adjacent literals join into one text. In the first row 0200 is family 2 with its low byte
    // first, 17e0 is port 6112 with its high byte first, and c0a80114 is 192.168.1.20. The third
    // row still prints its display text before the host fails, so it has both output and an error;
    // the fourth fails at the display text already.
    const Case cases[] = {
        {"02001" "7e0" "c0a80114" + zeros, 0, "display 192.168.1.20:6112\nhost 192.168.1.20\nport 6112\n", ""},
        {"17001" "7e0" "00000000" "0000000000000000000000000000000" "1" "00000000", 0,
         "display [00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:01]:6112\nhost ::1\nport 6112\n", ""},
        {"00000000" "00000000" + zeros, 1, "display UNSPECIFIED\n",
         "Unsupported SockAddr type when serialising address\n"},
        {"07000000" "00000000" + zeros, 1, "", "Unsupported SockAddr type when serialising address\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        // 56 digits are 28 bytes: 4 for family and port, 4 for the next field and 20 for the rest.
        // It guards against a miscounted row, which would be refused as bad usage.
        ASSERT_EQ(c.hex.size(), 56u);
        const auto run = Dkrnet({"addr", c.hex});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(Dkrnet, BadUsageExitsWithTwo)
{
    // The addr rows separate two faults: 54 zeros are two digits short, while 55 zeros and a g
    // have the right length but one bad digit. The handshake rows cover a missing value, bad hex,
    // a count of zero, a count that is no number and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"addr"}, {"addr", std::string(54, '0')}, {"addr", std::string(55, '0') + "g"}, {"echo", "127.0.0.1"},
        {"ping", "a", "b"},
        {"handshake", "127.0.0.1"}, {"handshake", "127.0.0.1", "1", "--send"}, {"handshake", "h", "1", "--send", "0g"},
        {"handshake", "h", "1", "--expect", "0"}, {"handshake", "h", "1", "--expect", "x"}, {"handshake", "h", "1", "--key", "d"},
    };
    for (const auto& args : cases) {
        const auto run = Dkrnet(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("usage: dkrnet", 0), 0u) << run.err;
    }
}

TEST(Dkrnet, EchoSendsBackEverythingUntilThePeerCloses)
{
    Platform::LoopbackListener listener;
    std::vector<uint8_t> sent(300000);
    // The i / 251 term moves the pattern on by one every 251 bytes, so blocks 256 bytes apart
    // differ and a lost or repeated one shows. For example, byte 250 is 214 and byte 251 is 222, a
    // step of 8 instead of 7.
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::vector<uint8_t> back;
    std::thread peer([&] {
        Platform::Socket socket = listener.Accept(20000);
        // When no client comes, the thread ends here and the join below still returns.
        if (!socket.IsOpen()) return;
        socket.SetNonBlocking(true);
        // Sends and reads at once, so neither side's buffers can stall the other.
        size_t off = 0;
        uint8_t piece[8192];
        bool shut = false;
        for (;;) {
            if (off < sent.size()) {
                // A send may take only part of the rest. off moves by what was taken, and a result
                // of zero or less leaves the same bytes for the next round.
                const int64_t n = socket.Send(sent.data() + off, sent.size() - off);
                if (n > 0) off += static_cast<size_t>(n);
            } else if (!shut) {
                // Ends only the sending direction, so the echo can still come back. Without it the
                // program would go on waiting for input and this loop for the close. shut stays
                // false until the call succeeds, so it is tried again.
                shut = socket.Shutdown(Platform::Socket::Direction::Sending);
            }
            const int64_t got = socket.Receive(piece, sizeof piece);
            // Zero means that the program closed its side, which is the normal way out of the
            // loop.
            if (got == 0) break;
            // With nothing to read, the loop waits only once everything is sent; waiting earlier
            // would hold back the bytes still to go.
            if (got > 0) back.insert(back.end(), piece, piece + got);
            else if (off >= sent.size()) socket.WaitReadable();
        }
    });
    const auto run = Dkrnet({"echo", "127.0.0.1", listener.PortText()});
    // The thread writes back, so it must have ended before the comparison reads it.
    peer.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "echoed 300000 bytes\n");
    EXPECT_EQ(back == sent, true);
}

TEST(Dkrnet, EchoWithNobodyListeningFails)
{
    Platform::LoopbackListener listener;
    // Read while the listener is open; closing it then leaves a port that nobody listens on.
    const std::string port = listener.PortText();
    listener.Close();
    const auto run = Dkrnet({"echo", "127.0.0.1", port});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "unable to connect\n");
}

TEST(Dkrnet, HandshakeTurnsTheCipherOnAndSendsThroughIt)
{
    namespace Scripts = TestPeers::LoginScripts;
    // The same talk is cut in different ways, so a reply that arrives in pieces must give the same
    // result as a whole one.
    for (const size_t chunk : {size_t{0}, size_t{1}, size_t{7}}) {
        SCOPED_TRACE(chunk);
        // Declared before the peer, so it is destroyed after it; the peer's script keeps working
        // on this state.
        TestPeers::LoginServerState state;
        // The 5 of the echo step matches the five bytes of 00010203ff given to --send.
        TestPeers::LoopbackPeer peer({AwaitKeyExchange(state, chunk), Scripts::Echo(5, chunk)});
        const auto run = Dkrnet({"handshake", "127.0.0.1", std::to_string(peer.Port()), "--send", "00010203ff"});
        // An empty text means that the peer's script met no error. Finish also comes before the
        // state is read for the key block line.
        EXPECT_EQ(peer.Finish(), "");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, KeyBlockLine(state) + "received 00010203ff\n");
    }
}

TEST(Dkrnet, HandshakeReadsEncryptedBytesThatCameInTheReplysWrite)
{
    // The server sends five bytes behind its reply in both rows. Without --expect all five are
    // printed; with --expect 3 only the first three are.
    const struct {
        std::vector<std::string> extra;
        std::string received;
    } cases[] = {
        {{}, "deadbeef00"},
        {{"--expect", "3"}, "deadbe"},
    };
    for (const auto& c : cases) {
        TestPeers::LoginServerState state;
        TestPeers::LoopbackPeer peer({TestPeers::LoginScripts::AwaitKeyExchange(state, true, {0xde, 0xad, 0xbe, 0xef, 0})});
        std::vector<std::string> args = {"handshake", "127.0.0.1", std::to_string(peer.Port())};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto run = Dkrnet(args);
        EXPECT_EQ(peer.Finish(), "");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, KeyBlockLine(state) + "received " + c.received + "\n");
    }
}

TEST(Dkrnet, HandshakeWithABadServerValueStopsWithoutSendingMore)
{
    // Together with the all-zero value in the loop, these are 0, 1 and 2^1024 - 1 when read as
    // 128-byte numbers with the high byte first.
    std::vector<uint8_t> one(128, 0), top(128, 0xFF);
    one.back() = 1;
    for (const auto& value : {std::vector<uint8_t>(128, 0), one, top}) {
        TestPeers::LoginServerState state;
        TestPeers::LoopbackPeer peer(TestPeers::LoginScripts::BadKeyExchange(state, value));
        const auto run = Dkrnet({"handshake", "127.0.0.1", std::to_string(peer.Port()), "--send", "0102"});
        EXPECT_EQ(peer.Finish(), "");
        EXPECT_EQ(run.status, 1);
        // Neither a key block line nor a received line may appear, although --send was given: the
        // run has to stop before both.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "General Dovo Failure\n");
    }
}

TEST(Dkrnet, HandshakeUsesTheKeysOfAFolderMadeByTheKeyGenerator)
{
    TestSupport::TempDir dir;
    const auto made = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrkeygen" / "dkrkeygen",
                                              {dir.Path().string()});
    // The rest needs the key files, so the test cannot go on without them.
    ASSERT_EQ(made.status, 0) << made.err;
    for (const bool withKeys : {true, false}) {
        SCOPED_TRACE(withKeys);
        // The server takes its keys from the folder in both rounds; only the client's side
        // changes.
        TestPeers::LoginServerState state(TestPeers::LoginServerKeys::FromFolder(dir.Path()));
        TestPeers::LoopbackPeer peer({AwaitKeyExchange(state, 0)});
        std::vector<std::string> args = {"handshake", "127.0.0.1", std::to_string(peer.Port())};
        if (withKeys) args.insert(args.end(), {"--keys", dir.Path().string()});
        const auto run = Dkrnet(args);
        EXPECT_EQ(peer.Finish(), "");
        // Both rounds end with 0. A client with other keys does not notice the mismatch here, and
        // only the printed hash tells them apart.
        EXPECT_EQ(run.status, 0) << run.err;
        // With the built-in keys the client agrees on another block than this server.
        EXPECT_EQ(run.out.rfind(KeyBlockLine(state), 0) == 0, withKeys) << run.out;
    }
    // No peer is started for this run. The error has to be about the keys, so the folder must be
    // read before a failed connect can end the program.
    const auto missing = Dkrnet({"handshake", "127.0.0.1", "1", "--keys", (dir / "none").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Cannot read the handshake key"), std::string::npos) << missing.err;
}

TEST(Dkrnet, HandshakeWithNobodyListeningFails)
{
    Platform::LoopbackListener listener;
    const std::string port = listener.PortText();
    listener.Close();
    const auto run = Dkrnet({"handshake", "127.0.0.1", port});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Unable to connect to login server.\n");
}

namespace {

// The bundled pack with one world area, "Town", of the hash 1592590337.
class PackWithArea {
public:
    // Writes into a copy, so the pack in the build folder stays unchanged for other tests. dir_ is
    // a member and therefore ready before this body calls path().
    PackWithArea()
    {
        std::filesystem::copy_file(TestSupport::BuildDir() / "Content.dskp", path());
        const Data::TableWriter areas = Data::Testing::AreaRows({{L"Town", kHash}});
        File::PackFile::Open(path().wstring(), true)->WriteFile(L"Data/WorldAreas.dat", areas.Bytes());
    }
    std::filesystem::path path() const { return dir_ / "Content.dskp"; }
    // Used for the table row and again in the ticket, which is how the client can turn the
    // ticket's number into "Town".
    static constexpr uint32_t kHash = 1592590337;

private:
    // Owns the folder with the copied pack, so the object has to outlive each run that is given
    // path().
    TestSupport::TempDir dir_;
};

}  // namespace

TEST(Dkrnet, LoginRunsTheRoadToTheTicketAtEveryChunking)
{
    namespace Scripts = TestPeers::LoginScripts;
    const PackWithArea pack;
    for (const size_t chunk : {size_t{0}, size_t{1}, size_t{5}}) {
        SCOPED_TRACE(chunk);
        TestPeers::LoginServerState state;
        // The four steps follow the client's order: key exchange, login with queue position 4 and
        // result 0, message 15 answered with leagues and characters, and message 8 answered with
        // the ticket.
        TestPeers::LoopbackPeer peer(
            {Scripts::AwaitKeyExchange(state, true, {}, chunk), Scripts::AwaitLogin(state, {4}, 0, chunk),
             Scripts::Await(state, 15,
                            {TestPeers::LeagueList({{u"Standard", u"", 0}, {u"Hard \"x\"", u"", 1}}),
                             TestPeers::CharacterList({{u"Ann", u"Standard", 7, 12, 0, 2}, {u"Bo", u"Hard", 0, 3, 9, 1}}, 1)},
                            chunk),
             Scripts::Await(state, 8, {TestPeers::InstanceTicket(77, PackWithArea::kHash, 6112)}, chunk)});
        const auto run = Dkrnet({"login", "127.0.0.1", std::to_string(peer.Port()), "--pack", pack.path().string(),
                                 "--account", "tester", "--password", "secret", "--play-first"});
        EXPECT_EQ(peer.Finish(), "");
        EXPECT_EQ(run.status, 0) << run.err;
        // The character list carries the selected index 1, so --play-first picks "Bo" and not the
        // first row, "Ann". The quotes in the league name come out escaped.
        EXPECT_EQ(run.out, "ConnectResult \"Connected to login server.\" true\n"
                           "QueuePositionChanged 4\n"
                           "LoginResult 0\n"
                           "LeagueListReceived [[\"Standard\",\"\",0],[\"Hard \\\"x\\\"\",\"\",1]]\n"
                           "CharacterListReceived [[\"Ann\",\"Standard\",7,12,0,2],[\"Bo\",\"Hard\",0,3,9,1]] 1\n"
                           "InstanceTicketReceived [77,1592590337,[\"127.0.0.1:6112\"]] \"Bo\" \"Town\"\n");
        // Comparing the whole list also proves that just one character was asked for.
        EXPECT_EQ(state.requested, std::vector<std::u16string>{u"Bo"});
    }
}

TEST(Dkrnet, LoginEndsWithOneOnAFailureAndCreatesAccounts)
{
    namespace Scripts = TestPeers::LoginScripts;
    const PackWithArea pack;
    const std::vector<std::string> common = {"--pack", pack.path().string(), "--account", "tester"};
    struct Case {
        const char* what;
        // A function and not a finished script, because the steps must refer to the state made for
        // that case's own round.
        std::function<TestPeers::Script(TestPeers::LoginServerState&)> script;
        std::vector<std::string> extra;
        int status;
        std::string out, err;
    };
    const std::string connected = "ConnectResult \"Connected to login server.\" true\n";
    const Case cases[] = {
        {"a refused login",
         [](auto& s) { return TestPeers::Script{Scripts::AwaitKeyExchange(s), Scripts::AwaitLogin(s, {}, 5)}; },
         {"--password", "secret"}, 1, connected + "LoginResult 5\n", ""},
        {"an account created",
         [](auto& s) {
             // The result message with number 18 and code 0 becomes the CreateAccountResult 0
             // line. This case logs on with a digest of 64 hex digits in place of a password.
             return TestPeers::Script{Scripts::AwaitKeyExchange(s, false), Scripts::AwaitPlainCreateAccount(s),
                                      Scripts::Send({TestPeers::ResultMessage(18, 0)})};
         },
         {"--digest", std::string(64, 'a'), "--create-account", "t@example.invalid"}, 0,
         connected + "CreateAccountResult 0\n", ""},
        {"the server closes", [](auto& s) { return TestPeers::Script{Scripts::AwaitKeyExchange(s)}; },
         {"--password", "secret"}, 1, connected + "Disconnected 15\n", ""},
        {"no answer",
         [](auto& s) {
             TestPeers::ScriptStep silence;   // holds the connection open past the time-out
             // Twice the 1 s given to --timeout, so the client's limit runs out while the
             // connection is still open. A peer that closed sooner would lead to the Disconnected
             // line of the case above.
             silence.delayMs = 2000;
             silence.reply = [](TestPeers::PeerConnection&) { return TestPeers::Bytes{}; };
             return TestPeers::Script{Scripts::AwaitKeyExchange(s, false), silence};
         },
         {"--password", "secret", "--timeout", "1"}, 1, "", "Timed out after 1 s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPeers::LoginServerState state;
        // Binds the script to this round's state, which has to live until the peer is gone.
        TestPeers::LoopbackPeer peer(c.script(state));
        std::vector<std::string> args = {"login", "127.0.0.1", std::to_string(peer.Port())};
        args.insert(args.end(), common.begin(), common.end());
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto run = Dkrnet(args);
        // The returned text is not compared here, unlike in the tests above: in the time-out case
        // the client leaves while the peer's script is still in its delay.
        peer.Finish();
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(Dkrnet, LoginBadUsage)
{
    // The rows without a note join two options that exclude each other, a password with a digest
    // of full length and --play with --play-first, or give a time-out that is no number.
    const std::vector<std::vector<std::string>> cases = {
        {"login", "h", "1", "--account", "a", "--password", "p", "--pack"},                // a pack without its path
        {"login", "h", "1", "--pack", "p", "--password", "p"},                             // no account
        {"login", "h", "1", "--pack", "p", "--account", "a"},                              // no password
        {"login", "h", "1", "--pack", "p", "--account", "a", "--digest", "abcd"},          // short digest
        {"login", "h", "1", "--pack", "p", "--account", "a", "--password", "p", "--digest", std::string(64, '0')},
        {"login", "h", "1", "--pack", "p", "--account", "a", "--password", "p", "--play", "x", "--play-first"},
        {"login", "h", "1", "--pack", "p", "--account", "a", "--password", "p", "--timeout", "x"},
    };
    for (const auto& args : cases) {
        const auto run = Dkrnet(args);
        // Host h and port 1 stand for no peer of this test; the status must be 2 for bad usage,
        // not the 1 of a failed connection.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}
