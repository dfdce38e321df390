// The control family layouts through dkrui: clicking check boxes and radio buttons,
// driving combo and list boxes by keys, and each layout drawn on the OpenGL backend
// against its golden picture.
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The .ui paths below are relative to this directory, which RunDkrui hands to each run.
const std::filesystem::path kControlsContent = TestSupport::SourceDir() / "content/files";
const std::string kBoxes = "Metadata/UI/Test/Controls/CheckBoxes.ui";

TestSupport::ProgramRun RunDkrui(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrui/dkrui", args, kControlsContent);
}

// The "checked" lines of a click run.
std::string Checked(const std::string& out)
{
    std::string lines;
    // Each piece runs from "checked " through its newline, so the pieces join into whole lines
    // again. The search resumes one character after the last match, which moves it on to the next
    // line's entry. In the length, the 1 is added before at is taken off so that the newline is
    // included.
    for (size_t at = out.find("checked "); at != std::string::npos; at = out.find("checked ", at + 1))
        lines += out.substr(at, out.find('\n', at) + 1 - at);
    return lines;
}

TEST(DkruiClick, ClicksTogglesBoxesAndKeepsOneRadioButtonOfAGroup)
{
    struct Case {
        std::vector<std::string> paths;
        // One digit for each entry of names below, in that order, so "01000" means that only
        // second is checked.
        std::string checked;
    };
    // A check box toggles, so two clicks on second end at "00000". A radio button does not:
    // clicking group.b twice leaves it checked, and clicking c after a clears a. The last case
    // shows that first is independent of the group, giving "10010".
    const Case cases[] = {
        {{"boxes.second"}, "01000"},
        {{"boxes.second", "boxes.second"}, "00000"},
        {{"boxes.group.a", "boxes.group.c"}, "00001"},
        {{"boxes.group.b", "boxes.group.b", "boxes.first"}, "10010"},
    };
    const char* names[] = {"first", "second", "group.a", "group.b", "group.c"};
    for (const Case& c : cases) {
        std::vector<std::string> args{"click", kBoxes};
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        const TestSupport::ProgramRun run = RunDkrui(args);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        std::string expected;
        for (size_t i = 0; i < 5; ++i)
            expected += std::string("checked root.boxes.") + names[i] + " " + c.checked[i] + "\n";
        // Comparing the joined lines also checks that the controls are listed in the order of
        // names and that no other control reports a state.
        EXPECT_EQ(Checked(run.out), expected) << c.paths.back();
        // The line for group.b must read the same in every case, whatever was clicked.
        EXPECT_NE(run.out.find("root.boxes.group.b | RadioButton | 178 24 24 24 |"), std::string::npos) << run.out;
    }
}

TEST(DkruiClick, MissingControlsFailAndBadUsageIsRefused)
{
    const TestSupport::ProgramRun missing = RunDkrui({"click", kBoxes, "boxes.nothing"});
    // A control missing from a layout that loads ends with 1. A click run without a control path,
    // or with a layout that does not exist, ends with 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: no control boxes.nothing\n");
    EXPECT_EQ(RunDkrui({"click", kBoxes}).status, 2);
    EXPECT_EQ(RunDkrui({"click", "Metadata/UI/Test/Controls/Absent.ui", "x"}).status, 2);
}

TEST(DkruiControlLayouts, MatchTheirGoldenPictures)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    // The value is copied because the setenv below may invalidate the pointer getenv returned. The
    // pointer itself is kept only to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    // Set in this process so that the dkrui runs started below inherit it.
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    for (const std::string family : {"Buttons", "Labels", "Pictures", "Progress", "CheckBoxes", "Popups"}) {
        std::string lower = family;
        // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The layout keeps its capitals while the pictures use lower case: CheckBoxes.ui is drawn
        // to checkboxes.png and compared with ui-layout-controls-checkboxes.png.
        const auto file = (dir / (lower + ".png")).string();
        const auto drawn = RunDkrui({"render", "Metadata/UI/Test/Controls/" + family + ".ui", "--png", file, "--screen", "960x540"});
        ASSERT_EQ(drawn.status, 0) << family << ": " << drawn.out << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / ("ui-layout-controls-" + lower + ".png");
        EXPECT_TRUE(TestSupport::MatchesGolden(file, golden)) << family;
    }
    // A variable that was not set before is removed again instead of being left empty, so later
    // tests see the environment as it was.
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
}

