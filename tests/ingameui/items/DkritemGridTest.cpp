// dkritem cell and click, run as people run them.
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TestSupport::ProgramRun GridVerb(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem";
    return TestSupport::RunProgram(program, args, std::filesystem::temp_directory_path());
}

TEST(DkritemCell, PrintsTheHoveredRawAndSnappedCells)
{
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // The rightmost cell of a 12 x 5 grid at (0, 0), a 1 x 1 item.
        {{"--grid", "12x5", "--cell", "78", "--scale", "1", "--pos", "0", "0", "--mouse", "900", "10", "--held", "1",
          "1", "--mode", "1"},
         "cell 11 0 raw 11 0 snapped 858 0\n"},
        // A 2 x 3 item over the right edge goes back to width - 2.
        {{"--grid", "12x5", "--cell", "78", "--scale", "1", "--pos", "0", "0", "--mouse", "930", "200", "--held", "2",
          "3", "--mode", "1"},
         "cell 10 1 raw 11 2 snapped 780 78\n"},
        // Scale 0.75 and a grid at (100, 50) units.
        {{"--grid", "12x5", "--cell", "78", "--scale", "0.75", "--pos", "100", "50", "--mouse", "258", "162", "--held",
          "1", "1", "--mode", "3"},
         "cell 3 2 raw 3 2 snapped 234 156\n"},
        {{"--grid", "12x5", "--cell", "78", "--scale", "1.35", "--pos", "100", "50", "--mouse", "1200", "500",
          "--held", "1", "1", "--mode", "1"},
         "cell 10 4 raw 10 4 snapped 780 312\n"},
        // Mode 4 works out no snapped position; a single slot is always (0, 0).
        {{"--grid", "12x5", "--cell", "78", "--scale", "1", "--pos", "0", "0", "--mouse", "400", "10", "--held", "1",
          "1", "--mode", "4"},
         "cell 5 0 raw 5 0 snapped 0 0\n"},
        {{"--grid", "2x3", "--cell", "78", "--scale", "1", "--pos", "0", "0", "--mouse", "150", "200", "--held", "1",
          "1", "--mode", "1", "--single"},
         "cell 0 0 raw 0 0 snapped 0 0\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"cell"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = GridVerb(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.out;
    }
}

TEST(DkritemClick, PrintsTheOperationAReleaseReaches)
{
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--button", "1"}, "PickUp\n"},
        {{"--button", "1", "--shift", "--alt"}, "SplitStack\n"},
        {{"--button", "1", "--alt", "--ctrl"}, "OnItemClicked\n"},
        {{"--button", "1", "--ctrl"}, "QuickMoveItem\n"},
        {{"--button", "1", "--flagged"}, "none\n"},
        {{"--button", "1", "--holding"}, "none\n"},
        {{"--button", "2", "--usable", "0"}, "UseItem\n"},
        {{"--button", "2", "--usable", "1"}, "PickUpToApply\n"},
        {{"--button", "2"}, "none\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"click"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = GridVerb(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.size();
    }
}

// Drawn by the gl backend: a 12 x 5 grid of the sample items, the cap held by reference
// from it: its cells tinted as the held item's origin, the blade and flask as unusable,
// and the held cap's two-by-two highlight in the place colour under the mouse at cell
// (9, 0).
TEST(DkritemCell, AHeldItemsHighlightAndTheTintsMatchTheGoldenPicture)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    const auto file = (dir / "item-grid-held-cap.png").string();
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem";
    const auto drawn = TestSupport::RunProgram(
        program,
        {"cell", "--grid", "12x5", "--cell", "78", "--scale", "0.45", "--pos", "60", "60", "--mouse", "365", "64",
         "--held", "2", "2", "--mode", "3", "--screenshot", file},
        TestSupport::SourceDir() / "content/files");
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.out, "cell 9 0 raw 9 1 snapped 702 0\n");
    const auto golden = TestSupport::SourceDir() / "tests/golden/item-grid-held-cap.png";
    EXPECT_TRUE(TestSupport::MatchesGolden(file, golden));
}

TEST(DkritemCell, BadUsageExitsTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {"cell", "--grid", "12by5", "--cell", "78", "--scale", "1", "--pos", "0", "0", "--mouse", "1", "1", "--held",
         "1", "1", "--mode", "1"},
        {"cell", "--grid", "12x5", "--cell", "0", "--scale", "1", "--pos", "0", "0", "--mouse", "1", "1", "--held",
         "1", "1", "--mode", "1"},
        {"cell", "--grid", "12x5", "--cell", "78", "--scale", "1", "--pos", "0", "0", "--mouse", "1", "1"},
        {"click"},
        {"click", "--button", "1", "--usable"},
        {"click", "--button", "x"},
    };
    for (const auto& args : cases) EXPECT_EQ(GridVerb(args).status, 2) << args.size();
}

}  // namespace
