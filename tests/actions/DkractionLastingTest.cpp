// The action tool's lasting-action verbs, run as people run them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class DkractionLasting : public ::testing::Test {
protected:
    DkractionLasting()
    {
        // A 4 x 4-cell open map (walk value 5), casters 1 at (20, 46) and 2 at (20, 80).
        std::ofstream out(dir_.Path() / "scene.txt", std::ios::binary);
        const std::string open(92, '5');
        for (int layer = 0; layer < 2; ++layer) {
            for (int y = 0; y < 92; ++y) out << open << "\n";
            out << "\n";
        }
        out << "1 20 46 0 1\n2 20 80 0 1\n3 60 49 0 2 actor\n";
    }
    // The verb's words, the scene, then the arguments.
    TestSupport::ProgramRun Run(std::vector<std::string> verb, std::vector<std::string> args)
    {
        verb.push_back("scene.txt");
        args.insert(args.begin(), verb.begin(), verb.end());
        const auto program = TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction";
        return TestSupport::RunProgram(program, args, dir_.Path());
    }
    TestSupport::TempDir dir_;
};

TEST_F(DkractionLasting, FrostWallPrintsItsBlocksInTheOrderPlaced)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        // Across the cast along +x, 7 apart; 27 / 14 + 1 = 2 blocks a side.
        {{"1", "60", "46", "518=27", "367=5000", "517=100"},
         "target 60 46\nblock 1 60 49\nblock 2 60 43\nblock 3 60 56\nblock 4 60 36\n"},
        // Blocks of size 5 fit nowhere on ground of walk value 5: each side ends at once.
        {{"1", "60", "46", "--block-size", "5", "518=27", "367=5000", "517=100"},
         "target 60 46\nblock 1 60 49\nblock 2 60 43\n"},
        // Three a side; the third of side one would stand off the map and is not placed.
        {{"2", "60", "80", "518=28", "367=5000", "517=100"},
         "target 60 80\nblock 1 60 83\nblock 2 60 77\nblock 3 60 90\nblock 4 60 70\nblock 6 60 63\n"},
        // A delay as long as the standing time lets no block start its neighbour.
        {{"1", "60", "46", "518=27", "367=500", "517=600"}, "target 60 46\nblock 1 60 49\nblock 2 60 43\n"},
        // Aimed at the caster: one unit along +x.
        {{"1", "20", "46", "518=27", "367=5000", "517=100"},
         "target 21 46\nblock 1 21 49\nblock 2 21 43\nblock 3 21 56\nblock 4 21 36\n"},
    };
    for (const Case& c : cases) {
        const auto run = Run({"frostwall"}, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1] << ' ' << c.args[2];
    }
}

TEST_F(DkractionLasting, FrostWallRefusesBadWordsAndUnknownCasters)
{
    EXPECT_EQ(Run({"frostwall"}, {"1", "60"}).status, 2);
    EXPECT_EQ(Run({"frostwall"}, {"1", "60", "46", "--block-size", "16"}).status, 2);
    const auto missing = Run({"frostwall"}, {"9", "60", "46"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no object 9"), std::string::npos);
}

TEST_F(DkractionLasting, StormPrintsTheSeededScheduleOfItsChild)
{
    const std::vector<std::string> fire = {"1", "60", "46", "5", "0", "367=2000", "625=500"};
    const auto run = Run({"storm", "fire"}, fire);
    ASSERT_EQ(run.status, 0) << run.err;
    // Within 18 units of the aim, a strike every half second for two seconds.
    EXPECT_EQ(run.out, "0.000 55 62\n0.500 70 48\n1.000 66 61\n1.500 62 44\n2.000 60 51\n");
    EXPECT_EQ(Run({"storm", "fire"}, fire).out, run.out);

    // Rocks fall around the boss (1 at (20, 46)), on the map, 20 to 300 units away.
    const auto rocks = Run({"storm", "rocks"}, {"1", "0", "0", "5", "0", "367=2000", "625=100"});
    ASSERT_EQ(rocks.status, 0) << rocks.err;
    std::istringstream lines(rocks.out);
    int count = 0;
    for (std::string time; lines >> time; ++count) {
        int x = 0, y = 0;
        lines >> x >> y;
        const double d = std::hypot(x - 20, y - 46);
        EXPECT_TRUE(d >= 18.5 && d <= 300.0) << x << ' ' << y;
        EXPECT_TRUE(x >= 0 && x < 92 && y >= 0 && y < 92) << x << ' ' << y;
    }
    EXPECT_EQ(count, 21);

    EXPECT_EQ(Run({"storm", "ice"}, {"1", "60", "46", "5", "0"}).status, 2);
    EXPECT_EQ(Run({"storm", "fire"}, {"1", "60", "46", "5"}).status, 2);
}

}  // namespace
