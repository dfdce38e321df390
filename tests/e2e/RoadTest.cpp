// The real client, headless, against the loopback login and instance servers and the
// testing master over real TCP: from its start through the key agreement, the login,
// the character list and the ticket to the instance, the area generated from the
// server's seed, the player, objects, keep-alives and the server's end of the session,
// back to the pre-game state; and the same road cut into single bytes, carrying more
// than a ring, closed by a peer at each step, or broken by a bad message.
#include "LoopbackRoad.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LoopbackRoad::Program;

// Generous: two loaded cores running the sanitized client.
constexpr uint32_t kStartMs = 30000;
constexpr uint32_t kStepMs = 60000;
// What two clocks' granularity may take off a gap between keep-alives.
constexpr int kClockSlackMs = 50;

// The seed the instance server gives.
constexpr const char* kSeed = "7";
// The explored-state file of SampleDungeon at that seed: the lower-case hexadecimal
// SHA-256 of "production\0", "tags/0.10.0\0", the area id in UTF-16LE and the seed as a
// little-endian 32-bit value (`sha256sum` of those bytes).
constexpr const char* kExploredFile = "23a91b23abb7cecac85f3f2fd2aa27fde924f27a2d95fbf379d2d3f92ccecfc9";
// The text of backend error 3 in the sample content.
constexpr const char* kServersFull = "The servers are full. Please try again later.";
// The sample pack's text of code 15, a connection the server closed.
constexpr const char* kConnectionClosed = "The connection to the server was closed.";

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// "Tile hash: N" and "Doodad hash: M" of the terrain tool for the area and seed, asked
// once per program (every case has the same area and seed).
std::string ToolHashes()
{
    static const std::string hashes = [] {
        const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain",
                                                 {"gen", "--pack", (TestSupport::BuildDir() / "Content.dskp").string(),
                                                  "--area", "SampleDungeon", "--seed", kSeed});
        std::smatch tile, doodad;
        if (run.status != 0 || !std::regex_search(run.out, tile, std::regex("Tile hash: (\\d+)")) ||
            !std::regex_search(run.out, doodad, std::regex("Doodad hash: (\\d+)")))
            return "dkrterrain failed: " + run.err;
        return "hashes " + tile[1].str() + " " + doodad[1].str();
    }();
    return hashes;
}

// The explored-state file's size for the area and seed, from the renderer tool:
// "explored-bytes E" of its minimap command; 0 when the tool failed. Asked once per
// program.
uintmax_t ToolExploredBytes()
{
    static const uintmax_t bytes = [] {
        TestSupport::TempDir out;
        const auto run = TestSupport::RunProgram(
            TestSupport::BuildDir() / "tools" / "dkrrender" / "dkrrender",
            {"minimap", "--pack", (TestSupport::BuildDir() / "Content.dskp").string(), "--area", "SampleDungeon",
             "--seed", kSeed, "--out", out.Path().string()});
        std::smatch found;
        if (run.status != 0 || !std::regex_search(run.out, found, std::regex("explored-bytes (\\d+)")))
            return uintmax_t{0};
        return uintmax_t{std::stoull(found[1].str())};
    }();
    return bytes;
}

// The "ping N" lines of the instance server: milliseconds since the previous keep-alive.
// The client times them by its own millisecond clock, so a gap may look a little short.
std::vector<int> PingGaps(const std::string& output)
{
    std::vector<int> gaps;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ping ", 0) == 0) gaps.push_back(std::stoi(line.substr(5)));
    return gaps;
}

class RoadRun {
public:
    RoadRun(const std::vector<std::string>& login, const std::vector<std::string>& instance,
            const std::vector<std::wstring>& environment = {}, const std::vector<std::string>& loginSettings = {},
            const std::string& masterInput = "", bool enterAtLoginScreen = true)
        : road_(Options(temp_.Path(), login, instance, environment, loginSettings, masterInput, enterAtLoginScreen))
    {
    }
    LoopbackRoad::Road& operator*() { return road_; }
    LoopbackRoad::Road* operator->() { return &road_; }
    // The client's documents folder.
    std::filesystem::path Documents() const { return temp_.Path() / "documents"; }

private:
    static LoopbackRoad::Options Options(const std::filesystem::path& work, const std::vector<std::string>& login,
                                         const std::vector<std::string>& instance,
                                         const std::vector<std::wstring>& environment,
                                         const std::vector<std::string>& loginSettings,
                                         const std::string& masterInput, bool enterAtLoginScreen)
    {
        LoopbackRoad::Options options;
        options.loginSettings = loginSettings;
        options.masterInput = masterInput;
        options.enterAtLoginScreen = enterAtLoginScreen;
        // A script that logs in by itself never reaches the selection by the road's keys.
        if (!enterAtLoginScreen) options.selectionInput = "";
        options.programs = TestSupport::BuildDir();
        options.work = work;
        options.loginScript = LoopbackRoad::ScriptText(login);
        options.instanceScript = LoopbackRoad::ScriptText(instance);
        options.clientEnvironment = environment;
        return options;
    }

