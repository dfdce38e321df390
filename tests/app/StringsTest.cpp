/*
 * Pins down the string helpers with small tables of input and expected output: Latin-1 conversion,
 * trimming, splitting, number lists, formatting, and reading words, quoted strings and lines from
 * wide streams. Several stream checks share one stream, so what a call returns depends on what the
 * earlier calls consumed and on the fail state they left. The trimming test changes the process
 * locale and puts it back, and the last test sets the global random state before it draws.
 */
#include "app/Strings.h"
#include "app/Random.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

using Utility::Point;

TEST(Strings, NarrowAndWidenAreLatin1)
{
    // Units above 0xFF are dropped, not replaced: U+0141 leaves no trace, and the result is one
    // character shorter than the input.
    EXPECT_EQ(Utility::NarrowString(std::wstring{L'A', wchar_t(0xE9), wchar_t(0x141), L'z'}), "A\xE9z");
    // The byte 0xFF has to widen to 0x00FF. Where char is signed, a plain conversion would extend
    // the sign instead.
    EXPECT_EQ(Utility::WidenString("a\xFF"), (std::wstring{L'a', wchar_t(0xFF)}));
    EXPECT_EQ(Utility::ToLower(std::wstring_view(L"MeTa\u00C9")), L"meta\u00C9");
    EXPECT_EQ(Utility::ToUpper(std::wstring_view(L"meta\u00E9")), L"META\u00E9");
}

