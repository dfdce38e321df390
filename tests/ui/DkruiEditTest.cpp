// dkrui type, slider and scroll over the text and scroll layout of the sample content:
// typed text and keys in both text boxes, slider keys and the wheel, a scrolled frame,
// and the failures and bad usage.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kTextAndScroll = "Metadata/UI/Test/Controls/TextAndScroll.ui";

TestSupport::ProgramRun RunEditCommand(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrui/dkrui", args,
                                   TestSupport::SourceDir() / "content/files");
}

TEST(DkruiType, TypesAndPressesKeysInBothTextBoxes)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The text is typed first, leaving the caret at its end, and the keys follow. In the first
    // case two Shift+Left select "ld", and pasting it at the end makes 11 + 2 = 13 characters.
    // Ctrl+Left in "one two" goes to 4, the start of the word, and Shift+End selects 4 to 7.
    // Shift+Home puts the caret at the low end, so caret 0 goes with sel 0 1. In edit.pin the cut
    // empties the box and the paste brings nothing back, while in edit.note the same keys restore
    // the text; Backspace at the start changes nothing.
    const Case cases[] = {
        {{"edit.name", "hello world", "--keys", "Shift+Left,Shift+Left,Ctrl+C,End,Ctrl+V"},
         "text hello worldld\ncaret 13 sel 13 13\n"},
        {{"edit.name", "one two", "--keys", "Ctrl+Left,Shift+End"}, "text one two\ncaret 7 sel 4 7\n"},
        {{"edit.name", "abc", "--keys", "Home,Delete,End,Backspace,Shift+Home"}, "text b\ncaret 0 sel 0 1\n"},
        {{"edit.name", "abc", "--keys", "Left,Ctrl+A,Z"}, "text Z\ncaret 1 sel 1 1\n"},
        {{"edit.pin", "secret", "--keys", "Ctrl+A,Ctrl+C,Ctrl+X,Ctrl+V"}, "text \ncaret 0 sel 0 0\n"},
        {{"edit.note", "one two", "--keys", "Ctrl+Left,Shift+End"}, "text one two\ncaret 7 sel 4 7\n"},
        {{"edit.note", "ab", "--keys", "Home,Backspace,Ctrl+A,Ctrl+X,Ctrl+V,Ctrl+V"}, "text abab\ncaret 4 sel 4 4\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"type", kTextAndScroll};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TestSupport::ProgramRun run = RunEditCommand(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0] << " " << c.args.back();
    }
}

TEST(DkruiSlider, KeysThenTheWheel)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The page step depends on the range: 10 for 0 to 50, but 100 for 0 to 1000, so PageUp and
    // Left take 500 to 600 and 599. A value of 150 is held to the maximum of 100, and the reversed
    // range 10 to 0 leaves the value at 10. A wheel notch counts 3 and a positive one lowers the
    // value: 500 - 6 + 3 = 497.
    const Case cases[] = {
        {{"--range", "0", "50", "--value", "0", "--keys", "PageUp"}, "value 10\n"},
        {{"--range", "0", "1000", "--value", "500", "--keys", "PageUp,Left"}, "value 599\n"},
        {{"--range", "0", "100", "--value", "150"}, "value 100\n"},
        {{"--range", "10", "0"}, "value 10\n"},
        {{"--range", "0", "100", "--keys", "End,Down,Home,Up"}, "value 1\n"},
        {{"--range", "0", "1000", "--value", "500", "--wheel", "2", "--wheel", "-1"}, "value 497\n"},
    };
    for (const Case& c : cases) {
        // The wheel options may be repeated; they are applied after the keys.
        std::vector<std::string> args{"slider", kTextAndScroll, "edit.volume"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TestSupport::ProgramRun run = RunEditCommand(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST(DkruiScroll, TheWheelOverTheContentScrollsTheFrame)
{
    // 1481 of content in a view of 593: maximum 888, a page of 593, steps of 30 and
    // 3 lines a notch; the position stops at maximum - page.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "scroll 0 888 593 30\n"},
        {{"--wheel", "1", "--wheel", "2"}, "scroll 270 888 593 30\n"},
        {{"--wheel", "100"}, "scroll 295 888 593 30\n"},
        {{"--wheel", "2", "--wheel", "-1"}, "scroll 90 888 593 30\n"},
        {{"--wheel", "-1"}, "scroll 0 888 593 30\n"},
    };
    for (const auto& [wheels, out] : cases) {
        std::vector<std::string> args{"scroll", kTextAndScroll, "edit.rows"};
        args.insert(args.end(), wheels.begin(), wheels.end());
        const TestSupport::ProgramRun run = RunEditCommand(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, out);
    }
}

TEST(DkruiEditCommands, FailuresAndBadUsage)
{
    // Status 1 is for a control that is missing or of the wrong kind, with a message for each.
    // Status 2 is for an absent layout or a malformed call: a required argument left out, an
    // option of another command, a range that is not a number, an empty name between two commas in
    // --keys, or a key the command does not take.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"type", kTextAndScroll, "edit.volume", "x"}, 1, "error: edit.volume is not a text box\n"},
        {{"type", kTextAndScroll, "edit.nothing", "x"}, 1, "error: no control edit.nothing\n"},
        {{"slider", kTextAndScroll, "edit.name", "--range", "0", "1"}, 1, "error: edit.name is not a slider\n"},
        {{"scroll", kTextAndScroll, "edit.name"}, 1, "error: edit.name is not a scrollable frame\n"},
        {{"type", "Metadata/UI/Test/Controls/Absent.ui", "a", "b"}, 2, "error: no file Metadata/UI/Test/Controls/Absent.ui\n"},
        {{"type", kTextAndScroll, "edit.name"}, 2, ""},
        {{"type", kTextAndScroll, "edit.name", "x", "--keys", "Shift+Q"}, 2, ""},
        {{"type", kTextAndScroll, "edit.name", "x", "--keys", "Home,,End"}, 2, ""},
        {{"type", kTextAndScroll, "edit.name", "x", "--wheel", "1"}, 2, ""},
        {{"slider", kTextAndScroll, "edit.volume"}, 2, ""},
        {{"slider", kTextAndScroll, "edit.volume", "--range", "0", "x"}, 2, ""},
        {{"slider", kTextAndScroll, "edit.volume", "--range", "0", "9", "--keys", "Backspace"}, 2, ""},
        {{"scroll", kTextAndScroll, "edit.rows", "--wheel"}, 2, ""},
    };
    for (const auto& c : cases) {
        const TestSupport::ProgramRun run = RunEditCommand(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        // A case with a message must match it exactly. With an empty err the output must contain
        // the usage text instead, so these cases are checked as well.
        if (!c.err.empty()) EXPECT_EQ(run.err, c.err) << c.args.back();
        else EXPECT_NE(run.err.find("usage: dkrui"), std::string::npos) << c.args.back();
    }
}

}  // namespace
