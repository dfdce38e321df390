/*
 * Checks how markup becomes plain text and a list of styled runs. ParseToRuns gives a fresh
 * formatter a known base style, parses the markup and turns the runs into strings through
 * Describe, so that the tables can hold expected runs as text. Named colours are shared state:
 * ReadNamedColours takes no formatter, yet formatters made afterwards know the names, so a colour
 * file has to be read before the markup that uses it. The remaining tests cover tag splitting, the
 * nesting limit, and the base font and scale.
 */
#include "Resource/Exception.h"
#include "file/FileAccess.h"
#include "support/TestSupport.h"
#include "ui/text/MarkupFormatter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// One run as "start length face/size/bold/italic colour bg effects".
std::string Describe(const UI::MarkupRun& run)
{
    // snprintf cuts its output to this size, so a very long face name would push the colours out
    // of the result.
    char text[160];
    // Wide characters are narrowed one by one, so the face names used in the tables have to be
    // ASCII.
    std::string face(run.font.FaceName().begin(), run.font.FaceName().end());
    std::snprintf(text, sizeof text, "%u %u %s/%u/%d/%d %08X %08X", run.start, run.length, face.c_str(),
                  run.font.PointSize(), run.font.Bold() ? 1 : 0, run.font.Italic() ? 1 : 0, run.colour,
                  run.backgroundColour);
    std::string out = text;
    // The dash marks a run without effects, so a run that wrongly gains or loses one changes the
    // string.
    if (run.effects.empty()) out += " -";
    for (const UI::MarkupEffect& effect : run.effects) {
        // An effect is written as its kind and colour: an outline in DC000000 reads 1:DC000000,
        // and a shadow starts with 2.
        std::snprintf(text, sizeof text, " %u:%08X", unsigned(effect.kind), effect.colour);
        out += text;
    }
    return out;
}

struct MarkupCase {
    const wchar_t* markup;
    // Relative sizes count from this value: with 12, size:+15 gives 27.
    uint16_t baseSize;
    const wchar_t* plain;
    std::vector<std::string> runs;
};

// Returns the described runs and hands the plain text back through the last parameter. Face and
// size are set both in the style and in its font description, and the two have to agree.
std::vector<std::string> ParseToRuns(const std::wstring& markup, uint16_t baseSize, std::wstring& plain)
{
    UI::MarkupFormatter formatter;
    UI::TextStyle& base = formatter.BaseStyle();
    base.face = L"F";
    base.size = baseSize;
    base.font = UI::FontDescription(L"F", false, false, baseSize, 1.0f, false);
    std::vector<UI::MarkupRun> runs;
    formatter.Parse(runs, plain, markup);
    std::vector<std::string> described;
    for (const UI::MarkupRun& run : runs) described.push_back(Describe(run));
    return described;
}

