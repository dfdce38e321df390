// The real client, headless, against the loopback login and instance servers and the
// testing master over real TCP: from its start through the key agreement, the login,
// the character list and the ticket to the instance, the area generated from the
// server's seed, the player, objects, keep-alives and the server's end of the session,
// back to the pre-game state; and the same road cut into single bytes, carrying more
// than a ring, closed by a peer at each step, or broken by a bad message.
#include "LoopbackRoad.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LoopbackRoad::Program;

// Generous: two loaded cores running the sanitized client.
constexpr uint32_t kStartMs = 30000;
constexpr uint32_t kStepMs = 60000;

// The seed the instance server gives.
constexpr const char* kSeed = "7";
// The text of backend error 3 in the sample content.
constexpr const char* kServersFull = "The servers are full. Please try again later.";

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// "Tile hash: N" and "Doodad hash: M" of the terrain tool for the area and seed.
std::string ToolHashes()
{
    const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain",
                                             {"gen", "--pack", (TestSupport::BuildDir() / "Content.dskp").string(),
                                              "--area", "SampleDungeon", "--seed", kSeed});
    std::smatch tile, doodad;
    if (run.status != 0 || !std::regex_search(run.out, tile, std::regex("Tile hash: (\\d+)")) ||
        !std::regex_search(run.out, doodad, std::regex("Doodad hash: (\\d+)")))
        return "dkrterrain failed: " + run.err;
    return "hashes " + tile[1].str() + " " + doodad[1].str();
}

// The "ping N" lines of the instance server: milliseconds since the previous keep-alive.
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
    RoadRun(const std::vector<std::string>& login, const std::vector<std::string>& instance)
        : road_(Options(temp_.Path(), login, instance))
    {
    }
    LoopbackRoad::Road& operator*() { return road_; }
    LoopbackRoad::Road* operator->() { return &road_; }

private:
    static LoopbackRoad::Options Options(const std::filesystem::path& work, const std::vector<std::string>& login,
                                         const std::vector<std::string>& instance)
    {
        LoopbackRoad::Options options;
        options.programs = TestSupport::BuildDir();
        options.work = work;
        options.loginScript = LoopbackRoad::ScriptText(login);
        options.instanceScript = LoopbackRoad::ScriptText(instance);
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

// The whole road, once with every message whole and once with every byte sent alone.
class Road : public ::testing::TestWithParam<std::string> {};

TEST_P(Road, LogsInPlaysTheSelectedCharacterEntersTheAreaAndReturnsToThePreGameState)
{
    const std::string chunk = GetParam();
    RoadRun road(LoopbackRoad::LoginRoad(chunk), Joined(LoopbackRoad::InstanceRoad(kSeed, chunk), {"create object=8 x=300 y=300 stats=3:30" + chunk,
                                                                "stats object=8 stats=3:33" + chunk,
                                                                "remove object=8" + chunk, "ping" + chunk,
                                                                "disconnect reason=3" + chunk, "await-close"}));
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, kServersFull, kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Entered PreGameState", kStepMs, 2)) << road->Report();
    // The instance server saw its whole script, and its connection closed.
    EXPECT_EQ(road->Finish(Program::Instance, kStepMs).exitCode, 0) << road->Report();

    const std::string master = road->Output(Program::Master);
    EXPECT_EQ(master.rfind("listening ", 0), 0u) << master;
    EXPECT_NE(master.find("\nhello "), std::string::npos) << master;
    // The login screen again once the instance has ended.
    ExpectStatuses(master, {"AtLoginScreen", "AtCharacterSelect", "EnteredInstance", "AtLoginScreen"});
    EXPECT_EQ(LoopbackRoad::Count(master, "status EnterFrameLoop "), 1u);
    EXPECT_EQ(LoopbackRoad::Count(master, "status EnteredInstance "), 1u);
    EXPECT_EQ(LoopbackRoad::Count(master, "status FailedAuthentication "), 0u);
    EXPECT_NE(road->Output(Program::Login).find("play Hero\n"), std::string::npos) << road->Report();

    const std::string instance = road->Output(Program::Instance);
    EXPECT_NE(instance.find(ToolHashes() + "\n"), std::string::npos) << instance;
    // The second keep-alive waits its interval after the first, whose answer came.
    const std::vector<int> gaps = PingGaps(instance);
    ASSERT_EQ(gaps.size(), 2u) << instance;
    EXPECT_GE(gaps[1], 500);

    const std::string log = road->Output(Program::Client);
    EXPECT_EQ(LoopbackRoad::Count(log, std::string("Left the instance: ") + kServersFull), 1u) << log;
    CloseAndExpectCleanEnds(*road);
}

INSTANTIATE_TEST_SUITE_P(E2e, Road, ::testing::Values("", " chunk=1"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.empty() ? std::string("WholeMessages") : std::string("EveryByte");
                         });

// More bytes than the receive ring holds, as 241s of the player between two keep-alives:
// the ring wraps and every message still comes whole.
TEST(RoadE2e, MessagesOverARingsWorthWrapTheRingAndKeepTheirPlace)
{
    RoadRun road(LoopbackRoad::LoginRoad(),
                 Joined(LoopbackRoad::InstanceRoad(kSeed),
                        {"flood bytes=140000 object=7", "ping", "disconnect reason=3", "await-close"}));
    ASSERT_TRUE(road->Start(kStartMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, kServersFull, kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Entered PreGameState", kStepMs, 2)) << road->Report();
    EXPECT_EQ(PingGaps(road->Output(Program::Instance)).size(), 2u) << road->Report();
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
    ASSERT_TRUE(road->WaitFor(Program::Client, "Error code 15", kStepMs)) << road->Report();
    ASSERT_TRUE(road->WaitFor(Program::Client, "Entered PreGameState", kStepMs, 2)) << road->Report();
    EXPECT_EQ(LoopbackRoad::Count(road->Output(Program::Client), "Error code 15"), 1u) << road->Report();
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