    TestSupport::TempDir temp_;
    LoopbackRoad::Road road_;
};

// The statuses in the master's output, in this order.
void ExpectStatuses(const std::string& master, const std::vector<std::string>& names)
{
    size_t at = 0;
    for (const std::string& name : names) {
        const size_t found = master.find("status " + name + " ", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << name << "\n" << master;
        at = found + 1;
    }
}

// Ends the client as a user would and checks that every program ended cleanly.
void CloseAndExpectCleanEnds(LoopbackRoad::Road& road)
{
    const auto client = road.CloseClient(kStepMs);
    EXPECT_TRUE(client.finished);
    EXPECT_EQ(client.signal, 0);
    EXPECT_EQ(client.exitCode, 0) << road.Report();
    for (const Program peer : {Program::Master, Program::Login, Program::Instance}) {
        const auto end = road.Finish(peer, kStepMs);
        EXPECT_TRUE(end.finished);
        EXPECT_EQ(end.exitCode, 0) << road.Report();
    }
}

}  // namespace

// The whole road, once with every message whole, once with every byte sent alone and
// once drawn on OpenGL ("gl").
class Road : public ::testing::TestWithParam<std::string> {};

TEST_P(Road, LogsInPlaysTheSelectedCharacterEntersTheAreaAndReturnsToThePreGameState)
{
    const bool gl = GetParam() == "gl";
    const std::string chunk = gl ? std::string() : GetParam();
    // Object 8 is made, changed and removed beside the player before the server ends.
    const std::vector<std::string> play = {"create object=8 x=300 y=300 stats=3:30" + chunk,
                                           "stats object=8 stats=3:33" + chunk,
                                           "remove object=8" + chunk,
                                           "ping" + chunk,
                                           "disconnect reason=3" + chunk,
                                           // Frames drawn on OpenGL under the sanitizers are slow: a
                                           // keep-alive may leave before the end is read.
                                           gl ? "await-close drop=yes" : "await-close"};
    RoadRun road(LoopbackRoad::LoginRoad(chunk), Joined(LoopbackRoad::InstanceRoad(kSeed, chunk), play),
                 gl ? std::vector<std::wstring>{L"DUSKREACH_PLATFORM=gl"} : std::vector<std::wstring>{});
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, kServersFull, kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Entered PreGameState", kStepMs, 2)) << road->Report();
    // The instance server saw its whole script, and its connection closed.
    EXPECT_EQ(road->Finish(Program::Instance, kStepMs).exitCode, 0) << road->Report();
    // The client logs the pre-game state before the master has printed the status it
    // sends on entering it.
    ASSERT_TRUE(road->WaitFor(Program::Master, "status AtLoginScreen ", kStepMs, 2)) << road->Report();

    const std::string master = road->Output(Program::Master);
    EXPECT_EQ(master.rfind("listening ", 0), 0u) << master;
    EXPECT_NE(master.find("\nhello "), std::string::npos) << master;
    // The one Enter at the selection went once its list showed a row; the login screen
    // again once the instance has ended.
    ExpectStatuses(master, {"AtLoginScreen", "AtCharacterSelect", "Control", "EnteredInstance", "AtLoginScreen"});
    EXPECT_EQ(LoopbackRoad::Count(master, "status Control \"label_name "), 1u) << master;
    EXPECT_EQ(LoopbackRoad::Count(master, "status EnterFrameLoop "), 1u);
    EXPECT_EQ(LoopbackRoad::Count(master, "status EnteredInstance "), 1u);
    EXPECT_EQ(LoopbackRoad::Count(master, "status FailedAuthentication "), 0u);
    EXPECT_NE(road->Output(Program::Login).find("play Hero\n"), std::string::npos) << road->Report();

    const std::string instance = road->Output(Program::Instance);
    EXPECT_NE(instance.find(ToolHashes() + "\n"), std::string::npos) << instance;
    // The second keep-alive waits its interval after the first, whose answer came.
    const std::vector<int> gaps = PingGaps(instance);
    ASSERT_EQ(gaps.size(), 2u) << instance;
    EXPECT_GE(gaps[1], 500 - kClockSlackMs);

    const std::string log = road->Output(Program::Client);
    EXPECT_EQ(LoopbackRoad::Count(log, std::string("Left the instance: ") + kServersFull), 1u) << log;
    // Leaving the area saved what the player explored of it: one file in the minimap
    // folder, one bit a tile of the area, named by the area and its seed.
    const std::filesystem::path minimaps = road.Documents() / "My Games" / "Duskreach" / "Minimap";
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(minimaps))
        for (const auto& entry : std::filesystem::directory_iterator(minimaps)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u) << road->Report();
    EXPECT_EQ(files[0].filename().string(), kExploredFile);
    EXPECT_EQ(std::filesystem::file_size(files[0]), ToolExploredBytes());
    CloseAndExpectCleanEnds(*road);
}

