/*
 * Checks the path from styled runs to text that can be measured and clicked. The tests pass runs
 * and text to a layout through Build, then read its segments, break it into lines, measure it, or
 * convert between character positions and x coordinates. Expected positions are computed from the
 * layout's own widths, so the numbers do not depend on the installed font. One layout may be built
 * again with new text, which replaces the earlier content. Itemising, cluster widths and layouts
 * without usable fonts or text are tested separately.
 */
#include "TextFixture.h"

namespace {

using TextTest::TextFixture;
using UI::LayoutLine;

class RichTextLayoutTest : public TextFixture {};

// A segment ends where a run ends or where the script or direction changes, whichever comes first.
// In the fourth case the Hebrew word covers characters 3 to 6 and the first run ends at 5, so the
// word is split into 3-4 and 5-6.
TEST_F(RichTextLayoutTest, SegmentsAreTheOverlapsOfRunsAndItems)
{
    struct Case {
        const wchar_t* text;
        // Start and length of each run.
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        // start, length, right to left
        std::vector<std::tuple<uint32_t, uint32_t, bool>> segments;
    };
    const Case cases[] = {
        {L"Hello", {{0, 5}}, {{0, 5, false}}},
        {L"Hello", {{0, 2}, {2, 3}}, {{0, 2, false}, {2, 3, false}}},
        {L"ab \u05E9\u05DC\u05D5\u05DD", {{0, 7}}, {{0, 3, false}, {3, 4, true}}},
        {L"ab \u05E9\u05DC\u05D5\u05DD cd", {{0, 5}, {5, 5}},
         // The space between the scripts takes the level of the paragraph and joins the
         // word after it, of the same level.
         {{0, 3, false}, {3, 2, true}, {5, 2, true}, {7, 3, false}}},
        {L"\u05E9\u05DC\u05D5\u05DD ab", {{0, 7}}, {{0, 5, true}, {5, 2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::vector<UI::MarkupRun> runs;
        for (const auto& [start, length] : c.runs) runs.push_back(Run(start, length));
        UI::RichTextLayout layout;
        ASSERT_TRUE(Build(layout, c.text, std::move(runs)));
        std::vector<std::tuple<uint32_t, uint32_t, bool>> segments;
        for (const UI::ShapedSegment& s : layout.Segments()) {
            segments.emplace_back(s.start, s.length, s.analysis.RightToLeft());
            // The glyphs and cluster map stay inside the shaped buffers, and the width is
            // the sum of the advances.
            int32_t sum = 0;
            for (int32_t g = 0; g < s.glyphCount; ++g) sum += s.advances[size_t(g)];
            EXPECT_EQ(s.width, sum);
            // A cluster entry is the index of a glyph, so it has to stay below the glyph count.
            for (uint16_t cluster : s.clusters) EXPECT_LT(cluster, s.glyphCount);
        }
        EXPECT_EQ(segments, c.segments);
    }
}

TEST_F(RichTextLayoutTest, TextsOfMoreItemsThanTheStackBufferItemiseOnTheHeap)
{
    std::wstring text;
    for (int i = 0; i < 1100; ++i) text += L"a\u0436";  // Latin and Cyrillic taking turns: 2,200 items
    UI::RichTextLayout layout;
    // A single run covers the text, so the cuts can come from nothing but the change of script.
    layout.ReplaceRuns({Run(0, uint32_t(text.size()))});
    ASSERT_TRUE(layout.Itemize(text));
    ASSERT_EQ(layout.Segments().size(), 2200u);
    for (size_t s = 0; s < layout.Segments().size(); ++s) {
        // With one character per item, the index of a segment is also its start.
        EXPECT_EQ(layout.Segments()[s].start, s);
        EXPECT_EQ(layout.Segments()[s].length, 1u);
    }
}

// Characters that share a cluster split the advance of its glyph evenly, and the remainder is
// dropped: 31 over three characters gives 10 each, so the widths may add up to less than the
// advances.
TEST_F(RichTextLayoutTest, ClusterWidthsAreSharedByIntegerDivision)
{
    struct Case {
        std::vector<uint16_t> clusters;
        std::vector<int32_t> advances;
        std::vector<int32_t> widths;
    };
    // In the last case character 0 maps to glyph 2 and gets 6, characters 1 and 2 share the 8 of
    // glyph 1, and character 3 gets the 5 of glyph 0.
    const Case cases[] = {
        {{0, 0, 0}, {30}, {10, 10, 10}},
        {{0, 0, 0}, {31}, {10, 10, 10}},
        {{0, 1, 1, 2}, {7, 9, 4}, {7, 4, 4, 4}},
        {{2, 1, 1, 0}, {5, 8, 6}, {6, 4, 4, 5}},  // right to left: the map runs backwards
    };
    for (const Case& c : cases) {
        std::vector<int32_t> widths(c.clusters.size());
        UI::RichTextLayout::SplitClusterWidths(c.clusters.data(), int32_t(c.clusters.size()), c.advances.data(),
                                               int32_t(c.advances.size()), widths.data());
        EXPECT_EQ(widths, c.widths) << "case " << (&c - cases);
    }
}

// Breaks the text at the given width and returns the start and count of each line. A width of 0
// turns wrapping off, so that only line feeds start new lines.
std::vector<std::pair<int32_t, int32_t>> Lines(const UI::RichTextLayout& layout, const std::wstring& text,
                                               uint32_t width)
{
    std::vector<LayoutLine> lines;
    layout.BreakLines(lines, text, width);
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const LayoutLine& line : lines) spans.emplace_back(line.start, line.count);
    return spans;
}

TEST_F(RichTextLayoutTest, LinesBreakAfterSpacesInsideWordsAndAtLineFeeds)
{
    UI::RichTextLayout layout;
    const std::wstring words = L"ab cd";
    ASSERT_TRUE(Build(layout, words, {Run(0, 5)}));
    const int32_t first = Width(layout, 0, 3), whole = Width(layout, 0, 5);
    // Makes sure that the width used next is too narrow for the whole text; otherwise nothing
    // would wrap.
    ASSERT_LT(first + 1, whole);
    EXPECT_EQ(Lines(layout, words, uint32_t(first + 1)), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {3, 2}}));
    // A line exactly as wide as the limit still fits.
    EXPECT_EQ(Lines(layout, words, uint32_t(whole)), (std::vector<std::pair<int32_t, int32_t>>{{0, 5}}));
    EXPECT_EQ(Lines(layout, words, 0), (std::vector<std::pair<int32_t, int32_t>>{{0, 5}}));

    // A word wider than the width breaks at the first character that does not fit; a
    // single character wider than it stays on its line.
    const std::wstring word = L"abcdef";
    ASSERT_TRUE(Build(layout, word, {Run(0, 6)}));
    const int32_t three = Width(layout, 0, 3);
    EXPECT_EQ(Lines(layout, word, uint32_t(three)), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {3, 3}}));
    // Each line takes at least one character even when none fits, which keeps the breaking moving
    // forward.
    EXPECT_EQ(Lines(layout, word, 1),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));

    // A line feed starts a line without wrapping and belongs to it; white space after the
    // last fitting word stays at the end of its line.
    const std::wstring feeds = L"ab\ncd  ef";
    ASSERT_TRUE(Build(layout, feeds, {Run(0, 9)}));
    EXPECT_EQ(Lines(layout, feeds, 0), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 7}}));
    // The width covers the line feed, cd and both spaces, characters 2 to 6, so ef moves to a line
    // of its own.
    EXPECT_EQ(Lines(layout, feeds, uint32_t(Width(layout, 2, 7))),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 5}, {7, 2}}));
}

