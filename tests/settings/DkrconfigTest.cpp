// The settings tool, run as a person runs it: the real program on real folders, its
// exit status and its output.
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using Result = TestSupport::ProgramRun;

// Starts the built program with real arguments and judges it by its exit status, its output lines
// and the ini file it leaves. Tests work in temporary folders, so that file is what one run passes
// on to the next. The show, set and defaults commands go through this helper; walk goes through
// Walk, which writes a script of panel steps and runs in the content folder. Lines, Has and
// Starting take the output apart by line prefix: get, key and event for settings, button and bind
// for the panel, and a bar for lines of the file. Status 1 means a failed run, 2 refused
// arguments.
Result Dkrconfig(const std::vector<std::string>& args)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrconfig" / "dkrconfig";
    return TestSupport::RunProgram(program, args);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line feed but leaves a carriage return in place, which the defaults test
    // relies on. A final line feed adds no empty line, so the counts below are exact.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Tests put a file here before a run and read it afterwards, so this has to be the place the
// program derives from the folder it is given.
std::filesystem::path SettingsPath(const TestSupport::TempDir& docs)
{
    return docs / "My Games" / "Duskreach" / "production_Config.ini";
}

}  // namespace

TEST(Dkrconfig, ShowOnAnEmptyFolderRunsAFirstStart)
{
    TestSupport::TempDir docs;
    const Result run = Dkrconfig({"show", docs.Path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Some settings are looked for in two forms: what the getter returns and what the file holds,
    // such as 0.5 against sound_effects_volume=50. A key line gives the action, its code and then
    // a long and a short name.
    for (const char* expected : {"get remember_password true", "get username -", "get resolution 1024 768",
                                 "get borderless_windowed_fullscreen 0", "get shadow_type 2",
                                 "get antialias_mode false 0", "get sound_effects_volume 0.5", "get music_volume 1",
                                 "get ground_item_descriptions 1", "get corpse_targeting_text key",
                                 "get minimap_alpha 0.55", "key close_panels 32 SPACE SPC", "key chat 13 ENTER ENT",
                                 "bad no", "| [ACTION_KEYS]", "| minimap_alpha=0.55", "| sound_effects_volume=50"})
        EXPECT_TRUE(Has(lines, expected)) << expected;
    // Getters first (34), then the thirty actions, the bad line, and the file's 65 lines.
    EXPECT_EQ(lines.size(), 34u + 30u + 1u + 65u);
    // The blocks start at fixed places: getters at 0 to 33, actions at 34 to 63, and the bad line
    // at 34 + 30 = 64. The actions have an order of their own, since the file's sorted list begins
    // with attack_in_place.
    EXPECT_EQ(lines[0], "get remember_password true");
    EXPECT_EQ(lines[34], "key use_flask_in_slot1 49 1 1");
    EXPECT_EQ(lines[64], "bad no");
    // Showing is not read-only: on an empty folder it leaves the first start's file behind.
    EXPECT_TRUE(std::filesystem::exists(SettingsPath(docs)));
}

TEST(Dkrconfig, ShowReportsABadFileAndNeverPrintsTheDigest)
{
    const std::string digest(64, 'e');
    TestSupport::TempDir docs;
    TestSupport::WriteFileText(SettingsPath(docs), "[LOGIN]\r\nhashed_password=" + digest +
                                                       "\r\n[ACTION_KEYS]\r\nclose_panels=999\r\n");
    Result run = Dkrconfig({"show", docs.Path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    EXPECT_TRUE(Has(lines, "get hashed_password <digest>"));
    EXPECT_TRUE(Has(lines, "| hashed_password=<digest>"));
    // A code without a name is kept as it is and printed with dashes; a strange value doesn't make
    // the file a bad one.
    EXPECT_TRUE(Has(lines, "key close_panels 999 - -"));
    EXPECT_TRUE(Has(lines, "bad no"));
    EXPECT_EQ(run.out.find(digest), std::string::npos);
    EXPECT_EQ(run.err.find(digest), std::string::npos);

    TestSupport::WriteFileText(SettingsPath(docs), "[LOGIN\r\n");
    run = Dkrconfig({"show", docs.Path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    lines = Lines(run.out);
    EXPECT_TRUE(Has(lines, "bad yes"));
    EXPECT_TRUE(Has(lines, "| remember_password=true"));   // the defaults replaced it on disk
    EXPECT_TRUE(std::filesystem::exists(SettingsPath(docs).string() + ".bad"));
}

TEST(Dkrconfig, SetCallsTheSettersAndPrintsTheEvents)
{
    TestSupport::TempDir docs;
    const Result run = Dkrconfig({"set", docs.Path().string(), "mute_in_background", "true", "resolution", "1280",
                                  "720", "close_panels", "0", "music_volume", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Mute belongs to the sound settings, so the volumes come first and then the setting, while
    // each side of the resolution has an event of its own. The last pair prints nothing: a volume
    // of 1 is stored as 100, which the file already has.
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"event sound 0.5 1 1", "event setting SOUND mute_in_background",
                                                        "event setting DISPLAY resolution_width",
                                                        "event setting DISPLAY resolution_height",
                                                        "event setting ACTION_KEYS close_panels"}));
    const std::string file = TestSupport::ReadFileText(SettingsPath(docs));
    EXPECT_NE(file.find("close_panels=0\r\n"), std::string::npos);
    EXPECT_NE(file.find("resolution_width=1280\r\n"), std::string::npos);
}

TEST(Dkrconfig, FailuresAndBadUsageHaveTheirExitStatus)
{
    TestSupport::TempDir docs;
    // A plain file with the folder's name keeps the program from making the folder, so both
    // commands fail with 1 although their arguments are good.
    TestSupport::WriteFileText(docs / "My Games", "a file where the folder should be");
    EXPECT_EQ(Dkrconfig({"set", docs.Path().string(), "username", "Ren"}).status, 1);
    EXPECT_EQ(Dkrconfig({"show", docs.Path().string()}).status, 1);

    TestSupport::TempDir fresh;
    const std::string folder = fresh.Path().string();
    // Among these are a boolean in capitals, a resolution with one of its two numbers, and
    // filter_white_items, which is in the default file but isn't accepted by set.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {},
             {"show"},
             {"set", folder},
             {"set", folder, "no_such_key", "1"},
             {"set", folder, "fullscreen", "TRUE"},
             {"set", folder, "resolution", "1280"},
             {"set", folder, "filter_white_items", "true"},
             {"defaults", "extra"},
         }) {
        const Result run = Dkrconfig(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
    // Nothing was written for a command that was refused.
    EXPECT_FALSE(std::filesystem::exists(fresh / "My Games"));
}

TEST(Dkrconfig, DefaultsPrintsTheFileOfAFirstStart)
{
    TestSupport::TempDir docs;
    ASSERT_EQ(Dkrconfig({"show", docs.Path().string()}).status, 0);
    const Result run = Dkrconfig({"defaults"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The file ends its lines with CR and LF and the program prints LF alone, so the CR that Lines
    // leaves is cut off before comparing.
    std::string expected;
    for (const std::string& line : Lines(TestSupport::ReadFileText(SettingsPath(docs))))
        expected += line.substr(0, line.size() - 1) + "\n";   // without the CR
    EXPECT_EQ(run.out, expected);
}

namespace {

// The options panel walk runs in the content folder, where the UI's files are.
Result Walk(const TestSupport::TempDir& docs, const TestSupport::TempDir& dir, const std::string& script)
{
    // The script is overwritten on each call while docs is left alone, so what one walk saves is
    // there for the next.
    TestSupport::WriteFileText(dir / "walk.txt", script);
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrconfig" / "dkrconfig";
    return TestSupport::RunProgram(program, {"walk", docs.Path().string(), (dir / "walk.txt").string()},
                                   TestSupport::SourceDir() / "content" / "files");
}

// Keeps order and repeats, so a row's prefix gives one entry per dump. The space that ends a
// prefix matters: "bind 2 " must not match row 21.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

}  // namespace

TEST(DkrconfigWalk, CapturesAKeyUnbindsTheOtherRowAndSavesOnlyWhenAsked)
{
    TestSupport::TempDir docs, dir;
    // Five dumps: at the start, while row 0 waits for a key, after a refused key, after Q, and
    // after saving.
    const Result run = Walk(docs, dir,
                            "# bind the first flask to Q, which the first skill has\n"
                            "tab Keys\n"
                            "dump\n"
                            "row 0\n"
                            "dump\n"
                            "down 37\n"
                            "dump\n"
                            "up 37\n"
                            "down 81\n"
                            "up 81\n"
                            "dump\n"
                            "save\n"
                            "dump\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_EQ(Starting(lines, "button "),
              (std::vector<std::string>{"button close save off", "button close save off", "button close save off",
                                        "button cancel save on", "button close save off"}));
    const std::vector<std::string> first = Starting(lines, "bind 0 ");
    // The refused key 37 shows as code 0 with Invalid Key, and the row goes on waiting, so 81 is
    // still taken without choosing the row again.
    EXPECT_EQ(first, (std::vector<std::string>{"bind 0 49 1", "bind 0 0 ...", "bind 0 0 Invalid Key", "bind 0 81 Q",
                                               "bind 0 81 Q"}));
    // Row 5 is use_bound_skill1, which had Q; binding that key elsewhere drops the earlier holder
    // to 0.
    EXPECT_EQ(Starting(lines, "bind 5 ").back(), "bind 5 0 Not Set");
    EXPECT_EQ(Starting(lines, "bind ").size(), 5u * 30u);
    EXPECT_TRUE(Has(lines, "| use_flask_in_slot1=81"));
    EXPECT_TRUE(Has(lines, "| use_bound_skill1=0"));
}

TEST(DkrconfigWalk, EscapeKeepsTheBindingAndClosingNeverKeepsAnUnsavedChange)
{
    TestSupport::TempDir docs, dir;
    const Result run = Walk(docs, dir,
                            "tab Keys\n"
                            "row 2\n"
                            "down 27\n"
                            "up 27\n"
                            "dump\n"
                            "tab UI\n"
                            "tick always_show_sockets\n"
                            "slider minimap_alpha 53\n"
                            "tab Sound\n"
                            "slider music_volume 30\n"
                            "dump\n"
                            "close\n"
                            "dump\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Key 27 ends the capture with the old binding, so the three dumps agree, and Save is still
    // off in the first of them.
    EXPECT_EQ(Starting(lines, "bind 2 "), (std::vector<std::string>{"bind 2 51 3", "bind 2 51 3", "bind 2 51 3"}));
    // Cancel puts every change back and writes the file as it was.
    EXPECT_EQ(Starting(lines, "button "),
              (std::vector<std::string>{"button close save off", "button cancel save on", "button close save off"}));
    EXPECT_TRUE(Has(lines, "| music_volume=100"));
    EXPECT_TRUE(Has(lines, "| minimap_alpha=0.55"));
    EXPECT_TRUE(Has(lines, "| always_show_sockets=false"));

    // Without Save or Cancel the script's end keeps nothing either.
    const Result unsaved = Walk(docs, dir, "tab Sound\nslider music_volume 30\n");
    ASSERT_EQ(unsaved.status, 0) << unsaved.err;
    EXPECT_TRUE(Has(Lines(unsaved.out), "| music_volume=100"));
    EXPECT_NE(TestSupport::ReadFileText(SettingsPath(docs)).find("music_volume=100"), std::string::npos);

    // The same steps with a save at the end do reach the file, which shows that the slider itself
    // worked in the walk before.
    const Result saved = Walk(docs, dir, "tab Sound\nslider music_volume 30\nsave\n");
    EXPECT_TRUE(Has(Lines(saved.out), "| music_volume=30"));
}

TEST(DkrconfigWalk, ABadLineStopsTheWalkAndBadUsageIsRefused)
{
    TestSupport::TempDir docs, dir;
    struct Case {
        std::string script;
        std::string error;
    };
    for (const Case& c : {Case{"tab Audio\n", "error: line 1: tab Audio"},
                          Case{"# fine\n\nrow 99\n", "error: line 3: row 99"},
                          Case{"tab Keys\nrow x\n", "error: line 2: row x"},
                          Case{"down\n", "error: line 1: down"},
                          Case{"slider music_volume 30\n", "error: line 1: slider music_volume 30"},
                          Case{"tab UI\nslider minimap_alpha 101\n", "error: line 2: slider minimap_alpha 101"},
                          Case{"tick nothing\n", "error: line 1: tick nothing"},
                          Case{"save\n", "error: line 1: save"},
                          Case{"fly\ndump\n", "error: line 1: fly"}}) {
        const Result run = Walk(docs, dir, c.script);
        EXPECT_EQ(run.status, 1) << c.script;
        const std::vector<std::string> lines = Lines(run.out);
        EXPECT_TRUE(Has(lines, c.error)) << c.script << run.out;
        EXPECT_TRUE(Starting(lines, "button ").empty()) << "the walk stops at the bad line";
        EXPECT_TRUE(Has(lines, "| [UI]")) << "the file is printed all the same";
    }
    EXPECT_EQ(Dkrconfig({"walk", docs.Path().string()}).status, 2);
    EXPECT_EQ(Dkrconfig({"walk", docs.Path().string(), (dir / "none.txt").string()}).status, 2);
    EXPECT_EQ(Dkrconfig({"render", "Audio", "--png", (dir / "a.png").string()}).status, 2);
    EXPECT_EQ(Dkrconfig({"render", "UI"}).status, 2);
}

TEST(DkrconfigWalk, ResetKeysAndDefaultsPutTheDefaultsBackWithoutSaving)
{
    TestSupport::TempDir docs, dir;
    const Result run = Walk(docs, dir,
                            "tab Keys\n"
                            "row 3\n"
                            "down 71\n"
                            "up 71\n"
                            "dump\n"
                            "reset-keys\n"
                            "dump\n"
                            "tab Graphics\n"
                            "tick vsync\n"
                            "tick screen_shake\n"
                            "defaults\n"
                            "dump\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Row 3 is the fourth flask, 52 by default; 71 is taken and then reset-keys brings 52 back.
    EXPECT_EQ(Starting(lines, "bind 3 "), (std::vector<std::string>{"bind 3 71 G", "bind 3 52 4", "bind 3 52 4"}));
    EXPECT_EQ(Starting(lines, "button "),
              (std::vector<std::string>{"button cancel save on", "button close save off", "button close save off"}));
    // The folder began empty, so its file already holds the defaults; neither the G nor the
    // cleared box may show up in it.
    EXPECT_TRUE(Has(lines, "| use_flask_in_slot4=52"));
    EXPECT_TRUE(Has(lines, "| screen_shake=true"));
}

// Each page of the options panel drawn on OpenGL from the sample content matches its
// golden picture: the panel's title bar, the tab strip with that page's tab selected,
// the page's options table (or the key bindings), and the Save and Close buttons.
TEST(DkrconfigRender, EachPageMatchesItsGoldenPicture)
{
    TestSupport::TempDir dir;
    // The value is copied at once because setenv may make the pointer from getenv invalid;
    // afterwards the pointer only tells whether the variable was set.
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    // Changed in the test's own environment because the program started below inherits it.
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrconfig" / "dkrconfig";
    for (const std::string page : {"Graphics", "Sound", "UI", "Keys"}) {
        std::string name = page;
        // The page argument keeps its capital while the picture's file name is in lower case.
        // tolower needs an unsigned char value, since most negative ones are undefined.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const std::string file = (dir / (name + ".png")).string();
        const Result drawn =
            TestSupport::RunProgram(program, {"render", page, "--png", file}, TestSupport::SourceDir() / "content/files");
        ASSERT_EQ(drawn.status, 0) << page << ": " << drawn.out << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / ("options-" + name + ".png");
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden)) << page;
    }
    if (before)
        setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else
        unsetenv("DUSKREACH_PLATFORM");
}

TEST(DkrconfigWalk, RowsBelowTheVisiblePartAreScrolledIntoViewFirst)
{
    TestSupport::TempDir docs, dir;
    // Row 28 comes first and row 0 second, so the list has to scroll down and then back up.
    const Result run = Walk(docs, dir, "tab Keys\nrow 28\ndown 75\nup 75\nrow 0\ndown 76\nup 76\ndump\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_TRUE(Has(lines, "bind 28 75 K"));
    EXPECT_TRUE(Has(lines, "bind 0 76 L"));
    EXPECT_TRUE(Has(lines, "bind 21 0 Not Set")) << "L was the ladder panel's";
}
