// The world map verbs of the social tool, run as a person runs them: one pin by its
// flags and waypoints, and the pins of the sample content's acts.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TestSupport::ProgramRun DkrsocialInContent(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrsocial" / "dkrsocial", args,
                                   TestSupport::SourceDir() / "content" / "files");
}

TEST(DkrsocialMap, PinPrintsTheImageOfWhatIsKnown)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"--difficulty", "1", "--areas", "2"}, "hidden\n"},
        {{"--difficulty", "1", "--areas", "2", "--reveal", "5,6", "--flags", "6"}, "RevealedPinIcon\n"},
        // Revealed needs areas; visited does not, and a pin without areas is red.
        {{"--difficulty", "1", "--areas", "0", "--reveal", "5", "--flags", "5"}, "hidden red\n"},
        {{"--difficulty", "1", "--areas", "0", "--visit", "9", "--flags", "9"}, "VisitedPinIcon red\n"},
        {{"--difficulty", "1", "--areas", "1", "--town", "--visit", "9", "--flags", "9"}, "TownPinIcon\n"},
        // A town with a waypoint stays a town; two areas are never a town.
        {{"--difficulty", "2", "--areas", "1", "--town", "--waypoint-bit", "0", "--waypoints", "0"}, "TownPinIcon\n"},
        {{"--difficulty", "1", "--areas", "2", "--town", "--visit", "9", "--flags", "9"}, "VisitedPinIcon\n"},
        {{"--difficulty", "1", "--areas", "2", "--waypoint-bit", "3", "--visit", "9", "--flags", "9"},
         "VisitedWaypointPinIcon\n"},
        {{"--difficulty", "1", "--areas", "2", "--waypoint-bit", "3", "--waypoints", "3"}, "ActivatedWaypointPinIcon\n"},
        {{"--difficulty", "1", "--areas", "2", "--waypoint-bit", "3", "--waypoints", "2"}, "hidden\n"},
        // The 193rd waypoint area has no bit.
        {{"--difficulty", "3", "--areas", "2", "--waypoint-bit", "192", "--visit", "9", "--flags", "9",
          "--waypoints", "191"},
         "VisitedWaypointPinIcon\n"},
        // Another difficulty's fields are empty: no areas there.
        {{"--difficulty", "4", "--areas", "2", "--visit", "9", "--flags", "9"}, "VisitedPinIcon red\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"pin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = DkrsocialInContent(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
    }
}

TEST(DkrsocialMap, PinsListsTheSampleActsPins)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"--act", "1", "--difficulty", "1"},
         "pin 0 hidden\npin 1 hidden\npin 2 hidden\npin 3 hidden\npin 4 hidden\npin 5 hidden\npin 9 hidden\n"
         "pin 10 hidden\n"},
        // Flag 3 reveals the caves and the watch and is the flats' visit flag.
        {{"--act", "1", "--difficulty", "1", "--flags", "1,3"},
         "pin 0 RevealedPinIcon\npin 1 VisitedWaypointPinIcon\npin 2 RevealedPinIcon\npin 3 RevealedPinIcon\n"
         "pin 4 hidden\npin 5 hidden\npin 9 hidden\npin 10 hidden\n"},
        // The waypoint bits count the world areas with a waypoint: SampleDungeon's and
        // SampleOutdoor's first (the loopback world's, known by their waypoints alone),
        // then the map's own (the flats' third).
        {{"--act", "1", "--difficulty", "2", "--flags", "2,7", "--waypoints", "3"},
         "pin 0 TownPinIcon\npin 1 ActivatedWaypointPinIcon\npin 2 hidden\npin 3 hidden\npin 4 hidden\n"
         "pin 5 VisitedPinIcon\npin 9 hidden\npin 10 hidden\n"},
        {{"--act", "1", "--difficulty", "1", "--waypoints", "0,1"},
         "pin 0 hidden\npin 1 hidden\npin 2 hidden\npin 3 hidden\npin 4 hidden\npin 5 hidden\n"
         "pin 9 ActivatedWaypointPinIcon\npin 10 ActivatedWaypointPinIcon\n"},
        {{"--act", "2", "--difficulty", "1", "--flags", "11", "--waypoints", "5"},
         "pin 6 TownPinIcon\npin 7 RevealedPinIcon\npin 8 hidden\n"},
        {{"--act", "4", "--difficulty", "1"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"pins"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = DkrsocialInContent(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
    }
}

TEST(DkrsocialMap, BadUsageExitsWith2)
{
    const std::vector<std::vector<std::string>> cases = {
        {"pin"},
        {"pin", "--areas", "1"},
        {"pin", "--difficulty", "1"},
        {"pin", "--difficulty", "1", "--areas", "x"},
        {"pin", "--difficulty", "1", "--areas", "1", "--flags", "0"},
        {"pin", "--difficulty", "1", "--areas", "1", "--flags", "1,,2"},
        {"pin", "--difficulty", "1", "--areas", "1", "--waypoints", "192"},
        {"pin", "--difficulty", "1", "--areas", "1", "--act", "1"},
        {"pins", "--act", "1"},
        {"pins", "--difficulty", "1"},
        {"pins", "--act", "1", "--difficulty", "1", "--town"},
        {"pins", "--act", "1", "--difficulty", "1", "--flags"},
    };
    for (const auto& args : cases) {
        const auto run = DkrsocialInContent(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage: dkrsocial"), std::string::npos);
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(DkrsocialMap, PinsWithoutContentIsAContentError)
{
    // A content folder without data, read alone (the build's pack is read only where the
    // working folder holds no content).
    TestSupport::TempDir bare;
    std::filesystem::create_directories(bare / "Metadata");
    const auto run = TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrsocial" / "dkrsocial",
                                             {"pins", "--act", "1", "--difficulty", "1"}, bare.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("dkrsocial: "), std::string::npos);
    EXPECT_EQ(run.out.find("pin "), std::string::npos);
}

}  // namespace
