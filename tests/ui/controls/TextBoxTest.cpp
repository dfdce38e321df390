// Text boxes: the key and character tables over typed input, the maximum length and
// filters, the clipboard and password rules, the placeholder, blinking and the mouse.
#include "ui/controls/TextBox.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

#include <vector>

namespace {

using ControlsTest::ControlsFixture;
using ControlsTest::Clipboard;
using ControlsTest::Press;
using ControlsTest::PutOnClipboard;
using ControlsTest::Step;
using ControlsTest::Typed;

using TextBoxes = ControlsTest::TextEntryFixture<UI::TextBox>;

TEST_F(TextBoxes, KeyTable)
{
    using namespace Platform;
    // The caret is the moving end of a selection and the anchor the fixed end; equal values mean
    // nothing is selected.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::wstring text;
        int32_t caret, anchor;
        std::wstring clipboard;
    };
    // In the first case the caret goes from 5 to 2 while the anchor stays at 5, so Delete removes
    // three characters and leaves "he" with both at 2. In "one two" the word stop is 4, the start
    // of the second word, from either side.
    const Case cases[] = {
        {"Shift+Left three times from the end, then Delete",
         {Typed(L"hello"), Press(VK_LEFT, true), Press(VK_LEFT, true), Press(VK_LEFT, true), Press(VK_DELETE)},
         L"he", 2, 2, L""},
        {"Ctrl+Left goes to the word stop", {Typed(L"one two"), Press(VK_LEFT, false, true)}, L"one two", 4, 4, L""},
        {"Ctrl+Right goes to the next stop", {Typed(L"one two"), Press(VK_HOME), Press(VK_RIGHT, false, true)},
         L"one two", 4, 4, L""},
        {"Home with Shift keeps the anchor", {Typed(L"abc"), Press(VK_HOME, true)}, L"abc", 0, 3, L""},
        {"Backspace twice", {Typed(L"abcd"), Press(VK_BACK), Press(VK_BACK)}, L"ab", 2, 2, L""},
        {"Backspace at 0 does nothing", {Typed(L"ab"), Press(VK_HOME), Press(VK_BACK)}, L"ab", 0, 0, L""},
        {"Delete at the end does nothing", {Typed(L"ab"), Press(VK_DELETE)}, L"ab", 2, 2, L""},
        {"typing over a selection", {Typed(L"abc"), Press(VK_LEFT, true), Typed(L"x")}, L"abx", 3, 3, L""},
        {"Ctrl+A then Ctrl+C copies all", {Typed(L"copy me"), Press('A', false, true), Press('C', false, true)},
         L"copy me", 7, 0, L"copy me"},
        {"Ctrl+X cuts the selection",
         {Typed(L"cut this"), Press(VK_LEFT, true), Press(VK_LEFT, true), Press('X', false, true)}, L"cut th", 6, 6,
         L"is"},
        {"Ctrl+C, Home, Ctrl+V pastes at the caret",
         {Typed(L"ab"), Press('A', false, true), Press('C', false, true), Press(VK_HOME), Press('V', false, true)},
         L"abab", 2, 2, L"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one box and one clipboard. Both are emptied first, so a clipboard text
        // found afterwards was put there by the keys of that case.
        box.SetText(L"");
        PutOnClipboard(L"");
        Run(c.steps);
        EXPECT_EQ(box.GetText(), c.text);
        EXPECT_EQ(box.Caret(), c.caret);
        EXPECT_EQ(box.Anchor(), c.anchor);
        EXPECT_EQ(Clipboard(), c.clipboard);
    }
}

TEST_F(TextBoxes, MaximumLengthAndFilters)
{
    // Each case types first and pastes after, and the text and caret are checked once, after both.
    struct Case {
        const char* what;
        uint32_t maxLength;
        int32_t mode;
        bool whiteSpace;
        std::wstring typed, pasted, text;
        int32_t caret;
    };
    // In the numeric case typing "1-2.3" leaves 123 and pasting "4.5-6" adds 456. In the last case
    // three typed characters leave room for two of five, so of "wxyz" only "wx" goes in.
    const Case cases[] = {
        {"at the maximum the caret moves right, nothing inserted", 3, UI::kTextBoxNormal, true, L"abcd", L"", L"abc", 3},
        {"maximum 0 refuses typing and paste", 0, UI::kTextBoxNormal, true, L"ab", L"xy", L"", 0},
        {"numeric rejects - and . and filters a paste", 100, UI::kTextBoxNumeric, true, L"1-2.3", L"4.5-6", L"123456", 6},
        {"no white space rejects a space", 100, UI::kTextBoxNormal, false, L"a b", L"c d", L"abcd", 4},
        {"a paste longer than the room is cut to it", 5, UI::kTextBoxNormal, true, L"abc", L"wxyz", L"abcwx", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These fields stay set from one case to the next, so each case writes all three before it
        // types.
        box.max_length = c.maxLength;
        box.mode = c.mode;
        box.allow_white_space = c.whiteSpace;
        box.SetText(L"");
        input.Type(c.typed);
        PutOnClipboard(c.pasted);
        Run({Press('V', false, true)});
        EXPECT_EQ(box.GetText(), c.text);
        EXPECT_EQ(box.Caret(), c.caret);
    }
    // The loop only types at the end of a full text. Here the caret starts at 0: the x is dropped,
    // yet the caret still steps to 1.
    box.max_length = 3;
    box.mode = UI::kTextBoxNormal;
    box.SetText(L"abc");
    Run({Press(Platform::VK_HOME), Typed(L"x")});
    EXPECT_EQ(box.GetText(), L"abc");
    EXPECT_EQ(box.Caret(), 1) << "the caret moves right inside a full text";
}

TEST_F(TextBoxes, PasswordRulesAndPlaceholder)
{
    // SetMode is called here because the mask and the italic placeholder are expected to change
    // with the mode, which writing the mode field alone can't do.
    box.SetMode(UI::kTextBoxPassword);
    EXPECT_TRUE(box.PlaceholderFont().Italic());
    EXPECT_EQ(box.Buffer().MaskCharacter(), L'*');
    input.Type(L"secret");
    // A known text on the clipboard tells a refused copy from one that stored the password and
    // from one that emptied the clipboard.
    PutOnClipboard(L"before");
    Run({Press('A', false, true), Press('C', false, true)});
    EXPECT_EQ(Clipboard(), L"before") << "Ctrl+C copies nothing";
    // The refused copy leaves the selection from Ctrl+A in place, so the cut removes the whole
    // text.
    Run({Press('X', false, true)});
    EXPECT_EQ(box.GetText(), L"");
    EXPECT_EQ(Clipboard(), L"before") << "Ctrl+X deletes without copying";
    Run({Press('V', false, true)});
    EXPECT_EQ(box.GetText(), L"before") << "Ctrl+V works";
}

TEST_F(TextBoxes, UnhandledAndSwallowedKeys)
{
    struct Case {
        Platform::WPARAM key;
        bool handled;
    } const cases[] = {{Platform::VK_F5, false}, {Platform::VK_CONTROL, true}, {Platform::VK_LEFT, true}};
    for (const Case& c : cases) {
        // Results left from earlier input are dropped, so the first one read belongs to this key.
        // The key is released only after they are read, which keeps its result out.
        ui.TakeResults();
        input.KeyDown(c.key);
        const std::vector<bool> results = ui.TakeResults();
        input.KeyUp(c.key);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.front(), c.handled) << "key " << c.key;
    }
}

TEST_F(TextBoxes, EventsCarryTheChange)
{
    // Each entry is kind, index and count, where kind 0 is an insertion and 1 a removal.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> changes;
    int texts = 0;
    box.TextChanged.AddFixed([&](UI::Control*) { ++texts; });
    auto record = [&](UI::Control*, UI::TextChangeEvent* event) {
        changes.emplace_back(event->kind, event->index, event->count);
    };
    box.Inserted.AddFixed(record);
    box.Removed.AddFixed(record);
    input.Type(L"ab");
    Run({Press(Platform::VK_BACK)});
    // Typing a and b inserts one character at 0 and one at 1, and Backspace removes the one at 1.
    // TextChanged comes once for each of the three.
    EXPECT_EQ(changes, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{{0, 0, 1}, {0, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(texts, 3);
    box.SetText(std::wstring(70000, L'x'));
    EXPECT_EQ(box.GetText(), L"a") << "an overlong text is refused";
    EXPECT_EQ(texts, 4);
}

TEST_F(TextBoxes, HomeEndAndScrollingByHalfABox)
{
    // Sixty wide letters don't fit in the box, which the first check after End confirms.
    const std::wstring longText(60, L'w');
    box.SetText(longText);
    Run({Press(Platform::VK_END)});
    EXPECT_GT(box.FirstVisible(), 0) << "End scrolls the last character to the right edge";
    const int32_t atEnd = box.FirstVisible();
    Run({Press(Platform::VK_HOME)});
    EXPECT_EQ(box.FirstVisible(), 0);
    Run({Press(Platform::VK_END)});
    EXPECT_EQ(box.FirstVisible(), atEnd);
    // End leaves the caret at 60, so 60 - atEnd steps put it exactly on the first visible
    // character. If atEnd were 40, that would be 20 presses.
    for (int32_t i = 0; i < 60 - atEnd; ++i) Run({Press(Platform::VK_LEFT)});
    EXPECT_EQ(box.Caret(), atEnd);
    Run({Press(Platform::VK_LEFT)});
    // Scrolling by a single character would give exactly atEnd - 1, so a smaller value shows the
    // larger jump.
    EXPECT_LT(box.FirstVisible(), atEnd - 1) << "moving left past the first visible scrolls back by half a box";
    EXPECT_LE(box.FirstVisible(), box.Caret());
}

TEST_F(TextBoxes, DoubleClickSelectsAWordAndRaisesMouseDown)
{
    box.SetText(L"one two");
    int downs = 0, doubles = 0;
    box.MouseDown.AddFixed([&](UI::Control*, UI::MouseEvent*) { ++downs; });
    box.DoubleClick.AddFixed([&](UI::Control*, UI::MouseEvent*) { ++doubles; });
    UI::MouseEvent event;
    event.button = UI::kMouseLeft;
    event.local = {4.0f, 10.0f};
    input.MoveTo(104, 110);
    // The handler is called directly, so the event's button and local position have to be filled
    // in by hand.
    box.OnDoubleClick(event);
    // Comparing the smaller and larger end leaves open which of them is the caret. The selection
    // runs from 0 to 4 and so takes in the space after "one".
    EXPECT_EQ(std::min(box.Caret(), box.Anchor()), 0);
    EXPECT_EQ(std::max(box.Caret(), box.Anchor()), 4);
    // A text box reports a double click to its listeners as one more MouseDown and raises no
    // DoubleClick.
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(doubles, 0);
}

// The first update after typing shows the caret and starts a period of 0.53. From 10.0 it lasts
// until 10.53, so the caret is shown at 10.5 and hidden at 10.6.
TEST_F(TextBoxes, CaretShowsAtOnceThenBlinks)
{
    input.Type(L"a");
    EXPECT_FALSE(box.IsCaretShown()) << "restarted: the next update shows it";
    EXPECT_DOUBLE_EQ(box.BlinkPeriod(), 0.53);
    box.Update(10.0f, 0.0f);
    EXPECT_TRUE(box.IsCaretShown());
    box.Update(10.5f, 0.0f);
    EXPECT_TRUE(box.IsCaretShown());
    box.Update(10.6f, 0.0f);
    EXPECT_FALSE(box.IsCaretShown());
}

TEST_F(TextBoxes, AnOwnersRemovalKeepsCaretAndAnchorInsideTheText)
{
    box.SetText(L"abcdef");
    box.SelectAll();
    // The text is removed from outside while all six characters are selected: the caret moves from
    // 6 to 2 and the anchor stays at 0.
    EXPECT_TRUE(box.RemoveCharacters(0, 4));
    EXPECT_EQ(box.GetText(), L"ef");
    EXPECT_EQ(box.Caret(), 2);
    EXPECT_EQ(box.Anchor(), 0);
    box.SetCaretPosition(2);
    // A false result doesn't mean nothing happened: the one character that was there is removed,
    // and the caret at 2 is pulled back to 1, the new end.
    EXPECT_FALSE(box.RemoveCharacters(1, 5)) << "only one character after index 1";
    EXPECT_EQ(box.GetText(), L"e");
    EXPECT_EQ(box.Caret(), 1);
}

TEST_F(TextBoxes, NewControlAndClone)
{
    // The control made here lives until the end of the statement, just long enough for the cast to
    // check its type.
    ASSERT_NE(dynamic_cast<UI::TextBox*>(UI::NewControl(UI::kTextBoxTypeId).get()), nullptr);
    box.SetText(L"copied");
    box.max_length = 9;
    const auto copy = box.Clone();
    auto& clone = dynamic_cast<UI::TextBox&>(*copy);
    EXPECT_EQ(clone.GetText(), L"copied");
    EXPECT_EQ(clone.max_length, 9u);
    // The copy takes over the text and the limit but starts with its caret at 0.
    EXPECT_EQ(clone.Caret(), 0);
}

}  // namespace
