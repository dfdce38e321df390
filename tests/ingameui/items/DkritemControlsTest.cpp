// `dkritem sockets`, `flask` and `place`, run as a person runs them (sockets in the
// content, for their art): the printed layouts, the pictures of six linked sockets under
// a held green gem and of a half-full flask, and bad usage.
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the built dkritem program with a verb and its options, passing the content directory for
// each run, and judges it by exit status and by exact printed text. Every test is a table of cases
// that goes through this one helper, so the verbs' own classes are never called from here. Good
// arguments must end with status 0 and the listed output, bad ones with status 2 and nothing on
// standard output. The picture test also switches DUSKREACH_PLATFORM for its runs and compares the
// screenshots they write.
TestSupport::ProgramRun ControlsInContent(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkritem" / "dkritem";
    return TestSupport::RunProgram(program, args, TestSupport::SourceDir() / "content/files");
}

TEST(DkritemSockets, PrintsEachSocketsPlaceColourLinksAndDimming)
{
    // Odd rows run from right to left, so a socket always touches the one before it: at cell 78
    // and width 2, socket 1 is at (78, 0), socket 2 right below it at (78, 78) and socket 3 at (0,
    // 78). A group size joins that many sockets in order: groups 5,5 link sockets 0 to 4 and leave
    // only socket 5 for the second group, so its links print as a dash. Held colour 2 dims colours
    // 1 and 3, but neither 2 nor 4.
    const struct {
        const char* what;
        std::vector<std::string> args;
        // The whole of standard output, line ends included. An empty text with status 0 is a valid
        // answer, as for cell size 0; a negative cell is bad usage instead.
        const char* out;
    } cases[] = {
        {"2 x 3, six linked, a green gem held",
         {"--cell", "78", "--width", "2", "--groups", "6", "--colours", "1,2,3,4,2,1", "--held", "2"},
         "socket 0 0 0 colour 1 links 1 dimmed 1\n"
         "socket 1 78 0 colour 2 links 0,2 dimmed 0\n"
         "socket 2 78 78 colour 3 links 1,3 dimmed 1\n"
         "socket 3 0 78 colour 4 links 2,4 dimmed 0\n"
         "socket 4 0 156 colour 2 links 3,5 dimmed 0\n"
         "socket 5 78 156 colour 1 links 4 dimmed 1\n"},
        {"one cell wide, two groups, no gem held",
         {"--cell", "40.5", "--width", "1", "--groups", "2,1", "--colours", "3,3,1"},
         "socket 0 0 0 colour 3 links 1 dimmed 0\n"
         "socket 1 0 40.5 colour 3 links 0 dimmed 0\n"
         "socket 2 0 81 colour 1 links - dimmed 0\n"},
        {"groups past six stop at the sixth socket",
         {"--cell", "10", "--width", "2", "--groups", "5,5", "--colours", "4,4,4,4,4,4"},
         "socket 0 0 0 colour 4 links 1 dimmed 0\n"
         "socket 1 10 0 colour 4 links 0,2 dimmed 0\n"
         "socket 2 10 10 colour 4 links 1,3 dimmed 0\n"
         "socket 3 0 10 colour 4 links 2,4 dimmed 0\n"
         "socket 4 0 20 colour 4 links 3 dimmed 0\n"
         "socket 5 10 20 colour 4 links - dimmed 0\n"},
        {"a white gem dims nothing",
         {"--cell", "10", "--width", "2", "--groups", "2", "--colours", "1,3", "--held", "4"},
         "socket 0 0 0 colour 1 links 1 dimmed 0\nsocket 1 10 0 colour 3 links 0 dimmed 0\n"},
        {"cell size 0 builds nothing", {"--cell", "0", "--width", "2", "--groups", "6", "--colours", "1"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"sockets"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = ControlsInContent(args);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.what;
    }
}

TEST(DkritemFlask, PrintsTheFillAndTheLiquidLayerOrNone)
{
    // Fixes a maximum of 60 charges and art constants 24, 64, 48 and 8, so the cases differ only
    // in charges, cost, the two stats and the drawn size.
    const auto flask = [](const std::string& charges, const std::string& perUse, const std::string& stat,
                          const std::string& local19, const std::string& w, const std::string& h) {
        return ControlsInContent({"flask", "--charges", charges, "--per-use", perUse, "--stat756", stat,
                                 "--max-charges", "60", "--local19", local19, "--local397", "0", "--consts", "24",
                                 "64", "48", "8", "--size", w, h});
    };
    // The fill is charges over the maximum, and the liquid keeps its bottom at 56 in the art while
    // its top sinks: half full is 24 of 48 high, so it starts at 32. Left of the arrow are the
    // edges in the art, right of it a position and a size, scaled by the drawn size: at 72 x 192,
    // three times the art, 32 and 24 become 96 and 72. A cost of 10 raised by 50 percent is 15, so
    // 14 charges show nothing and 15 show 15 / 60 = 0.25. Local 19 adds to the maximum: 40 / (60 +
    // 20) = 0.5.
    const struct {
        const char* what;
        // Filled while the table is built, so every run has finished before the first check below.
        TestSupport::ProgramRun run;
        const char* out;
    } cases[] = {
        {"full", flask("60", "10", "0", "0", "24", "64"), "fill 1.0000\nliquid 48.00 8.00 72.00 56.00 -> 0.00 8.00 24.00 48.00\n"},
        {"half at three times the art", flask("30", "10", "0", "0", "72", "192"),
         "fill 0.5000\nliquid 48.00 32.00 72.00 56.00 -> 0.00 96.00 72.00 72.00\n"},
        {"756 of 50: 14 charges pay for no use", flask("14", "10", "50", "0", "24", "64"), "fill 0.0000\nliquid none\n"},
        {"756 of 50: 15 charges do", flask("15", "10", "50", "0", "24", "64"),
         "fill 0.2500\nliquid 48.00 44.00 72.00 56.00 -> 0.00 44.00 24.00 12.00\n"},
        {"local 19 raises the maximum", flask("40", "10", "0", "20", "24", "64"),
         "fill 0.5000\nliquid 48.00 32.00 72.00 56.00 -> 0.00 32.00 24.00 24.00\n"},
        {"empty", flask("0", "0", "0", "0", "24", "64"), "fill 0.0000\nliquid none\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run.status, 0) << c.what << ": " << c.run.err;
        EXPECT_EQ(c.run.out, c.out) << c.what;
    }
}

TEST(DkritemPlace, PrintsWhereTheTooltipGroupGoes)
{
    // Only the item's corner varies; the item stays 78 x 78, the group 400 x 300 and the screen
    // 1280 x 720.
    const auto place = [](const std::string& l, const std::string& t) {
        return ControlsInContent({"place", "--item", l, t, "78", "78", "--main", "0", "0", "400", "300", "--group", "0",
                                 "0", "400", "300", "--screen", "1280", "720"});
    };
    // Centred, the group's left is 500 + 39 - 200 = 339 and its top 400 - 300 = 100. For an item
    // at x 10 the same sum gives -151, which is clamped to 0. An item at y 100 has no room for 300
    // above it, so the group goes to the top edge and beside the item: at 600 - 400 = 200 on the
    // left, or, when 300 - 400 would be negative, at 300 + 78 = 378 on the right.
    const struct {
        const char* what;
        TestSupport::ProgramRun run;
        const char* out;
    } cases[] = {{"centred above", place("500", "400"), "group 339.00 100.00\n"},
                 {"clamped at x 0", place("10", "400"), "group 0.00 100.00\n"},
                 {"top edge, left of the item", place("600", "100"), "group 200.00 0.00\n"},
                 {"top edge, at its right", place("300", "100"), "group 378.00 0.00\n"},
                 {"right edge", place("1200", "400"), "group 881.00 100.00\n"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.run.status, 0) << c.what << ": " << c.run.err;
        EXPECT_EQ(c.run.out, c.out) << c.what;
    }
}

// Drawn by the gl backend over a 1280 x 720 picture: six sockets snaking over a 2 x 3
// item's cells with their links, the red and blue ones dimmed under a held green gem; a
// flask's glass over its dark content with the red liquid filling the lower half.
TEST(DkritemControls, SocketsAndAFlaskMatchTheirGoldenPictures)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    // Copied before setenv, which may invalidate the text getenv returned; after that, the pointer
    // only tells whether the variable was set at all.
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    const struct {
        const char* golden;
        // The same arguments as the first socket case and the half-full flask case above, so the
        // numbers printed there describe what these pictures show. Changing one side alone loses
        // that match.
        std::vector<std::string> args;
    } cases[] = {
        {"item-sockets-held-green",
         {"sockets", "--cell", "78", "--width", "2", "--groups", "6", "--colours", "1,2,3,4,2,1", "--held", "2"}},
        {"item-flask-half",
         {"flask", "--charges", "30", "--per-use", "10", "--stat756", "0", "--max-charges", "60", "--local19", "0",
          "--local397", "0", "--consts", "24", "64", "48", "8", "--size", "72", "192"}},
    };
    for (const auto& c : cases) {
        const auto file = (dir / (std::string(c.golden) + ".png")).string();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--screenshot", file});
        const auto drawn = ControlsInContent(args);
        ASSERT_EQ(drawn.status, 0) << c.golden << ": " << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / (std::string(c.golden) + ".png");
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden)) << c.golden;
    }
    // Unset and empty are different states, so a variable that was absent is removed rather than
    // set to an empty text.
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
}