TEST(Strings, TrimWhitespaceRemovesOnlyAsciiSpaceWhateverTheLocale)
{
    struct Case {
        std::wstring text;
        std::wstring both;
        std::wstring leading;
    };
    const Case cases[] = {
        {L"  a b \t", L"a b", L"a b \t"},
        {L"\r\n\v\fx\r\n", L"x", L"x\r\n"},
        {L"   ", L"", L""},
        {L"", L"", L""},
        {L"abc", L"abc", L"abc"},
        // No-break space, ideographic space and byte-order mark are content, not space.
        {L"\u00A0x\u3000", L"\u00A0x\u3000", L"\u00A0x\u3000"},
        {L" \uFEFFx ", L"\uFEFFx", L"\uFEFFx "},
    };
    // A process locale that knows Unicode spaces must not change the answers.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the string that the query
    // returned.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "C.UTF-8");
    for (const Case& c : cases) {
        EXPECT_EQ(Utility::TrimWhitespace(c.text), c.both);
        EXPECT_EQ(Utility::TrimLeadingWhitespace(c.text), c.leading);
        // Both sides go through NarrowString, so units it drops, such as U+3000, are missing from
        // both and the comparison still holds.
        EXPECT_EQ(Utility::TrimWhitespace(Utility::NarrowString(c.text)), Utility::NarrowString(c.both));
    }
    // Trimming stops at the first 0xA0 from either end, so only the one leading space goes and the
    // spaces beside x stay.
    EXPECT_EQ(Utility::TrimWhitespace(std::string_view(" \xA0 x \xA0")), "\xA0 x \xA0");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Strings, SplitAndTrimDropsEmptyPiecesButKeepsBlankOnes)
{
    struct Case {
        std::wstring text;
        std::vector<std::wstring> pieces;
    };
    // A piece is dropped only if it is empty before trimming. " a , ,b,," splits into " a ", " ",
    // "b" and two empty pieces: the blank one survives as an empty string, the last two disappear.
    const Case cases[] = {
        {L" a , ,b,,", {L"a", L"", L"b"}},
        {L"", {}},
        {L",", {}},
        {L",,x", {L"x"}},
        {L"one", {L"one"}},
        {L" x y ;z", {L"x y ;z"}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> out;
        Utility::SplitAndTrim(out, c.text, L',');
        EXPECT_EQ(out, c.pieces) << Utility::NarrowString(c.text);
    }
    // Appends, never replaces.
    std::vector<std::wstring> out{L"kept"};
    Utility::SplitAndTrim(out, L"a;b", L';');
    EXPECT_EQ(out, (std::vector<std::wstring>{L"kept", L"a", L"b"}));
}

TEST(Strings, ParseIntListRepeatsThePreviousValueForPiecesWithoutANumber)
{
    struct Case {
        std::wstring text;
        std::vector<int32_t> values;
    };
    // The value to repeat starts at 0, so "x,5" gives 0, 5. Digits are read up to the first other
    // character, so "12abc" gives 12 and "0x10" gives 0, while a lone "-" has no number and
    // repeats the 12. Numbers outside 32 bits are clamped to the nearer limit.
    const Case cases[] = {
        {L"4, x, 7", {4, 4, 7}},
        {L"x,5", {0, 5}},
        {L"-3,+8, 12abc ,-", {-3, 8, 12, 12}},
        {L"1,,2", {1, 2}},
        {L"5, ,6", {5, 5, 6}},
        {L"2147483647,-2147483648", {2147483647, -2147483647 - 1}},
        {L"99999999999,-99999999999", {2147483647, -2147483647 - 1}},
        {L"0x10", {0}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> out;
        Utility::ParseIntList(c.text, out);
        EXPECT_EQ(out, c.values) << Utility::NarrowString(c.text);
    }
}

TEST(Strings, StartsWithWideAndNarrow)
{
    // The wide form takes the text first and the prefix second. An empty prefix matches, and case
    // counts.
    EXPECT_TRUE(Utility::StartsWith(L"Metadata/Monsters/Rat", L"Metadata/"));
    EXPECT_TRUE(Utility::StartsWith(L"abc", L""));
    EXPECT_FALSE(Utility::StartsWith(L"Meta", L"Metadata/"));
    EXPECT_FALSE(Utility::StartsWith(L"metadata/x", L"Metadata/"));
    // The narrow form takes the prefix first.
    EXPECT_TRUE(Utility::StartsWith(std::string_view("Art/"), std::string_view("Art/Textures")));
    EXPECT_FALSE(Utility::StartsWith(std::string_view("Art/Textures"), std::string_view("Art/")));
}

TEST(Strings, Formatting)
{
    EXPECT_EQ(Utility::PointToString(Point{3, -17}), L"(3, -17)");
    EXPECT_EQ(Utility::PointToString(Point{-2147483647 - 1, 2147483647}), L"(-2147483648, 2147483647)");
    struct Case {
        uint32_t seconds;
        std::wstring text;
    };
    // Seconds take two digits, while minutes are not padded and do not roll over into hours. The
    // largest input is 71582788 * 60 + 15.
    const Case cases[] = {
        {0, L"0:00"}, {5, L"0:05"}, {59, L"0:59"}, {60, L"1:00"}, {75, L"1:15"}, {3600, L"60:00"},
        {4294967295u, L"71582788:15"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utility::FormatMinutesSeconds(c.seconds), c.text) << c.seconds;
}

TEST(Strings, ExpectWordComparesWholeTokens)
{
    std::wistringstream in(L"version  2\n\tvers");
    EXPECT_TRUE(Utility::ExpectWord(in, L"version"));
    // A mismatch still consumes the token: this call takes the "2", and the next one takes "vers",
    // which is only the start of "version".
    EXPECT_FALSE(Utility::ExpectWord(in, L"3"));
    EXPECT_FALSE(Utility::ExpectWord(in, L"version"));
    // "vers" is already gone, so the extraction fails here and sets the fail bit.
    EXPECT_FALSE(Utility::ExpectWord(in, L"vers"));
    EXPECT_TRUE(in.fail());
    // The unchecked form compares whatever came out of the failed extraction: nothing.
    EXPECT_TRUE(Utility::ExpectWord(in, L""));

    std::wistringstream checked(L"a\u00A0b c");
    EXPECT_TRUE(Utility::ExpectWordChecked(checked, L"a\u00A0b"));
    EXPECT_TRUE(Utility::ExpectWordChecked(checked, L"c"));
    // At the end the extraction fails, and the checked form does not compare at all.
    EXPECT_FALSE(Utility::ExpectWordChecked(checked, L""));
}

TEST(Strings, ReadQuotedString)
{
    std::wistringstream in(L"  \"two  words\" \"\" next \"unclosed");
    std::wstring out;
    EXPECT_TRUE(Utility::ReadQuotedString(in, out));
    EXPECT_EQ(out, L"two  words");
    EXPECT_TRUE(Utility::ReadQuotedString(in, out));
    EXPECT_EQ(out, L"");
    // The two failures differ in what they leave in out: with no opening quote it keeps its old
    // value, with no closing quote it holds the text read up to the end.
    out = L"untouched";
    EXPECT_FALSE(Utility::ReadQuotedString(in, out));
    EXPECT_EQ(out, L"untouched");
    // The non-quote character was consumed: the rest of the word follows.
    std::wstring rest;
    EXPECT_TRUE(Utility::ReadToken(in, rest));
    EXPECT_EQ(rest, L"ext");
    EXPECT_FALSE(Utility::ReadQuotedString(in, out));
    EXPECT_EQ(out, L"unclosed");

    std::wistringstream narrow(L"\"caf\u00E9 \u0141\"");
    std::string narrowOut;
    EXPECT_TRUE(Utility::ReadQuotedString(narrow, narrowOut));
    EXPECT_EQ(narrowOut, "caf\xE9 ");

    std::wistringstream empty(L"   ");
    EXPECT_FALSE(Utility::ReadQuotedString(empty, out));
}

TEST(Strings, ReadQuotedTokenKeepsInnerSpacing)
{
    struct Case {
        std::wstring input;
        std::wstring result;
        std::wstring next;  // the token that follows, read afterwards
        bool complains;
    };
    // An unquoted word is consumed and gives an empty result without complaint, so the return
    // value alone does not tell it from "". Only a missing closing quote prints the message.
    const Case cases[] = {
        {L"\"one  two\tthree\" after", L"one  two\tthree", L"after", false},
        {L"\"single\" after", L"single", L"after", false},
        {L"\"\" after", L"", L"after", false},
        {L"\" lead\" after", L" lead", L"after", false},
        {L"plain after", L"", L"after", false},
        {L"\"never closed", L"", L"", true},
        {L"\"", L"", L"", true},
    };
    for (const Case& c : cases) {
        std::wistringstream in(c.input);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Utility::ReadQuotedToken(in), c.result) << Utility::NarrowString(c.input);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, c.complains ? "Quoted string doesn't have a closing quotation mark.\n" : "");
        std::wstring next;
        // An unclosed string runs into the end of the input. Clearing the state lets ReadToken try
        // again, and it must find nothing left.
        in.clear();
        Utility::ReadToken(in, next);
        EXPECT_EQ(next, c.next);
    }
}

TEST(Strings, ReadLineLimitsLengthAndDropsCarriageReturn)
{
    const std::wstring longest(255, L'x');
    std::wistringstream in(L"first\r\n\nlast" + std::wstring(L"\n") + longest + L"\n" + longest + L"\r\nafter");
    std::wstring out;
    EXPECT_TRUE(Utility::ReadLine(in, out));
    EXPECT_EQ(out, L"first");
    EXPECT_TRUE(Utility::ReadLine(in, out));
    EXPECT_EQ(out, L"");
    EXPECT_TRUE(Utility::ReadLine(in, out));
    EXPECT_EQ(out, L"last");
    EXPECT_TRUE(Utility::ReadLine(in, out));
    EXPECT_EQ(out, longest);
    // 255 units and a carriage return are one unit too many.
    EXPECT_FALSE(Utility::ReadLine(in, out));
    EXPECT_EQ(out, L"");
    EXPECT_TRUE(in.fail());

    std::wistringstream unterminated(L"end\r");
    EXPECT_TRUE(Utility::ReadLine(unterminated, out));
    EXPECT_EQ(out, L"end");
    out = L"stale";
    // With nothing left to read, ReadLine fails and empties out, where ReadQuotedString would keep
    // the old text.
    EXPECT_FALSE(Utility::ReadLine(unterminated, out));
    EXPECT_EQ(out, L"");

    // The explicit length is needed because building the string from the bare literal would stop
    // at the embedded zero.
    std::wistringstream embedded(std::wstring(L"a\0b\n", 4));
    EXPECT_TRUE(Utility::ReadLine(embedded, out));
    EXPECT_EQ(out, std::wstring(L"a\0b", 3));
}

TEST(Strings, SuffixesNamePairsAndRandomPicks)
{
    struct Case {
        const wchar_t* text;
        bool ends;
    };
    // "dgr" has fewer than the four units of the suffix and is refused. The comparison minds case
    // and accepts a text that is nothing but the suffix.
    for (const Case& c : {Case{L"dgr", false}, Case{L"a.dgx", false}, Case{L"a.DGR", false}, Case{L".dgr", true},
                          Case{L"Metadata/x.dgr", true}})
        EXPECT_EQ(Utility::EndsWithSuffix4(c.text, L".dgr"), c.ends) << c.text;

    // The second argument comes first in the pair, and it also fills in for an empty first
    // argument.
    EXPECT_EQ(Utility::MakeNamePair(L"", L"NIL"), (std::pair<std::wstring, std::wstring>{L"NIL", L"NIL"}));
    EXPECT_EQ(Utility::MakeNamePair(L"Space", L"SPACE"), (std::pair<std::wstring, std::wstring>{L"SPACE", L"Space"}));

    Utility::SetRandomState(99);
    const std::vector<std::wstring> one{L"only"};
    EXPECT_EQ(Utility::PickRandomString(one), L"only");
    EXPECT_EQ(Utility::GetRandomState(), 99u);   // a list of one draws nothing
    const std::vector<std::wstring> three{L"a", L"b", L"c"};
    const uint32_t expected = Utility::RandomBelow(3);
    // The state goes back to 99 so that PickRandomString makes the same draw that gave expected.
    Utility::SetRandomState(99);
    EXPECT_EQ(Utility::PickRandomString(three), three[expected]);
    EXPECT_NE(Utility::GetRandomState(), 99u);
    EXPECT_THROW(Utility::PickRandomString({}), std::invalid_argument);
}