// A line is as high as the tallest font in it, and its ascent follows the same font. The second
// line mixes both sizes, since its line feed still has the small font of the first run.
TEST_F(RichTextLayoutTest, MeasuresLinesWithTheirOwnFonts)
{
    UI::RichTextLayout layout;
    const std::wstring text = L"ab\ncd";
    ASSERT_TRUE(Build(layout, text, {Run(0, 3), Run(3, 2, 40)}));
    std::vector<LayoutLine> lines;
    layout.BreakLines(lines, text, 0);
    ASSERT_EQ(lines.size(), 2u);
    const auto& small = *layout.Runs()[0].font.Font();
    const auto& large = *layout.Runs()[1].font.Font();
    // Without a real difference in height the checks below could not tell which font was used.
    ASSERT_GT(large.MetricHeight(), small.MetricHeight());
    // The line feed belongs to the second line, which holds both fonts.
    EXPECT_EQ(lines[0].height, small.MetricHeight());
    EXPECT_EQ(lines[0].ascent, small.Ascent());
    EXPECT_EQ(lines[1].height, large.MetricHeight());
    EXPECT_EQ(lines[1].ascent, large.Ascent());
    // The second argument is the index of the last character to measure, not a count, hence the -
    // 1. The result is the width of the widest line and the sum of the line heights.
    const UI::TextSize size = layout.Measure(text, int32_t(text.size()) - 1, 0);
    EXPECT_EQ(size.width, std::max(lines[0].width, lines[1].width));
    EXPECT_EQ(size.height, small.MetricHeight() + large.MetricHeight());
    EXPECT_EQ(layout.Measure(L"", -1, 0), UI::TextSize{});
    // A last index of -1 covers no characters, so the size is zero even for a text that is laid
    // out.
    EXPECT_EQ(layout.Measure(text, -1, 0), UI::TextSize{});
    UI::RichTextLayout empty;
    EXPECT_FALSE(empty.Itemize(L""));
    // A layout without segments measures zero whatever text it is given.
    EXPECT_EQ(empty.Measure(text, 4, 0), UI::TextSize{});
}

