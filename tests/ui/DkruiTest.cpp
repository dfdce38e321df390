// The UI tree command, run as people run it.
#include "file/PackFile.h"
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives the tree, settings, font, image, markup, layout and scene commands of dkrui as separate
// processes, checking exit status and printed text. Dkrui runs in a temporary folder, where Tree
// saves a script and hands it to the program; DkruiResources adds two-byte text files for settings
// and image lists. DkruiText runs in the sample content instead, for its fonts and named colours.
// The scene test needs no fixture: it selects the OpenGL platform through the environment and
// compares saved pictures with goldens.
class Dkrui : public ::testing::Test {
protected:
    // Each call overwrites tree.txt, so a test can run many scripts in turn; the bare file name
    // works because Run starts the program in the same folder.
    TestSupport::ProgramRun Tree(const std::string& script)
    {
        TestSupport::WriteFileText(dir_.Path() / "tree.txt", script);
        return Run({"tree", "tree.txt"});
    }
    TestSupport::ProgramRun Run(const std::vector<std::string>& args)
    {
        return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrui" / "dkrui", args, dir_.Path());
    }
    // The test framework builds a new fixture for each test, so tests do not see one another's
    // files.
    TestSupport::TempDir dir_;
};

TEST_F(Dkrui, BuildsATreeAndAnswersPathsPositionsAndHits)
{
    // The anchor puts ok at 200 - 50 - 10 = 140, and at 300 - 50 - 10 = 240 once the panel is
    // wider; its y of 7.8 prints as 7. Positions are relative to the parent, while hits use screen
    // places: ok then covers x from 340 up to but not including 390, and the panel ends before
    // 400. The later anchor, given as the number 2, sets ok's right edge on the panel's left: 0 -
    // 50 = -50.
    const TestSupport::ProgramRun run = Tree(
        "# a panel with a button-sized frame anchored to its right edge\n"
        "new - panel Frame 100 50 200 100\n"
        "mouse panel 1\n"
        "new panel ok Frame 0 7.8 50 20\r\n"
        "mouse panel.ok 1\n"
        "float panel.ok inside-right 10\n"
        "pos panel.ok\n"
        "resize panel 300 100\n"
        "pos panel.ok\n"
        "new panel \"\" Frame 1 2 3.25 4\n"
        "new panel.ok inner Frame 0 0 1 1\n"
        "find panel.ok.inner\n"
        "find panel.missing\n"
        "find panel.\n"
        "at 400 60\n"
        "at 340 57\n"
        "at 390 60\n"
        "hide panel\n"
        "at 150 60\n"
        "show panel\n"
        "float panel.ok 2 0\n"
        "pos panel.ok\n"
        "typeid Frame\n"
        "typeid frame\n"
        "typename 32\n"
        "typename 33\n"
        "const number $n 70000\n"
        "const colour $n 0xFF102030\n"
        "const text $t some words here\n"
        "int16 $n\n"
        "int16 $t\n"
        "pos panel.ok.inner\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // Answers come in script order, and only from lines that ask something. Type names are case
    // sensitive, so Frame and frame give different ids. For int16 the number keeps its low 16
    // bits, 70000 - 65536 = 4464; the colour set later under the same name does not replace it, or
    // its low bits would give 8240. A text constant counts as missing there.
    EXPECT_EQ(run.out,
              "pos root.panel.ok 140 7 50 20\n"
              "pos root.panel.ok 240 7 50 20\n"
              "found root.panel.ok.inner\n"
              "none\n"
              "none\n"
              "at none\n"
              "at root.panel.ok\n"
              "at root.panel\n"
              "at none\n"
              "pos root.panel.ok -50 7 50 20\n"
              "typeid 5\n"
              "typeid 35\n"
              "typename PassiveSkillButton\n"
              "typename -\n"
              "int16 4464\n"
              "missing\n"
              "pos root.panel.ok.inner 0 0 1 1\n");
}

TEST_F(Dkrui, FramesSizeAndSpanAndTheRootReportsFocusCaptureAndHover)
{
    // Filling leaves padding and margin on both sides: 200 - 2 * (4 + 2) = 188 wide and 100 - 12 =
    // 88 high, starting at 6. The list sizes only its width, to its furthest visible child plus
    // right padding: 50 + 20 + 5 = 75, then 10 + 30 + 5 = 45 with b hidden, with no second update
    // in between.
    const TestSupport::ProgramRun run = Tree(
        "new - panel Frame 100 50 200 100\n"
        "padding panel 4 4 4 4\n"
        "new panel fill Frame 0 0 10 10\n"
        "margin panel.fill 2 2 2 2\n"
        "autospan panel.fill 1 1\n"
        "pos panel.fill\n"
        "resize panel 300 150\n"
        "pos panel.fill\n"
        "new - list Frame 500 50 10 10\n"
        "autosize list 1 0\n"
        "padding list 0 0 5 0\n"
        "new list a Frame 10 0 30 10\n"
        "new list b Frame 50 0 20 10\n"
        "update\n"
        "pos list\n"
        "hide list.b\n"
        "pos list\n"
        "root\n"
        "accept panel.fill 1\n"
        "focus panel.fill\n"
        "mouse list.a 1\n"
        "move 515 55\n"
        "root\n"
        "focus list\n"
        "move 0 0\n"
        "root\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The pointer at 515 55 is inside list.a, which covers 510 to 540 across and 50 to 60 down.
    // Focusing the list, which was not told to accept focus, also takes the focus from panel.fill,
    // so the last line shows none.
    EXPECT_EQ(run.out,
              "pos root.panel.fill 6 6 188 88\n"
              "pos root.panel.fill 6 6 288 138\n"
              "pos root.list 500 50 75 10\n"
              "pos root.list 500 50 45 10\n"
              "root focus - capture - hover -\n"
              "root focus root.panel.fill capture - hover root.list.a\n"
              "root focus - capture - hover -\n");
}

TEST_F(Dkrui, BadLinesNameTheirLineAndBadUsageExits2)
{
    struct Case {
        const char* script;
        const char* err;
    };
    // Line numbers start at 1 and count comment lines too. A lone - stands for the root. Numbers
    // are refused when they are not finite, overflow, or fall outside what the command takes: the
    // flags of mouse and autosize are 0 or 1, and a colour cannot be negative.
    const Case cases[] = {
        {"new - a Frame 0 0 1\n", "error: line 1: expected: new PARENT NAME TYPE X Y W H\n"},
        {"# comment\nnew - a Widget 0 0 1 1\n", "error: line 2: unknown control type \"Widget\"\n"},
        {"new - a ContextMenu 0 0 1 1\n", "error: line 1: Cannot instantiate ContextMenu using NewControl()\n"},
        {"new nowhere a Frame 0 0 1 1\n", "error: line 1: no control \"nowhere\"\n"},
        {"new - a Frame 0 0 nan 1\n", "error: line 1: bad number \"nan\"\n"},
        {"new - a Frame 0 0 1e999 1\n", "error: line 1: bad number \"1e999\"\n"},
        {"new - a Frame 0 0 1 1\nfloat a sideways 0\n", "error: line 2: bad anchor \"sideways\"\n"},
        {"mouse - 2\n", "error: line 1: bad number \"2\"\n"},
        {"typename 99999999999\n", "error: line 1: bad number \"99999999999\"\n"},
        {"const shade $a 1\n", "error: line 1: unknown constant kind \"shade\"\n"},
        {"const colour $a -1\n", "error: line 1: bad number \"-1\"\n"},
        {"jump\n", "error: line 1: unknown command \"jump\"\n"},
        {"padding nowhere 1 1 1 1\n", "error: line 1: no control \"nowhere\"\n"},
        {"margin - 1 1 1\n", "error: line 1: expected: margin PATH L T R B\n"},
        {"autosize - 2 0\n", "error: line 1: bad number \"2\"\n"},
        {"update now\n", "error: line 1: expected: update\n"},
        {"move 1 99999\n", "error: line 1: bad number \"99999\"\n"},
        {"focus\n", "error: line 1: expected: focus PATH\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = Tree(c.script);
        EXPECT_EQ(run.status, 1) << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
    }
    // A missing script name or an unknown command is bad usage and exits 2; a well-formed command
    // whose file cannot be read exits 1.
    EXPECT_EQ(Run({"tree"}).status, 2);
    EXPECT_EQ(Run({"grow", "tree.txt"}).status, 2);
    const TestSupport::ProgramRun missing = Run({"tree", "absent.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: cannot read absent.txt\n");
}

}  // namespace

namespace {

class DkruiResources : public Dkrui {
protected:
    // Writes text as UTF-16, low byte first, behind the mark FF FE: A becomes 41 00. Each char is
    // widened by itself, so the text must be plain ASCII; a multi-byte UTF-8 letter would come out
    // as several wrong ones.
    void WriteWide(const std::string& path, const std::string& text)
    {
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        for (const char c : text) bytes.insert(bytes.end(), {uint8_t(c), 0});
        // Paths such as Metadata/UI/Images.txt name folders that a new temporary folder does not
        // have.
        std::filesystem::create_directories((dir_.Path() / path).parent_path());
        TestSupport::WriteFileBytes(dir_.Path() / path, bytes);
    }
};

TEST_F(DkruiResources, SettingsPrintTheResultAndTheScales)
{
    std::filesystem::create_directories(dir_.Path() / "ui");
    TestSupport::WriteFileText(dir_.Path() / "ui/good.xml",
                               "<Settings><BaseResolution width=\"1920\" height=\"1080\"/></Settings>");
    TestSupport::WriteFileText(dir_.Path() / "ui/twice.xml",
                               "<Settings><BaseResolution width=\"1920\" height=\"1080\"/>"
                               "<BaseResolution width=\"1920\" height=\"1080\"/></Settings>");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // Each scale is the back buffer over the base: 1280 / 1920 = 0.6667 across and 1024 / 1080 =
    // 0.9481 down. Without a back buffer both are 1. The option may stand before or after the
    // file, and --fixed is refused outside font. A font size of 10 at scale 1 comes out as 11
    // unless --fixed is given, which leaves the plain product even when it is 0.
    const Case cases[] = {
        {{"settings", "ui/good.xml"}, 0, "result 0\nbase 1920 1080 scale 1.0000 1.0000\n"},
        {{"settings", "ui/good.xml", "--backbuffer", "1280x720"}, 0, "result 0\nbase 1920 1080 scale 0.6667 0.6667\n"},
        {{"settings", "--backbuffer", "1280x1024", "ui/good.xml"}, 0, "result 0\nbase 1920 1080 scale 0.6667 0.9481\n"},
        {{"settings", "ui/twice.xml"}, 1, "result 5\n"},
        {{"settings", "ui/none.xml"}, 1, "result 1\n"},
        {{"settings", "ui/good.xml", "--backbuffer", "1280"}, 2, ""},
        {{"settings"}, 2, ""},
        {{"font", "10", "1"}, 0, "font scaled 11\n"},
        {{"font", "10", "1", "--fixed"}, 0, "font scaled 10\n"},
        {{"font", "30", "0.5"}, 0, "font scaled 15\n"},
        {{"font", "30", "0", "--fixed"}, 0, "font scaled 0\n"},
        {{"font", "30", "half"}, 2, ""},
        {{"image", "x", "--fixed"}, 2, ""},
        {{"paint"}, 2, ""},
    };
    for (const Case& c : cases) {
        // Some cases hold only the command's name, so the second argument is looked at only when
        // there is one.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const TestSupport::ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(DkruiResources, ImagesComeFromThePackWhenOneIsGiven)
{
    // The settings name the image list, so finding an image takes both files, and both have to
    // come from the same place in each run below.
    const std::string settings =
        "<Settings><BaseResolution width=\"1920\" height=\"1080\"/>"
        "<ImageDefinitionList path=\"Metadata/UI/Images.txt\"/></Settings>";
    // The corners are inclusive, so 0 0 63 31 is printed as a size of 64 by 32. Frame is listed
    // twice to show that the first entry stands.
    const std::string images = "\"Frame\" \"Art/Sheet.dds\" 0 0 63 31\r\n\"Frame\" \"Art/Late.dds\" 0 0 1 1\r\n";
    {
        // The inner block lets go of the pack before dkrui opens the same file.
        auto pack = File::PackFile::Open((dir_.Path() / "ui.dskp").wstring(), true);
        pack->WriteFile(L"Metadata/UI/UISettings.xml", std::vector<uint8_t>(settings.begin(), settings.end()));
        // The same bytes as WriteWide makes, built here because they go into the pack and not onto
        // the disk.
        std::vector<uint8_t> wide{0xFF, 0xFE};
        for (const char c : images) wide.insert(wide.end(), {uint8_t(c), 0});
        pack->WriteFile(L"Metadata/UI/Images.txt", wide);
    }
    const TestSupport::ProgramRun found = Run({"image", "Frame", "--pack", "ui.dskp"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "image Art/Sheet.dds 0 0 64 32\n");
    const TestSupport::ProgramRun missing = Run({"image", "Other", "--pack", "ui.dskp"});
    EXPECT_EQ(missing.status, 1);
    // The image command prints its errors on standard output, whereas tree's are read from
    // standard error.
    EXPECT_EQ(missing.out, "error: \"Other\": Image resource doesn't exist\n");
    // Without the pack nothing is there (the folder holds content, so it is read alone,
    // not the build's pack); a settings file on disk can be named.
    std::filesystem::create_directories(dir_.Path() / "Art");
    const TestSupport::ProgramRun noPack = Run({"image", "Frame"});
    EXPECT_EQ(noPack.status, 1);
    EXPECT_EQ(noPack.out, "error: settings result 1\n");
    TestSupport::WriteFileText(dir_.Path() / "other.xml", settings);
    // The settings text is the same as in the pack, but its image list is now read from the
    // folder. The size is again inclusive: 3 - 2 + 1 = 2 and 7 - 4 + 1 = 4.
    WriteWide("Metadata/UI/Images.txt", "\"Disk\" \"Art/Disk.dds\" 2 4 3 7");
    const TestSupport::ProgramRun disk = Run({"image", "Disk", "--settings", "other.xml"});
    EXPECT_EQ(disk.out, "image Art/Disk.dds 2 4 2 4\n");
    // A named pack that does not exist is a failure, even though the folder now holds an image
    // list.
    const TestSupport::ProgramRun badPack = Run({"image", "Frame", "--pack", "none.dskp"});
    EXPECT_EQ(badPack.status, 1);
}

}  // namespace

namespace {

// Runs in the source tree's content and writes nothing there, so it needs no temporary folder.
class DkruiText : public ::testing::Test {
protected:
    TestSupport::ProgramRun Run(const std::vector<std::string>& args)
    {
        return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrui" / "dkrui", args,
                                       TestSupport::SourceDir() / "content" / "files");
    }
};

TEST_F(DkruiText, MarkupPrintsThePlainTextAndEveryRun)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // The tail of a run with no colours or effects of its own: opaque white text on a fully
    // transparent background.
    const std::string white = " colour FFFFFFFF bg 00000000 effects -\n";
    // A tag covers only the braces after it, so x<bold>{y}z makes three runs. Neighbouring runs
    // stay apart even when their styles are equal, as the two dodgerblue letters show, and their
    // own colour wins over --colour. Empty text still gives one run of length 0. In the outline
    // case alpha 220 prints as DC, and the Hebrew letter counts as one character although UTF-8
    // stores it in two bytes.
    const Case cases[] = {
        {{"markup", "x<bold>{y}z"}, 0,
         "plain xyz\nrun 0 1 size 12 bold 0 italic 0" + white + "run 1 1 size 12 bold 1 italic 0" + white +
             "run 2 1 size 12 bold 0 italic 0" + white},
        {{"markup", ""}, 0, "plain\nrun 0 0 size 12 bold 0 italic 0" + white},
        // Named colours come from the content's file.
        {{"markup", "<dodgerblue>{a}<colour:dodgerblue>{b}", "--size", "20", "--colour", "80102030"}, 0,
         "plain ab\nrun 0 1 size 20 bold 0 italic 0 colour FF1E90FF bg 00000000 effects -\n"
         "run 1 1 size 20 bold 0 italic 0 colour FF1E90FF bg 00000000 effects -\n"},
        {{"markup", "<outlinecolour:argb(220,0,0,0) i>{\u05d0}"}, 0,
         "plain \u05d0\nrun 0 1 size 12 bold 0 italic 1 colour FFFFFFFF bg 00000000 effects 1:DC000000\n"},
        {{"markup"}, 2, ""},
        {{"markup", "a", "--colour", "red"}, 2, ""},
        {{"markup", "a", "--size", "0"}, 2, ""},
        {{"layout", "a"}, 2, ""},
        {{"layout", "a", "--width", "-1"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        const TestSupport::ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// "W H" of the last line of a layout.
std::pair<int, int> SizeOf(const std::string& out)
{
    // Searches from the end because the size comes after all the line entries. When it is missing
    // or unreadable the result keeps -1, which the caller's checks for a positive width catch.
    const size_t at = out.rfind("size ");
    if (at == std::string::npos) return {-1, -1};
    int w = -1, h = -1;
    std::sscanf(out.c_str() + at, "size %d %d", &w, &h);
    return {w, h};
}

TEST_F(DkruiText, LayoutBreaksAfterTheLastFittingSpace)
{
    // Nothing is known about the font's widths, so they are measured first; a width of 0 turns
    // wrapping off. The trailing space belongs to the measurement because a wrapped line keeps it.
    const auto first = Run({"layout", "ab ", "--width", "0"});
    const auto whole = Run({"layout", "ab cd", "--width", "0"});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto [firstWidth, lineHeight] = SizeOf(first.out);
    const auto [wholeWidth, wholeHeight] = SizeOf(whole.out);
    ASSERT_GT(firstWidth, 0);
    // The wrap width used below is firstWidth + 1, so the whole text must be wider than that or no
    // break would happen.
    ASSERT_GT(wholeWidth, firstWidth + 1);
    EXPECT_EQ(whole.out, "line 0 5 " + std::to_string(wholeWidth) + "\nsize " + std::to_string(wholeWidth) + " " +
                             std::to_string(lineHeight) + "\n");
    // Just wide enough for "ab " and too narrow for the rest. The first line is then characters 0
    // to 2 with the space, the second starts at 3, and the two widths add up to the unwrapped one.
    // The reported size is the wider line by two line heights.
    const auto wrapped = Run({"layout", "ab cd", "--width", std::to_string(firstWidth + 1)});
    ASSERT_EQ(wrapped.status, 0) << wrapped.err;
    const int rest = wholeWidth - firstWidth;
    EXPECT_EQ(wrapped.out, "line 0 3 " + std::to_string(firstWidth) + "\nline 3 2 " + std::to_string(rest) +
                               "\nsize " + std::to_string(std::max(firstWidth, rest)) + " " +
                               std::to_string(2 * lineHeight) + "\n");
    // A line feed breaks without wrapping; a bigger size makes taller lines; no text, no size.
    const auto feed = Run({"layout", "ab\ncd", "--width", "0", "--size", "24"});
    ASSERT_EQ(feed.status, 0) << feed.err;
    EXPECT_EQ(feed.out.substr(0, 9), "line 0 2 ");
    // The line feed counts as the first character of the second line, which therefore starts at 2
    // and is 3 long.
    EXPECT_NE(feed.out.find("\nline 2 3 "), std::string::npos);
    EXPECT_GT(SizeOf(feed.out).second, 2 * lineHeight);
    EXPECT_EQ(Run({"layout", "", "--width", "5"}).out, "size 0 0\n");
}

// Each line's runs in layout order, as "START LENGTH LEVEL GLYPHS" (x and width are
// checked to follow on from one another): paragraphs of each direction, numbers inside
// right-to-left text, a neutral at a run's edge, and joined Arabic with fewer glyphs than
// characters.
TEST_F(DkruiText, LayoutRunsCarryTheirLevelsAndGlyphs)
{
    // Even levels read left to right and odd ones right to left. In the last case the first run is
    // four letters and a space, 5 characters but 3 + 1 = 4 glyphs; the number is raised to level 2
    // and the exclamation mark falls back to the paragraph's level 1.
    const struct {
        const char* text;
        std::vector<std::string> runs;
    } cases[] = {
        {"abc", {"0 3 0 3"}},
        {"abc \u05E9\u05DC\u05D5\u05DD def", {"0 4 0 4", "4 4 1 4", "8 4 0 4"}},
        // The paragraph reads right to left: the Latin word and the number after it are
        // one left-to-right run at level 2.
        {"\u05D0\u05D1 abc 12", {"0 3 1 3", "3 6 2 6"}},
        // The space between Hebrew and a number keeps the Hebrew's level.
        {"\u05D0 1", {"0 2 1 2", "2 1 2 1"}},
        // lam-alef is one glyph; seen, lam-alef and meem three glyphs for four letters.
        {"\u0644\u0627", {"0 2 1 1"}},
        {"\u0633\u0644\u0627\u0645", {"0 4 1 3"}},
        {"\u0633\u0644\u0627\u0645 2026!", {"0 5 1 4", "5 4 2 4", "9 1 1 1"}},
    };
    for (const auto& c : cases) {
        const auto run = Run({"layout", c.text, "--width", "0", "--runs"});
        ASSERT_EQ(run.status, 0) << c.text << run.err;
        std::istringstream lines(run.out);
        std::vector<std::string> runs;
        // Neither value is reset between lines: x adds up every run and lineWidth keeps the last
        // line's figure. Each text must therefore stay on one line, which a width of 0 and the
        // absence of line feeds ensure.
        int lineWidth = -1, x = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "line") {
                int start = 0, count = 0;
                words >> start >> count >> lineWidth;
                continue;
            }
            // Passes over the closing size line.
            if (kind != "run") continue;
            int start = 0, length = 0, level = 0, at = 0, width = 0, glyphs = 0;
            words >> start >> length >> level >> at >> width >> glyphs;
            // A run has to start exactly where the one before it ended, so gaps and overlaps both
            // fail.
            EXPECT_EQ(at, x) << c.text;
            EXPECT_GT(width, 0) << c.text;
            x += width;
            runs.push_back(std::to_string(start) + " " + std::to_string(length) + " " + std::to_string(level) + " " +
                           std::to_string(glyphs));
        }
        EXPECT_EQ(runs, c.runs) << c.text << "\n" << run.out;
        // The runs together must fill the line. The starting -1 makes this fail if no line was
        // printed.
        EXPECT_EQ(x, lineWidth) << c.text;
    }
}

// Each UI scene drawn on OpenGL from the sample content matches its golden picture:
// images with borders, a line in each of the five faces, a shadowed and an outlined
// label, and marked-up rich text (bold, oblique, colours, an outline, a background, a
// shadow, Hebrew) wrapped into lines.
TEST(DkruiScenes, MatchTheirGoldenPictures)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    // Copied because changing the variable may invalidate the pointer from getenv; after that,
    // before only tells whether the variable was set.
    const std::string saved = before ? before : "";
    // Set in this process so that the programs started below inherit it.
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    for (const std::string scene : {"images", "fonts", "shadow", "richtext", "bidi", "controls-buttons", "controls-labels",
                                    "controls-menus", "controls-pictures", "controls-layouts", "controls-progress",
                                    "controls-folding", "controls-checkboxes", "controls-palette",
                                    "controls-textboxes", "controls-tabs"}) {
        const auto file = (dir / (scene + ".png")).string();
        const auto drawn = TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrui/dkrui",
                                                   {"scene", scene, "--screenshot", file},
                                                   TestSupport::SourceDir() / "content/files");
        ASSERT_EQ(drawn.status, 0) << scene << ": " << drawn.out << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / ("ui-" + scene + ".png");
        // A mismatch does not stop the loop, so one run reports every scene that differs.
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden)) << scene;
    }
    // A variable that was unset is removed again, since setting it to empty text would not be the
    // same state.
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    // Unknown scenes are bad usage, also when the name begins with the controls- prefix of real
    // ones.
    for (const std::string scene : {"nothing", "controls-nothing"})
        EXPECT_EQ(TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrui/dkrui",
                                          {"scene", scene, "--screenshot", "x.png"})
                      .status,
                  2);
}

}  // namespace
