/*
 * Takes strings through the text shaping layer, from itemizing and breaking to glyphs, widths and
 * caret positions. The plain tests hand literal strings, cluster maps and advances to the
 * functions, so their results hang on no font. The ShapingWithFont tests create a font, shape with
 * its device context and pass the glyphs on to PlaceGlyphs, or let AnalyseString do the whole job.
 * A ShapingCache must be filled by one ShapeText call with a context before calls with a null
 * context succeed. The applied digit substitution outlives a test, so the test that changes it
 * also restores it.
 */
#include "platform/text/Shaping.h"
#include "platform/text/StringAnalysis.h"

#include <gtest/gtest.h>

#include <unicode/uscript.h>

namespace {

using namespace Platform;
using namespace Platform::Text;

// The expected items leave out the closing entry that ItemizeText writes after the last one; the
// loop checks that entry separately.
struct ItemCase {
    const wchar_t* text;
    // start, level, script
    std::vector<std::tuple<int32_t, int, int32_t>> items;
};

TEST(Shaping, ItemsSplitAtScriptsAndDirections)
{
    // Neutral characters join a neighbouring item: the spaces of "  ab" belong to the Latin item,
    // and in "ab " plus Hebrew the split falls at 3, after the space. Odd levels run right to
    // left, so Latin inside a right to left paragraph gets level 2, not 0. The emoji literal is
    // cut before the b because b is a hex digit and would otherwise extend the escape.
    const ItemCase cases[] = {
        {L"abc", {{0, 0, USCRIPT_LATIN}}},
        {L"123 !", {{0, 0, USCRIPT_COMMON}}},
        {L"  ab", {{0, 0, USCRIPT_LATIN}}},
        {L"ab \u05D0\u05D1", {{0, 0, USCRIPT_LATIN}, {3, 1, USCRIPT_HEBREW}}},
        // The paragraph takes the direction of its first strong letter.
        {L"\u05D0 b", {{0, 1, USCRIPT_HEBREW}, {2, 2, USCRIPT_LATIN}}},
        {L"a\u0416\u0436", {{0, 0, USCRIPT_LATIN}, {1, 0, USCRIPT_CYRILLIC}}},
        // A surrogate pair stays in one item.
        {L"a\xD83D\xDE00" L"b", {{0, 0, USCRIPT_LATIN}}},
    };
    for (const ItemCase& c : cases) {
        const int32_t length = int32_t(wcslen(c.text));
        // At worst there is one item per character, plus the closing entry, hence length + 1
        // elements for a limit of length items.
        std::vector<ScriptItem> items(size_t(length) + 1);
        int32_t count = 0;
        ASSERT_EQ(ItemizeText(c.text, length, length, items.data(), &count), S_OK);
        std::vector<std::tuple<int32_t, int, int32_t>> got;
        for (int32_t k = 0; k < count; ++k)
            got.emplace_back(items[size_t(k)].start, items[size_t(k)].analysis.level, items[size_t(k)].analysis.script);
        EXPECT_EQ(got, c.items) << "case " << (&c - cases);
        // The closing entry starts at the text's length, so the length of item k is items[k +
        // 1].start - items[k].start, for the last item too.
        EXPECT_EQ(items[size_t(count)].start, length);
    }
    // Room for one item and its closing entry, matching the limit of 1 passed below. The mixed
    // text needs two items and so runs out of room.
    ScriptItem few[2];
    int32_t count = 0;
    EXPECT_EQ(ItemizeText(L"ab \u05D0", 4, 1, few, &count), E_OUTOFMEMORY);
    EXPECT_EQ(ItemizeText(L"", 0, 1, few, &count), E_INVALIDARG);
    EXPECT_EQ(ItemizeText(nullptr, 3, 1, few, &count), E_INVALIDARG);
}

TEST(Shaping, BreaksMarkWordsSpacesAndLineOpportunities)
{
    const std::wstring text = L"abc def, x";
    std::vector<LogicalAttribute> attributes(text.size());
    ASSERT_EQ(BreakText(text.c_str(), int32_t(text.size()), {}, attributes.data()), S_OK);
    // One letter per character and flag, so that a mismatch prints as two strings and shows the
    // position at once.
    std::string words, spaces, breaks, stops;
    for (const LogicalAttribute& a : attributes) {
        words += a.wordStop ? 'w' : '.';
        spaces += a.whiteSpace ? 's' : '.';
        breaks += a.softBreak ? 'b' : '.';
        stops += a.charStop ? 'c' : '.';
    }
    EXPECT_EQ(words, "w...w....w");
    EXPECT_EQ(spaces, "...s....s.");
    // The break flag sits on the character after the space, not on the space: 4 is the d and 9 the
    // x. The comma at 7 starts no word and gives no break.
    EXPECT_EQ(breaks, "....b....b");
    EXPECT_EQ(stops, "cccccccccc");
    // A base and its combining mark are one character stop.
    const std::wstring marked = L"e\u0301x";
    std::vector<LogicalAttribute> mark(3);
    ASSERT_EQ(BreakText(marked.c_str(), 3, {}, mark.data()), S_OK);
    EXPECT_TRUE(mark[0].charStop);
    EXPECT_FALSE(mark[1].charStop);
    EXPECT_TRUE(mark[2].charStop);
}

TEST(Shaping, CaretsAndHitsFollowClustersInBothDirections)
{
    // Three characters: the first alone (advance 6), the next two one cluster (advance 10).
    const uint16_t ltrClusters[] = {0, 1, 1};
    const int32_t ltrAdvances[] = {6, 10};
    const VisualAttribute visual[2] = {};
    const ScriptAnalysis ltr{USCRIPT_LATIN, 0}, rtl{USCRIPT_HEBREW, 1};
    // Right to left: glyphs in drawing order, the first character's glyph last.
    const uint16_t rtlClusters[] = {1, 0, 0};
    // Glyph 0, the cluster of two, covers x 0 to 10, and glyph 1, the first character, covers 10
    // to 16.
    const int32_t rtlAdvances[] = {10, 6};
    struct Case {
        int32_t cp;
        bool trailing;
        int32_t ltrX, rtlX;
    };
    // A cluster's advance is shared evenly by its characters. The trailing edge of character 1 is
    // 6 + 10 / 2 = 11 left to right and 16 - 11 = 5 right to left; every rtlX is 16 - ltrX.
    // Position 3, one past the last character, gives the end edge and -1 gives the start edge.
    const Case cases[] = {
        {0, false, 0, 16}, {0, true, 6, 10}, {1, false, 6, 10}, {1, true, 11, 5},
        {2, true, 16, 0},  {3, false, 16, 0}, {-1, false, 0, 16},
    };
    for (const Case& c : cases) {
        int32_t x = -1;
        ASSERT_EQ(CaretToX(c.cp, c.trailing, 3, 2, ltrClusters, visual, ltrAdvances, ltr, &x), S_OK);
        EXPECT_EQ(x, c.ltrX) << "cp " << c.cp;
        ASSERT_EQ(CaretToX(c.cp, c.trailing, 3, 2, rtlClusters, visual, rtlAdvances, rtl, &x), S_OK);
        EXPECT_EQ(x, c.rtlX) << "cp " << c.cp << " right to left";
    }
    struct Hit {
        int32_t x;
        int32_t ltrCp, ltrTrailing, rtlCp, rtlTrailing;
    };
    // The nearer edge of the hit character wins. Left to right, x 4 is past the middle of 0 to 6,
    // so it is the trailing edge of character 0. Right to left, character 1 covers 5 to 10 and x 7
    // lies in its left half, which is its trailing side. Hits outside give -1 with trailing 1
    // before the start and 3 with trailing 0 past the end.
    const Hit hits[] = {
        {-1, -1, 1, 3, 0}, {0, 0, 0, 2, 1}, {4, 0, 1, 2, 0}, {7, 1, 0, 1, 1}, {15, 2, 1, 0, 0}, {16, 3, 0, -1, 1},
    };
    for (const Hit& h : hits) {
        // No row expects -9, so an output left unwritten shows as a failure.
        int32_t cp = -9, trailing = -9;
        ASSERT_EQ(XToCaret(h.x, 3, 2, ltrClusters, visual, ltrAdvances, ltr, &cp, &trailing), S_OK);
        EXPECT_EQ(std::make_pair(cp, trailing), std::make_pair(h.ltrCp, h.ltrTrailing)) << "x " << h.x;
        ASSERT_EQ(XToCaret(h.x, 3, 2, rtlClusters, visual, rtlAdvances, rtl, &cp, &trailing), S_OK);
        EXPECT_EQ(std::make_pair(cp, trailing), std::make_pair(h.rtlCp, h.rtlTrailing)) << "x " << h.x << " rtl";
    }
    // A cluster map pointing past the glyphs is refused.
    const uint16_t bad[] = {0, 5, 5};
    int32_t x = 0;
    // Character 0 itself maps to the valid glyph 0; the later entries alone, naming glyph 5 of 2,
    // cause the refusal.
    EXPECT_EQ(CaretToX(0, false, 3, 2, bad, visual, ltrAdvances, ltr, &x), E_INVALIDARG);
}

class ShapingWithFont : public ::testing::Test {
protected:
    ShapingWithFont()
    {
        // EXPECT and not ASSERT, since ASSERT returns from the function, which a constructor does
        // not allow.
        EXPECT_EQ(D3DXCreateFontW(&device_, 16, 0, FW_NORMAL, 1, false, DEFAULT_CHARSET, 0, 0, 0, L"DejaVu Sans",
                                  font_.Receive()),
                  S_OK);
    }
    // Declared before font_, so that the font is released before the device it was created on is
    // destroyed.
    Device device_;
    ComPtr<ID3DXFont> font_;
};

TEST_F(ShapingWithFont, ShapingNeedsTheFontContextOnceAndKeepsGlyphsInItsBuffers)
{
    ShapingCache cache;
    ScriptAnalysis analysis{USCRIPT_LATIN, 0};
    uint16_t glyphs[32], clusters[8];
    VisualAttribute visual[32];
    int32_t count = 0;
    const std::wstring text = L"Wave\n";
    // With an empty cache and no context the call returns E_PENDING, which tells the caller to
    // repeat it with a context.
    EXPECT_EQ(ShapeText(nullptr, &cache, text.c_str(), 5, 32, &analysis, glyphs, clusters, visual, &count), E_PENDING);
    ASSERT_EQ(ShapeText(font_->GetDC(), &cache, text.c_str(), 5, 32, &analysis, glyphs, clusters, visual, &count),
              S_OK);
    EXPECT_TRUE(cache.Filled());
    ASSERT_EQ(count, 5);
    // Filled: no context needed from now on.
    ASSERT_EQ(ShapeText(nullptr, &cache, text.c_str(), 5, 32, &analysis, glyphs, clusters, visual, &count), S_OK);
    int32_t advances[32];
    GlyphOffset offsets[32];
    AbcWidth abc;
    ASSERT_EQ(PlaceGlyphs(nullptr, &cache, glyphs, count, visual, &analysis, advances, offsets, &abc), S_OK);
    int32_t sum = 0;
    for (int32_t g = 0; g < count; ++g) sum += advances[g];
    // The three parts of the run's width add up to the sum of the advances.
    EXPECT_EQ(abc.a + abc.b + abc.c, sum);
    EXPECT_GT(advances[0], advances[1]);  // W is wider than a
    EXPECT_EQ(advances[4], 0);            // the line feed takes no room
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(clusters[i], i);
    // Five glyphs do not fit a limit of 2, and a filled cache does not change that.
    EXPECT_EQ(ShapeText(nullptr, &cache, text.c_str(), 5, 2, &analysis, glyphs, clusters, visual, &count),
              E_OUTOFMEMORY);

    // Control characters show the blank glyph a space shows, never the missing-glyph box,
    // and take no room.
    ASSERT_EQ(ShapeText(nullptr, &cache, L" ", 1, 32, &analysis, glyphs, clusters, visual, &count), S_OK);
    const uint16_t blank = glyphs[0];
    // Glyph 0 is the missing-glyph box. If the space had no glyph of its own, the comparisons
    // below would prove nothing.
    ASSERT_NE(blank, 0);
    for (const wchar_t* control : {L"a\tb", L"a\nb", L"a\rb"}) {
        ASSERT_EQ(ShapeText(nullptr, &cache, control, 3, 32, &analysis, glyphs, clusters, visual, &count), S_OK);
        ASSERT_EQ(count, 3);
        EXPECT_EQ(glyphs[1], blank);
        ASSERT_EQ(PlaceGlyphs(nullptr, &cache, glyphs, count, visual, &analysis, advances, offsets, &abc), S_OK);
        EXPECT_EQ(advances[1], 0);
    }

    // Right to left: the first character's glyph comes last.
    ScriptAnalysis hebrew{USCRIPT_HEBREW, 1};
    ASSERT_EQ(ShapeText(nullptr, &cache, L"\u05D0\u05D1", 2, 32, &hebrew, glyphs, clusters, visual, &count), S_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(clusters[0], 1);
    EXPECT_EQ(clusters[1], 0);
    cache.Free();
    EXPECT_FALSE(cache.Filled());
}

TEST_F(ShapingWithFont, AStringAnalysisCountsTheTerminatorAndAnswersCaretsAcrossItems)
{
    std::unique_ptr<StringAnalysis> analysis;
    // The explicit length keeps the terminator in the string: a, b, space, two Hebrew letters and
    // the null make 6 characters.
    const std::wstring text(L"ab \u05D0\u05D1\0", 6);
    ASSERT_EQ(AnalyseString(font_->GetDC(), text.c_str(), 6, 6 * 3 / 2 + 16, &analysis), S_OK);
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->CharCount(), 6);
    EXPECT_TRUE(analysis->LogicalAttributes()[0].wordStop);
    EXPECT_TRUE(analysis->LogicalAttributes()[2].whiteSpace);
    EXPECT_TRUE(analysis->LogicalAttributes()[3].wordStop);
    int32_t afterSpace = 0, hebrewStart = 0, end = 0;
    ASSERT_EQ(analysis->CPtoX(2, true, &afterSpace), S_OK);
    ASSERT_EQ(analysis->CPtoX(3, false, &hebrewStart), S_OK);
    ASSERT_EQ(analysis->CPtoX(5, false, &end), S_OK);
    // The Hebrew item starts at its right edge and ends at its left one.
    EXPECT_EQ(hebrewStart, analysis->Width());
    EXPECT_EQ(end, afterSpace);
    int32_t cp = 0, trailing = 0;
    ASSERT_EQ(analysis->XtoCP(-3, &cp, &trailing), S_OK);
    EXPECT_EQ(std::make_pair(cp, trailing), std::make_pair(-1, 1));
    // Beyond the right edge the answer is the terminator, the logical end, although the letter
    // drawn nearest is character 3.
    ASSERT_EQ(analysis->XtoCP(analysis->Width() + 3, &cp, &trailing), S_OK);
    EXPECT_EQ(std::make_pair(cp, trailing), std::make_pair(5, 0));
    ASSERT_EQ(analysis->XtoCP(afterSpace + 1, &cp, &trailing), S_OK);
    EXPECT_EQ(cp, 4);  // the left half of the Hebrew item holds its second letter

    // Same glyph limit as above, 6 * 3 / 2 + 16 = 25, but no context. The failure also empties the
    // pointer, which still held the earlier analysis.
    EXPECT_EQ(AnalyseString(nullptr, text.c_str(), 6, 25, &analysis), E_INVALIDARG);
    EXPECT_FALSE(analysis);
    ASSERT_EQ(AnalyseString(font_->GetDC(), L"", 1, 17, &analysis), S_OK);
    EXPECT_EQ(analysis->CharCount(), 1);
    EXPECT_EQ(analysis->Width(), 0);
}

}  // namespace