// A closing brace with no open span is dropped, but it can also end the reading of tags: after }a
// a bold tag still works, whereas after }}a the tag and its braces stay in the text. An outline
// and a shadow colour in one tag leave just the outline. Empty markup still yields one run, of
// length 0.
TEST(MarkupFormatter, ParsesMarkupIntoPlainTextAndRuns)
{
    const std::string base = "F/12/0/0 FFFFFFFF 00000000 -";
    // smaller and bigger move the size by 10, so 27 becomes 17 and 12 becomes 22. Sums wrap at 16
    // bits, so 12 + 65535 gives 11, while 70000 or a result below zero (3 - 5) leaves the size
    // alone. Colour channels keep their low byte: in rgb(300,-1), 300 gives 2C and -1 gives FF,
    // and the blue that is not given stays FF from the base. rgb keeps the old alpha, hence FF for
    // text and 00 for the background.
    const MarkupCase cases[] = {
        {L"abc", 12, L"abc", {"0 3 " + base}},
        {L"", 12, L"", {"0 0 F/12/0/0 FFFFFFFF 00000000 -"}},
        {L"x<bold>{y}z", 12, L"xyz", {"0 1 " + base, "1 1 F/12/1/0 FFFFFFFF 00000000 -", "2 1 " + base}},
        {L"<size:+15>{a<smaller>{b}}", 12, L"ab",
         {"0 1 F/27/0/0 FFFFFFFF 00000000 -", "1 1 F/17/0/0 FFFFFFFF 00000000 -"}},
        {L"<outlinecolour:argb(220,0,0,0)>{a}", 12, L"a", {"0 1 F/12/0/0 FFFFFFFF 00000000 1:DC000000"}},
        {L"<shadowcolour:argb(255,0,0,0)>{a}", 12, L"a", {"0 1 F/12/0/0 FFFFFFFF 00000000 2:FF000000"}},
        {L"<outlinecolour:argb(220,0,0,0) shadowcolour:argb(255,0,0,0)>{a}", 12, L"a",
         {"0 1 F/12/0/0 FFFFFFFF 00000000 1:DC000000"}},
        {L"<colour:rgb(255,0,0)>{a}", 12, L"a", {"0 1 F/12/0/0 FFFF0000 00000000 -"}},
        {L"<bgcolour:rgb(255,0,0)>{a}", 12, L"a", {"0 1 F/12/0/0 FFFFFFFF 00FF0000 -"}},
        {L"<size:-5>{a}", 3, L"a", {"0 1 F/3/0/0 FFFFFFFF 00000000 -"}},
        {L"<b>{x}}y<i>{z}", 12, L"xy<i>{z}", {"0 1 F/12/1/0 FFFFFFFF 00000000 -", "1 7 " + base}},
        {L"}a<bold>{b}", 12, L"ab", {"0 1 " + base, "1 1 F/12/1/0 FFFFFFFF 00000000 -"}},
        {L"}}a<b>{c}", 12, L"a<b>{c}", {"0 7 " + base}},
        {L"<style:oblique>{a}", 12, L"a", {"0 1 " + base}},
        // The alias step is taken once: fg:red reaches the colour handler with "red".
        {L"<fg:red>{a}<fg:rgb(0,0,255)>{b}", 12, L"ab", {"0 1 " + base, "1 1 F/12/0/0 FF0000FF 00000000 -"}},
        {L"<red>{a}<colour:steelblue>{b}<bg:navy>{c}<bgcolour:navy>{d}", 12, L"abcd",
         {"0 1 F/12/0/0 FFFF0000 00000000 -", "1 1 F/12/0/0 FF4682B4 00000000 -", "2 1 " + base,
          "3 1 F/12/0/0 FFFFFFFF FF000080 -"}},
        // Values that do not parse leave the colour as it was.
        {L"<colour:argb(1,x,3)>{a}<colour:(1,2,3)>{b}<colour:qrgb(1,2,3)>{c}<colour:r>{d}", 12, L"abcd",
         {"0 1 " + base, "1 1 " + base, "2 1 " + base, "3 1 " + base}},
        {L"<colour:bgra(1,2,3,4)>{a}<colour:rgb(300,-1)>{b}<colour:#10,20,30>{c}", 12, L"abc",
         {"0 1 F/12/0/0 04030201 00000000 -", "1 1 F/12/0/0 FF2CFFFF 00000000 -",
          "2 1 F/12/0/0 FF0A141E 00000000 -"}},
        {L"<size:70000>{a}<size:x>{b}<bigger>{c}<size:+65535>{d}", 12, L"abcd",
         {"0 1 " + base, "1 1 " + base, "2 1 F/22/0/0 FFFFFFFF 00000000 -", "3 1 F/11/0/0 FFFFFFFF 00000000 -"}},
        {L"<b i>{a<normal>{b}}<weight:bold style:italic>{c<style:normal weight:normal>{d}}", 12, L"abcd",
         {"0 1 F/12/1/1 FFFFFFFF 00000000 -", "1 1 F/12/0/1 FFFFFFFF 00000000 -",
          "2 1 F/12/1/1 FFFFFFFF 00000000 -", "3 1 " + base}},
        {L"<face:'Two Words' size:20>{a}<font:G>{b}", 12, L"ab",
         {"0 1 Two Words/20/0/0 FFFFFFFF 00000000 -", "1 1 G/12/0/0 FFFFFFFF 00000000 -"}},
        // A "<" without a complete tag is ordinary text; an empty tag opens a span.
        {L"a<b>c<d", 12, L"a<b>c<d", {"0 7 " + base}},
        {L"<>{x}y{>", 12, L"xy{>", {"0 1 " + base, "1 3 " + base}},
        {L"<nosuchtag:1>{a}<em>{", 12, L"a", {"0 1 " + base}},
    };
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "markup " << std::string(c.markup, c.markup + wcslen(c.markup)));
        std::wstring plain;
        // This has to come before the next check, because the call is what fills plain.
        EXPECT_EQ(ParseToRuns(c.markup, c.baseSize, plain), c.runs);
        EXPECT_EQ(plain, c.plain);
    }
}

// Once kMaxMarkupDepth spans are open, further tags become text, and so do the closing braces: all
// 300 appear in the plain text, including those that would have matched a span that was opened.
TEST(MarkupFormatter, DeepNestingStopsTagsAndLeavesTheRestPlain)
{
    std::wstring markup;
    for (int i = 0; i < 300; ++i) markup += L"<b>{";
    markup += L"x";
    for (int i = 0; i < 300; ++i) markup += L"}";
    std::wstring plain;
    const auto runs = ParseToRuns(markup, 12, plain);
    std::wstring expected;
    // The tags up to the limit are consumed, so the text begins with the 300 - kMaxMarkupDepth
    // tags that follow. The 300 has to stay above the limit for the test to reach it.
    for (size_t i = UI::kMaxMarkupDepth; i < 300; ++i) expected += L"<b>{";
    expected += L"x" + std::wstring(300, L'}');
    EXPECT_EQ(plain, expected);
    // The spans never close and share one style, so everything falls into a single bold run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], "0 " + std::to_string(expected.size()) + " F/12/1/0 FFFFFFFF 00000000 -");
}

