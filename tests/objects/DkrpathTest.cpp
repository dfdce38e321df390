// The path search command, run as people run it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class Dkrpath : public ::testing::Test {
protected:
    TestSupport::ProgramRun Run(const std::vector<std::string>& args)
    {
        return TestSupport::RunTool("dkrpath", args, dir_.Path());
    }
    // A 1 x 1-cell map, open (5) on both layers except the rows given for layer 0.
    void WriteMap(const std::string& name, const std::vector<std::string>& layer0Rows, const std::string& objects = "")
    {
        std::ofstream out(dir_.Path() / name, std::ios::binary);
        for (int y = 0; y < 23; ++y)
            out << (size_t(y) < layer0Rows.size() ? layer0Rows[size_t(y)] : std::string(23, '5')) << "\r\n";
        out << "\r\n";
        for (int y = 0; y < 23; ++y) out << std::string(23, '5') << "\n";
        if (!objects.empty()) out << "\n" << objects;
    }

    TestSupport::TempDir dir_;
};

TEST_F(Dkrpath, FindsAPathRoundAWallAndDrawsIt)
{
    // A wall at x = 10 from y = 0 to 7.
    std::vector<std::string> rows(8, std::string(23, '5'));
    for (auto& row : rows) row[10] = '0';
    WriteMap("wall.txt", rows);
    const TestSupport::ProgramRun run = Run({"find", "wall.txt", "5", "3", "15", "3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "found=1 start_blocked=0 count=4\n5 3\n9 8\n11 8\n15 3\n");

    const TestSupport::ProgramRun drawn = Run({"find", "wall.txt", "5", "3", "15", "3", "--draw"});
    EXPECT_EQ(drawn.status, 0);
    const std::string picture = drawn.out.substr(drawn.out.find("15 3\n") + 5);
    EXPECT_EQ(std::count(picture.begin(), picture.end(), '\n'), 23);
    EXPECT_EQ(picture.substr(0, 24), "..........#............\n");
    EXPECT_EQ(picture.substr(3 * 24, 24), ".....S+...#....G.......\n");
}

TEST_F(Dkrpath, ObjectsTeamsRangesAndTheStartsCrowd)
{
    WriteMap("crowd.txt", {}, "7 5 3 1 2\n8 20 20 0 129\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        // Out of the crowd (the object's 3 x 3 square): a line touching the crowd is
        // blocked, so each step out of it is kept.
        {{"5", "3", "12", "3"}, "found=1 start_blocked=1 count=4\n5 3\n6 3\n7 3\n12 3\n"},
        // Within range 3 of the goal, and a box goal of half-size 2 touched.
        {{"1", "1", "12", "1", "--range", "0", "3"}, "found=1 start_blocked=0 count=2\n1 1\n9 1\n"},
        {{"1", "1", "12", "1", "--target-size", "2", "--range", "0", "0"},
         "found=1 start_blocked=0 count=2\n1 1\n9 1\n"},
        // Team 1 (bit 7 clear) passes the object of team 129; team 2 does not.
        {{"20", "15", "20", "20"}, "found=1 start_blocked=0 count=2\n20 15\n20 20\n"},
        {{"20", "15", "20", "20", "--team", "2"}, "found=0 start_blocked=0 count=2\n20 15\n20 19\n"},
        // A goal off the map.
        {{"1", "1", "30", "1"}, "found=0 start_blocked=0 count=0\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"find", "crowd.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TestSupport::ProgramRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args[1] << " " << c.args.back();
    }
}

TEST_F(Dkrpath, UnreadableMapsAndBadUsage)
{
    WriteMap("good.txt", {});
    WriteMap("badhex.txt", {std::string(22, '5') + "x"});
    WriteMap("badobject.txt", {}, "1 2 3\n");
    WriteMap("farobject.txt", {}, "1 50 3 0 1\n");
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"find", "missing.txt", "1", "1", "2", "2"}, 1},
        {{"find", "badhex.txt", "1", "1", "2", "2"}, 1},
        {{"find", "badobject.txt", "1", "1", "2", "2"}, 1},
        {{"find", "farobject.txt", "1", "1", "2", "2"}, 1},
        {{}, 2},
        {{"walk", "good.txt", "1", "1", "2", "2"}, 2},
        {{"find", "good.txt", "1", "1", "2"}, 2},
        {{"find", "good.txt", "1", "1", "2", "x"}, 2},
        {{"find", "good.txt", "1", "1", "2", "2", "--sight", "6"}, 2},
        {{"find", "good.txt", "1", "1", "2", "2", "--range", "1"}, 2},
        {{"find", "good.txt", "1", "1", "2", "2", "--fast"}, 2},
        {{"find", "good.txt", "40", "1", "2", "2"}, 2},
    };
    for (const auto& [args, code] : cases) {
        const TestSupport::ProgramRun run = Run(args);
        EXPECT_EQ(run.status, code) << (args.empty() ? "" : args[1]) << " " << args.size();
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(run.err.empty());
    }
}

}  // namespace
