#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TestSupport::ProgramRun Dkrpanel(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrpanel" / "dkrpanel", args,
                                   TestSupport::SourceDir() / "content/files");
}

}  // namespace

TEST(Dkrpanel, StatsFilePrintsTheSampleRowFileAsThePanelFilesIt)
{
    const auto run = Dkrpanel({"stats-file", "Metadata/character_panel_stats_descriptions.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "context player\n"
              "context skill\n"
              "tab skill Skill\n"
              "tab player Defence\n"
              "tab player Offence\n"
              "row player Summary Life 248\n"
              "row player Summary Mana 249\n"
              "row player Summary Energy Shield 250\n"
              "row player Defence Evasion Rating 287\n"
              "row player Defence Life Regeneration\\nper second 251\n"
              "row player Offence Main Hand Accuracy 295\n"
              "row player Offence Off Hand Accuracy 296\n"
              "row skill Skill Level 1\n"
              "row skill Skill Mana Cost 128\n"
              "rows 9\n");
}

TEST(Dkrpanel, StatsFileErrorsAndBadUsage)
{
    TestSupport::TempDir dir;
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (const char c : std::string("\"list\" description player \"G\" \"T\" 1 no_such_stat 1 # \"%1%\"")) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    TestSupport::WriteFileBytes(dir.Path() / "bad.txt", bytes);
    const std::string bad = (dir.Path() / "bad.txt").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"stats-file", bad}, 1,
         "error: \"" + bad + "\": Stat no_such_stat does not exist in stats list Data/Stats.dat\n"},
        {{"stats-file", "Metadata/none.txt"}, 1,
         "error: \"Metadata/none.txt\": Failed to open character panel stats descriptions file\n"},
        {{"stats-file"}, 2, ""},
        {{"stats-file", "a", "b"}, 2, ""},
        {{"no-such-verb"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto run = Dkrpanel(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// The character panel of the sample party member drawn by the gl backend matches its
// golden picture: name shrunk to fit, area, level 12, the three attributes, the summary's
// life and mana (energy shield hidden at 0), the empty skill strip and the "Defence" tab
// with its two rows.
TEST(Dkrpanel, TheCharacterPanelMatchesItsGoldenPicture)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    const auto file = (dir.Path() / "character.png").string();
    const auto drawn = Dkrpanel({"scene", "character", "--screenshot", file});
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    const auto compared =
        TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrrender/dkrrender",
                                {"compare", file, (TestSupport::SourceDir() / "tests/golden/panel-character.png").string()});
    EXPECT_EQ(compared.out, "same\n") << compared.err;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"scene", "nothing", "--screenshot", "x.png"},
                                                 std::vector<std::string>{"scene", "character"}})
        EXPECT_EQ(Dkrpanel(args).status, 2) << args.size();
}
