// Loading layout files: the grammar, values, includes, templates, the error corpus with
// its exact texts, and what a failed load leaves behind.
#include "ui/layout/UiParser.h"

#include "LayoutFixture.h"
#include "support/TestSupport.h"
#include "ui/ControlTypes.h"
#include "ui/ImageReference.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using UiTest::LayoutTest;

// Loads small layout texts into a root frame and checks the controls, constants and images they
// leave, or the exact error text. LoadError takes a file name and its text, or nullopt to load
// what is already on disk, and returns an empty string on success. Successful loads add to the
// root's children, while a failed parse empties them, so the order of loads within a test matters.
// Error cases for the first test come from a corpus file that ReadCorpus splits into these
// records.
struct CorpusCase {
    std::string name;
    std::string layout;
    std::string errors;
};

// Splits the corpus by marker lines: "=== name" opens a case, the lines up to "---" are its
// layout, and the lines after that are its errors. A file that cannot be opened gives an empty
// list, which the caller's minimum count catches.
std::vector<CorpusCase> ReadCorpus()
{
    std::ifstream in(TestSupport::SourceDir() / "tests/ui/layout/corpus/errors.txt");
    std::vector<CorpusCase> cases;
    std::string line;
    bool inErrors = false;
    while (std::getline(in, line)) {
        // Lines starting with # are comments only ahead of the first case; later they belong to
        // the layout or the errors.
        if (line.starts_with("#") && cases.empty()) continue;
        if (line.starts_with("=== ")) {
            cases.push_back({line.substr(4), "", ""});
            inErrors = false;
        } else if (line == "---") {
            inErrors = true;
        } else if (!cases.empty()) {
            (inErrors ? cases.back().errors : cases.back().layout) += line + "\n";
        }
    }
    return cases;
}

TEST_F(LayoutTest, TheErrorCorpusFailsWithItsExactTexts)
{
    const auto cases = ReadCorpus();
    ASSERT_GE(cases.size(), 15u);
    for (const CorpusCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadError("c.ui", c.layout), c.errors);
        // An empty root after each failure also means that no case starts with controls left by
        // the one before.
        EXPECT_EQ(root_.Children().Count(), 0);
    }
}

TEST_F(LayoutTest, DefinitionsAloneLoadNothingAndControlsNestWithTheirProperties)
{
    EXPECT_EQ(LoadError("only.ui", "<DEFINITIONS>"), "");
    EXPECT_EQ(root_.Children().Count(), 0);
    EXPECT_EQ(LoadError("tree.ui",
                        "// a panel holding two frames\n"
                        "<DEFINITIONS>\n"
                        "begin Frame id = panel; x = 10; y = 20; size = 300, 200;\n"
                        "  begin Frame id = west; width = 50%; height = 100%; end\n"
                        "  begin Frame id = east; x = panel:width - 40; size = 40, 10; end\n"
                        "end\n"),
              "");
    // West takes half of the panel's 300 and its full height of 200. East reads the panel's width
    // while the panel is still open: 300 - 40 = 260.
    ASSERT_NE(Find("panel.west"), nullptr);
    EXPECT_EQ(Find("panel")->GetPosition(), (UI::PointF{10, 20}));
    EXPECT_EQ(Find("panel.west")->GetSize(), (UI::PointF{150, 200}));
    EXPECT_EQ(Find("panel.east")->GetX(), 260.0f);
    // A second load adds to what is there.
    EXPECT_EQ(LoadError("more.ui", "<DEFINITIONS> begin Frame id = more; end"), "");
    // Count covers direct children: panel and more, not the two frames inside panel.
    EXPECT_EQ(root_.Children().Count(), 2);
}

TEST_F(LayoutTest, AFailedLoadEmptiesTheFrameEarlierLoadsIncluded)
{
    ASSERT_EQ(LoadError("a.ui", "<DEFINITIONS> begin Frame id = a; end"), "");
    ASSERT_EQ(root_.Children().Count(), 1);
    // Frame b is complete before the stray word at column 56, yet it goes too, along with a from
    // the earlier load.
    EXPECT_EQ(LoadError("b.ui", "<DEFINITIONS> const $kept = 4; begin Frame id = b; end oops"),
              "b.ui(1, 56): error: Syntax error.\n");
    EXPECT_EQ(root_.Children().Count(), 0);
    // Constants defined before the failure stay.
    ASSERT_NE(UI::FindNumberConstant(L"$kept"), nullptr);
    // A file that cannot be read leaves the frame alone.
    ASSERT_EQ(LoadError("a.ui", "<DEFINITIONS> begin Frame id = a; end"), "");
    // The scanner never starts here, so the message has no file position and no line end, and
    // nothing is cleared.
    EXPECT_EQ(LoadError("missing.ui", std::nullopt), "Failed to initialise scanner.");
    EXPECT_EQ(root_.Children().Count(), 1);
}