TEST(MarkupFormatter, SplitsTagTextIntoPairs)
{
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    // Any white space ends a pair, so two spaces or a trailing line feed produce an empty pair,
    // and a tab after the colon leaves size without a value. Quotes are removed and protect spaces
    // and colons inside them. A backslash keeps the following space in the value but stays there
    // itself. With several colons the last part wins: x:1:2 gives 2.
    const std::pair<const wchar_t*, Pairs> cases[] = {
        {L"", {}},
        {L"size:20 bold", {{L"size", L"20"}, {L"bold", L""}}},
        {L"face:'Two Words'", {{L"face", L"Two Words"}}},
        {L"face:\"a:b 'c'\"", {{L"face", L"a:b 'c'"}}},
        {L"a  b", {{L"a", L""}, {L"", L""}, {L"b", L""}}},
        {L"face:Two\\ Words", {{L"face", L"Two\\ Words"}}},
        {L"x:1:2", {{L"x", L"2"}}},
        {L"size:\t20\n", {{L"size", L""}, {L"20", L""}, {L"", L""}}},
    };
    for (const auto& [tag, pairs] : cases) EXPECT_EQ(UI::SplitMarkupTag(tag), pairs) << "tag #" << (&tag - &cases[0].first);
}

TEST(MarkupFormatter, NamedColoursFromTheFileWorkAsTagAndValue)
{
    // Names and values alternate, and spaces, tabs and line feeds separate them equally well.
    std::wistringstream file(L"dodgerblue argb(255,30,144,255)\n  firebrick\targb(255,178,34,34)\n");
    UI::ReadNamedColours(file, L"Metadata/UI/named_colours.txt");
    std::wstring plain;
    // 30,144,255 is 1E90FF in hexadecimal and 178,34,34 is B22222. A colour name used as a bare
    // tag sets the text colour.
    EXPECT_EQ(ParseToRuns(L"<dodgerblue>{a}<colour:dodgerblue>{b}<outlinecolour:firebrick>{c}", 12, plain),
              (std::vector<std::string>{"0 1 F/12/0/0 FF1E90FF 00000000 -", "1 1 F/12/0/0 FF1E90FF 00000000 -",
                                        "2 1 F/12/0/0 FFFFFFFF 00000000 1:FFB22222"}));

    std::wistringstream bad(L"muddy argb(1,2,x)");
    // The exception has to carry the name passed in as the resource and quote the faulty value, so
    // that a bad entry can be found.
    try {
        UI::ReadNamedColours(bad, L"Metadata/UI/named_colours.txt");
        FAIL() << "an invalid colour value was accepted";
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"Metadata/UI/named_colours.txt");
        EXPECT_EQ(error.Details(), L"argb(1,2,x) is not a valid colour value.");
    }
}

TEST(MarkupFormatter, TheSampleNamedColoursFileIsValid)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    // The resource name is a relative path, so the working directory has to be the content root
    // while the file is opened.
    std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
    const auto stream = File::OpenFileStream(L"Metadata/UI/named_colours.txt");
    // Restored before the assertion below, which leaves the test on failure and would otherwise
    // leave later tests in the wrong directory.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(stream);
    EXPECT_NO_THROW(UI::ReadNamedColours(*stream, L"Metadata/UI/named_colours.txt"));
    std::wstring plain;
    EXPECT_EQ(ParseToRuns(L"<crimson>{a}", 12, plain), std::vector<std::string>{"0 1 F/12/0/0 FFDC143C 00000000 -"});
}

TEST(MarkupFormatter, BaseFontAndScaleReachEveryRun)
{
    UI::MarkupFormatter formatter;
    // The bold flag comes from the base font, so the italic tag further down gives a run that is
    // both bold and italic.
    formatter.SetBaseFont(UI::FontDescription(L"F", true, false, 12, 1.0f, false), 0xFF102030u, 0x80000000u);
    EXPECT_EQ(formatter.BaseStyle().face, L"F");
    EXPECT_EQ(formatter.BaseStyle().size, 12);
    EXPECT_EQ(formatter.BaseStyle().bold, 1);
    formatter.SetScale(0.5f);
    EXPECT_EQ(formatter.BaseStyle().font.ScaledSize(), 11);  // 6 is raised to 11
    std::vector<UI::MarkupRun> runs;
    std::wstring plain;
    formatter.Parse(runs, plain, L"a<i size:40>{b}");
    ASSERT_EQ(runs.size(), 2u);
    // Describe prints the point size before scaling, so 12 appears here although the scaled size
    // is 11.
    EXPECT_EQ(Describe(runs[0]), "0 1 F/12/1/0 FF102030 80000000 -");
    EXPECT_EQ(Describe(runs[1]), "1 1 F/40/1/1 FF102030 80000000 -");
    EXPECT_EQ(runs[1].font.Scale(), 0.5f);
    // 40 * 0.5 = 20, which is above the minimum and therefore kept.
    EXPECT_EQ(runs[1].font.ScaledSize(), 20);
    // Scales below 0.01 are raised to 0.01.
    formatter.SetScale(0.001f);
    EXPECT_EQ(formatter.BaseStyle().font.Scale(), 0.01f);
}

}  // namespace