namespace {

TEST(Shaping, DigitSubstitutionComesFromTheLocale)
{
    // The zero is the code point of the locale's digit 0. Hebrew shows that a right to left locale
    // does not by itself bring native digits.
    const struct {
        const char* locale;
        DigitSubstitution::Method method;
        uint32_t zero;
        int32_t script;
    } cases[] = {
        {"en_US", DigitSubstitution::Method::None, 0x30, 0},
        {"he_IL", DigitSubstitution::Method::None, 0x30, 0},
        {"ar_EG", DigitSubstitution::Method::Context, 0x0660, USCRIPT_ARABIC},
        {"fa_IR", DigitSubstitution::Method::Context, 0x06F0, USCRIPT_ARABIC},
        {"hi_IN@numbers=deva", DigitSubstitution::Method::Context, 0x0966, USCRIPT_DEVANAGARI},
    };
    for (const auto& c : cases) {
        DigitSubstitution recorded;
        ASSERT_EQ(RecordDigitSubstitution(c.locale, &recorded), S_OK) << c.locale;
        EXPECT_EQ(recorded.method, c.method) << c.locale;
        EXPECT_EQ(recorded.nativeZero, c.zero) << c.locale;
        if (c.method != DigitSubstitution::Method::None) EXPECT_EQ(recorded.script, c.script) << c.locale;
    }
    EXPECT_EQ(RecordDigitSubstitution("en_US", nullptr), E_INVALIDARG);
}

}  // namespace

