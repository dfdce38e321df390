// dkrpregame walk run as a person runs it, against a loopback login server in this
// process: what it prints of each kind, its exit status and its errors.
#include "LoopbackLoginServer.h"
#include "data/BackendErrors.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace LoginScripts = TestPeers::LoginScripts;

// The walk starts a sanitized program before it logs in: on a loaded machine that takes
// longer than a peer's usual wait for its client.
constexpr int kAcceptMs = 60000;

// The printed lines by their first word, each kind in its order (lines of different
// kinds may come in either order within one frame).
std::map<std::string, std::vector<std::string>> ByKind(const std::string& out)
{
    // A printed "state InGameState" is filed as "InGameState" under "state". The order within a
    // kind is kept, while the order between kinds is lost on purpose.
    std::map<std::string, std::vector<std::string>> kinds;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        // Without a space, find gives npos and substr(0, npos) takes the whole line, so a one-word
        // line becomes a kind of its own with an empty text.
        kinds[line.substr(0, space)].push_back(space == std::string::npos ? "" : line.substr(space + 1));
    }
    return kinds;
}

}  // namespace

// Each case writes its script to a temporary file, starts the peer that fits it, runs the real
// program to its end and then compares all it printed. The peer lives in this process and the walk
// in another, so they meet only through the port given on the command line and the peer's notes
// can be read here afterwards.
TEST(DkrpregameWalk, PrintsTheStatesLogLinesStatusesAndTicketOfTheWalk)
{
    const std::string logIn = "select LoginFrame.gatewayBox Loopback\n"
                              "type LoginFrame.usernameBox tester\n"
                              "type LoginFrame.passwordBox hunter2\n"
                              "key Enter\n";
    // The server's text for code 2, from the sample content.
    const std::filesystem::path here = std::filesystem::current_path();
    // The text is looked up relative to the working directory, so that is changed for this one
    // call and put back before any program runs.
    std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
    const std::string refused = Platform::Utf8FromWide(Data::GetBackendErrorText(2));
    std::filesystem::current_path(here);
    // server and result only choose the peer for a case; the program is told nothing of them. out
    // has to name every kind of line the walk prints, as the whole map is compared.
    struct Case {
        const char* what;
        bool server;      // a login server that answers (else nothing listens)
        uint8_t result;   // its login result
        std::string script;
        int status;
        std::map<std::string, std::vector<std::string>> out;
        std::string err;   // the last line of standard error, when the walk fails
    };
    // A "state" text is the stack from bottom to top, joined by ">". After close or exit the
    // script ends: the wait of 0.1 behind it would time out with status 1, so status 0 shows that
    // it was never reached.
    const Case cases[] = {
        {"the road to play",
         true,
         0,
         "# the sample gateway, typed account and password\n" + logIn +
             "wait-log Authenticated.\nwait SelectCharacterState 20\n# the lists have come\n"
             "wait-shown SelectCharacterFrame.label_name 20\n"
             "click SelectCharacterFrame.playButton\nwait InGameState 20\nclose\n",
         0,
         {{"state", {"PreGameState>LoginState", "PreGameState>SelectCharacterState",
                     "PreGameState>SelectCharacterState>WaitingState", "InGameState"}},
          {"selected", {"Loopback", "Ann"}},
          {"log", {"Connecting to login server...", "Connected to login server.", "Authenticating user...",
                   "Authenticated."}},
          {"status", {"AtLoginScreen", "AtCharacterSelect"}},
          {"ingame", {"Ann SampleDungeon"}}},
         ""},
        {"a new character from the selection",
         true,
         0,
         logIn +
             "wait-log Authenticated.\nwait SelectCharacterState 20\nwait-shown SelectCharacterFrame.label_name 20\n"
             "click SelectCharacterFrame.createButton\nwait CreateCharacterState 5\n"
             "type cc_main_frame.name_frame.name_textbox Brin\n"
             "select cc_main_frame.combobox_frame.league_combobox Sealed\n"
             "type cc_main_frame.password_frame.password_textbox pw\n"
             "click class_overlay_Dex\nclick cc_main_frame.create_button\nwait InGameState 20\nclose\n",
         0,
         {{"state", {"PreGameState>LoginState", "PreGameState>SelectCharacterState",
                     "PreGameState>SelectCharacterState>CreateCharacterState",
                     "PreGameState>SelectCharacterState>CreateCharacterState>WaitingState", "InGameState"}},
          {"selected", {"Loopback", "Ann", "Brin"}},
          {"log", {"Connecting to login server...", "Connected to login server.", "Authenticating user...",
                   "Authenticated."}},
          {"status", {"AtLoginScreen", "AtCharacterSelect"}},
          {"ingame", {"Brin SampleDungeon"}}},
         ""},
        {"a refused password",
         true,
         2,
         logIn + "wait-log " + refused + "\nclose\n# not reached\nwait SelectCharacterState 0.1\n",
         0,
         {{"state", {"PreGameState>LoginState"}},
          {"selected", {"Loopback"}},
          {"log", {"Connecting to login server...", "Connected to login server.", "Authenticating user...", refused}},
          {"status", {"AtLoginScreen", "FailedAuthentication"}}},
         ""},
        {"no server: the wait times out",
         false,
         0,
         logIn + "wait SelectCharacterState 1.5\n",
         1,
         {{"state", {"PreGameState>LoginState"}},
          {"selected", {"Loopback"}},
          {"log", {"Connecting to login server...", "Unable to connect to login server."}},
          {"status", {"AtLoginScreen"}}},
         "error: line 5: timed out"},
        {"the exit button ends the walk",
         false,
         0,
         "exit\nwait SelectCharacterState 0.1\n",
         0,
         {{"state", {"PreGameState>LoginState"}}, {"selected", {"Loopback"}}, {"status", {"AtLoginScreen"}}},
         ""},
    };
    // The program inherits this process's environment, so a value set by the caller would
    // otherwise reach every walk.
    unsetenv("DUSKREACH_DOCUMENTS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir dir;
        const std::filesystem::path script = dir / "walk.txt";
        // The stream is a temporary, closed at the end of this statement, so the script is wholly
        // on disk before the program opens it.
        std::ofstream(script) << c.script;
        // Made anew for each case and declared before the peer, whose steps write into it, so that
        // it is destroyed after the peer.
        TestPeers::LoginServerState server;
        // Has to be the password that logIn types, or the account and password step would not
        // match the walk.
        server.expectedPassword = u"hunter2";
        // Stays empty in the cases without a server.
        std::optional<TestPeers::LoopbackPeer> peer;
        // The creation case also has a server and a result of 0, so it must be told apart before
        // the next branch would take it. Its script answers the creation (10) with a list whose
        // last played index is 1, Brin, and then expects a play request (8), though the walk never
        // clicks Play.
        if (c.script.find("createButton") != std::string::npos)
            peer.emplace(TestPeers::Script{
                LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
                LoginScripts::Await(server, 15, {TestPeers::CharacterList({{u"Ann", u"Standard"}}, 0),
                                                 TestPeers::LeagueList({{u"Default", u"", 0}, {u"Sealed", u"", 2}})}),
                LoginScripts::Await(server, 10, {TestPeers::ResultMessage(11, 0),
                                                 TestPeers::CharacterList({{u"Ann", u"Standard"}, {u"Brin", u"Sealed"}}, 1)}),
                LoginScripts::Await(server, 8, {TestPeers::InstanceTicket(1, 3, 6112)})},
                0, kAcceptMs);
        else if (c.server && c.result == 0)
            peer.emplace(TestPeers::Script{
                LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, 0),
                LoginScripts::Await(server, 15, {TestPeers::CharacterList({{u"Ann", u"Standard"}}, 0), TestPeers::LeagueList({})}),
                LoginScripts::Await(server, 8, {TestPeers::InstanceTicket(1, 3, 6112)})},
                0, kAcceptMs);
        else if (c.server)
            peer.emplace(TestPeers::Script{LoginScripts::AwaitKeyExchange(server), LoginScripts::AwaitLogin(server, {}, c.result),
                                           LoginScripts::AwaitClose(20000)},
                         0, kAcceptMs);
        // Nothing listens at port 1.
        const std::string port = peer ? std::to_string(peer->Port()) : "1";
        const TestSupport::ProgramRun run = TestSupport::RunProgram(
            TestSupport::BuildDir() / "tools" / "dkrpregame" / "dkrpregame",
            {"walk", script.string(), "--login-port", port, "--pack", (TestSupport::BuildDir() / "Content.dskp").string()});
        // Finish() comes before the checks on server, so the peer is through with its script when
        // its notes are read.
        if (peer) EXPECT_EQ(peer->Finish(), "");
        if (c.script.find("createButton") != std::string::npos) {
            // The name arrives twice: once with the creation and once with the play request that
            // follows it.
            EXPECT_EQ(server.requested, (std::vector<std::u16string>{u"Brin", u"Brin"}));
            EXPECT_EQ(server.createdLeague, u"Sealed");
            // The class chosen by the click on class_overlay_Dex.
            EXPECT_EQ(server.createdClass, 2u);
        }
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(ByKind(run.out), c.out) << run.out;
        // The line feeds on both sides make this a match of a whole line, wherever other output
        // puts it after the first line of standard error.
        if (!c.err.empty()) EXPECT_NE(run.err.find("\n" + c.err + "\n"), std::string::npos) << run.err;
    }
}

