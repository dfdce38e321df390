// The layout scanner: tokens, keywords, comments, line counting, the UTF-8 mark and the
// token limit.
#include "ui/layout/UiScanner.h"

#include "ui/UiFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using UI::UiToken;

// Feeds texts and files to the scanner and compares the tokens that come back. Scan collects
// tokens up to and including the end-of-file one, and Describe turns a list into one string, so a
// mismatch shows the whole sequence at once. This record has the same four member names as the
// scanner's own token, which lets the one Describe template print both the scanned and the
// expected list. Lines and columns start at 1.
struct Expected {
    UiToken kind;
    std::wstring text;
    int32_t line;
    int32_t column;
};

// The end-of-file token is kept as the last element, so callers can check its position or must
// remove it before comparing.
std::vector<UI::UiTokenRecord> Scan(std::wstring_view text, std::ostream* messages = nullptr)
{
    UI::UiScanner scanner(L"t.ui", text, messages);
    std::vector<UI::UiTokenRecord> tokens;
    // The bound keeps a scanner that never reaches the end from hanging the test. The list then
    // lacks its end-of-file token, which the callers' checks notice.
    for (int guard = 0; guard < 10000; ++guard) {
        tokens.push_back(scanner.NextToken());
        if (tokens.back().kind == UiToken::EndOfFile) break;
    }
    return tokens;
}

// Kind, text (ASCII, else "?"), line and column of each token, scanned or expected.
template <class Token> std::string Describe(const std::vector<Token>& tokens)
{
    std::ostringstream out;
    for (const auto& t : tokens) {
        out << static_cast<int>(t.kind) << ":";
        // A narrow stream does not print wide characters as text, so each one is narrowed by hand.
        for (const wchar_t c : t.text) out << (c < 128 ? char(c) : '?');
        out << "@" << t.line << "," << t.column << " ";
    }
    return out.str();
}

