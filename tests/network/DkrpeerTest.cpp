// The loopback login server from a shell: a script file run against the real dkrnet.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "data/TableFixtures.h"
#include "file/PackFile.h"
#include "network/TestingMaster.h"
#include "platform/Socket.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

namespace {

const std::filesystem::path& Tool(const char* name)
{
    static std::map<std::string, std::filesystem::path> tools;
    auto& path = tools[name];
    if (path.empty()) path = TestSupport::BuildDir() / "tools" / name / name;
    return path;
}

// What `dkrpeer --help` prints: the text every bad call prints too.
const std::string& PeerUsage()
{
    static const std::string usage = TestSupport::RunProgram(Tool("dkrpeer"), {"--help"}).out;
    return usage;
}

// dkrpeer started in the background with its output in files.
class PeerProcess {
public:
    explicit PeerProcess(const std::string& script, const wchar_t* server = L"login")
    {
        TestSupport::WriteFileText(dir_ / "script.txt", script);
        Start({server, L"--script", (dir_ / "script.txt").wstring()});
    }
    explicit PeerProcess(const std::vector<std::wstring>& arguments) { Start(arguments); }
    // `dkrpeer master` running `input` as its input script.
    struct MasterInput {
        std::string text;
    };
    explicit PeerProcess(const MasterInput& input)
    {
        TestSupport::WriteFileText(dir_ / "input.txt", input.text);
        Start({L"master", L"--input", (dir_ / "input.txt").wstring()});
    }
    // The port from its "listening" line; empty when it ended or said nothing in 20 s.
    std::string Port()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const std::string out = Read("out.txt");
            if (out.rfind("listening ", 0) == 0 && out.back() == '\n') return out.substr(10, out.size() - 11);
            if (process_->Wait(0).finished) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }
    int Finish() { return process_->Wait(30000).exitCode; }
    std::string Read(const char* file) const
    {
        return std::filesystem::exists(dir_ / file) ? TestSupport::ReadFileText(dir_ / file) : "";
    }

private:
    void Start(const std::vector<std::wstring>& arguments)
    {
        process_ = std::make_unique<Platform::ChildProcess>(
            Tool("dkrpeer").wstring(), arguments,
            Platform::ChildProcess::Options{L"", {}, (dir_ / "out.txt").wstring(), (dir_ / "err.txt").wstring()});
    }

    TestSupport::TempDir dir_;
    std::unique_ptr<Platform::ChildProcess> process_;
};

