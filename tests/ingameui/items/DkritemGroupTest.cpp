// dkritem group, run as people run it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the dkritem program's group subcommand as a child process and compares its exit status,
// stdout and stderr with fixed text. Dkritem puts the subcommand's name in front of the caller's
// arguments, so the tests list options alone. One test pins exact coordinates for both values of
// --beside, the other the refusal of bad options.
TestSupport::ProgramRun Dkritem(std::vector<std::string> args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem";
    args.insert(args.begin(), "group");
    return TestSupport::RunProgram(program, args, std::filesystem::temp_directory_path());
}

TEST(DkritemGroup, PrintsEveryPlacementAndTheSize)
{
    const auto left = Dkritem({"--main", "300", "200", "--cmp", "250", "100", "--cmp", "350", "150", "--side", "50",
                               "50", "--corner", "20", "20", "--beside", "0"});
    EXPECT_EQ(left.status, 0) << left.err;
    // The gap is 25. The comparisons stack to 100 + 25 + 150 = 275 and align right in a column 350
    // wide, so the first starts at 350 - 250 = 100. Main starts at 350 + 25 = 375, centred at (275
    // - 200) / 2 = 37.5.
    EXPECT_EQ(left.out,
              "main 375.00 37.50\n"
              "cmp 0 100.00 0.00\n"
              "cmp 1 0.00 125.00\n"
              "side 0 700.00 112.50\n"
              "corner 675.00 37.50\n"
              "size 750.00 275.00\n");
    const auto beside = Dkritem({"--beside", "1", "--main", "300", "200", "--cmp", "100.5", "40"});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.out, "main 0.00 0.00\ncmp 0 325.00 0.00\nsize 425.50 200.00\n");
}

TEST(DkritemGroup, BadUsageExitsTwo)
{
    // --main and --beside are both required, once each. 1e40 is a well-formed number but lies
    // beyond the largest float, about 3.4e38.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--main", "300", "200"},
        {"--beside", "1"},
        {"--main", "300", "--beside", "1"},
        {"--main", "300", "200", "--beside", "2"},
        {"--main", "-1", "200", "--beside", "0"},
        {"--main", "1e40", "200", "--beside", "0"},
        {"--main", "300", "2x", "--beside", "0"},
        {"--main", "300", "200", "--main", "1", "1", "--beside", "0"},
        {"--main", "300", "200", "--beside", "0", "--beside", "1"},
        {"--main", "300", "200", "--wide", "1", "1", "--beside", "0"},
    };
    for (const auto& args : cases) {
        const auto run = Dkritem(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("dkritem group --main W H"), std::string::npos);
    }
}

}  // namespace
