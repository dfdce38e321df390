/*
 * Checks an editable text buffer: its edits and length limits, its word stops, caret and click
 * positions, masked text, and the wiping of its storage. Edits mark the text as needing analysis,
 * and a caret query with a ready font performs the analysis and clears the mark, which is why some
 * tests call CPtoX before asking for anything else. Two lengths are kept apart throughout: the
 * stored length, which may include terminators, and the text length, which ends at the first one.
 */
#include "ui/text/TextEditBuffer.h"

#include "TextFixture.h"

namespace {

class TextEditBufferTest : public TextTest::TextFixture {
protected:
    TextEditBufferTest() : font_(L"DejaVu Sans", false, false, 16, 1.0f, false) {}
    // A count of -1 takes the text up to its terminator. A failed assertion here leaves only this
    // helper, and the calling test goes on.
    void Fill(UI::TextEditBuffer& buffer, const std::wstring& text)
    {
        ASSERT_TRUE(buffer.InsertText(0, text.c_str(), -1));
        buffer.SetFont(&font_);
    }
    // Passed to the buffers by address; as a member of the fixture it outlives the buffers
    // declared in the test bodies.
    UI::FontDescription font_;
};

TEST_F(TextEditBufferTest, EditsKeepWithinTheLimitAndInsideTheText)
{
    UI::TextEditBuffer buffer;
    const std::wstring long65533(65533, L'a');
    ASSERT_TRUE(buffer.InsertText(0, long65533.c_str(), -1));
    // Single characters are accepted up to a length of 65534, so this one fits and the next is
    // refused.
    EXPECT_TRUE(buffer.InsertChar(5, L'b'));
    EXPECT_EQ(buffer.TextLength(), 65534);
    EXPECT_FALSE(buffer.InsertChar(0, L'c'));
    EXPECT_EQ(buffer.Text()[5], L'b');
    // InsertText may fill the buffer to the maximum; a full buffer still shrinks.
    EXPECT_FALSE(buffer.InsertText(0, L"xy", 2));
    // Inserted text may reach 65535: 65534 + 1 fits, while the two characters above would have
    // made 65536.
    EXPECT_TRUE(buffer.InsertText(0, L"x", 1));
    EXPECT_EQ(buffer.StoredLength(), 65535);
    EXPECT_FALSE(buffer.SetLength(65536));
    EXPECT_TRUE(buffer.RemoveChar(0));
    EXPECT_EQ(buffer.StoredLength(), 65534);
    // The b moved from 5 to 6 when x was inserted in front and returned to 5 when x was removed.
    EXPECT_EQ(buffer.Text().substr(0, 6), L"aaaaab");

    UI::TextEditBuffer small;
    struct Refused {
        const char* what;
        bool result;
    };
    // The calls run while the array is initialised, all on the empty buffer; the length check
    // after the loop shows that none of them changed it.
    const Refused refused[] = {
        {"insert before the start", small.InsertChar(-1, L'a')},
        {"insert past the end", small.InsertChar(1, L'a')},
        {"remove from empty", small.RemoveChar(0)},
        {"text past the end", small.InsertText(1, L"a", 1)},
        {"negative count", small.InsertText(0, L"a", -2)},
        {"no text", small.InsertText(0, nullptr, 3)},
        {"negative length", small.SetLength(-1)},
    };
    for (const Refused& r : refused) EXPECT_FALSE(r.result) << r.what;
    EXPECT_EQ(small.StoredLength(), 0);

    ASSERT_TRUE(small.InsertText(0, L"acd", -1));
    ASSERT_TRUE(small.InsertChar(1, L'b'));
    // The count of 2 leaves out the exclamation mark, so abcd becomes abcdef.
    ASSERT_TRUE(small.InsertText(4, L"ef!", 2));
    ASSERT_TRUE(small.RemoveChar(0));
    EXPECT_EQ(small.Text(), L"bcdef");
    EXPECT_FALSE(small.RemoveChar(5));
    // The stored length may hold a terminator: indexes follow the terminated text.
    ASSERT_TRUE(small.SetLength(7));
    EXPECT_EQ(small.TextLength(), 5);
    EXPECT_FALSE(small.InsertChar(6, L'x'));
    EXPECT_TRUE(small.InsertChar(5, L'g'));
    EXPECT_EQ(small.Text(), L"bcdefg");
    EXPECT_EQ(small.StoredLength(), 8);
}

TEST_F(TextEditBufferTest, InsertingNothingOnlyMarksTheText)
{
    UI::TextEditBuffer buffer;
    Fill(buffer, L"abc");
    int32_t x = 0;
    // Performs the analysis, so that the mark seen after the insertion can only come from the
    // insertion.
    ASSERT_EQ(buffer.CPtoX(x, 3, false), Platform::S_OK);
    EXPECT_FALSE(buffer.NeedsAnalysis());
    // A count of 0 succeeds and leaves the text alone, but still asks for a new analysis.
    EXPECT_TRUE(buffer.InsertText(1, L"zzz", 0));
    EXPECT_TRUE(buffer.NeedsAnalysis());
    EXPECT_EQ(buffer.Text(), L"abc");
    EXPECT_EQ(buffer.StoredLength(), 3);
}

TEST_F(TextEditBufferTest, WordStopsFollowWordsAndSpaces)
{
    UI::TextEditBuffer buffer;
    Fill(buffer, L"abc def");
    int32_t x = 0;
    ASSERT_EQ(buffer.CPtoX(x, 0, false), Platform::S_OK);
    struct Case {
        int32_t from, next, previous;
    };
    // The stops are 0, 4 and 7: the starts of the two words and the end of the text. Going back
    // from a word start reaches the word before it, so 4 gives 0, and a position past the end,
    // such as 20, behaves like 7.
    const Case cases[] = {
        {0, 4, 0}, {1, 4, 0}, {3, 4, 0}, {4, 7, 0}, {5, 7, 4}, {6, 7, 4}, {7, 7, 4}, {20, 7, 4},
    };
    for (const Case& c : cases) {
        int32_t next = -1, previous = -1;
        buffer.NextWordStop(c.from, next);
        buffer.PreviousWordStop(c.from, previous);
        EXPECT_EQ(std::make_pair(next, previous), std::make_pair(c.next, c.previous)) << "from " << c.from;
    }
}

TEST_F(TextEditBufferTest, PositionsOfClicksAndCarets)
{
    UI::TextEditBuffer buffer;
    Fill(buffer, L"Wide");
    int32_t end = 0, second = 0;
    ASSERT_EQ(buffer.CPtoX(end, 4, false), Platform::S_OK);
    ASSERT_EQ(buffer.CPtoX(second, 1, false), Platform::S_OK);
    EXPECT_GT(end, second);
    EXPECT_GT(second, 0);
    struct Case {
        int32_t x, position, trailing;
    };
    // A click past the end gives position 4 with trailing 1, and one before the start gives 0 with
    // trailing 0. One pixel before the second caret is the far half of the first character.
    const Case cases[] = {{-10, 0, 0}, {0, 0, 0}, {second + 1, 1, 0}, {second - 1, 0, 1}, {end + 10, 4, 1}};
    for (const Case& c : cases) {
        int32_t position = -1, trailing = -1;
        // The order of arguments is trailing, x, position, which differs from the XtoCP of the
        // layout.
        buffer.XtoCP(trailing, c.x, position);
        EXPECT_EQ(std::make_pair(position, trailing), std::make_pair(c.position, c.trailing)) << "x " << c.x;
    }
}

// Narrow and wide letters have to give the same caret positions as real asterisks; otherwise the
// carets would not match the mask.
TEST_F(TextEditBufferTest, PasswordsAreMeasuredAsTheirMask)
{
    UI::TextEditBuffer narrow, wide, stars;
    Fill(narrow, L"iiii");
    Fill(wide, L"WWWW");
    Fill(stars, L"****");
    narrow.SetMaskCharacter(L'*');
    wide.SetMaskCharacter(L'*');
    for (int32_t cp = 0; cp <= 4; ++cp) {
        // Three different starting values, so results that were not written cannot compare equal.
        int32_t a = -1, b = -2, c = -3;
        ASSERT_EQ(narrow.CPtoX(a, cp, false), Platform::S_OK);
        ASSERT_EQ(wide.CPtoX(b, cp, false), Platform::S_OK);
        ASSERT_EQ(stars.CPtoX(c, cp, false), Platform::S_OK);
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, c);
    }
    int32_t unmasked = 0, masked = 0;
    // A mask of 0 shows the real text again. The buffer was already measured with the mask, so the
    // change has to discard those positions.
    wide.SetMaskCharacter(0);
    ASSERT_EQ(wide.CPtoX(unmasked, 4, false), Platform::S_OK);
    ASSERT_EQ(stars.CPtoX(masked, 4, false), Platform::S_OK);
    EXPECT_NE(unmasked, masked);
}

