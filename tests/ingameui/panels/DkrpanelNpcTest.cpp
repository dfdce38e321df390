// dkrpanel's NPC verbs run as people run them: the menu of talks with flags, a speech's
// duration, and bad usage.
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TestSupport::ProgramRun DkrpanelNpc(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrpanel" / "dkrpanel", args,
                                   TestSupport::SourceDir() / "content/files");
}

TEST(DkrpanelNpc, MenuDurationAndBadUsage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"npc-menu"}, 0, "goodbye\n"},
        {{"npc-menu", "--talk", "4:2:0:6", "--talk", "0:0:0:5", "--talk", "0:1:1:5", "--flags", "5,6"}, 0,
         "option 0 grey\noption 1 normal\ndivider\noption 2 grey\ndivider\ngoodbye\n"},
        {{"npc-menu", "--talk", "3:0:0:5", "--talk", "3:1:0:7", "--flags", "7"}, 0,
         "option 0 normal\noption 1 grey\ngoodbye\n"},
        // A flag past the set counts as unset; a category past 5 is not listed.
        {{"npc-menu", "--talk", "0:0:0:900", "--talk", "6:1:0:1", "--flags", "1"}, 0,
         "option 0 normal\ndivider\ngoodbye\n"},
        {{"npc-duration", "--", "a b c d e f g h i j k"}, 0, "duration 3.003003\n"},
        {{"npc-duration", "--", "word"}, 0, "duration 0.000000\n"},
        {{"npc-menu", "--talk", "0:0:2:5"}, 2, ""},
        {{"npc-menu", "--talk", "0:0:0"}, 2, ""},
        {{"npc-menu", "--talk"}, 2, ""},
        {{"npc-menu", "--flags", "0"}, 2, ""},
        {{"npc-menu", "--flags", "513"}, 2, ""},
        {{"npc-menu", "--other", "1"}, 2, ""},
        {{"npc-duration", "text"}, 2, ""},
        {{"npc-duration", "--"}, 2, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        const auto run = DkrpanelNpc(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The log's warnings share the output: the menu is what is left.
        std::string menu, warnings;
        for (size_t start = 0; start < run.out.size();) {
            const size_t end = run.out.find('\n', start);
            const std::string line = run.out.substr(start, end - start + 1);
            (line.find("[WARN") != std::string::npos ? warnings : menu) += line;
            start = end == std::string::npos ? run.out.size() : end + 1;
        }
        EXPECT_EQ(menu, c.out);
        EXPECT_EQ(warnings.empty(), c.args.size() < 3 || c.args[2] != "0:0:0:900") << warnings;
        if (c.status == 2) EXPECT_NE(run.err.find("usage: dkrpanel"), std::string::npos);
    }
}

}  // namespace

namespace {

// The menu drawn by the gl backend: the NPC's name on the menu bar, categories 0, 3 and 4
// with the dividers after 0 and 4, one talk greyed, "Goodbye" last.
TEST(DkrpanelNpc, TheMenuMatchesItsGoldenPicture)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    const std::string file = (dir.Path() / "npc-menu.png").string();
    const auto drawn = DkrpanelNpc({"npc-menu", "--talk", "0:0:0:5", "--talk", "0:1:0:6", "--talk", "4:2:0:7", "--talk",
                                    "3:3:1:5", "--flags", "6", "--screenshot", file});
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(TestSupport::MatchesGolden(file, TestSupport::SourceDir() / "tests/golden/panel-npc-menu.png"));
}

}  // namespace