// Runs the program with calls it must turn down before the walk begins, and checks the status, the
// first error line and the empty output. No peer is started: port 1 only fills the argument, since
// none of these calls gets as far as a login.
TEST(DkrpregameWalk, RefusesBadUsageAndUnreadableScripts)
{
    TestSupport::TempDir dir;
    const std::filesystem::path good = dir / "good.txt";
    // A script that can be read, so the cases using it fail for their arguments and not for their
    // script.
    std::ofstream(good) << "tick 0\n";
    const std::filesystem::path bad = dir / "bad.txt";
    std::ofstream(bad) << "# fine\n\nkey Enter\njump LoginFrame\n";
    const std::filesystem::path badWait = dir / "bad-wait.txt";
    // The command is known, but "soon" stands where the seconds belong, so the line as a whole is
    // refused.
    std::ofstream(badWait) << "wait-shown SelectCharacterFrame.label_name soon\n";
    // The real pack, given where something else is at fault, so that a bad pack cannot be the
    // reason for the error.
    const std::string pack = (TestSupport::BuildDir() / "Content.dskp").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;   // the first line
    };
    // A bad call prints the usage --help prints.
    const std::string help =
        TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrpregame" / "dkrpregame", {"--help"}).out;
    // Taken from the program itself, so a change in the usage line needs no change in the table.
    // The check below still holds its beginning fixed, or an empty help text would agree with an
    // empty error.
    const std::string usage = help.substr(0, help.find('\n'));
    EXPECT_EQ(usage.rfind("usage: dkrpregame countdown EPOCH... ", 0), 0u) << help;
    // Status 2 stands for a wrong call or a script line that cannot be read, status 1 for a value
    // or file that cannot be used. 70000 is a well-formed number but above 65535, the highest
    // port.
    const Case cases[] = {
        {{"walk", good.string()}, 2, usage},
        {{"walk", good.string(), "--login-port"}, 2, usage},
        {{"walk", good.string(), "--login-port", "1", "--login-port", "2"}, 2, usage},
        {{"walk", good.string(), "--port", "1"}, 2, usage},
        {{"walk", bad.string(), "--login-port", "1", "--pack", pack}, 2, "error: line 4: cannot read \"jump LoginFrame\""},
        {{"walk", badWait.string(), "--login-port", "1", "--pack", pack},
         2,
         "error: line 1: cannot read \"wait-shown SelectCharacterFrame.label_name soon\""},
        {{"walk", good.string(), "--login-port", "70000", "--pack", pack}, 1, "error: 70000"},
        {{"walk", (dir / "missing.txt").string(), "--login-port", "1"}, 1, "error: " + (dir / "missing.txt").string()},
        {{"walk", good.string(), "--login-port", "1", "--pack", (dir / "none.dskp").string()},
         1,
         "error: cannot read the pack " + (dir / "none.dskp").string()},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run =
            TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrpregame" / "dkrpregame", c.args);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err) << testing::PrintToString(c.args);
        // A walk prints its first state at once, so empty output shows that none was begun.
        EXPECT_EQ(run.out, "");
    }
}