// Polls the link, keeping what it posts to the window in `queued`, until `done` holds
// (at most `ms`); whether it does.
bool PollUntil(Network::TestingMaster& link, Platform::Window& window, std::vector<Platform::Message>& queued,
               const std::function<bool()>& done, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        link.Poll(&window);
        for (Platform::Message m; Platform::PeekMessage(m, true);) queued.push_back(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// The same until `queued` holds `count` messages.
bool PollInto(Network::TestingMaster& link, Platform::Window& window, std::vector<Platform::Message>& queued,
              size_t count)
{
    return PollUntil(link, window, queued, [&] { return queued.size() >= count; });
}

// The two hashes `dkrterrain gen` prints for an area of the pack at a seed, as
// "TILE DOODAD"; empty when it fails.
std::string GeneratedHashes(const std::filesystem::path& pack, const char* area, const char* seed)
{
    const auto run = TestSupport::RunProgram(Tool("dkrterrain"), {"gen", "--pack", pack.string(), "--area", area,
                                                                   "--seed", seed});
    const auto value = [&](const std::string& label) {
        const size_t at = run.out.find(label);
        if (at == std::string::npos) return std::string();
        const size_t start = at + label.size();
        return run.out.substr(start, run.out.find('\n', start) - start);
    };
    const std::string tile = value("\nTile hash: "), doodad = value("\nDoodad hash: ");
    if (run.status != 0 || tile.empty() || doodad.empty()) return "";
    return tile + " " + doodad;
}

}  // namespace

TEST(Dkrpeer, AScriptFilePlaysTheLoginServerForDkrnet)
{
    TestSupport::TempDir dir;
    std::filesystem::copy_file(TestSupport::BuildDir() / "Content.dskp", dir / "Content.dskp");
    File::PackFile::Open((dir / "Content.dskp").wstring(), true)
        ->WriteFile(L"Data/WorldAreas.dat", Data::Testing::AreaRows({{L"Town", 99}}).Bytes());

    PeerProcess peer("# a plain login\n"
                     "key-exchange chunk=1\n"
                     "login account=ann password=pw queue=2\n"
                     "\n"
                     "select characters=Ann:Standard:12:3,Bo:Hard:2:1 leagues=Standard:0,Hard:1 select=1 leagues-first\n"
                     "play ticket=5 area=99 port=7000\n");
    const std::string port = peer.Port();
    ASSERT_FALSE(port.empty()) << peer.Read("err.txt");
    const auto run = TestSupport::RunProgram(Tool("dkrnet"), {"login", "127.0.0.1", port, "--pack", (dir / "Content.dskp").string(),
                                                              "--account", "ann", "--password", "pw", "--play-first"});
    EXPECT_EQ(peer.Finish(), 0) << peer.Read("err.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "ConnectResult \"Connected to login server.\" true\n"
                       "QueuePositionChanged 2\n"
                       "LoginResult 0\n"
                       "LeagueListReceived [[\"Standard\",\"\",0],[\"Hard\",\"\",1]]\n"
                       "CharacterListReceived [[\"Ann\",\"Standard\",0,12,0,3],[\"Bo\",\"Hard\",0,2,0,1]] 1\n"
                       "InstanceTicketReceived [5,99,[\"127.0.0.1:7000\"]] \"Bo\" \"Town\"\n");
}

// A person's evening: a mistyped password is answered with its error and the connection
// closed, and the next connections are served from the script's start, each with a new
// key agreement; a ticket without an area names SampleDungeon, which the sample pack has.
TEST(Dkrpeer, ALoginServerRefusesAWrongPasswordAndServesTheNextConnections)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileText(dir / "script.txt", "key-exchange\nlogin account=ann password=pw\n"
                                                   "select characters=Bo:Standard:5:1 leagues=Standard:0 select=0\n"
                                                   "play ticket=5 port=7000\n");
    PeerProcess evening({L"login", L"--script", (dir / "script.txt").wstring(), L"--connections", L"3"});
    const std::string port = evening.Port();
    ASSERT_FALSE(port.empty()) << evening.Read("err.txt");
    const std::string pack = (TestSupport::BuildDir() / "Content.dskp").string();
    const std::string played = "ConnectResult \"Connected to login server.\" true\nLoginResult 0\n"
                               "CharacterListReceived [[\"Bo\",\"Standard\",0,5,0,1]] 0\n"
                               "LeagueListReceived [[\"Standard\",\"\",0]]\n"
                               "InstanceTicketReceived [5,3,[\"127.0.0.1:7000\"]] \"Bo\" \"SampleDungeon\"\n";
    struct Visit {
        const char* password;
        int status;
        std::string out;
    };
    const Visit visits[] = {
        {"typo", 1, "ConnectResult \"Connected to login server.\" true\nLoginResult 1\n"},
        {"pw", 0, played},
        {"pw", 0, played},
    };
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.password);
        const auto run = TestSupport::RunProgram(Tool("dkrnet"), {"login", "127.0.0.1", port, "--pack", pack, "--account",
                                                                  "ann", "--password", visit.password, "--play-first"});
        EXPECT_EQ(run.status, visit.status) << run.err;
        EXPECT_EQ(run.out, visit.out);
    }
    EXPECT_EQ(evening.Finish(), 0) << evening.Read("err.txt");
    EXPECT_EQ(evening.Read("out.txt"), "listening " + port + "\nrefused another password\nplay Bo\nplay Bo\n");
}

TEST(Dkrpeer, AScriptFileAnswersAnAccountRequest)
{
    for (const char* result : {"0", "3"}) {
        SCOPED_TRACE(result);
        PeerProcess peer(std::string("key-exchange reply=no\ncreate-account result=") + result + "\n");
        const std::string port = peer.Port();
        ASSERT_FALSE(port.empty()) << peer.Read("err.txt");
        const auto run = TestSupport::RunProgram(
            Tool("dkrnet"), {"login", "127.0.0.1", port, "--pack", (TestSupport::BuildDir() / "Content.dskp").string(),
                             "--account", "tester", "--digest", std::string(64, 'a'), "--create-account", "t@example.invalid"});
        EXPECT_EQ(peer.Finish(), 0) << peer.Read("err.txt");
        EXPECT_EQ(run.out, std::string("ConnectResult \"Connected to login server.\" true\nCreateAccountResult ") + result + "\n")
            << run.err;
    }
}

