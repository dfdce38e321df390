/*
 * Tests the conversions between wide text, UTF-8, UTF-16LE bytes and hex digits. Throughout, one
 * wchar_t holds one UTF-16 unit, even where the type is wider, so a character above U+FFFF takes
 * two. Well-formed text must survive the trip both ways, while malformed text turns into U+FFFD
 * and bad hex is refused.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(Text, Utf16LeRoundTripKeepsSurrogatesAsTwoUnits)
{
    const std::wstring text = {L'A', static_cast<wchar_t>(0x00E9), static_cast<wchar_t>(0xD83D),
                               static_cast<wchar_t>(0xDE00)};
    const auto bytes = Utf16LeFromWide(text);
    // The low byte comes first, so the unit D83D is stored as 3D D8.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(WideFromUtf16Le(bytes), text);
}

TEST(Text, Utf8Conversions)
{
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // One case for each UTF-8 length from one to four bytes. The last is U+1F600: less 0x10000 it
    // is 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
    const Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", std::wstring(1, wchar_t(0xE9))},
        {"\xE2\x82\xAC", std::wstring(1, wchar_t(0x20AC))},
        {"\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideFromUtf8(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(Utf8FromWide(c.wide), c.utf8) << c.utf8;
    }
}

TEST(Text, MalformedUtf8BecomesReplacement)
{
    const wchar_t r = 0xFFFD;
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(WideFromUtf8("a\xFF" "b"), (std::wstring{L'a', r, L'b'}));
    EXPECT_EQ(WideFromUtf8("\xC3"), std::wstring(1, r));           // cut short
    EXPECT_EQ(WideFromUtf8("\xC0\x80"), std::wstring(1, r));       // overlong
    EXPECT_EQ(WideFromUtf8("\xED\xA0\x80"), std::wstring(1, r));   // encoded surrogate
    EXPECT_EQ(Utf8FromWide(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

TEST(Text, WideningKeepsEveryUnitAroundItsGroupSize)
{
    // Units are widened in groups; lengths on both sides of a group, with an odd
    // trailing byte, must all come back unit for unit.
    for (size_t units : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
        SCOPED_TRACE(units);
        std::wstring text;
        // All these units have the top bit set, so widening them with a sign would show.
        for (size_t i = 0; i < units; ++i) text.push_back(static_cast<wchar_t>(0xFFFF - 7 * i));
        std::vector<uint8_t> bytes = Utf16LeFromWide(text);
        EXPECT_EQ(WideFromUtf16Le(bytes), text);
        bytes.push_back(0x41);
        EXPECT_EQ(WideFromUtf16Le(bytes), text);
        // WidenUtf16Le writes into memory of the caller, which needs room for one unit per full
        // pair of bytes; the odd last byte adds none.
        std::wstring into(units, L'?');
        WidenUtf16Le(bytes, into.data());
        EXPECT_EQ(into, text);
    }
}

TEST(Text, HexTextBothWays)
{
    const std::vector<uint8_t> bytes = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(Platform::HexFromBytes(bytes), "000fa5ff");
    std::vector<uint8_t> out;
    EXPECT_TRUE(Platform::BytesFromHex("000FA5ff", out));
    EXPECT_EQ(out, bytes);
    EXPECT_TRUE(Platform::BytesFromHex("", out));
    EXPECT_TRUE(out.empty());
    // In turn: an odd length, a bad second digit, a bad first digit, a space, a sign and a prefix.
    for (const char* bad : {"0", "0g", "g0", "00 1", "-1", "0x00"}) {
        // Filled beforehand, so that the check shows a failure empties the output.
        out = {1};
        EXPECT_FALSE(Platform::BytesFromHex(bad, out)) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }
}