TEST(UiScanner, TokensTakeTheLongestFormAndKnowWhereTheyStart)
{
    struct Case {
        std::wstring text;
        std::vector<Expected> tokens;  // the end-of-file token is checked separately
    };
    // An unfinished token gives an invalid token for the part read, and scanning goes on right
    // after it: "<DEF x" gives "<DEF" and then x. A constant name is two tokens, the dollar and
    // the word, so $x yields the keyword X, not an identifier. The minus in "50%-5" is likewise a
    // token of its own and not part of the number.
    const Case cases[] = {
        {L"a_b1", {{UiToken::Ident, L"a_b1", 1, 1}}},
        {L"_a", {{UiToken::Invalid, L"_", 1, 1}, {UiToken::Ident, L"a", 1, 2}}},
        {L"Text TEXT text", {{UiToken::Ident, L"Text", 1, 1}, {UiToken::Ident, L"TEXT", 1, 6}, {UiToken::Text, L"text", 1, 11}}},
        {L"3.14 3. .5",
         {{UiToken::FloatNumber, L"3.14", 1, 1},
          {UiToken::FloatNumber, L"3.", 1, 6},
          {UiToken::Dot, L".", 1, 9},
          {UiToken::Integer, L"5", 1, 10}}},
        {L"12px 50%-5", {{UiToken::Integer, L"12", 1, 1}, {UiToken::Px, L"px", 1, 3}, {UiToken::Integer, L"50", 1, 6},
                          {UiToken::PercentSign, L"%", 1, 8}, {UiToken::Minus, L"-", 1, 9}, {UiToken::Integer, L"5", 1, 10}}},
        {L"$x $name", {{UiToken::Dollar, L"$", 1, 1}, {UiToken::X, L"x", 1, 2}, {UiToken::Dollar, L"$", 1, 4},
                       {UiToken::Ident, L"name", 1, 5}}},
        // A string spans lines and keeps its opening position.
        {L"  \"one\ntwo\" x", {{UiToken::String, L"\"one\ntwo\"", 1, 3}, {UiToken::X, L"x", 2, 6}}},
        // A backslash-quote pair never closes the string.
        {L"\"\\\"say \\\"hi\\\"\"", {{UiToken::String, L"\"\\\"say \\\"hi\\\"\"", 1, 1}}},
        {L"\"a\\\"\" b", {{UiToken::String, L"\"a\\\"\"", 1, 1}, {UiToken::Ident, L"b", 1, 7}}},
        // Cut off by the end: invalid, unless right after a backslash-quote pair.
        {L"\"abc", {{UiToken::Invalid, L"\"abc", 1, 1}}},
        {L"\"abc\\\"", {{UiToken::String, L"\"abc\\\"", 1, 1}}},
        {L"'a' '''ab", {{UiToken::Char, L"'a'", 1, 1}, {UiToken::Invalid, L"'", 1, 5}, {UiToken::Invalid, L"'", 1, 6},
                        {UiToken::Invalid, L"'a", 1, 7}, {UiToken::Ident, L"b", 1, 9}}},
        {L"<DEFINITIONS><DEF x", {{UiToken::Definitions, L"<DEFINITIONS>", 1, 1}, {UiToken::Invalid, L"<DEF", 1, 14},
                                  {UiToken::X, L"x", 1, 19}}},
        {L"a/b", {{UiToken::Ident, L"a", 1, 1}, {UiToken::Slash, L"/", 1, 2}, {UiToken::Ident, L"b", 1, 3}}},
        {L"a /\nb", {{UiToken::Ident, L"a", 1, 1}, {UiToken::Slash, L"/", 1, 3}, {UiToken::Ident, L"b", 2, 1}}},
        // Comments: to the end of the line, nested blocks, unclosed blocks swallow the rest.
        {L"a // b c\nd // e", {{UiToken::Ident, L"a", 1, 1}, {UiToken::Ident, L"d", 2, 1}}},
        {L"/* a /* b */ c */ d", {{UiToken::Ident, L"d", 1, 19}}},
        {L"/* a /* b */ c d", {}},
        {L"a /**/ /***/ b", {{UiToken::Ident, L"a", 1, 1}, {UiToken::Ident, L"b", 1, 14}}},
        {L"x\u00e9#", {{UiToken::X, L"x", 1, 1}, {UiToken::Invalid, L"\u00e9", 1, 2}, {UiToken::Invalid, L"#", 1, 3}}},
        {L"=(),;+*:", {{UiToken::Equals, L"=", 1, 1}, {UiToken::LeftParen, L"(", 1, 2}, {UiToken::RightParen, L")", 1, 3},
                       {UiToken::Comma, L",", 1, 4}, {UiToken::Semicolon, L";", 1, 5}, {UiToken::Plus, L"+", 1, 6},
                       {UiToken::Star, L"*", 1, 7}, {UiToken::Colon, L":", 1, 8}}},
    };
    for (const Case& c : cases) {
        auto tokens = Scan(c.text);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().kind, UiToken::EndOfFile);
        // Removed because the expected lists leave it out; for an unclosed block comment nothing
        // remains and the empty lists match.
        tokens.pop_back();
        // The source text is added to the failure message, narrowed because the message stream is
        // narrow.
        EXPECT_EQ(Describe(tokens), Describe(c.tokens)) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(UiScanner, LineEndsOfEveryKindCountAlikeAndTheEndRepeats)
{
    for (const std::wstring end : {L"\r\n", L"\n", L"\r"}) {
        const std::wstring text = L"a" + end + L"\tb" + end + end + L"  c";
        const auto tokens = Scan(text);
        ASSERT_EQ(tokens.size(), 4u);
        EXPECT_EQ(Describe(tokens), Describe(std::vector<Expected>{{UiToken::Ident, L"a", 1, 1},
                                                                   {UiToken::Ident, L"b", 2, 2},
                                                                   {UiToken::Ident, L"c", 4, 3},
                                                                   {UiToken::EndOfFile, L"", 4, 4}}));
    }
    UI::UiScanner empty(L"e.ui", L"");
    // Asking again after the end must give the same token at the same place, so a caller may read
    // past the end without harm to its positions.
    for (int i = 0; i < 3; ++i) {
        const auto token = empty.NextToken();
        EXPECT_EQ(token.kind, UiToken::EndOfFile);
        EXPECT_EQ(token.line, 1);
        EXPECT_EQ(token.column, 1);
    }
}

TEST(UiScanner, TheKeywordTableHoldsEveryKeywordOnceInItsExactCase)
{
    const auto texts = UI::UiKeywordTexts();
    // The count changes with each keyword added. The set below has the same size only if no text
    // occurs twice.
    EXPECT_EQ(texts.size(), 112u);
    EXPECT_EQ(std::set<std::wstring_view>(texts.begin(), texts.end()).size(), 112u);
    for (const std::wstring_view text : texts) {
        const UiToken kind = UI::UiKeywordKind(text);
        EXPECT_NE(kind, UiToken::Ident);
        // Text to kind and back must return the same text, which ties the two lookups together.
        EXPECT_EQ(UI::UiTokenSpelling(kind), text);
        std::wstring upper(text);
        // Subtracting 32 turns an ASCII lower-case letter into its capital; other characters are
        // left alone.
        for (wchar_t& c : upper) c = (c >= 'a' && c <= 'z') ? wchar_t(c - 32) : c;
        // A text without lower-case letters is unchanged by this and would still be a keyword, so
        // it is skipped.
        if (upper != text) EXPECT_EQ(UI::UiKeywordKind(upper), UiToken::Ident);
    }
    EXPECT_EQ(UI::UiTokenSpelling(UiToken::Definitions), L"<DEFINITIONS>");
    EXPECT_EQ(UI::UiTokenSpelling(UiToken::Semicolon), L";");
    // An identifier has no fixed text, so its spelling is empty.
    EXPECT_EQ(UI::UiTokenSpelling(UiToken::Ident), L"");
}

TEST(UiScanner, ATokenOverTheLimitIsInvalidAndKeepsNoText)
{
    std::ostringstream messages;
    const std::wstring longest(UI::UiScanner::kMaxTokenLength, L'a');
    // The first run of letters is exactly at the limit. The second has one more, because the a
    // joins it, and b follows as a separate token. With the end of file that makes four.
    const auto fits = Scan(longest + L" " + longest + L"a b", &messages);
    ASSERT_EQ(fits.size(), 4u);
    EXPECT_EQ(fits[0].kind, UiToken::Ident);
    EXPECT_EQ(fits[0].text.size(), UI::UiScanner::kMaxTokenLength);
    EXPECT_EQ(fits[1].kind, UiToken::Invalid);
    EXPECT_TRUE(fits[1].text.empty());
    EXPECT_EQ(fits[2].text, L"b");
    // The overlong token is read to its end, so the columns still add up. With a limit of N, the
    // text before b is N + 1 + (N + 1) + 1 = 2N + 3 characters, and b is at 2N + 4.
    EXPECT_EQ(fits[2].column, int32_t(2 * UI::UiScanner::kMaxTokenLength + 4));
    // The message comes once for the token, not once for each character over the limit.
    EXPECT_EQ(messages.str(), "--- Too long token value\n");
}

// Files are read as UTF-16 units; three units EF BB BF switch to UTF-8 carried one
// byte per unit.
TEST(UiScanner, AUtf8MarkIsReadAndABadOneLeavesTheScannerNotReady)
{
    UiTest::ContentFolder folder;
    const auto units = [](const std::vector<uint16_t>& values) {
        std::vector<uint8_t> bytes;
        // The low byte goes first, so 0xEF is written as EF 00: one 16-bit unit that carries a
        // single UTF-8 byte.
        for (const uint16_t v : values) bytes.insert(bytes.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)});
        return bytes;
    };
    // "x é" in UTF-8 bytes, a stray continuation byte, a character beyond 16 bits, "y".
    folder.Bytes("good.ui", units({0xEF, 0xBB, 0xBF, 'x', ' ', 0xC3, 0xA9, 0x80, 0xF0, 0x9F, 0x98, 0x80, ' ', 'y'}));
    UI::UiScanner good(L"good.ui");
    ASSERT_TRUE(good.IsReady());
    std::vector<UI::UiTokenRecord> tokens;
    // Stops at the end-of-file token without storing it, so the expected list has none.
    for (auto t = good.NextToken(); t.kind != UiToken::EndOfFile; t = good.NextToken()) tokens.push_back(t);
    // The mark takes up no column, so x is at 1. The two bytes of é count as one character at
    // column 3. The stray byte and the four-byte character together give a single token at column
    // 4, which leaves the space at 5 and y at 6.
    EXPECT_EQ(Describe(tokens), Describe(std::vector<Expected>{{UiToken::X, L"x", 1, 1},
                                                               {UiToken::Invalid, L"\u00e9", 1, 3},
                                                               {UiToken::Invalid, L"\ufffd", 1, 4},
                                                               {UiToken::Y, L"y", 1, 6}}));

    // The first two units match the mark and the third does not. The file is then refused rather
    // than read as plain text.
    folder.Bytes("bad.ui", units({0xEF, 0xBB, 0x00, 'x'}));
    std::ostringstream messages;
    UI::UiScanner bad(L"bad.ui", &messages);
    EXPECT_FALSE(bad.IsReady());
    EXPECT_EQ(messages.str(), "Illegal byte order mark at start of file");
    // A scanner that is not ready can still be asked for tokens and reports the end at once; the x
    // in the file is never seen.
    EXPECT_EQ(bad.NextToken().kind, UiToken::EndOfFile);

    // A UTF-16 mark is the stream's own business; a missing file is not ready.
    folder.Bytes("wide.ui", units({0xFEFF, 'a', '\r', '\n', 'b'}));
    UI::UiScanner wide(L"wide.ui");
    EXPECT_TRUE(wide.IsReady());
    // The first token is a on its own, so the mark does not show up as a character.
    EXPECT_EQ(wide.NextToken().text, L"a");
    const auto b = wide.NextToken();
    // The \r\n read from a file counts as one line end, just as in text passed directly.
    EXPECT_EQ(b.line, 2);
    EXPECT_EQ(b.column, 1);
    EXPECT_FALSE(UI::UiScanner(L"absent.ui").IsReady());
}

}  // namespace