TEST(Dkrpeer, AScriptFilePlaysTheInstanceServerForDkrnet)
{
    // The sample pack's first area (hash 1), generated by the game's own terrain driver:
    // the area line and message 40 carry the hashes that the terrain command prints.
    TestSupport::TempDir dir;
    std::filesystem::copy_file(TestSupport::BuildDir() / "Content.dskp", dir / "Content.dskp");
    const std::string hashes = GeneratedHashes(dir / "Content.dskp", "SampleArea", "5");
    ASSERT_FALSE(hashes.empty());
    ASSERT_NE(hashes, "0 0");

    PeerProcess peer("# the ticket's login, cut at every byte\n"
                     "login name=Wren ticket=4242 area=1 seed=5 stats=5:50 chunk=1\n"
                     "hashes object=7 stats=10:100,3:30 chunk=1\n"
                     "ping\n"
                     "stats stats=3:33,12:120\n"
                     "disconnect reason=4\n",
                     L"instance");
    const std::string port = peer.Port();
    ASSERT_FALSE(port.empty()) << peer.Read("err.txt");
    std::string keys;
    for (int i = 0; i < 64; ++i) keys += "0123456789abcdef"[i / 16] + std::string(1, "0123456789abcdef"[i % 16]);
    const auto run = TestSupport::RunProgram(
        Tool("dkrnet"), {"instance", "127.0.0.1", port, "--pack", (dir / "Content.dskp").string(), "--name", "Wren",
                         "--ticket", "4242", "--key-block", keys, "--seconds", "20", "--frame-ms", "2"});
    EXPECT_EQ(peer.Finish(), 0) << peer.Read("err.txt");
    EXPECT_NE(peer.Read("out.txt").find("\nhashes " + hashes + "\n"), std::string::npos) << peer.Read("out.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string error = "That character name is already taken.";   // the sample pack's text of code 4
    const std::string tile = hashes.substr(0, hashes.find(' ')), doodad = hashes.substr(hashes.find(' ') + 1);
    EXPECT_EQ(run.out, "state Connecting\n"
                       "state Connected\n"
                       "area SampleArea seed 5 tile " + tile + " doodad " + doodad + "\n"
                       "event 1 []\n"
                       "state InGame\n"
                       "event 0 [\"" + error + "\"]\n"
                       "state Failed\n"
                       "local player 7\n"
                       "stat 3 33\n"
                       "stat 10 100\n"
                       "stat 12 120\n"
                       "error " + error + "\n");
}

TEST(Dkrpeer, BadScriptsAndBadUsage)
{
    const struct {
        const char* script;
        std::string error;
    } cases[] = {
        {"key-exchange\nbogus\n", ":2: cannot read \"bogus\"\n"},
        {"login queue=x\n", ":1: cannot read \"x\"\n"},
        {"play colour=red\n", ":1: cannot read \"colour\"\n"},
        {"request 5\n", ":1: cannot read \"5\"\n"},
        {"key-exchange reply=no\ncreate-account result=256\n", ":2: cannot read \"256\"\n"},
    };
    const struct {
        const char* script;
        std::string error;
    } instanceCases[] = {
        {"login key-block=00\n", ":1: cannot read \"00\"\n"},
        {"hashes stats=1\n", ":1: cannot read \"1\"\n"},
        // A stash tab name the client would refuse: empty, or longer than 31 units.
        {"hashes stash=Ore,,Maps\n", ":1: cannot read \"\"\n"},
        {"hashes stash=abcdefghijklmnopqrstuvwxyz012345\n", ":1: cannot read \"abcdefghijklmnopqrstuvwxyz012345\"\n"},
        {"ping colour=red\n", ":1: cannot read \"colour\"\n"},
        {"key-exchange\n", ":1: cannot read \"key-exchange\"\n"},
    };
    for (const auto& c : instanceCases) {
        TestSupport::TempDir dir;
        TestSupport::WriteFileText(dir / "s.txt", c.script);
        const auto run = TestSupport::RunProgram(Tool("dkrpeer"), {"instance", "--script", (dir / "s.txt").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, (dir / "s.txt").string() + c.error);
    }
    for (const auto& c : cases) {
        TestSupport::TempDir dir;
        TestSupport::WriteFileText(dir / "s.txt", c.script);
        const auto run = TestSupport::RunProgram(Tool("dkrpeer"), {"login", "--script", (dir / "s.txt").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, (dir / "s.txt").string() + c.error);
    }
    ASSERT_EQ(PeerUsage().rfind("usage: dkrpeer master ", 0), 0u) << PeerUsage();
    EXPECT_NE(PeerUsage().find("\n       dkrpeer instance --world "), std::string::npos) << PeerUsage();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"login"}, {"login", "--script"}, {"login", "--port", "1"}, {"login", "--script", "s", "--port", "x"},
             {"serve", "--script", "s"}, {"login", "--script", "s", "--wait", "0"},
             {"login", "--script", "s", "--wait", "1s"}, {"instance", "--script", "s", "--wait", "86400001"}}) {
        const auto run = TestSupport::RunProgram(Tool("dkrpeer"), args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, PeerUsage());
    }
    // The world's options: each bad one is bad usage, before anything listens.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--class", "7"}, {"--monsters", "x"}, {"--items", "65"}, {"--key-block", "00"}, {"--start", "1"},
             {"--hit", "0"}, {"--name", ""}, {"--seed"}, {"--colour", "red"}, {"--area-stat", "1042"},
             {"--area-stat", "65536=1"}, {"--area-stat", "1042=1", "--area-stat", "1042=0"}}) {
        std::vector<std::string> world{"instance", "--world"};
        world.insert(world.end(), args.begin(), args.end());
        const auto run = TestSupport::RunProgram(Tool("dkrpeer"), world);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(run.err, PeerUsage()) << args[0];
    }
    // Content without the sample class's type: a failure that names it.
    TestSupport::TempDir empty;
    const auto run = TestSupport::RunProgram(Tool("dkrpeer"), {"instance", "--world", "--content", empty.Path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "the content has no object type Metadata/Characters/Character.ot\n");
}