TEST(DkritemControls, BadUsageExitsTwo)
{
    // Covers missing options, an option without its value or given twice, values that are no
    // usable number (x, nan) or out of range, lists of the wrong length, and a stray option at the
    // end. The verb has to come first in each case, because the usage check below reads it from
    // there.
    const std::vector<std::vector<std::string>> cases = {
        {"sockets"},
        {"sockets", "--cell", "78", "--width", "2", "--groups", "6"},
        {"sockets", "--cell", "-1", "--width", "2", "--groups", "6", "--colours", "1"},
        {"sockets", "--cell", "78", "--width", "0", "--groups", "6", "--colours", "1"},
        {"sockets", "--cell", "78", "--width", "2", "--groups", "6,x", "--colours", "1"},
        {"sockets", "--cell", "78", "--width", "2", "--groups", "256", "--colours", "1"},
        {"sockets", "--cell", "78", "--width", "2", "--groups", "6", "--colours", "1,2,3,4,5,6,7"},
        {"sockets", "--cell", "78", "--width", "2", "--groups", "6", "--colours", "1", "--held"},
        {"sockets", "--cell", "78", "--cell", "78", "--width", "2", "--groups", "6", "--colours", "1"},
        {"flask", "--charges", "1"},
        {"flask", "--charges", "-1", "--per-use", "1", "--stat756", "0", "--max-charges", "1", "--local19", "0",
         "--local397", "0", "--consts", "1", "1", "1", "1", "--size", "1", "1"},
        {"flask", "--charges", "1", "--per-use", "1", "--stat756", "0", "--max-charges", "1", "--local19", "0",
         "--local397", "0", "--consts", "1", "1", "1", "--size", "1", "1"},
        {"flask", "--charges", "1", "--per-use", "1", "--stat756", "0", "--max-charges", "1", "--local19", "0",
         "--local397", "0", "--consts", "1", "1", "1", "nan", "--size", "1", "1"},
        {"place", "--item", "0", "0", "1", "1", "--main", "0", "0", "1", "1", "--group", "0", "0", "1", "1"},
        {"place", "--item", "0", "0", "1", "1", "--main", "0", "0", "1", "1", "--group", "0", "0", "1", "x",
         "--screen", "1", "1"},
        {"place", "--item", "0", "0", "1", "1", "--main", "0", "0", "1", "1", "--group", "0", "0", "1", "1",
         "--screen", "1", "1", "--extra"},
    };
    for (const auto& args : cases) {
        const auto run = ControlsInContent(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        // Arguments must be refused before any result is printed: a bad last option may not leave
        // half a layout behind.
        EXPECT_TRUE(run.out.empty()) << testing::PrintToString(args);
        // The verb's own usage lines.
        EXPECT_EQ(run.err.rfind("usage: dkritem " + args[0] + " ", 0), 0u) << run.err;
    }
}

}  // namespace