// dkrui combo and list: the sample layout's combo boxes and list box filled and driven
// by keys.
const std::string kLists = "Metadata/UI/Test/Controls/Lists.ui";

TEST(DkruiCombo, OpensFillsAndFollowsTheKeys)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The first two numbers are the top and bottom of the list: 41 + 3 * 24 + 20 = 133, two rows
    // end at 109 and an empty list at 61. Typing b three times goes from Apple to banana,
    // Blueberry and back to banana, ignoring case; the highlight is then 1 while the selection
    // stays 0, since Enter was not pressed. In the third case Up on the first row stays at 0
    // instead of wrapping. With no items both indexes are -1, though the list still opens.
    const Case cases[] = {
        // Three rows of 24 and the 20 of the margins, below the box; type-ahead wraps.
        {{"lists.opensDown", "--items", "Apple,banana,Blueberry", "--keys", "b,b,b"},
         "list 41 133 page 3 scrollbar 0\nhighlight 1 selected 0 open 1\n"},
        // Enter commits and drops the focus: the Up after it reaches nothing.
        {{"lists.opensDown", "--items", "Apple,banana,Blueberry", "--keys", "Down,Down,Enter,Up"},
         "list 41 133 page 3 scrollbar 0\nhighlight 2 selected 2 open 0\n"},
        // A negative drop height opens above; ten rows need the scroll bar.
        {{"lists.opensUp", "--items", "1,2,3,4,5,6,7,8,9,10", "--keys", "Up"},
         "list -89 0 page 3 scrollbar 1\nhighlight 0 selected 0 open 1\n"},
        // Combo mode: the same list through the text field's forwarded keys.
        {{"lists.typed", "--items", "North,South", "--keys", "Down,Enter"},
         "list 41 109 page 2 scrollbar 0\nhighlight 1 selected 1 open 0\n"},
        {{"lists.opensDown", "--items", ""}, "list 41 61 page 0 scrollbar 0\nhighlight -1 selected -1 open 1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"combo", kLists};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TestSupport::ProgramRun run = RunDkrui(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST(DkruiList, MovesTheCurrentRowAndScrollsItIntoView)
{
    // No row is current at first, so seven Downs reach index 6 and the Up returns to 5. Showing
    // row 6 in a page of 5 moves the position to 2, with rows 2 to 6 in view; row 5 is among them,
    // so the Up does not scroll.
    const TestSupport::ProgramRun run =
        RunDkrui({"list", kLists, "lists.names", "--items", "a,b,c,d,e,f,g,h", "--keys", "Down,Down,Down,Down,Down,Down,Down,Up"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "list page 5 position 2 current 5\n");
    // An empty list has no current row, shown as -1, and keeps its page of 5.
    EXPECT_EQ(RunDkrui({"list", kLists, "lists.names", "--items", ""}).out, "list page 5 position 0 current -1\n");
}

TEST(DkruiLists, RefuseBadUsageAndMissingControls)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 2 covers bad arguments and an absent layout file: list needs --items and takes no
    // Enter key, combo takes no Left key. Status 1 means the layout loaded but the path does not
    // lead to the right kind of control, so a list box given to combo gets the same message as a
    // missing one.
    const Case cases[] = {
        {{"list", kLists, "lists.names"}, 2, ""},
        {{"list", kLists, "lists.names", "--items", "a", "--keys", "Enter"}, 2, ""},
        {{"combo", kLists, "lists.opensDown", "--items", "a", "--keys", "Left"}, 2, ""},
        {{"combo", "Metadata/UI/Test/Controls/Absent.ui", "x", "--items", "a"}, 2, "error: no file Metadata/UI/Test/Controls/Absent.ui\n"},
        {{"list", kLists, "lists.nothing", "--items", "a"}, 1, "error: no list box lists.nothing\n"},
        {{"combo", kLists, "lists.names", "--items", "a"}, 1, "error: no combo box lists.names\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = RunDkrui(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[2];
        // An empty err in a case means the text is not compared, only the status.
        if (!c.err.empty()) EXPECT_EQ(run.err, c.err) << c.args[2];
    }
}

}  // namespace
