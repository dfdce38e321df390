// The client played in the loopback world: the login and instance servers and the
// testing master as real processes, the world (`dkrpeer instance --world`) answering
// whatever the client asks. The master clicks a ground item and finds it in the main
// inventory, points at the monster and presses the first skill key (the class's starting
// skill) until it dies, clicks on the ground and the character walks there; closing the
// client leaves the area. The world's lines say what each request carried.
#include "LoopbackRoad.h"
#include "actions/NameIds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace PlayE2e {

namespace fs = std::filesystem;
using LoopbackRoad::Program;

constexpr uint32_t kStartMs = 30000;
// Generous: an area load and many frames under the sanitizers on a loaded machine.
constexpr uint32_t kStepMs = 120000;

// The world's objects with one monster and one ground item: ids in the order it makes them.
constexpr const char* kPlayer = "100";
constexpr const char* kMonster = "101";
constexpr const char* kGroundItem = "102";
// The first skill key ("use_bound_skill1", Q), which the world gives the starting skill.
constexpr int kFirstSkillKey = 0x51;

// The key presses of a character (virtual-key code) as master lines.
std::string Press(int key)
{
    return "key 0,1," + std::to_string(key) + "\nkey 0,0," + std::to_string(key) + "\n";
}

class PlayRun {
public:
    explicit PlayRun(bool gl)
    {
        // The sample content as it stands: what a person plays with play-loopback --window.
        const fs::path content = TestSupport::SourceDir() / "content" / "files";
        const fs::path pack = temp_.Path() / "client" / "Content.dskp";
        fs::create_directories(pack.parent_path());
        const fs::path tools = TestSupport::BuildDir() / "tools";
        const auto packed = TestSupport::RunProgram(tools / "dskp" / "dskp", {"create", pack.string(), content.string()});
        error_ = packed.status != 0 ? "dskp: " + packed.err : "";
        const fs::path walk = temp_.Path() / "walk.txt";
        const auto generated = TestSupport::RunProgram(
            tools / "dkrterrain" / "dkrterrain",
            {"gen", "--pack", pack.string(), "--area", "SampleDungeon", "--seed", "7", "--dump", walk.string()});
        if (generated.status != 0) error_ += "dkrterrain: " + generated.err;

        LoopbackRoad::Options options;
        options.programs = TestSupport::BuildDir();
        options.work = temp_.Path();
        options.loginScript = LoopbackRoad::ScriptText(LoopbackRoad::LoginRoad());
        options.instanceArguments = {L"--world",   L"--name",     L"Hero",        L"--ticket", L"4242",
                                     L"--key-block", std::wstring(LoopbackRoad::kKeyBlockHex, LoopbackRoad::kKeyBlockHex + 128),
                                     L"--area",    L"3",          L"--seed",      L"7",        L"--class",
                                     L"1",         L"--monsters", L"1",           L"--items",  L"1",
                                     L"--hit",     L"60",         L"--content",   content.wstring(),
                                     L"--walk",    walk.wstring()};
        if (gl) options.clientEnvironment = {L"DUSKREACH_PLATFORM=gl"};
        // Each step waits for what the last one caused; the world view of the status
        // before a click says where the object stands on the screen. A Shift press is
        // input that changes nothing: the statuses after it tell what the client shows.
        options.masterInput = Press(0x10) + "after WorldView\n" +
                              // The item goes into the main inventory; the camera stands still
                              // until the character first moves, so the view's point holds.
                              "click-object " + kGroundItem + "\nafter PlayerIdle\n" + Press(0x10) +
                              "after InventoryView\n" +
                              // Two blows of the skill key at the monster, each where the last
                              // view shows it (the character steps up to it as it strikes).
                              Strike() + Strike() + "query struck\n" +
                              // The ground a little above the character.
                              "click-object " + kPlayer + " 0 -64\nafter PlayerIdle\n" + Press(0x10) +
                              "after WorldView\nquery walked\n";
        road_ = std::make_unique<LoopbackRoad::Road>(options);
    }
    // The mouse on the monster, the skill key pressed once that frame's hover is known,
    // and a view once the blow has ended.
    static std::string Strike()
    {
        return std::string("point-object ") + kMonster + "\nafter WorldView\n" + Press(kFirstSkillKey) +
               "after PlayerIdle\n" + Press(0x10) + "after WorldView\n";
    }
    LoopbackRoad::Road& operator*() { return *road_; }
    LoopbackRoad::Road* operator->() { return road_.get(); }
    const std::string& Error() const { return error_; }

private:
    TestSupport::TempDir temp_;
    std::string error_;
    std::unique_ptr<LoopbackRoad::Road> road_;
};

// The values of a status in the master's output, in order.
std::vector<std::string> StatusValues(const std::string& master, const std::string& name)
{
    std::vector<std::string> values;
    std::istringstream in(master);
    const std::string mark = "status " + name + " \"";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(mark, 0) == 0 && line.size() > mark.size()) values.push_back(line.substr(mark.size(), line.size() - mark.size() - 1));
    return values;
}