// Without --wait the peers wait for a person at the client as long as it takes; with it,
// a wait that runs out ends the peer, saying what it waited for. Each limit here only
// has to run out: nothing is sent.
TEST(Dkrpeer, AWaitLimitEndsThePeerWithWhatItWaitedFor)
{
    const struct {
        std::vector<std::wstring> arguments;
        bool connect;
        std::string error;
    } cases[] = {
        {{L"login", L"--wait", L"300"}, true, "step 0: awaiting message 1: no bytes from the client within 300 ms (had 0 of 1)\n"},
        {{L"instance", L"--wait", L"2000"}, false, "step 0: no client connected within 2 s\n"},
        {{L"master", L"--wait", L"300"}, false, "no client connected within 300 ms\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        TestSupport::TempDir dir;
        TestSupport::WriteFileText(dir / "s.txt", c.arguments[0] == L"login" ? "key-exchange\n" : "login\n");
        std::vector<std::wstring> arguments = c.arguments;
        if (c.arguments[0] != L"master") arguments.insert(arguments.begin() + 1, {L"--script", (dir / "s.txt").wstring()});
        PeerProcess peer(arguments);
        const std::string port = peer.Port();
        ASSERT_FALSE(port.empty()) << peer.Read("err.txt");
        Platform::Socket socket;
        if (c.connect) socket = Platform::ConnectTcp("127.0.0.1", port, true, 5000);
        EXPECT_EQ(peer.Finish(), 1);
        EXPECT_EQ(peer.Read("err.txt"), c.error);
    }
}

// An await-file step holds what comes after it until whoever drives the peer makes the
// file (a walk's server line at its place); without the file, its limit ends the peer.
TEST(Dkrpeer, AnAwaitFileStepHoldsTheScriptUntilItsFileComes)
{
    TestSupport::TempDir dir;
    const std::filesystem::path gate = dir / "gate";
    TestSupport::WriteFileText(dir / "s.txt", "await-file " + gate.string() + "\nsend 05\n");
    PeerProcess peer(std::vector<std::wstring>{L"login", L"--script", (dir / "s.txt").wstring()});
    const std::string port = peer.Port();
    ASSERT_FALSE(port.empty()) << peer.Read("err.txt");
    Platform::Socket socket = Platform::ConnectTcp("127.0.0.1", port, true, 5000);
    ASSERT_TRUE(socket.IsOpen());
    // Nothing before the file.
    EXPECT_EQ(socket.WaitReadable(500), Platform::kSocketTimedOut);
    TestSupport::WriteFileText(gate, "");
    ASSERT_EQ(socket.WaitReadable(20000), 0);
    uint8_t byte = 0;
    ASSERT_EQ(socket.Receive(&byte, 1), 1);
    EXPECT_EQ(byte, 0x05);
    socket.Close();
    EXPECT_EQ(peer.Finish(), 0) << peer.Read("err.txt");

    TestSupport::WriteFileText(dir / "never.txt", "await-file " + (dir / "never").string() + " within=300\n");
    PeerProcess waiting(std::vector<std::wstring>{L"login", L"--script", (dir / "never.txt").wstring()});
    const std::string second = waiting.Port();
    ASSERT_FALSE(second.empty()) << waiting.Read("err.txt");
    Platform::Socket client = Platform::ConnectTcp("127.0.0.1", second, true, 5000);
    EXPECT_EQ(waiting.Finish(), 1);
    EXPECT_EQ(waiting.Read("err.txt"), "step 0: no file " + (dir / "never").string() + " within 300 ms\n");
}

TEST(Dkrpeer, MasterPrintsWhatTheLinkSaysAndInjectsAfterTheFirstFrame)
{
    PeerProcess master(std::vector<std::wstring>{L"master", L"--send-key", L"1,1,65", L"--click", L"100,200"});
    const std::string port = master.Port();
    ASSERT_FALSE(port.empty()) << master.Read("err.txt");
    Platform::ClearMessageQueue();
    Platform::Window window(L"own", 800, 600);
    {
        Network::TestingMaster link(L"127.0.0.1:" + std::wstring(port.begin(), port.end()));
        ASSERT_NE(link.Stream(), nullptr);
        link.SendStatus(L"StartupTime", L"12");
        link.SendStatus(L"EnterFrameLoop", L"");
        link.SendStatus(L"PerformanceStats", L"16.5 \"a\\b\" \x00e9");
        std::vector<Platform::Message> queued;
        PollInto(link, window, queued, 4);
        ASSERT_EQ(queued.size(), 4u);
        EXPECT_EQ(queued[0].message, Platform::WM_KEYDOWN);
        EXPECT_EQ(queued[0].wParam, 65u);
        EXPECT_EQ(queued[3].message, Platform::WM_LBUTTONUP);
        EXPECT_EQ(queued[3].lParam, 200 * 65536 + 100);
    }
    EXPECT_EQ(master.Finish(), 0) << master.Read("err.txt");
    EXPECT_EQ(master.Read("out.txt"), "listening " + port + "\n" + "hello " + std::to_string(Platform::ProcessId()) +
                                          "\nstatus StartupTime \"12\"\nstatus EnterFrameLoop \"\"\n"
                                          "status PerformanceStats \"16.5 \\\"a\\\\b\\\" \\u00e9\"\n");
    Platform::SetKeyboardState({});
}

TEST(Dkrpeer, MasterRunsAnInputScriptAtTheStatusesItWaitsFor)
{
    TestSupport::TempDir dir;
    const std::filesystem::path picture = dir / "shot.png";
    TestSupport::WriteFileText(dir / "input.txt", "# typed, clicked, then Enter until the screen moves on\n"
                                                  "after EnterFrameLoop\ntype aB!\nclick 3,4\n"
                                                  "after Ready\nkey 0,1,13\nwait 5\nuntil Done 20\n"
                                                  "shot " + picture.string() + "\n");
    PeerProcess master(std::vector<std::wstring>{L"master", L"--input", (dir / "input.txt").wstring()});
    const std::string port = master.Port();
    ASSERT_FALSE(port.empty()) << master.Read("err.txt");
    Platform::ClearMessageQueue();
    Platform::Window window(L"own", 800, 600);
    // Larger than one part of the link.
    std::vector<uint8_t> png(70000);
    for (size_t i = 0; i < png.size(); ++i) png[i] = static_cast<uint8_t>(i * 7 + i / 256);
    {
        Network::TestingMaster link(L"127.0.0.1:" + std::wstring(port.begin(), port.end()));
        ASSERT_NE(link.Stream(), nullptr);
        std::vector<Platform::Message> queued;
        const auto pollUntil = [&](const std::function<bool()>& done, int ms = 20000) {
            return PollUntil(link, window, queued, done, ms);
        };
        // Nothing comes before the status the script waits for.
        link.SendStatus(L"Loading", L"");
        ASSERT_FALSE(pollUntil([&] { return !queued.empty(); }, 300));
        link.SendStatus(L"EnterFrameLoop", L"");
        // The lines up to the next wait come in one write, so one poll brings them all:
        // the client takes them in one frame and reports them once.
        ASSERT_TRUE(pollUntil([&] { return !queued.empty(); }));
        ASSERT_EQ(queued.size(), 9u);
        EXPECT_TRUE(link.TakeInputTaken());
        EXPECT_FALSE(link.TakeInputTaken());
        const struct {
            uint32_t message;
            Platform::WPARAM key;
            bool shift;
        } typed[] = {{Platform::WM_KEYDOWN, 'A', false}, {Platform::WM_KEYUP, 'A', false},
                     {Platform::WM_KEYDOWN, 'B', true},  {Platform::WM_KEYUP, 'B', true},
                     {Platform::WM_KEYDOWN, '1', true},  {Platform::WM_KEYUP, '1', true}};
        for (size_t i = 0; i < std::size(typed); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(queued[i].message, typed[i].message);
            EXPECT_EQ(queued[i].wParam, typed[i].key);
            if (typed[i].message == Platform::WM_KEYDOWN) EXPECT_EQ(queued[i].shift, typed[i].shift);
        }
        EXPECT_EQ(queued[8].message, Platform::WM_LBUTTONUP);
        EXPECT_EQ(queued[8].lParam, 4 * 65536 + 3);
        // Enter again and again until "Done", then no more.
        const auto enters = [&] {
            return std::count_if(queued.begin(), queued.end(), [](const Platform::Message& m) {
                return m.message == Platform::WM_KEYDOWN && m.wParam == 13;
            });
        };
        link.SendStatus(L"Ready", L"");
        ASSERT_TRUE(pollUntil([&] { return enters() >= 3; }));
        link.SendStatus(L"Done", L"");
        ASSERT_TRUE(pollUntil([&] { return link.PictureRequested(); }));
        const auto afterDone = enters();
        EXPECT_LE(afterDone, 4);   // at most one already on its way
        link.SendPicture(png);
        EXPECT_FALSE(link.PictureRequested());
        pollUntil([] { return false; }, 200);
        EXPECT_EQ(enters(), afterDone);
    }
    EXPECT_EQ(master.Finish(), 0) << master.Read("err.txt");
    EXPECT_EQ(TestSupport::ReadFileBytes(picture), png);
    EXPECT_EQ(master.Read("out.txt").find("status Done \"\"\n") != std::string::npos, true);
    Platform::SetKeyboardState({});
}

// A query line asks the client about a control; its answer comes back as the status
// "Control", from the answerer the program gives the link (without one: "none"). With a
// time it asks again after each "none" until the control is shown, one question out at
// a time: those answers print as polled, answers about other controls are not its own,
// and the lines behind it wait for the control (a key pressed once a list has come).
TEST(Dkrpeer, MasterAsksAboutAControl)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileText(dir / "input.txt",
                               "after EnterFrameLoop\nquery loginButton\nquery other\nquery label_name 10\nkey 0,1,13\n");
    PeerProcess master(std::vector<std::wstring>{L"master", L"--input", (dir / "input.txt").wstring()});
    const std::string port = master.Port();
    ASSERT_FALSE(port.empty()) << master.Read("err.txt");
    Platform::ClearMessageQueue();
    Platform::Window window(L"own", 800, 600);
    const std::vector<std::wstring> all{L"loginButton", L"other", L"label_name", L"label_name", L"label_name"};
    std::vector<std::wstring> asked, askedAtTheKey;
    {
        Network::TestingMaster link(L"127.0.0.1:" + std::wstring(port.begin(), port.end()));
        ASSERT_NE(link.Stream(), nullptr);
        link.SetControlQuery([&asked](const std::wstring& name) {
            asked.push_back(name);
            if (name == L"loginButton") return name + L" 10 20 110 44 0 login";
            // The list's row comes with the third question.
            if (name == L"label_name" && std::count(asked.begin(), asked.end(), name) >= 3) return name + L" 1 2 3 4 0 Ann";
            return name + L" none";
        });
        link.SendStatus(L"EnterFrameLoop", L"");
        std::vector<Platform::Message> queued;
        ASSERT_TRUE(PollUntil(link, window, queued, [&] {
            if (queued.empty()) askedAtTheKey = asked;
            return !queued.empty();
        })) << "no key after the answers";
        EXPECT_EQ(queued[0].message, Platform::WM_KEYDOWN);
        EXPECT_EQ(askedAtTheKey, all) << "the key came before the control was shown";
    }
    EXPECT_EQ(asked, all);
    EXPECT_EQ(master.Finish(), 0) << master.Read("err.txt");
    const std::string out = master.Read("out.txt");
    EXPECT_NE(out.find("status Control \"loginButton 10 20 110 44 0 login\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status Control \"other none\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("polled Control \"label_name none\"\npolled Control \"label_name none\"\n"
                       "status Control \"label_name 1 2 3 4 0 Ann\"\n"),
              std::string::npos)
        << out;
    Platform::SetKeyboardState({});
}

