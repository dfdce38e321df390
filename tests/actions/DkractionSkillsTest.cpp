// The action tool's cast and gather verbs, run as people run them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the built dkraction program as a separate process and compares its exit status and printed
// text. The gather tests first write a scene file into the temporary directory, which is also the
// program's working directory, so scenes are named without a path; cast needs no scene. Status 0
// is success, 1 a scene that cannot be read, and 2 a wrong command line.
class DkractionSkills : public ::testing::Test {
protected:
    TestSupport::ProgramRun Run(const std::vector<std::string>& args)
    {
        const auto program = TestSupport::BuildDir() / "tools" / "dkraction" / "dkraction";
        return TestSupport::RunProgram(program, args, dir_.Path());
    }
    // A 4 x 4-cell open map; `wallX` (when not negative) blocks that column on the
    // projectile layer.
    void WriteScene(const std::string& name, const std::string& objects, int wallX = -1)
    {
        std::ofstream out(dir_.Path() / name, std::ios::binary);
        const std::string open(92, '5');
        // The first grid stays open even when a wall is asked for; only the second one gets the
        // blocked column. Both are 92 by 92, and the object lines follow after a blank line.
        for (int y = 0; y < 92; ++y) out << open << "\n";
        out << "\n";
        std::string walled = open;
        if (wallX >= 0) walled[size_t(wallX)] = '0';
        for (int y = 0; y < 92; ++y) out << walled << "\n";
        out << "\n" << objects;
    }

    TestSupport::TempDir dir_;
};

TEST_F(DkractionSkills, CastTimesAndRanges)
{
    const auto spell = Run({"cast", "600", "299=20"});
    EXPECT_EQ(spell.status, 0) << spell.err;
    // 600 ms at 20 % more speed is 0.6 / 1.2 = 0.5 seconds.
    EXPECT_EQ(spell.out, "cast=0.5 range=120\n");
    // Half the speed doubles the time, 0.6 / 0.5 = 1.2, printed with the digits of a float; stat
    // 677 lengthens the range, 120 * 1.25 = 150.
    EXPECT_EQ(Run({"cast", "600", "299=-50", "677=25"}).out, "cast=1.20000005 range=150\n");
    // For a curse the two speed stats add up before dividing: 0.5 / (1 + 0.3 + 0.2) = 0.3333.
    // Without the flag, stat 864 is not read, as the next line shows.
    EXPECT_EQ(Run({"cast", "500", "--curse", "864=30", "299=20"}).out, "cast=0.333333343 range=120\n");
    EXPECT_EQ(Run({"cast", "500", "864=30"}).out, "cast=0.5 range=120\n");
    EXPECT_EQ(Run({"cast"}).status, 2);
    EXPECT_EQ(Run({"cast", "x"}).status, 2);
    EXPECT_EQ(Run({"cast", "500", "99999=1"}).status, 2);
    EXPECT_EQ(Run({"cast", "500", "--fast"}).status, 2);
}

TEST_F(DkractionSkills, GatherFollowsTheVariantsRules)
{
    WriteScene("scene.txt",
               "1 50 40 0 2 actor life=10\n"
               "2 60 40 0 1 actor life=10\n"          // own side
               "3 40 40 0 2 actor life=0\n"           // dead
               "4 50 50 0 0 chest\n"                  // closed chest
               "5 50 30 0 0 chest opened destroys\n"  // gone once opened
               "6 45 45 0 2 actor life=10 339=1\n"    // a mine
               "7 55 45 0 2 actor life=10 npc\n"
               "8 55 35 0 2 actor life=10 889=1\n"
               "9 44 36 0 0 life=10\n"                // neither actor nor chest
               "10 50 40 0 130 actor life=3\n");      // low bits 2
    const auto curse = Run({"gather", "scene.txt", "50", "40", "16", "1", "curse"});
    EXPECT_EQ(curse.status, 0) << curse.err;
    // The order is neither by id nor by distance: object 6, about 7 units off, comes before object
    // 1 at the very centre.
    EXPECT_EQ(curse.out, "6\n1\n10\n4\n");
    EXPECT_EQ(Run({"gather", "scene.txt", "50", "40", "16", "1", "area"}).out, "6\n1\n10\n4\n");
    // An attack leaves out the mine and the closed chest that the other two variants take.
    EXPECT_EQ(Run({"gather", "scene.txt", "50", "40", "16", "1", "attack"}).out, "1\n10\n");
    // Seen from team 2 the sides swap. Object 10 now counts as an own one, because 130 is 128 + 2.
    EXPECT_EQ(Run({"gather", "scene.txt", "50", "40", "16", "2", "attack"}).out, "2\n");
}

TEST_F(DkractionSkills, GatherReachesBySizeStopsAtWallsAndAreaHitsTakeTwenty)
{
    // Radius 22 and size 5: 27 units in, 28 out; a wall at x = 30 hides object 3.
    WriteScene("reach.txt",
               "1 77 40 5 2 actor life=1\n"
               "2 50 68 5 2 actor life=1\n"
               "3 28 40 0 2 actor life=1\n",
               30);
    // Object 3 is exactly 22 units away and within the radius even without a size, so only the
    // wall keeps it out.
    EXPECT_EQ(Run({"gather", "reach.txt", "50", "40", "22", "1", "curse"}).out, "1\n");
    std::string crowd;
    // The crowd stands at x = 30 to 54, at most 14 units from the centre, so all 25 are in reach
    // and only the area variant's limit can lower the count.
    for (int i = 0; i < 25; ++i) crowd += std::to_string(100 + i) + " " + std::to_string(30 + i) + " 60 0 2 actor life=1\n";
    WriteScene("crowd.txt", crowd);
    const auto area = Run({"gather", "crowd.txt", "40", "60", "40", "1", "area"});
    EXPECT_EQ(std::count(area.out.begin(), area.out.end(), '\n'), 20);
    const auto curse = Run({"gather", "crowd.txt", "40", "60", "40", "1", "curse"});
    EXPECT_EQ(std::count(curse.out.begin(), curse.out.end(), '\n'), 25);
}

TEST_F(DkractionSkills, GatherRefusesBadScenesAndUsage)
{
    WriteScene("bad.txt", "1 50 40 0 2 wings\n");
    const auto bad = Run({"gather", "bad.txt", "50", "40", "16", "1", "curse"});
    EXPECT_EQ(bad.status, 1);
    // The line number counts object lines, not lines of the file: the grids before it are left
    // out.
    EXPECT_EQ(bad.err, "dkraction: bad.txt: object line 1: unknown word \"wings\"\n");
    EXPECT_EQ(Run({"gather", "missing.txt", "50", "40", "16", "1", "curse"}).status, 1);
    // The same bad scene gives 2 here, not 1, so the arguments are checked before the scene is
    // read.
    EXPECT_EQ(Run({"gather", "bad.txt", "50", "40", "16", "1", "hex"}).status, 2);
    EXPECT_EQ(Run({"gather", "bad.txt", "50", "40", "-1", "1", "curse"}).status, 2);
    EXPECT_EQ(Run({"fly"}).status, 2);
}

}  // namespace
