// The pre-game tool, run as a person runs it: its lines, exit status and errors.
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TestSupport::ProgramRun Dkrpregame(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrpregame" / "dkrpregame";
    return TestSupport::RunProgram(program, args);
}

}  // namespace

TEST(Dkrpregame, PrintsOneLinePerQuery)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        // 90061 s and 9 s before the launch, the launch, the first showing second and the one before it
        {{"countdown", "1358884739", "1358974791", "1358974800", "1357246800", "1357246799"},
         "countdown 01 01 01 01\ncountdown 00 00 00 09\ncountdown hidden\ncountdown 20 00 00 00\ncountdown hidden\n"},
        {{"countdown", "-9223372036854775808", "9223372036854775807"}, "countdown hidden\ncountdown hidden\n"},
        {{"launch", "-3", "24", "-3", "4", "0", "32"}, "launch 1358974800\nlaunch 1357246800\nlaunch 1359676800\n"},
        {{"fade", "0", "7000", "8000", "12000", "17000", "2147483647"},
         "fade 0 1\nfade 7000 1\nfade 8000 0.9\nfade 12000 0.5\nfade 17000 removed\nfade 2147483647 removed\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Dkrpregame(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0];
    }
}

TEST(Dkrpregame, RefusesMalformedNumbersAndBadUsage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // the first line
    };
    // A bad call prints the usage --help prints.
    const std::string help = Dkrpregame({"--help"}).out;
    const std::string usage = help.substr(0, help.find('\n'));
    EXPECT_EQ(usage.rfind("usage: dkrpregame countdown EPOCH... ", 0), 0u) << help;
    const Case cases[] = {
        {{"countdown", "12x"}, 1, "error: 12x"},
        {{"countdown", "9223372036854775808"}, 1, "error: 9223372036854775808"},
        {{"launch", "-3", "2147483648"}, 1, "error: 2147483648"},
        {{"fade", "-1"}, 1, "error: -1"},
        {{"fade", "2147483648"}, 1, "error: 2147483648"},
        {{"fade", ""}, 1, "error: "},
        {{}, 2, usage},
        {{"fade"}, 2, usage},
        {{"launch", "-3"}, 2, usage},
        {{"walk-nowhere", "1"}, 2, usage},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Dkrpregame(c.args);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err) << testing::PrintToString(c.args);
    }
    // Lines before a malformed number stand.
    const TestSupport::ProgramRun partial = Dkrpregame({"fade", "12000", "x"});
    EXPECT_EQ(partial.status, 1);
    EXPECT_EQ(partial.out, "fade 12000 0.5\n");
}

// The pre-game pictures drawn on OpenGL from the sample content match their goldens:
// the root with the options panel open on the left over the dimmed login screen (its
// frame beside the panel, the version text at the bottom right) and the message log's
// three lines (the last wrapping) at the bottom of the area beside it; and the character
// selection's panel with two rows, the second (hardcore) selected and bright; and the
// character creation with its password frame shown.
TEST(DkrpregameRender, ThePreGameRootWithLogAndOptionsMatchesItsGoldenPicture)
{
    const struct {
        std::vector<std::string> extra;
        const char* golden;
    } cases[] = {{{}, "pregame-root.png"},
                 {{"selection"}, "pregame-selection.png"},
                 {{"creation"}, "pregame-creation.png"}};
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrpregame" / "dkrpregame";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string file = (dir / c.golden).string();
        std::vector<std::string> args = {"render", "--png", file};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const TestSupport::ProgramRun drawn = TestSupport::RunProgram(program, args, TestSupport::SourceDir() / "content/files");
        EXPECT_EQ(drawn.status, 0) << drawn.out << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / c.golden;
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden));
    }
    if (before)
        setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else
        unsetenv("DUSKREACH_PLATFORM");
}