INSTANTIATE_TEST_SUITE_P(E2e, Road, ::testing::Values("", " chunk=1", "gl"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             if (info.param == "gl") return std::string("OnOpenGl");
                             return info.param.empty() ? std::string("WholeMessages") : std::string("EveryByte");
                         });

// Closed by a signal while in the area, the client ends at once: it leaves no explored
// file behind (that is written when the play session ends in the game).
TEST(RoadE2e, ASignalInTheAreaEndsTheClientWithoutAnExploredFile)
{
    RoadRun road(LoopbackRoad::LoginRoad(), Joined(LoopbackRoad::InstanceRoad(kSeed), {"ping", "ping", "await-close"}));
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Entered the instance", kStepMs)) << road->Report();
    const auto client = road->CloseClient(kStepMs);
    EXPECT_TRUE(client.finished);
    const std::filesystem::path minimaps = road.Documents() / "My Games" / "Duskreach" / "Minimap";
    const bool empty = !std::filesystem::exists(minimaps) || std::filesystem::is_empty(minimaps);
    EXPECT_TRUE(empty) << road->Report();
    for (const Program peer : {Program::Master, Program::Login, Program::Instance})
        EXPECT_TRUE(road->Finish(peer, kStepMs).finished) << road->Report();
}

// With remember off, a refused login leaves the client where it is with the stored digest
// still in hand; closing the window then takes the digest out of the settings file and
// keeps the rest of it.
TEST(RoadE2e, ClosingWithRememberOffTakesTheDigestOutOfTheSettingsFile)
{
    const std::string digest = std::string("hashed_password=") + LoopbackRoad::kPasswordDigestHex;
    RoadRun road({"key-exchange", "login result=5", "await-close within=60000"}, {"await-close within=1000"}, {},
                 {std::string("username=") + LoopbackRoad::kAccount, digest,
                  std::string("gateway=") + LoopbackRoad::kGateway, "remember_password=false"});
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Master, "status FailedAuthentication ", kStepMs)) << road->Report();
    const std::filesystem::path config = road.Documents() / "My Games" / "Duskreach" / "production_Config.ini";
    EXPECT_NE(TestSupport::ReadFileText(config).find(digest), std::string::npos);
    EXPECT_EQ(road->CloseClient(kStepMs).exitCode, 0) << road->Report();
    const std::string after = TestSupport::ReadFileText(config);
    EXPECT_EQ(after.find(LoopbackRoad::kPasswordDigestHex), std::string::npos) << after;
    EXPECT_NE(after.find("hashed_password=\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find(std::string("username=") + LoopbackRoad::kAccount), std::string::npos) << after;
    EXPECT_NE(after.find("remember_password=false"), std::string::npos) << after;
    EXPECT_EQ(road->Finish(Program::Login, kStepMs).exitCode, 0) << road->Report();
}

// A password typed on the login screen (the master types it into the focused password
// box and presses Enter) goes out as its own digest; refused, the client reports
// FailedAuthentication and stays at the login screen until it is closed.
TEST(RoadE2e, ATypedWrongPasswordFailsTheAuthenticationAndTheClientStays)
{
    RoadRun road({"key-exchange", "login password=wrong result=5", "await-close within=60000"},
                 {"await-close within=1000"}, {},
                 {std::string("username=") + LoopbackRoad::kAccount, std::string("gateway=") + LoopbackRoad::kGateway},
                 "after AtLoginScreen\ntype wrong\nkey 0,1,13\nkey 0,0,13\n", false);
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Master, "status FailedAuthentication ", kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Login failed: ", kStepMs)) << road->Report();
    EXPECT_EQ(road->CloseClient(kStepMs).exitCode, 0) << road->Report();
    const std::string master = road->Output(Program::Master);
    EXPECT_EQ(LoopbackRoad::Count(master, "status AtLoginScreen "), 1u) << master;
    EXPECT_EQ(LoopbackRoad::Count(master, "status AtCharacterSelect "), 0u) << master;
    EXPECT_EQ(LoopbackRoad::Count(road->Output(Program::Client), "Entered PreGameState"), 1u) << road->Report();
    EXPECT_EQ(road->Finish(Program::Login, kStepMs).exitCode, 0) << road->Report();
}

// More bytes than the receive ring holds, as 241s of the player between keep-alives:
// the ring wraps and every message still comes whole. A keep-alive left unanswered is
// repeated after its longer wait.
TEST(RoadE2e, MessagesOverARingsWorthWrapTheRingAndKeepTheirPlace)
{
    RoadRun road(LoopbackRoad::LoginRoad(),
                 Joined(LoopbackRoad::InstanceRoad(kSeed), {"flood bytes=140000 object=7", "ping answer=no", "ping",
                                                            "disconnect reason=3", "await-close"}));
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, kServersFull, kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Entered PreGameState", kStepMs, 2)) << road->Report();
    const std::vector<int> gaps = PingGaps(road->Output(Program::Instance));
    ASSERT_EQ(gaps.size(), 3u) << road->Report();
    EXPECT_GE(gaps[1], 500 - kClockSlackMs);
    EXPECT_GE(gaps[2], 2000 - kClockSlackMs);
    CloseAndExpectCleanEnds(*road);
}

// The instance server closes after each of its steps: the session fails once with the
// text of code 15 and the client is back at the pre-game state.
class InstanceCloses : public ::testing::TestWithParam<size_t> {};

TEST_P(InstanceCloses, FailTheSessionOnceAndReturnToThePreGameState)
{
    std::vector<std::string> instance = LoopbackRoad::InstanceRoad(kSeed);
    instance.resize(GetParam());
    RoadRun road(LoopbackRoad::LoginRoad(), instance);
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, kConnectionClosed, kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Entered PreGameState", kStepMs, 2)) << road->Report();
    EXPECT_EQ(LoopbackRoad::Count(road->Output(Program::Client), kConnectionClosed), 1u) << road->Report();
    // The player stood in the area only when the server got as far as naming it.
    EXPECT_EQ(LoopbackRoad::Count(road->Output(Program::Master), "status EnteredInstance "), GetParam() >= 2 ? 1u : 0u)
        << road->Report();
    CloseAndExpectCleanEnds(*road);
}

std::string StepName(const ::testing::TestParamInfo<size_t>& info)
{
    static const char* const kSteps[] = {"", "AfterItsLogin", "AfterTheHashes", "AfterAPing"};
    return kSteps[info.param];
}

INSTANTIATE_TEST_SUITE_P(E2e, InstanceCloses, ::testing::Values(1, 2, 3), StepName);

// The login server closes after each of its steps before the ticket: the pre-game
// state hears Disconnected with code 15 once and stays where it is.
class LoginCloses : public ::testing::TestWithParam<size_t> {};

TEST_P(LoginCloses, AreHeardOnceAndEndTheLogin)
{
    std::vector<std::string> login = LoopbackRoad::LoginRoad();
    login.resize(GetParam());
    RoadRun road(login, {"await-close"});
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    const std::string disconnected = std::string("Disconnected from login server: ") + kConnectionClosed;
    ASSERT_TRUE(road->WaitFor(Program::Client, disconnected, kStepMs)) << road->Report();
    EXPECT_EQ(road->CloseClient(kStepMs).exitCode, 0) << road->Report();
    const std::string log = road->Output(Program::Client);
    EXPECT_EQ(LoopbackRoad::Count(log, disconnected), 1u) << log;
    EXPECT_EQ(LoopbackRoad::Count(log, "Entered PreGameState"), 1u) << log;
    const std::string master = road->Output(Program::Master);
    EXPECT_EQ(LoopbackRoad::Count(master, "status AtCharacterSelect "), GetParam() >= 2 ? 1u : 0u) << master;
    EXPECT_EQ(LoopbackRoad::Count(master, "status EnteredInstance "), 0u) << master;
    EXPECT_EQ(road->Finish(Program::Login, kStepMs).exitCode, 0) << road->Report();
}

std::string LoginStepName(const ::testing::TestParamInfo<size_t>& info)
{
    static const char* const kSteps[] = {"", "AfterTheKeyExchange", "AfterTheLogin", "AfterTheLists"};
    return kSteps[info.param];
}

INSTANTIATE_TEST_SUITE_P(E2e, LoginCloses, ::testing::Values(1, 2, 3), LoginStepName);

// A message the client cannot take ends the session with the failure's text, or the
// login with it, and the client goes on at the pre-game state.
struct BadMessage {
    const char* name;
    std::vector<std::string> login;
    std::vector<std::string> instance;   // its road replaced by these steps when it has any
    std::string logged;
};

void PrintTo(const BadMessage& bad, std::ostream* out)
{
    *out << bad.name;
}

class BadMessages : public ::testing::TestWithParam<BadMessage> {};

TEST_P(BadMessages, EndTheSessionWithTheirTextAndLeaveTheClientAtThePreGameState)
{
    const BadMessage& bad = GetParam();
    RoadRun road(bad.login, bad.instance);
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, bad.logged, kStepMs)) << road->Report();
    EXPECT_EQ(road->CloseClient(kStepMs).exitCode, 0) << road->Report();
    const std::string log = road->Output(Program::Client);
    EXPECT_EQ(LoopbackRoad::Count(log, bad.logged), 1u) << log;
    // Nothing after the bad bytes is read: no further failure is logged, nothing acted on.
    EXPECT_EQ(LoopbackRoad::Count(log, "Login failed: "), bad.logged.rfind("Login failed: ", 0) == 0 ? 1u : 0u) << log;
    EXPECT_EQ(LoopbackRoad::Count(log, "Disconnected from login server"), 0u) << log;
    EXPECT_EQ(LoopbackRoad::Count(log, "Entered PreGameState"), bad.logged.rfind("Left the instance", 0) == 0 ? 2u : 1u)
        << log;
    EXPECT_TRUE(road->Errors(Program::Client).empty()) << road->Report();
    EXPECT_EQ(road->Finish(Program::Login, kStepMs).exitCode, 0) << road->Report();
    if (bad.instance.size() > 1) EXPECT_EQ(road->Finish(Program::Instance, kStepMs).exitCode, 0) << road->Report();
}