TEST_F(RichTextLayoutTest, CaretsAndHitsUseTheSegmentThatHoldsThemElseTheLast)
{
    UI::RichTextLayout layout;
    const std::wstring text = L"abc def";
    ASSERT_TRUE(Build(layout, text, {Run(0, 4), Run(4, 3, 20)}));
    ASSERT_EQ(layout.Segments().size(), 2u);
    const int32_t firstWidth = layout.Segments()[0].width, total = firstWidth + layout.Segments()[1].width;
    int32_t x = -1;
    struct CaretCase {
        int32_t cp;
        bool trailing;
        int32_t x;
    };
    // The trailing flag asks for the far edge of the character, so position 5 with it lies after
    // two characters of the second run. Positions at or past the end, such as 7 and 100, give the
    // total width.
    const CaretCase carets[] = {
        {0, false, 0},
        {0, true, Width(layout, 0, 1)},
        {4, false, firstWidth},
        {5, true, firstWidth + Width(layout, 4, 6)},
        {7, false, total},
        {100, false, total},
    };
    for (const CaretCase& c : carets) {
        EXPECT_TRUE(layout.CPtoX(c.cp, c.trailing, x));
        EXPECT_EQ(x, c.x) << "cp " << c.cp;
    }
    struct HitCase {
        int32_t x;
        int32_t cp, trailing;
    };
    // The half of the character that is hit decides the trailing value. To the left of the text
    // the last segment, which starts at 4, reports one before its first character, 4 - 1 = 3 with
    // trailing 1. To the right it reports one past its three characters, 4 + 3 = 7 with trailing
    // 0.
    const HitCase hits[] = {
        {0, 0, 0},
        {Width(layout, 0, 1) - 1, 0, 1},
        {firstWidth + 1, 4, 0},
        // Outside every span: the last segment, measured from its own start.
        {-5, 3, 1},
        {total + 5, 7, 0},
    };
    for (const HitCase& h : hits) {
        // Starting values that no case expects, so a result that was not written shows up.
        int32_t cp = -9, trailing = -9;
        EXPECT_TRUE(layout.XtoCP(h.x, cp, trailing));
        EXPECT_EQ(std::make_pair(cp, trailing), std::make_pair(h.cp, h.trailing)) << "x " << h.x;
    }
    UI::RichTextLayout empty;
    EXPECT_FALSE(empty.CPtoX(0, false, x));
    // x still held the total width from the last caret case, so this shows that a failed call
    // resets it to 0.
    EXPECT_EQ(x, 0);
}