// The wheel, the drag, the foreground and the object lines reach the client's link as
// the platform's own input: the wheel where the click left the mouse, the drag's button
// held to its end; an object line acts where the last world view (or the character's
// resting view) shows the object, moved by its offset: a click there, or the mouse moved
// there alone; a control line clicks the middle of the control where the answer about it
// placed it, or its offset from the control's top-left corner.
TEST(Dkrpeer, MasterTurnsTheWheelDragsSetsTheForegroundAndActsOnObjects)
{
    PeerProcess master(PeerProcess::MasterInput{"after EnterFrameLoop\nclick 3,4\nwheel -2\nforeground 0\n"
                                                "drag 10,20,50,60\nforeground 1\n"
                                                "after WorldView\nclick-object 7 2 -3\nafter PlayerIdle\n"
                                                "point-object 8\nquery panel 250\nclick-control panel\n"
                                                "click-control panel 5 6\n"});
    const std::string port = master.Port();
    ASSERT_FALSE(port.empty()) << master.Read("err.txt");
    Platform::ClearMessageQueue();
    Platform::Window window(L"own", 800, 600);
    window.SetForeground(false);
    {
        Network::TestingMaster link(L"127.0.0.1:" + std::wstring(port.begin(), port.end()));
        ASSERT_NE(link.Stream(), nullptr);
        link.SetControlQuery([](const std::wstring& name) { return name + L" 40 60 140 100 0"; });
        std::vector<Platform::Message> queued;
        link.SendStatus(L"EnterFrameLoop", L"");
        PollInto(link, window, queued, 4 + 3 + Platform::kDragMoves);
        for (int i = 0; i < 500 && !window.IsForeground(); ++i) {
            link.Poll(&window);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(queued.size(), 4u + 3u + Platform::kDragMoves);
        EXPECT_EQ(queued[3].message, Platform::WM_MOUSEWHEEL);
        EXPECT_EQ(static_cast<int16_t>(static_cast<uint16_t>(queued[3].wParam >> 16)), -240);
        const Platform::Point screen = window.ClientToScreen({3, 4});
        EXPECT_EQ(queued[3].lParam, Platform::PackPoint(screen.x, screen.y));
        EXPECT_EQ(queued[5].message, Platform::WM_LBUTTONDOWN);
        EXPECT_EQ(queued[5].lParam, Platform::PackPoint(10, 20));
        EXPECT_EQ(queued.back().message, Platform::WM_LBUTTONUP);
        EXPECT_EQ(queued.back().lParam, Platform::PackPoint(50, 60));
        EXPECT_TRUE(window.IsForeground());

        // Entries "ID X Y SX SY LIFE": object 7 on the screen at 100, 200.
        queued.clear();
        link.SendStatus(L"WorldView", L"5 1 1 10 20 100;7 3 4 100 200 100");
        ASSERT_TRUE(PollInto(link, window, queued, 3));
        EXPECT_EQ(queued[1].message, Platform::WM_LBUTTONDOWN);
        EXPECT_EQ(queued[1].lParam, Platform::PackPoint(102, 197));
        link.SendStatus(L"PlayerIdle", L"8 3 4 300 40 -1");
        ASSERT_TRUE(PollInto(link, window, queued, 4));
        EXPECT_EQ(queued.size(), 4u);
        EXPECT_EQ(queued[3].message, Platform::WM_MOUSEMOVE);
        EXPECT_EQ(queued[3].wParam, 0u);
        EXPECT_EQ(queued[3].lParam, Platform::PackPoint(300, 40));
        // The panel stands at 40, 60 to 140, 100.
        ASSERT_TRUE(PollInto(link, window, queued, 10));
        EXPECT_EQ(queued[5].message, Platform::WM_LBUTTONDOWN);
        EXPECT_EQ(queued[5].lParam, Platform::PackPoint(90, 80));
        EXPECT_EQ(queued[8].message, Platform::WM_LBUTTONDOWN);
        EXPECT_EQ(queued[8].lParam, Platform::PackPoint(45, 66));
    }
    EXPECT_EQ(master.Finish(), 0) << master.Read("err.txt");
    Platform::SetKeyboardState({});
}

// A `shows` line waits for a state, not for time: it has the client report what it
// shows (by putting the window in front), one nudge at a time, until a report names the
// control; the reports that do not name it print as polled, and the script goes on after.
TEST(Dkrpeer, MasterShowsLineAsksUntilTheControlIsShown)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFileText(dir / "input.txt", "after EnterFrameLoop\nshows StashPanel 10\nkey 0,1,65\n");
    PeerProcess master(std::vector<std::wstring>{L"master", L"--input", (dir / "input.txt").wstring()});
    const std::string port = master.Port();
    ASSERT_FALSE(port.empty()) << master.Read("err.txt");
    Platform::ClearMessageQueue();
    Platform::Window window(L"own", 800, 600);
    {
        Network::TestingMaster link(L"127.0.0.1:" + std::wstring(port.begin(), port.end()));
        ASSERT_NE(link.Stream(), nullptr);
        std::vector<Platform::Message> queued;
        const auto pollUntil = [&](const std::function<bool()>& done, int ms = 20000) {
            return PollUntil(link, window, queued, done, ms);
        };
        link.SendStatus(L"EnterFrameLoop", L"");
        for (const wchar_t* shown : {L"HUD", L"HUD,StashPanelTabs", L"StashPanel,HUD"}) {
            window.SetForeground(false);
            ASSERT_TRUE(pollUntil([&] { return window.IsForeground(); })) << "no nudge before the report " << shown;
            EXPECT_TRUE(queued.empty());
            link.SendStatus(L"ShownControls", shown);
        }
        ASSERT_TRUE(pollUntil([&] { return !queued.empty(); }));
        EXPECT_EQ(queued[0].message, Platform::WM_KEYDOWN);
        EXPECT_EQ(queued[0].wParam, 65u);
    }
    EXPECT_EQ(master.Finish(), 0) << master.Read("err.txt");
    const std::string out = master.Read("out.txt");
    const size_t polled = out.find("polled ShownControls \"HUD\"\npolled ShownControls \"HUD,StashPanelTabs\"\n"
                                   "status ShownControls \"StashPanel,HUD\"\n");
    EXPECT_NE(polled, std::string::npos) << out;
    Platform::SetKeyboardState({});
}