std::vector<std::string> WithArea(std::vector<std::string> steps, size_t step, const std::string& area)
{
    const std::string key = std::string("area=") + LoopbackRoad::kAreaHash + " ";
    const size_t at = steps[step].find(key);
    steps[step].replace(at, key.size(), "area=" + area + " ");
    return steps;
}

// The server holds the connection, taking whatever comes (keep-alives), until the
// client ends it.
constexpr const char* kAwaitTheEnd = "await-close within=60000 drop=yes";

// 300 bytes that are no messages: an id no message has, then a fixed run of the classic
// generator's bytes.
std::string Garbage()
{
    std::string hex = "fe";
    uint32_t state = 136;
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 1; i < 300; ++i) {
        state = state * 214013u + 2531011u;
        const auto byte = static_cast<uint8_t>(state >> 16);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return "send " + hex;
}

const BadMessage kBadMessages[] = {
    // Bytes the login session cannot read end its connection at the first bad message,
    // with one line: nothing after them is decoded, acted on or reported. Before the keys
    // are agreed even bytes that read as a message (a login result, the server's end) are
    // none of the protocol's.
    {"GarbageBeforeTheKeyExchange", {"send 0305", Garbage(), kAwaitTheEnd}, {"await-close"},
     "Login failed: Received packet with pid 3 before the key exchange"},
    {"AMessageBeforeTheKeyExchange", {"send 0e05", kAwaitTheEnd}, {"await-close"},
     "Login failed: Received packet with pid 14 before the key exchange"},
    {"GarbageAfterTheKeyExchange", {"key-exchange", Garbage(), kAwaitTheEnd}, {"await-close"},
     "Login failed: Unable to deserialise packet with pid 254"},
    {"AnUnknownId", LoopbackRoad::LoginRoad(), Joined(LoopbackRoad::InstanceRoad(kSeed), {"send fe", kAwaitTheEnd}),
     "Left the instance: Unable to deserialise packet with pid 254"},
    // 241 for the player's Stats with 65,535 stats, more than the ring holds.
    {"ACountTooLarge", LoopbackRoad::LoginRoad(),
     Joined(LoopbackRoad::InstanceRoad(kSeed), {"send f10000000701ffff pad=131072", kAwaitTheEnd}),
     "Left the instance: Received a packet that is too large to deserialise"},
    {"AnUnknownAreaFromTheInstance", LoopbackRoad::LoginRoad(),
     {WithArea(LoopbackRoad::InstanceRoad(kSeed), 0, "999")[0], kAwaitTheEnd},
     "Left the instance: Instance sent world area that does not exist"},
    {"AnUnknownAreaInTheTicket", WithArea(LoopbackRoad::LoginRoad(), 3, "999"), {"await-close"},
     "Login failed: Area reported by instance does not exist."},
};