TEST_F(LayoutTest, ExpressionsStringsAndColoursReadAsWritten)
{
    // Colour parts are cut to a whole number and then to their low byte: 300 becomes 44 (0x2C), -1
    // becomes 0xFF, 256 becomes 0 and 1.9 becomes 1. The last line defines $seven again, which is
    // ignored without an error, so it stays 7.
    ASSERT_EQ(LoadError("v.ui",
                        "<DEFINITIONS>\n"
                        "const $seven = 1 + 2 * 3;\n"
                        "const $nine = (1 + 2) * 3;\n"
                        "const $minus = - 2 * 3;\n"
                        "const $inf = 1 / 0;\n"
                        "const $big = 99999999999;\n"
                        "const $ratio = 3. / 2;\n"
                        "const $red = rgb(300, 0, 0);\n"
                        "const $wrap = argb(-1, 256, 1.9, $seven);\n"
                        "const $copy = rgb($seven, $nine, 0);\n"
                        "const $quote = \"\\\"x\";\n"
                        "const $run = \"a\\\\\\\"b\\c\";\n"
                        "const $area = size(3, 4);\n"
                        "const $spot = point(-1, 2.5);\n"
                        "const $yes = true;\n"
                        "const $seven = 8;\n"),
              "");
    const auto number = [](const wchar_t* name) { return *UI::FindNumberConstant(name); };
    EXPECT_EQ(number(L"$seven"), 7.0f);
    EXPECT_EQ(number(L"$nine"), 9.0f);
    EXPECT_EQ(number(L"$minus"), -6.0f);
    EXPECT_EQ(number(L"$inf"), std::numeric_limits<float>::infinity());
    // A whole number too large for 32 bits stops at the largest signed value, which as a float
    // rounds to 2147483648 on both sides.
    EXPECT_EQ(number(L"$big"), 2147483647.0f);
    EXPECT_EQ(number(L"$ratio"), 1.5f);
    EXPECT_EQ(*UI::FindColourConstant(L"$red"), 0xFF2C0000u);
    EXPECT_EQ(*UI::FindColourConstant(L"$wrap"), 0xFF000107u);
    EXPECT_EQ(*UI::FindColourConstant(L"$copy"), 0xFF070900u);
    EXPECT_EQ(UI::GetConstantText(L"$quote").second, L"\"x");
    // The layout holds three backslashes before the inner quote, and the whole run is dropped with
    // the quote kept. The single backslash before c is not followed by a quote and stays.
    EXPECT_EQ(UI::GetConstantText(L"$run").second, L"a\"b\\c");
    EXPECT_EQ(*UI::FindSizeConstant(L"$area"), (UI::UiSize{3, 4}));
    EXPECT_EQ(*UI::FindPointConstant(L"$spot"), (UI::PointF{-1, 2.5f}));
    EXPECT_TRUE(*UI::FindBooleanConstant(L"$yes"));
}

TEST_F(LayoutTest, ImageRegionsRegisterByCornersOrBySize)
{
    ASSERT_EQ(LoadError("i.ui",
                        "<DEFINITIONS>\n"
                        "define images in \"Art/Sheet.dds\"\n"
                        "  corners = 10, 20, 29, 59;\n"
                        "  sized = by_size(1, 2, 3, 4);\n"
                        "  empty;\n"
                        "  corners = 0, 0, 1, 1;\n"
                        "end\n"),
              "");
    // Corners are inclusive: 10 to 29 is 20 wide and 20 to 59 is 40 high. The second entry named
    // corners is ignored, so the first values hold.
    const auto* corners = UI::FindImageDefinition(L"corners");
    ASSERT_NE(corners, nullptr);
    EXPECT_EQ(corners->sheet, L"Art/Sheet.dds");
    EXPECT_EQ(std::tie(corners->x, corners->y, corners->width, corners->height),
              std::make_tuple(uint16_t(10), uint16_t(20), uint16_t(20), uint16_t(40)));
    const auto* sized = UI::FindImageDefinition(L"sized");
    EXPECT_EQ(std::tie(sized->x, sized->y, sized->width, sized->height),
              std::make_tuple(uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(4)));
    // An entry without coordinates is still registered, with a width of 0.
    EXPECT_EQ(UI::FindImageDefinition(L"empty")->width, 0);
    EXPECT_EQ(LoadError("j.ui", "<DEFINITIONS> define images in \"s\" a = size; end"),
              "j.ui(1, 40): error: invalid ImageDefAssignment\n");
}

