// The action tool's weapon-attack verbs, run as people run them: towards, and the cleave
// and flicker verbs over hand-made scenes.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(DkractionTowards, PrintsThePointAndRefusesEqualPointsAndBadNumbers)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"towards", "0", "0", "30", "10", "20"}, 0, "15 5\n"},
        {{"towards", "100", "100", "97", "104", "10"}, 0, "96 106\n"},
        {{"towards", "5", "5", "5", "5", "10"}, 2, ""},
        {{"towards", "0", "0", "x", "10", "20"}, 2, ""},
        {{"towards", "0", "0", "30", "10"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = TestSupport::RunTool("dkraction", c.args);
        EXPECT_EQ(run.status, c.status) << c.args[3];
        EXPECT_EQ(run.out, c.out) << c.args[3];
    }
}

// An open map of 4 x 4 cells; `wallX` (when not negative) closes that column of the
// projectile and sight layer.
class StrikeScenes : public ::testing::Test {
protected:
    TestSupport::ProgramRun Run(std::vector<std::string> args)
    {
        args.insert(args.begin() + 1, (dir_.Path() / "scene.txt").string());
        return TestSupport::RunTool("dkraction", args);
    }
    void Write(const std::string& objects, int wallX = -1)
    {
        std::ofstream out(dir_.Path() / "scene.txt", std::ios::binary);
        const std::string open(92, '5');
        std::string walled = open;
        if (wallX >= 0) walled[size_t(wallX)] = '0';
        for (int y = 0; y < 92; ++y) out << open << "\n";
        out << "\n";
        for (int y = 0; y < 92; ++y) out << walled << "\n";
        out << "\n" << objects;
    }
    TestSupport::TempDir dir_;
};

TEST_F(StrikeScenes, CleavePrintsTheFrameEachTargetIsHitInAndLeavesTheDirectionlessToTheEnd)
{
    Write("1 40 40 0 1 actor life=10\n"
          "2 40 30 0 2 actor life=10\n"  // beside, key -1
          "3 50 42 0 2 actor life=10\n"  // nearly ahead
          "4 40 50 0 2 actor life=10\n"  // the other side, key 1
          "5 39 50 0 2 actor life=10\n"  // behind
          "6 40 40 0 2 actor life=10\n"  // on the owner's spot: no direction
          "7 60 40 0 1 actor life=10\n"  // a friend
          "8 70 40 0 2 actor life=10\n"); // beyond the radius of 20
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"cleave", "1", "70", "40"}, "2 4\n3 11\n4 15\n6 end\n"},
        {{"cleave", "1", "70", "40", "--frame", "0.1"}, "2 1\n3 2\n4 3\n6 end\n"},
        // Both hands' speeds averaged: 0.3 s / 1.17.
        {{"cleave", "1", "70", "40", "247=1", "297=15", "298=20"}, "2 3\n3 9\n4 13\n6 end\n"},
        // Radius 30 reaches the one straight ahead, passed once nine frames of
        // 0.0166667 s go beyond 0.15 s.
        {{"cleave", "1", "70", "40", "216=50"}, "2 4\n8 9\n3 11\n4 15\n6 end\n"},
        // Aimed at its own spot the swing has no direction: everything waits for the
        // end, in the order the search met it.
        {{"cleave", "1", "40", "40"}, "2 end\n6 end\n3 end\n4 end\n5 end\n"},
    };
    for (const Case& c : cases) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.size();
    }
    EXPECT_EQ(Run({"cleave", "9", "70", "40"}).status, 1);
    EXPECT_EQ(Run({"cleave", "1", "70", "40", "--frame", "0"}).status, 2);
    EXPECT_EQ(Run({"cleave", "1", "70"}).status, 2);
}

TEST_F(StrikeScenes, FlickerPicksBySequenceAndAppearsOnTheSideTheOrderGives)
{
    Write("1 40 40 0 1 actor life=10\n"
          "7 50 40 0 2 actor life=10\n"
          "3 40 50 0 2 actor life=10\n"
          "12 30 30 0 2 actor life=10\n"
          "20 45 45 0 0 chest life=10\n"
          "21 35 45 0 2 actor life=10 339=1\n"
          "22 45 35 0 2 actor life=10 903=1\n");
    EXPECT_EQ(Run({"flicker", "1", "5", "0"}).out, "target=7 spot=49 39\n");
    EXPECT_EQ(Run({"flicker", "1", "4", "0", "--target", "12"}).out, "target=12 spot=31 29\n");
    EXPECT_EQ(Run({"flicker", "1", "5", "0", "--target", "99"}).status, 1);
    EXPECT_EQ(Run({"flicker", "1", "x", "0"}).status, 2);

    // Chests, mines and traps are never picked.
    Write("1 40 40 0 1 actor life=10\n"
          "20 45 45 0 0 chest life=10\n"
          "21 35 45 0 2 actor life=10 339=1\n"
          "22 45 35 0 2 actor life=10 903=1\n");
    EXPECT_EQ(Run({"flicker", "1", "5", "0"}).out, "target=none\n");

    // Behind a wall an enemy is no candidate, and chosen anyway the owner stays put.
    Write("1 40 40 0 1 actor life=10\n"
          "7 50 40 0 2 actor life=10\n",
          45);
    EXPECT_EQ(Run({"flicker", "1", "5", "0"}).out, "target=none\n");
    EXPECT_EQ(Run({"flicker", "1", "5", "0", "--target", "7"}).out, "target=7 spot=40 40\n");
}

}  // namespace