INSTANTIATE_TEST_SUITE_P(E2e, BadMessages, ::testing::ValuesIn(kBadMessages),
                         [](const ::testing::TestParamInfo<BadMessage>& info) { return std::string(info.param.name); });

// The server takes the player's own object (7) away while the session goes on: every
// widget bound to it lets go, and the session still ends cleanly, whichever way it ends.
struct PlayerRemoval {
    const char* name;
    std::vector<std::string> after;   // the instance's steps once the object is gone
    std::string ended;                // what the client logs as the session ends
};

void PrintTo(const PlayerRemoval& removal, std::ostream* out)
{
    *out << removal.name;
}

class PlayerRemovals : public ::testing::TestWithParam<PlayerRemoval> {};

TEST_P(PlayerRemovals, LeaveTheClientRunningAndTheSessionEndsCleanly)
{
    const PlayerRemoval& removal = GetParam();
    RoadRun road(LoopbackRoad::LoginRoad(),
                 Joined(Joined(LoopbackRoad::InstanceRoad(kSeed), {"remove object=7", "ping"}), removal.after));
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, removal.ended, kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Entered PreGameState", kStepMs, 2)) << road->Report();
    CloseAndExpectCleanEnds(*road);
    EXPECT_TRUE(road->Errors(Program::Client).empty()) << road->Report();
}