TEST_F(RichTextLayoutTest, RightToLeftCaretsStartAtTheRightEdge)
{
    UI::RichTextLayout layout;
    const std::wstring text = L"\u05E9\u05DC\u05D5\u05DD";
    ASSERT_TRUE(Build(layout, text, {Run(0, 4)}));
    ASSERT_EQ(layout.Segments().size(), 1u);
    const int32_t width = layout.Segments()[0].width;
    int32_t x = 0;
    ASSERT_TRUE(layout.CPtoX(0, false, x));
    // The leading edge of the first character is the right end of the segment, and its trailing
    // edge lies one character width further left.
    EXPECT_EQ(x, width);
    ASSERT_TRUE(layout.CPtoX(0, true, x));
    EXPECT_EQ(x, width - Width(layout, 0, 1));
    int32_t cp = 0, trailing = 0;
    ASSERT_TRUE(layout.XtoCP(width - 1, cp, trailing));
    EXPECT_EQ(cp, 0);
    EXPECT_EQ(trailing, 0);
    ASSERT_TRUE(layout.XtoCP(0, cp, trailing));
    // The left end is the trailing edge of the last of the four letters.
    EXPECT_EQ(cp, 3);
    EXPECT_EQ(trailing, 1);
}

// Joined Arabic: lam and alef are one ligature whose width the two letters share; the
// carets run from the right edge leftwards through every letter, and a click just left
// of a caret finds the letter that caret leads.
TEST_F(RichTextLayoutTest, JoinedArabicCaretsWalkLeftThroughTheLigature)
{
    UI::RichTextLayout layout;
    const std::wstring text = L"\u0633\u0644\u0627\u0645";
    ASSERT_TRUE(Build(layout, text, {Run(0, 4)}));
    ASSERT_EQ(layout.Segments().size(), 1u);
    const UI::ShapedSegment& segment = layout.Segments()[0];
    ASSERT_TRUE(segment.analysis.RightToLeft());
    // Four letters give three glyphs, because letters 1 and 2 share the ligature.
    EXPECT_EQ(segment.glyphCount, 3);
    EXPECT_EQ(segment.clusters[1], segment.clusters[2]);
    EXPECT_EQ(segment.characterWidths[1], segment.characterWidths[2]);
    // One more than the width, so that the first caret, at the right edge, passes the comparison.
    int32_t previous = segment.width + 1;
    for (int32_t cp = 0; cp < 4; ++cp) {
        int32_t x = 0;
        ASSERT_TRUE(layout.CPtoX(cp, false, x));
        EXPECT_LT(x, previous) << cp;
        previous = x;
        int32_t found = -1, trailing = -1;
        // One pixel left of the caret is still inside the letter it leads, in the half nearer its
        // leading edge, so trailing has to be 0.
        ASSERT_TRUE(layout.XtoCP(x - 1, found, trailing));
        EXPECT_EQ(found, cp) << cp;
        EXPECT_EQ(trailing, 0) << cp;
    }
    int32_t end = -1;
    ASSERT_TRUE(layout.CPtoX(4, false, end));
    // Past the last letter the caret reaches the left edge.
    EXPECT_EQ(end, 0);
}

TEST_F(RichTextLayoutTest, ShapingNeedsEveryRunToHaveAReadyFont)
{
    UI::RichTextLayout layout;
    // This run keeps its default font description, which has no loaded font, and that alone makes
    // the build fail.
    UI::MarkupRun bare;
    bare.start = 2;
    bare.length = 2;
    EXPECT_FALSE(Build(layout, L"abcd", {Run(0, 2), bare}));
    EXPECT_FALSE(layout.Shape(L""));
    // Runs past the text make no segments.
    EXPECT_TRUE(Build(layout, L"abcd", {Run(0, 2), Run(2, 100)}));
    EXPECT_EQ(layout.Segments().size(), 2u);
    // The run asks for 100 characters from position 2 but is cut to the two that exist.
    EXPECT_EQ(layout.Segments()[1].length, 2u);
}

}  // namespace
