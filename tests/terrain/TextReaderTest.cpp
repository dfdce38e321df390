/*
 * Checks how tokens are taken from a wide text stream: unsigned, signed and boolean numbers, bare
 * words and quoted values. Streams are built from literals, and consecutive reads on one stream
 * share its position, so they see consecutive tokens. A failed token read must leave the caller's
 * variable as it was, which the tests prove by giving it a known value first.
 */
#include "terrain/TextReader.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Terrain;

TEST(TextReader, UnsignedTokensTakeDigitsOnlyAndLeaveTheValueOnFailure)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        uint32_t value;
    };
    // A sign is refused even in +3, though plain stream extraction would take it. 4294967296 is
    // one past the uint32_t maximum and fails instead of wrapping to 0.
    const Case cases[] = {
        {L"  42 ", true, 42},       {L"4294967295", true, 4294967295u}, {L"4294967296", false, 7},
        {L"-3", false, 7},          {L"+3", false, 7},                  {L"abc", false, 7},
        {L"12abc", true, 12},       {L"", false, 7},                    {L" \t\r\n", false, 7},
    };
    for (const Case& c : cases) {
        std::wistringstream in(c.text);
        uint32_t value = 7;
        EXPECT_EQ(ReadUnsignedToken(in, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(in.fail(), !c.ok) << c.text;
    }
}

TEST(TextReader, SignedBooleanAndWordTokens)
{
    std::wistringstream in(L"-2147483648 +5 2147483648");
    int32_t value = 0;
    ASSERT_TRUE(ReadSignedToken(in, value));
    EXPECT_EQ(value, INT32_MIN);
    ASSERT_TRUE(ReadSignedToken(in, value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(ReadSignedToken(in, value));
    EXPECT_EQ(value, 5);

    // L"10" is refused as a whole although it starts with a valid digit, unlike L"12abc" above,
    // which yields 12.
    for (const auto& [text, ok] : {std::pair{L"1", true}, {L"0", true}, {L"2", false}, {L"10", false}, {L"true", false}}) {
        std::wistringstream flag(text);
        uint8_t out = 9;
        EXPECT_EQ(ReadBooleanToken(flag, out), ok) << text;
        // For an accepted digit, subtracting L'0' gives 0 or 1; a refused token leaves the 9.
        EXPECT_EQ(out, ok ? text[0] - L'0' : 9) << text;
    }

    std::wistringstream words(L" first\tsecond\n");
    std::wstring word = L"untouched";
    ASSERT_TRUE(ReadStringToken(words, word));
    EXPECT_EQ(word, L"first");
    ASSERT_TRUE(ReadStringToken(words, word));
    EXPECT_EQ(word, L"second");
    EXPECT_FALSE(ReadStringToken(words, word));
    EXPECT_EQ(word, L"second");
}

TEST(TextReader, QuotedValuesKeepSpacesAndNeedTheirClosingQuote)
{
    std::wstring out;
    std::wistringstream spaced(L"  \"two  words\" next");
    TextReader reader(spaced, L"a.txt");
    EXPECT_TRUE(reader.Quoted(out));
    EXPECT_EQ(out, L"two  words");

    std::wistringstream last(L"\"at the end\"");
    EXPECT_TRUE(TextReader(last, L"a").Quoted(out));
    std::wistringstream open(L"\"never closed");
    EXPECT_FALSE(TextReader(open, L"a").Quoted(out));
    std::wistringstream bare(L"bare");
    EXPECT_FALSE(TextReader(bare, L"a").Quoted(out));
}

TEST(TextReader, ParseUnsignedReadsTheLeadingDigits)
{
    EXPECT_EQ(ParseUnsigned(L"12"), 12u);
    EXPECT_EQ(ParseUnsigned(L"7x"), 7u);
    EXPECT_EQ(ParseUnsigned(L""), 0u);
    EXPECT_EQ(ParseUnsigned(L"x7"), 0u);
    // Too large a number is held at the uint32_t maximum here, where ReadUnsignedToken fails.
    EXPECT_EQ(ParseUnsigned(L"99999999999"), 4294967295u);
}

TEST(TextReader, ErrorsAreNamedByThePath)
{
    std::wistringstream in(L"1 2 3 4 5 6 7 8");
    TextReader reader(in, L"Metadata/x.gt");
    try {
        reader.Fail(L"Bad thing");
        FAIL();
    } catch (const Resource::Exception& error) {
        EXPECT_STREQ(error.what(), "\"Metadata/x.gt\": Bad thing");
    }
}