const PlayerRemoval kPlayerRemovals[] = {
    {"ThenTheServerEndsTheSession", {"disconnect reason=3", "await-close"}, kServersFull},
    // The script ends: the server closes the connection.
    {"ThenTheConnectionCloses", {}, kConnectionClosed},
};

INSTANTIATE_TEST_SUITE_P(E2e, PlayerRemovals, ::testing::ValuesIn(kPlayerRemovals),
                         [](const ::testing::TestParamInfo<PlayerRemoval>& info) { return std::string(info.param.name); });

// A line typed in the area: Enter opens the chat on Global, the master types "hello",
// Enter sends it; the instance server hears "#hello" (the keep-alives meanwhile passed
// over) and echoes it from "#Echo", and the client's chat shows the echo.
TEST(RoadE2e, ATypedChatLineGoesToTheServerAndItsEchoIsShown)
{
    RoadRun road(LoopbackRoad::LoginRoad(),
                 Joined(LoopbackRoad::InstanceRoad(kSeed), {"chat", "await-close within=60000 drop=yes"}), {}, {},
                 "key 0,1,13\nkey 0,0,13\ntype hello\nkey 0,1,13\nkey 0,0,13\n");
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Instance, "chat 0 #hello", kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "] #Echo: #hello", kStepMs)) << road->Report();
    // One log line per chat line.
    EXPECT_EQ(LoopbackRoad::Count(road->Output(Program::Client), "#hello"), 1u) << road->Report();
    CloseAndExpectCleanEnds(*road);
}