// An object's fields in a world view ("ID X Y SX SY LIFE" entries); empty when absent.
std::vector<long> ObjectIn(const std::string& view, const std::string& id)
{
    std::istringstream entries(view);
    for (std::string entry; std::getline(entries, entry, ';');) {
        std::istringstream fields(entry);
        std::vector<long> values;
        for (long v; fields >> v;) values.push_back(v);
        if (values.size() == 6 && std::to_string(values[0]) == id) return values;
    }
    return {};
}

class Play : public ::testing::TestWithParam<bool> {};

// The statuses the master printed before its answer to `query NAME`.
std::string Before(const std::string& master, const std::string& name)
{
    const size_t at = master.find("status Control \"" + name + " ");
    return at == std::string::npos ? master : master.substr(0, at);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST_P(Play, PicksUpAnItemWalksKillsTheMonsterWithASkillKeyAndLeaves)
{
    PlayRun run(GetParam());
    ASSERT_EQ(run.Error(), "");
    ASSERT_TRUE(run->Start(kStartMs)) << run->Report();
    // The master's script ends with its query after the walk.
    ASSERT_TRUE(run->WaitFor(Program::Master, "status Control \"walked ", kStepMs)) << run->Report();
    // Closing the client leaves the area: the world hears it and ends.
    const auto client = run->CloseClient(kStepMs);
    EXPECT_EQ(client.exitCode, 0) << run->Report();
    const auto world = run->Finish(Program::Instance, kStepMs);
    EXPECT_EQ(world.exitCode, 0) << run->Report();

    const std::string master = run->Output(Program::Master);
    const std::string instance = run->Output(Program::Instance);

    // Walking: the world heard a move to a point, and the character came to rest near it
    // (a move ends within reach of its point).
    std::smatch move;
    ASSERT_TRUE(std::regex_search(instance, move, std::regex("\nmove (-?\\d+) (-?\\d+) \\d+ \\d+\n"))) << instance;
    const std::vector<std::string> views = StatusValues(Before(master, "walked"), "WorldView");
    ASSERT_GE(views.size(), 5u) << master;
    // The view before the click on the ground: the one after it may show the first steps.
    const std::vector<long> before = ObjectIn(views[views.size() - 3], kPlayer);
    const std::vector<long> after = ObjectIn(views.back(), kPlayer);
    ASSERT_FALSE(before.empty()) << master;
    ASSERT_FALSE(after.empty()) << master;
    const auto away = [&](const std::vector<long>& at) {
        return std::hypot(double(at[1] - std::stol(move[1])), double(at[2] - std::stol(move[2])));
    };
    EXPECT_GT(away(before), 10.0) << master;
    EXPECT_LT(away(after), 6.0) << master;

    // The ground item: the client's interaction reached the world, which took the item
    // off the ground and into the main inventory, where the client shows it.
    EXPECT_NE(instance.find(std::string("\nskill ") + kGroundItem + " "), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\npickup ") + kGroundItem + " 5 Rusted Blade\n"), std::string::npos) << instance;
    EXPECT_TRUE(ObjectIn(views.back(), kGroundItem).empty()) << master;
    const std::vector<std::string> inventory = StatusValues(master, "InventoryView");
    ASSERT_GE(inventory.size(), 2u);
    EXPECT_EQ(inventory.front(), "Scroll of Wisdom") << master;
    EXPECT_EQ(inventory.back(), "Scroll of Wisdom,Rusted Blade") << master;

    // The skill key: two uses of the starting skill (the content's first, Double Strike)
    // on the monster, which lost life to the first and died of the second; the client's
    // last view shows it without life.
    const std::string strike = std::string("\nskill ") + kMonster + " " +
                               std::to_string(Actions::NameId16("DoubleStrike")) + " ";
    EXPECT_EQ(Count(instance, strike), 2u) << instance;
    EXPECT_NE(instance.find(std::string("\nhit ") + kMonster + " 40\n"), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\nhit ") + kMonster + " 0\n"), std::string::npos) << instance;
    EXPECT_NE(instance.find(std::string("\ndies ") + kMonster + "\n"), std::string::npos) << instance;
    const std::vector<long> monster = ObjectIn(StatusValues(Before(master, "struck"), "WorldView").back(), kMonster);
    ASSERT_FALSE(monster.empty()) << master;
    EXPECT_EQ(monster[5], 0) << master;

    // The client closed its connection as it ended (a leave request first, when the
    // in-game state sends one on closing), and the world ended cleanly with it.
    EXPECT_TRUE(instance.find("\nleave 0\n") != std::string::npos || instance.find("\nclosed\n") != std::string::npos)
        << instance;
    EXPECT_EQ(instance.find("refuse"), std::string::npos) << instance;
    EXPECT_EQ(instance.find("skill-at"), std::string::npos) << instance;
}

INSTANTIATE_TEST_SUITE_P(E2e, Play, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("OnOpenGl") : std::string("Headless");
                         });

}  // namespace PlayE2e