// Applied, Arabic digits replace the European ones of Arabic items only (context), or of
// every item (national): the glyphs are those of the native digits.
TEST_F(ShapingWithFont, DigitsOfTheLocaleReplaceEuropeanDigitsInTheirScript)
{
    const DigitSubstitution before = AppliedDigitSubstitution();
    DigitSubstitution arabic;
    ASSERT_EQ(RecordDigitSubstitution("ar_EG", &arabic), S_OK);
    // Each call uses a new cache, so no glyphs carry over from a shaping done under another
    // substitution.
    const auto glyphsOf = [&](const wchar_t* text, ScriptAnalysis analysis) {
        ShapingCache cache;
        uint16_t glyphs[32], clusters[16];
        VisualAttribute visual[32];
        int32_t count = 0;
        EXPECT_EQ(ShapeText(font_->GetDC(), &cache, text, int32_t(std::wcslen(text)), 32, &analysis, glyphs, clusters,
                            visual, &count),
                  S_OK);
        return std::vector<uint16_t>(glyphs, glyphs + count);
    };
    // Level 2 because numbers inside right to left text still run left to right.
    const ScriptAnalysis inArabic{USCRIPT_ARABIC, 2}, inLatin{USCRIPT_LATIN, 0};
    const auto native = glyphsOf(L"\u0661\u0662\u0663", inArabic);
    const auto european = glyphsOf(L"123", inLatin);
    // Were the two glyph rows equal, no comparison below could tell whether a substitution took
    // place.
    ASSERT_NE(native, european);

    // From here to the restoring call use EXPECT only: an ASSERT would return early and leave the
    // substitution applied for later tests.
    ApplyDigitSubstitution(arabic);
    EXPECT_EQ(glyphsOf(L"123", inArabic), native);
    EXPECT_EQ(glyphsOf(L"123", inLatin), european);
    std::wstring drawn = L"a 123";
    // Works on the string in place and leaves the letter and the space alone; 1 becomes 0x0660 +
    // 1.
    SubstituteDigits(drawn, inArabic);
    EXPECT_EQ(drawn, L"a \u0661\u0662\u0663");
    arabic.method = DigitSubstitution::Method::National;
    ApplyDigitSubstitution(arabic);
    EXPECT_EQ(glyphsOf(L"123", inLatin), native);
    ApplyDigitSubstitution(before);
    // European glyphs in an Arabic item again show that the earlier setting is back.
    EXPECT_EQ(glyphsOf(L"123", inArabic), european);
}