// An `after` takes the status that answers the master's last input, also when it came
// while the master waited for a file (its driver can make the file after the client has
// already answered), but never a status the master has already waited for (`until`,
// `shows`): those need a new one.
TEST(Dkrpeer, MasterAfterTakesTheAnswerToItsLastInput)
{
    TestSupport::TempDir dir;
    const std::filesystem::path played = dir / "played";
    PeerProcess master(PeerProcess::MasterInput{"after EnterFrameLoop\nkey 0,1,13\nuntil-file " + played.string() +
                                                " 600000\nafter Entered\nkey 0,1,65\nuntil Ready 600000\n"
                                                "after Ready\nkey 0,1,66\nshows Panel 600000\n"
                                                "after ShownControls\nkey 0,1,67\n"});
    const std::string port = master.Port();
    ASSERT_FALSE(port.empty()) << master.Read("err.txt");
    Platform::ClearMessageQueue();
    Platform::Window window(L"own", 800, 600);
    {
        Network::TestingMaster link(L"127.0.0.1:" + std::wstring(port.begin(), port.end()));
        ASSERT_NE(link.Stream(), nullptr);
        std::vector<Platform::Message> queued;
        const auto keys = [&] {
            std::vector<Platform::WPARAM> down;
            for (const Platform::Message& m : queued)
                if (m.message == Platform::WM_KEYDOWN) down.push_back(m.wParam);
            return down;
        };
        const auto pollUntil = [&](const std::function<bool()>& done, int ms = 20000) {
            return PollUntil(link, window, queued, done, ms);
        };
        link.SendStatus(L"EnterFrameLoop", L"");
        ASSERT_TRUE(pollUntil([&] { return keys().size() == 1; }));
        // The master sleeps on the file's long timer: it sees the file only when the
        // status wakes it, and then the status has come before the `after`.
        TestSupport::WriteFileText(played, "\n");
        link.SendStatus(L"Entered", L"");
        ASSERT_TRUE(pollUntil([&] { return keys().size() == 2; })) << "the status that came first was lost";
        EXPECT_EQ(keys()[1], 65u);

        // The status the `until` waited for does not answer the `after` behind it.
        link.SendStatus(L"Ready", L"");
        EXPECT_FALSE(pollUntil([&] { return keys().size() > 2; }, 300));
        // The `shows` behind the key nudges at once: the window comes to the front.
        window.SetForeground(false);
        link.SendStatus(L"Ready", L"");
        ASSERT_TRUE(pollUntil([&] { return keys().size() == 3 && window.IsForeground(); }));
        EXPECT_EQ(keys()[2], 66u);

        // Nor does the report that ended a `shows`.
        link.SendStatus(L"ShownControls", L"HUD,Panel");
        EXPECT_FALSE(pollUntil([&] { return keys().size() > 3; }, 300));
        link.SendStatus(L"ShownControls", L"HUD,Panel");
        ASSERT_TRUE(pollUntil([&] { return keys().size() == 4; }));
        EXPECT_EQ(keys()[3], 67u);
    }
    EXPECT_EQ(master.Finish(), 0) << master.Read("err.txt");
    Platform::SetKeyboardState({});
}

