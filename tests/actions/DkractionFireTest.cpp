// The action tool's fire verb, run as people run it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class DkractionFire : public ::testing::Test {
protected:
    DkractionFire()
    {
        // A 4 x 4-cell open map, the shooter 1 at (40, 40) and 2 in a corner.
        std::ofstream out(dir_.Path() / "scene.txt", std::ios::binary);
        const std::string open(92, '5');
        for (int layer = 0; layer < 2; ++layer) {
            for (int y = 0; y < 92; ++y) out << open << "\n";
            out << "\n";
        }
        out << "1 40 40 0 1\n2 1 1 0 1\n";
    }
    TestSupport::ProgramRun Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"fire", "scene.txt"});
        const auto program = TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction";
        return TestSupport::RunProgram(program, args, dir_.Path());
    }
    TestSupport::TempDir dir_;
};

TEST_F(DkractionFire, StartsThirtyUnitsOutAndFliesToTheAimOr150Units)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"1", "80", "40"}, "target 80 40\nstart 43 40\nprojectile 1 80 40\n"},
        {{"1", "80", "40", "--travel", "0"}, "target 80 40\nstart 43 40\nprojectile 1 193 40\n"},
        // Child 4 of a line: its projectile is child 5.
        {{"1", "40", "80", "--child", "4"}, "target 40 80\nstart 40 43\nprojectile 5 40 80\n"},
        // A volley of three sharing a hit set: the owner first. The aim is 404.8 drawn
        // units out, so neighbours are atan(60 / 404.8) = 0.1472 apart: 59.4 drawn
        // units to each side at the aim.
        {{"1", "80", "40", "176=2"},
         "target 80 40\nstart 43 40\nhitset 1\nprojectile 2 80 35\nprojectile 3 80 40\nprojectile 4 80 45\n"},
        {{"1", "80", "40", "176=2", "--own-hit-sets"},
         "target 80 40\nstart 43 40\nprojectile 1 80 35\nprojectile 2 80 40\nprojectile 3 80 45\n"},
        // The bow's count stat; the other is not read.
        {{"1", "80", "40", "--bow", "176=2", "304=0"}, "target 80 40\nstart 43 40\nprojectile 1 80 40\n"},
        // No projectiles at all.
        {{"1", "80", "40", "176=-1"}, "target 80 40\nstart 43 40\n"},
        // Firing out of the map from the corner.
        {{"2", "-50", "1"}, "target -50 1\nnone\n"},
    };
    for (const Case& c : cases) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1] << ' ' << c.args[2];
    }
}

TEST_F(DkractionFire, AZeroAimMovesTheTargetSixtyUnitsAlongTheSeededDirection)
{
    const auto first = Run({"1", "40", "40", "--seq", "5"});
    ASSERT_EQ(first.status, 0) << first.err;
    std::istringstream in(first.out);
    std::string word;
    int x = 0, y = 0;
    in >> word >> x >> y;
    EXPECT_EQ(word, "target");
    const int dx = x - 40, dy = y - 40;
    EXPECT_NEAR(dx * dx + dy * dy, 3600, 120);
    // The same numbers give the same direction; another sequence another one.
    EXPECT_EQ(Run({"1", "40", "40", "--seq", "5"}).out, first.out);
    EXPECT_NE(Run({"1", "40", "40", "--seq", "6"}).out, first.out);
}

TEST_F(DkractionFire, BadUsageAndMissingOwners)
{
    EXPECT_EQ(Run({"1", "80"}).status, 2);
    EXPECT_EQ(Run({"1", "80", "x"}).status, 2);
    EXPECT_EQ(Run({"1", "80", "40", "--travel", "2"}).status, 2);
    EXPECT_EQ(Run({"1", "80", "40", "--seq"}).status, 2);
    EXPECT_EQ(Run({"1", "80", "40", "--fast"}).status, 2);
    EXPECT_EQ(Run({"9", "80", "40"}).status, 1);
    const auto missing = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction",
                                                 {"fire", "nowhere.txt", "1", "2", "3"}, dir_.Path());
    EXPECT_EQ(missing.status, 1);
}

}  // namespace
