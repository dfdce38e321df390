/*
 * Runs the built dkrpanel program with different arguments and checks its exit status, its text
 * output and the pictures it draws. Each test goes through Dkrpanel, which returns the status and
 * both output streams of one run. The cases expect 0 for success, 1 for a file that cannot be read
 * and 2 for bad usage. Nothing carries over between runs except the environment, which the picture
 * test changes and puts back.
 */
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The sample content folder goes along with the arguments, and the tests name content files by
// paths such as Metadata/... without a root.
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
    // Contexts come first, then tabs, rows and the row count: 3 summary, 2 defence, 2 offence and
    // 2 skill rows make 9. Summary has rows but no tab. A line break inside a title is printed as
    // backslash n, so each row stays on one line, and the number at its end is the stat the row is
    // filed under.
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
    // The file is UTF-16 with the low byte first: FF FE marks that, and each character is followed
    // by a zero byte, so a quote becomes 22 00. This works only because the text is plain ASCII.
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
    // Read errors are expected on standard output with status 1. Bad usage, including no arguments
    // at all, leaves standard output empty and gives 2.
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
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    // Later, before serves only to tell whether the variable was set.
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    const auto file = (dir.Path() / "character.png").string();
    const auto drawn = Dkrpanel({"scene", "character", "--screenshot", file});
    // Restored before the assertions, so a failed drawing does not leave the gl setting behind for
    // later tests. A variable that was not set is removed again, not set to empty.
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    EXPECT_TRUE(TestSupport::MatchesGolden(file, TestSupport::SourceDir() / "tests/golden/panel-character.png"));
    // An unknown scene and a known scene without a screenshot file are both bad usage.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"scene", "nothing", "--screenshot", "x.png"},
                                                 std::vector<std::string>{"scene", "character"}})
        EXPECT_EQ(Dkrpanel(args).status, 2) << args.size();
}

// The passive skill screen verbs.
TEST(DkrpanelPassive, NodeArcAndPointsPrintTheirRules)
{
    // The node arguments are centre x and y, radius, position and number of positions. Position 0
    // is straight up, so (100, 50) with radius 80 gives y = 50 - 80 = -30; position 1 of 4 is a
    // quarter turn clockwise. Radius 0 or a count of 0 gives the centre. The arc angles equal 180
    // minus the clockwise turn: of 4, position 0 gives 180 and position 1 gives 90, so that pair
    // prints 90 to 180.
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"passive-node", "100", "50", "80", "0", "6"}, "100.000 -30.000\n"},
        {{"passive-node", "0", "0", "80", "1", "4"}, "80.000 0.000\n"},
        {{"passive-node", "-5.5", "7", "0", "3", "1"}, "-5.500 7.000\n"},
        {{"passive-node", "10", "20", "80", "2", "0"}, "10.000 20.000\n"},
        {{"passive-arc", "0", "1", "4"}, "start 90.0000 end 180.0000\n"},
        {{"passive-arc", "3", "1", "4"}, "start 270.0000 end 90.0000\n"},
        {{"passive-arc", "0", "2", "4"}, "start 180.0000 end 0.0000\n"},
        {{"passive-arc", "1", "2", "6"}, "start 60.0000 end 120.0000\n"},
        {{"passive-points", "1"}, "1 Point Left\n"},
        {{"passive-points", "2"}, "2 Points Left\n"},
        {{"passive-points", "0"}, "hidden\n"},
    };
    for (const auto& c : cases) {
        const auto run = Dkrpanel(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0];
    }
}

TEST(DkrpanelPassive, LayoutPlacesTheSampleGraphOnItsOrbits)
{
    // Node 102 can be checked by hand: from the centre (-1100, 0), a sixth of a turn at radius 88
    // adds 88 x sin 60° = 76.210 to x and takes 88 x cos 60° = 44 from y.
    const auto run = Dkrpanel({"passive-layout"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The Warden's start on its group centre, Grit one sixth round orbit 1 (radius 88),
    // the crossing's keystone a sixth round orbit 4 (radius 499) below its centre.
    for (const char* line : {"node 100 -1100.000 0.000\n", "node 102 -1023.790 -44.000\n",
                             "node 305 432.147 650.500\n", "edge 101 102 arc\n", "edge 102 300 line\n",
                             "edge 304 305 arc\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    // Node 100 is a class start. The space after the number keeps longer ids that begin with 100
    // from matching.
    EXPECT_EQ(run.out.find("edge 100 "), std::string::npos) << "class starts draw no edges";
}

TEST(DkrpanelPassive, BadFilesAndBadUsage)
{
    TestSupport::TempDir dir;
    const auto bad = dir / "bad.psg";
    // Two bytes are enough for the file to open but not for a graph to be read from it.
    TestSupport::WriteFileBytes(bad, {7, 0});
    const auto broken = Dkrpanel({"passive-layout", bad.string()});
    EXPECT_EQ(broken.status, 1);
    // rfind with position 0 tests for a prefix. Here the message goes to the error stream, unlike
    // the stats-file errors.
    EXPECT_EQ(broken.err.rfind("dkrpanel: ", 0), 0u) << broken.err;
    EXPECT_NE(broken.err.find("bad.psg"), std::string::npos) << broken.err;
    // The arguments are well formed and only the pack is missing, so this is a failure with status
    // 1 and not bad usage.
    EXPECT_EQ(Dkrpanel({"passive-layout", "--pack", (dir / "none.pack").string()}).status, 1);

    // Each case breaks one rule: too few numbers, a word for a number, an arc of 0 positions, a
    // negative position, no value, a fraction for a count, two files, and --pack without its path.
    // A count of 0 is refused for arcs but accepted for nodes.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"passive-node", "1", "2", "3", "4"},
          std::vector<std::string>{"passive-node", "1", "2", "3", "x", "4"},
          std::vector<std::string>{"passive-arc", "0", "1", "0"},
          std::vector<std::string>{"passive-arc", "0", "-1", "4"},
          std::vector<std::string>{"passive-points"}, std::vector<std::string>{"passive-points", "1.5"},
          std::vector<std::string>{"passive-layout", "a", "b"}, std::vector<std::string>{"passive-layout", "--pack"}})
        EXPECT_EQ(Dkrpanel(args).status, 2) << args[0] << " " << args.size();
}