TEST_F(LayoutTest, IncludesLoadOnceUpTheChainAndReportTheirErrorsAsOne)
{
    // The include differs from the file's own name in case and is still recognised as the same
    // file; otherwise it would include itself without end.
    Write("self.ui", "include \"Self.UI\" <DEFINITIONS> begin Frame id = once; end");
    EXPECT_EQ(LoadError("self.ui", std::nullopt), "");
    EXPECT_EQ(root_.Children().Count(), 1);

    // The root is emptied by hand because the load above succeeded and left its frame there.
    root_.Children().DeleteAllOfType(UI::kAnyControlType, true);
    // Both include the common file, which is parsed twice (its constant's first
    // definition stays); the template of the first file serves the second.
    Write("common.ui", "<DEFINITIONS> const $wide = 40;");
    Write("one.ui", "include \"common.ui\" <DEFINITIONS> template Frame id = base; width = $wide; end "
                    "begin Frame based on base id = l; end");
    // This file uses base without including the file that defines it, so it depends on one.ui
    // being included first.
    Write("two.ui", "include \"common.ui\" <DEFINITIONS> begin Frame based on base id = r; end");
    EXPECT_EQ(LoadError("both.ui", "include \"one.ui\" include \"two.ui\" <DEFINITIONS>"), "");
    ASSERT_NE(Find("r"), nullptr);
    EXPECT_EQ(Find("l")->GetWidth(), 40.0f);
    EXPECT_EQ(Find("r")->GetWidth(), 40.0f);

    Write("bad.ui", "<DEFINITIONS>\nbegin Frame x = ; end");
    // The inner error, with its own line end, becomes the message of an error at the include's
    // file name, column 9. That is why the text ends in two line ends.
    EXPECT_EQ(LoadError("outer.ui", "include \"bad.ui\"\n<DEFINITIONS>"),
              "outer.ui(1, 9): error: bad.ui(2, 17): error: Invalid x value in x assignment\n\n");
}

TEST_F(LayoutTest, TemplatesServeAsBasesAndStayOutOfTheTree)
{
    ASSERT_EQ(LoadError("t.ui",
                        "<DEFINITIONS>\n"
                        "template Frame id = box; size = 30, 20;\n"
                        "  begin Frame id = inner; x = 5; end\n"
                        "end\n"
                        "begin Frame based on box id = first; x = 100; end\n"
                        "begin Frame based on first id = second; end\n"),
              "");
    // First and second are the only children. First is an ordinary control, not a template, and
    // can still serve as a base; second takes over its x of 100 and its nested frame.
    EXPECT_EQ(root_.Children().Count(), 2);
    EXPECT_EQ(Find("box"), nullptr);
    ASSERT_NE(Find("first.inner"), nullptr);
    EXPECT_EQ(Find("first")->GetSize(), (UI::PointF{30, 20}));
    EXPECT_EQ(Find("second")->GetX(), 100.0f);
    EXPECT_EQ(Find("second.inner")->GetX(), 5.0f);
}

TEST_F(LayoutTest, DeepNestingAndHugeTokensFailCleanly)
{
    std::string deep = "<DEFINITIONS>\n";
    for (int i = 0; i < 300; ++i) deep += "begin Frame ";
    for (int i = 0; i < 300; ++i) deep += "end ";
    // "begin Frame " is 12 characters, so the 257th begin sits at 256 * 12 + 1 = 3073. That is the
    // first level past the limit of 256.
    EXPECT_EQ(LoadError("deep.ui", deep), "deep.ui(2, 3073): error: Nesting too deep.\n");
    std::string brackets = "<DEFINITIONS> const $a = " + std::string(100000, '(') + "1;";
    // The first bracket is at column 26, so the 257th is at 26 + 256 = 282: brackets have the same
    // limit as frames.
    EXPECT_EQ(LoadError("brackets.ui", brackets), "brackets.ui(1, 282): error: Nesting too deep.\n");
    const std::string huge = "<DEFINITIONS> const $t = \"" + std::string(40000, 'x') + "\";";
    // The string is too long for one token, so the scanner hands over an invalid token and the
    // parser rejects the definition at the string's start.
    EXPECT_EQ(LoadError("huge.ui", huge), "huge.ui(1, 26): error: invalid ConstantDefinition\n");
    // Exactly as deep as allowed loads.
    std::string allowed = "<DEFINITIONS>\n";
    for (int i = 0; i < 256; ++i) allowed += "begin Frame ";
    for (int i = 0; i < 256; ++i) allowed += "end ";
    EXPECT_EQ(LoadError("allowed.ui", allowed), "");
}

TEST_F(LayoutTest, ErrorLinesAreEchoedAsTheyAreReported)
{
    std::ostringstream echo;
    UI::SetUiLoadMessageStream(&echo);
    // An EXPECT rather than an ASSERT, so that a failure still reaches the line below. The stream
    // pointer must be reset before echo goes out of scope, or later loads would write to a dead
    // object.
    EXPECT_NE(LoadError("e.ui", "<DEFINITIONS> nonsense"), "");
    UI::SetUiLoadMessageStream(nullptr);
    EXPECT_EQ(echo.str(), "e.ui(1, 15): error: Syntax error.\n");
}

}  // namespace