TEST_F(TextEditBufferTest, WithoutAReadyFontNothingIsAnalysed)
{
    UI::TextEditBuffer buffer;
    ASSERT_TRUE(buffer.InsertText(0, L"abc def", -1));
    // A default description has no font ready, so the analysis fails and the text stays marked for
    // a later attempt.
    const UI::FontDescription none;
    buffer.SetFont(&none);
    int32_t x = 7;
    EXPECT_EQ(buffer.CPtoX(x, 2, false), Platform::E_FAIL);
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(buffer.NeedsAnalysis());
    int32_t position = 5, trailing = 5;
    buffer.XtoCP(trailing, 30, position);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(trailing, 0);
    int32_t stop = -1;
    buffer.NextWordStop(1, stop);
    // Without an analysis the word stops return the position they were given.
    EXPECT_EQ(stop, 1);
    buffer.PreviousWordStop(6, stop);
    EXPECT_EQ(stop, 6);
}

TEST_F(TextEditBufferTest, StorageIsZeroedWhenMovedOrCut)
{
    UI::TextEditBuffer buffer;
    const std::wstring start(100, L'x');
    ASSERT_TRUE(buffer.InsertText(0, start.c_str(), -1));
    // Kept to show that the later edits stay in the same storage; the loop below reads through
    // this pointer.
    const wchar_t* data = buffer.Data();
    const size_t capacity = buffer.Capacity();
    ASSERT_TRUE(buffer.InsertText(100, L"secret", -1));
    // Cutting within the kept storage wipes the tail.
    ASSERT_TRUE(buffer.SetLength(101));
    ASSERT_EQ(buffer.Data(), data);
    ASSERT_EQ(buffer.Capacity(), capacity);
    // Runs to the capacity rather than the length, because the cut characters lie beyond the new
    // end.
    for (size_t i = 101; i < capacity; ++i) ASSERT_EQ(data[i], L'\0') << i;
    EXPECT_EQ(buffer.Text(), start + L"s");
    // Releases the storage, so the saved pointer must not be read after this. The buffer itself
    // can still be filled again.
    buffer.Clear();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.StoredLength(), 0);
    EXPECT_TRUE(buffer.NeedsAnalysis());
    EXPECT_TRUE(buffer.InsertText(0, L"again", -1));
    EXPECT_EQ(buffer.Text(), L"again");
}

}  // namespace