TEST(Dkrpeer, MasterRefusesABadInputScript)
{
    const struct {
        const char* script;
        std::string error;
    } cases[] = {
        {"after\n", "line 1: cannot read \"after\""},
        {"# keys\nkey 2,1,65\n", "line 2: cannot read \"key 2,1,65\""},
        {"key 0,1\n", "line 1: cannot read \"key 0,1\""},
        {"click 1,x\n", "line 1: cannot read \"click 1,x\""},
        {"type caf\xc3\xa9\n", "line 1: cannot read \"type caf\xc3\xa9\""},
        {"until Done 0\n", "line 1: cannot read \"until Done 0\""},
        {"until-file /tmp/x 0\n", "line 1: cannot read \"until-file /tmp/x 0\""},
        {"until-file /tmp/x\n", "line 1: cannot read \"until-file /tmp/x\""},
        {"wait soon\n", "line 1: cannot read \"wait soon\""},
        {"press 13\n", "line 1: cannot read \"press 13\""},
        {"wheel 274\n", "line 1: cannot read \"wheel 274\""},
        {"wheel -274\n", "line 1: cannot read \"wheel -274\""},
        {"wheel 1.5\n", "line 1: cannot read \"wheel 1.5\""},
        {"wheel -\n", "line 1: cannot read \"wheel -\""},
        {"drag 1,2,3\n", "line 1: cannot read \"drag 1,2,3\""},
        {"drag 1,2,3,32768\n", "line 1: cannot read \"drag 1,2,3,32768\""},
        {"foreground on\n", "line 1: cannot read \"foreground on\""},
        {"shows StashPanel\n", "line 1: cannot read \"shows StashPanel\""},
        {"shows StashPanel 0\n", "line 1: cannot read \"shows StashPanel 0\""},
        {"query label_name 0\n", "line 1: cannot read \"query label_name 0\""},
        {"query label_name soon\n", "line 1: cannot read \"query label_name soon\""},
        {"query label_name 10 20\n", "line 1: cannot read \"query label_name 10 20\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TestSupport::TempDir dir;
        TestSupport::WriteFileText(dir / "input.txt", c.script);
        const auto run = TestSupport::RunProgram(Tool("dkrpeer"), {"master", "--input", (dir / "input.txt").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, (dir / "input.txt").string() + ": " + c.error + "\n");
    }
    const auto missing = TestSupport::RunProgram(Tool("dkrpeer"), {"master", "--input", "/nonexistent/input.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "/nonexistent/input.txt: cannot be read\n");
    const auto both = TestSupport::RunProgram(Tool("dkrpeer"), {"master", "--input", "f", "--send-key", "1,1,65"});
    EXPECT_EQ(both.status, 2);
}

TEST(Dkrpeer, MasterFailsOnAMalformedMessageAndRefusesBadUsage)
{
    struct Malformed {
        std::vector<uint8_t> bytes;
        std::string error;
    };
    const Malformed malformed[] = {{{149, 0, 0, 0, 1, 7}, "unknown message id 7"},
                                   {{148, 0, 2, 'a', 0}, "the client closed inside a message"}};
    for (const Malformed& m : malformed) {
        SCOPED_TRACE(m.error);
        PeerProcess master(std::vector<std::wstring>{L"master"});
        const std::string port = master.Port();
        ASSERT_FALSE(port.empty()) << master.Read("err.txt");
        {
            Platform::Socket socket = Platform::ConnectTcp("127.0.0.1", port, true, 5000);
            ASSERT_TRUE(socket.IsOpen());
            ASSERT_EQ(socket.Send(m.bytes.data(), m.bytes.size()), static_cast<int64_t>(m.bytes.size()));
        }
        EXPECT_EQ(master.Finish(), 1);
        EXPECT_EQ(master.Read("err.txt"), m.error + "\n");
    }
    const std::vector<std::vector<std::string>> usages = {
        {"master", "--port"}, {"master", "--port", "70000"}, {"master", "--send-key", "2,1,65"},
        {"master", "--send-key", "1,1"}, {"master", "--click", "1,x"}, {"master", "--other", "1"},
        {"master", "--connections", "0"}, {"master", "--connections", "17"}, {"master", "--connections", "x"}};
    for (const auto& args : usages) {
        const auto run = TestSupport::RunProgram(Tool("dkrpeer"), args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.err, PeerUsage());
    }
}
