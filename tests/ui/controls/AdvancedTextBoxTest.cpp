// Rich text boxes: the shared key table over typed input, whole-paste refusal, the
// edit events before and after, the mouse (Shift+click, double click, range frames),
// scrolling with the tooltip ranges, password copying and the blink.
#include "ui/controls/AdvancedTextBox.h"
#include "ui/ControlTypes.h"

#include "ControlsTesting.h"

#include <tuple>
#include <vector>

namespace {

using ControlsTest::ControlsFixture;
using ControlsTest::Clipboard;
using ControlsTest::Press;
using ControlsTest::PutOnClipboard;
using ControlsTest::Step;
using ControlsTest::Typed;

class AdvancedTextBoxes : public ControlsTest::TextEntryFixture<UI::AdvancedTextBox> {
protected:
    // The window x of the caret edge before `index`.
    int WindowX(int32_t index)
    {
        // The offset is added to the box's screen position, and the 0.5 rounds a positive sum to
        // the nearest pixel. If the box refuses the index, the test is marked failed but x stays 0
        // and the helper still returns a number.
        float x = 0.0f;
        EXPECT_TRUE(box.GetCharacterX(index, false, x, true));
        return static_cast<int>(box.GetScreenPosition().x + x + 0.5f);
    }
};

TEST_F(AdvancedTextBoxes, KeyTable)
{
    using namespace Platform;
    struct Case {
        const char* what;
        uint32_t maxLength;
        // The rows show the order of Press arguments: the key, then Shift, then Ctrl.
        std::vector<Step> steps;
        std::wstring text;
        // The selection lies between the two; equal values mean that nothing is selected.
        int32_t caret, anchor;
        std::wstring clipboard;
    };
    // In the first row the caret goes from 5 to 2 while the anchor stays at 5, so Delete takes
    // characters 2 to 4 and leaves "he" with both at 2. In the cut row two steps back from 8
    // select "is", which ends on the clipboard. In the row at the maximum, "abc" is already full,
    // so the typed x is dropped but the caret still steps from 0 to 1.
    const Case cases[] = {
        {"Shift+Left three times from the end, then Delete", 100,
         {Typed(L"hello"), Press(VK_LEFT, true), Press(VK_LEFT, true), Press(VK_LEFT, true), Press(VK_DELETE)},
         L"he", 2, 2, L""},
        {"Ctrl+Left goes to the word stop", 100, {Typed(L"one two"), Press(VK_LEFT, false, true)}, L"one two", 4, 4, L""},
        {"Ctrl+Right goes to the next stop", 100, {Typed(L"one two"), Press(VK_HOME), Press(VK_RIGHT, false, true)},
         L"one two", 4, 4, L""},
        {"End with Shift keeps the anchor", 100, {Typed(L"abc"), Press(VK_HOME), Press(VK_END, true)}, L"abc", 3, 0, L""},
        {"Backspace removes before the caret", 100, {Typed(L"abcd"), Press(VK_LEFT), Press(VK_BACK)}, L"abd", 2, 2, L""},
        {"Backspace at 0 does nothing", 100, {Typed(L"ab"), Press(VK_HOME), Press(VK_BACK)}, L"ab", 0, 0, L""},
        {"typing at the maximum moves the caret only", 3, {Typed(L"abc"), Press(VK_HOME), Typed(L"x")}, L"abc", 1, 1, L""},
        {"typing over a selection", 100, {Typed(L"abc"), Press(VK_LEFT, true), Typed(L"x")}, L"abx", 3, 3, L""},
        {"Ctrl+A then Ctrl+C copies the plain text", 100,
         {Typed(L"copy me"), Press('A', false, true), Press('C', false, true)}, L"copy me", 7, 0, L"copy me"},
        {"Ctrl+X cuts the selection", 100,
         {Typed(L"cut this"), Press(VK_LEFT, true), Press(VK_LEFT, true), Press('X', false, true)}, L"cut th", 6, 6,
         L"is"},
        {"Ctrl+C, Home, Ctrl+V pastes at the caret", 100,
         {Typed(L"ab"), Press('A', false, true), Press('C', false, true), Press(VK_HOME), Press('V', false, true)},
         L"abab", 2, 2, L"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the steps run, since typing is checked against it.
        box.max_length = c.maxLength;
        // The rows share one box and one clipboard, so both are emptied first; otherwise the
        // copies of one row would show up in the expected clipboard of the next.
        box.SetText(L"");
        PutOnClipboard(L"");
        Run(c.steps);
        EXPECT_EQ(box.GetText(), c.text);
        EXPECT_EQ(box.Caret(), c.caret);
        EXPECT_EQ(box.Anchor(), c.anchor);
        EXPECT_EQ(Clipboard(), c.clipboard);
    }
}

TEST_F(AdvancedTextBoxes, PastesThatDoNotFitAreRefusedWhole)
{
    struct Case {
        const char* what;
        uint32_t maxLength;
        int32_t mode;
        std::wstring typed, pasted, text;
        int32_t caret;
    };
    // With a maximum of 5 and "abc" typed there is room for 2: "wxyz" is dropped entirely, not cut
    // to "wx". The numeric row shows the order of the checks: "1-2" leaves "12" and so room for 4,
    // the raw paste has 5 characters, but filtered to "345" it fits.
    const Case cases[] = {
        {"longer than the room: nothing", 5, UI::kTextBoxNormal, L"abc", L"wxyz", L"abc", 3},
        {"exactly the room: all", 5, UI::kTextBoxNormal, L"abc", L"wx", L"abcwx", 5},
        {"numeric filters the paste first", 6, UI::kTextBoxNumeric, L"1-2", L"3.4-5", L"12345", 5},
        {"maximum 0 refuses typing and paste", 0, UI::kTextBoxNormal, L"ab", L"xy", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.max_length = c.maxLength;
        // Set before typing, because the mode filters typed characters as well as pasted ones.
        box.mode = c.mode;
        box.SetText(L"");
        input.Type(c.typed);
        PutOnClipboard(c.pasted);
        Run({Press('V', false, true)});
        EXPECT_EQ(box.GetText(), c.text);
        EXPECT_EQ(box.Caret(), c.caret);
    }
}

TEST_F(AdvancedTextBoxes, EditsRaiseChangingThenTheirEvent)
{
    using Record = std::tuple<char, int32_t, int32_t, int32_t, int32_t>;
    // A record holds the list's letter, the phase (0 before the edit, 1 after), the kind (0
    // insert, 1 remove), the index and the count.
    std::vector<Record> records;
    auto recorder = [&](char list) {
        // The letter is captured by value because the returned handler outlives this call; the
        // records are shared by reference and so keep the order across all three lists.
        return [&records, list](UI::Control*, UI::TextChangeEvent* e) {
            records.emplace_back(list, e->phase, e->kind, e->index, e->count);
        };
    };
    box.Changing.AddFixed(recorder('c'));
    box.Inserted.AddFixed(recorder('i'));
    box.Removed.AddFixed(recorder('r'));
    int texts = 0;
    box.TextChanged.AddFixed([&](UI::Control*) { ++texts; });
    input.Type(L"ab");
    Run({Press(Platform::VK_BACK)});
    // Typing gives a pair of records at index 0 and another at 1, and Backspace with the caret at
    // 2 gives a pair for the removal at 1. That makes three edits, hence three TextChanged calls.
    EXPECT_EQ(records, (std::vector<Record>{{'c', 0, 0, 0, 1}, {'i', 1, 0, 0, 1}, {'c', 0, 0, 1, 1},
                                            {'i', 1, 0, 1, 1}, {'c', 0, 1, 1, 1}, {'r', 1, 1, 1, 1}}));
    EXPECT_EQ(texts, 3);

    records.clear();
    // The text is "a" here, so index 5 lies outside. Changing is raised before that is found out,
    // so a subscriber to it cannot assume that the edit will follow.
    EXPECT_FALSE(box.InsertText(1, 5, L"x")) << "past the end of the markup";
    EXPECT_EQ(records, (std::vector<Record>{{'c', 0, 0, 5, 1}})) << "only the changing event";
    records.clear();
    // "a" already fills a maximum of 1. This limit is tested ahead of Changing, unlike the index
    // above.
    box.max_length = 1;
    EXPECT_FALSE(box.InsertCharacter(0, L'x'));
    EXPECT_TRUE(records.empty()) << "over the maximum: no event at all";
    box.max_length = 100;
    // Asks for three characters where one exists: that one is removed, the result is false because
    // fewer went than were asked for, and the event carries the real count of 1. A false result
    // therefore does not mean that the text is unchanged.
    EXPECT_FALSE(box.RemoveCharacters(0, 3)) << "only one character to remove";
    EXPECT_EQ(records.back(), (Record{'r', 1, 1, 0, 1}));
    EXPECT_EQ(box.GetText(), L"");
}

TEST_F(AdvancedTextBoxes, CaretAndAnchorFollowRemovalsAndOwnersCannotPlaceThemOutside)
{
    box.SetText(L"abcdef");
    box.SetCaretPosition(6);
    // Four of the six characters go, so the caret moves from 6 to 2, the end of "ef".
    box.RemoveCharacters(0, 4);
    EXPECT_EQ(box.GetText(), L"ef");
    EXPECT_EQ(box.Caret(), 2) << "a caret past the removed stretch stays inside the shorter text";
    // Positions are clamped to the text: 40 becomes the length, 2, and -3 becomes 0.
    box.SetCaretPosition(40);
    EXPECT_EQ(box.Caret(), 2);
    box.SetCaretPosition(-3);
    EXPECT_EQ(box.Caret(), 0);
}

TEST_F(AdvancedTextBoxes, ShiftClickExtendsAndAPlainClickCollapses)
{
    box.SetText(L"one two three");
    const int y = 112;
    input.ClickAt(WindowX(2), y);
    EXPECT_EQ(box.Caret(), 2);
    EXPECT_EQ(box.Anchor(), 2);
    // Shift is held around the click and let go before the next one, which would otherwise extend
    // the selection too.
    input.KeyDown(Platform::VK_SHIFT);
    input.ClickAt(WindowX(9), y);
    input.KeyUp(Platform::VK_SHIFT);
    EXPECT_EQ(box.Caret(), 9);
    EXPECT_EQ(box.Anchor(), 2) << "Shift+click extends from the anchor";
    input.ClickAt(WindowX(5), y);
    EXPECT_EQ(box.Caret(), 5);
    EXPECT_EQ(box.Anchor(), 5);

    // The press sets the anchor at 1 and the drag carries the caret to 6. IsSelecting covers just
    // the time the button is down; the selection itself outlives the release.
    input.PressAt(WindowX(1), y);
    input.DragTo(WindowX(6), y);
    EXPECT_TRUE(box.IsSelecting());
    input.ReleaseAt(WindowX(6), y);
    EXPECT_FALSE(box.IsSelecting());
    EXPECT_EQ(box.Anchor(), 1);
    EXPECT_EQ(box.Caret(), 6);
}

TEST_F(AdvancedTextBoxes, DoubleClickSelectsBetweenWordStopsAndRaisesDoubleClick)
{
    box.SetText(L"one two three");
    int doubles = 0;
    box.DoubleClick.AddFixed([&](UI::Control*, UI::MouseEvent*) { ++doubles; });
    input.MoveTo(WindowX(5), 112);
    UI::MouseEvent event;
    event.button = UI::kMouseLeft;
    // The event is built by hand and given straight to the box, so its position must already be
    // relative to the box: the window x less the box's screen x.
    event.local = {static_cast<float>(WindowX(5)) - box.GetScreenPosition().x, 12.0f};
    box.OnDoubleClick(event);
    // Index 5 is inside "two". The stops around it are 4 and 8, so the space after the word is
    // selected as well, with the caret at the front and the anchor at the end.
    EXPECT_EQ(box.Caret(), 4);
    EXPECT_EQ(box.Anchor(), 8);
    EXPECT_EQ(doubles, 1);
}

TEST_F(AdvancedTextBoxes, TooltipRangesScrollWithTheLineAndClicksOnThemPlaceTheCaret)
{
    const std::wstring text = L"a link here and then a long tail of words to scroll";
    box.SetText(text);
    // The test owns the tooltip frame and the box is handed a plain pointer to it.
    auto tooltip = std::make_unique<UI::Frame>();
    // Character 2 is where "link" begins, and the word is 4 long.
    box.AddTooltipRange(2, 4, tooltip.get());
    const std::vector<UI::Control*> frames = box.RangeFrames(tooltip.get());
    ASSERT_EQ(frames.size(), 1u);
    UI::Control& range = *frames.front();
    // Kept from before the scrolling, as the reference for the shift checked below.
    const float unscrolled = range.GetScreenPosition().x;
    float linkX = 0.0f;
    ASSERT_TRUE(box.GetCharacterX(2, false, linkX, false));
    EXPECT_FLOAT_EQ(range.GetPosition().x, linkX);

    Run({Press(Platform::VK_END)});
    // The text has to be wider than the box for End to scroll; if it fitted, the checks that
    // follow would prove nothing.
    ASSERT_GT(box.FirstVisible(), 0);
    EXPECT_LT(box.GetClientOrigin().x, 0.0f);
    EXPECT_FLOAT_EQ(range.GetScreenPosition().x, unscrolled + box.GetClientOrigin().x) << "the range moves with the text";

    Run({Press(Platform::VK_HOME)});
    EXPECT_EQ(box.FirstVisible(), 0);
    EXPECT_EQ(box.GetClientOrigin().x, 0.0f);
    // Character 4 lies within "link", so the click lands on the range's frame and not on bare
    // text. The x is worked out after Home has brought the line back to its start.
    const int x = WindowX(4);
    input.ClickAt(x, 112);
    EXPECT_EQ(box.Caret(), 4) << "a click on the range places the caret as on the text";
    EXPECT_EQ(box.Anchor(), 4);
    // Done while the tooltip still exists: it is a local and goes at the end of this body, before
    // the fixture's box does.
    box.ClearTooltipRanges();
}

TEST_F(AdvancedTextBoxes, PasswordModeCopiesNothingAndShowsTheText)
{
    box.mode = UI::kTextBoxPassword;
    input.Type(L"secret");
    // A known text on the clipboard makes an unwanted copy visible, and serves as the paste at the
    // end.
    PutOnClipboard(L"before");
    Run({Press('A', false, true), Press('C', false, true)});
    EXPECT_EQ(Clipboard(), L"before");
    // Ctrl+A's selection is still there, so the cut has something to delete.
    Run({Press('X', false, true)});
    EXPECT_EQ(box.GetText(), L"");
    EXPECT_EQ(Clipboard(), L"before") << "Ctrl+X deletes without copying";
    Run({Press('V', false, true)});
    EXPECT_EQ(box.GetPlainText(), L"before") << "the text is not masked";
}

TEST_F(AdvancedTextBoxes, BlinkRestartsOnEditsAndBackspaceAtZero)
{
    box.Update(1.0f, 0.0f);
    EXPECT_TRUE(box.IsCaretShown());
    box.Update(1.2f, 0.0f);
    EXPECT_TRUE(box.IsCaretShown());
    // The box is empty, so the key edits nothing, yet it hides the caret and restarts its timing.
    // The next update, at 1.3, shows it again, and 0.6 s later, at 1.9, it is in the hidden half
    // of the blink.
    Run({Press(Platform::VK_BACK)});
    EXPECT_FALSE(box.IsCaretShown()) << "Backspace at 0 restarts the blink";
    EXPECT_EQ(box.GetText(), L"");
    box.Update(1.3f, 0.0f);
    EXPECT_TRUE(box.IsCaretShown()) << "shown at the next update";
    box.Update(1.9f, 0.0f);
    EXPECT_FALSE(box.IsCaretShown()) << "then blinking with the caret blink time";
}

TEST_F(AdvancedTextBoxes, NewControlSettingsAndClone)
{
    // The factory returns a plain control, so the cast also proves which class the id stands for.
    const auto made = UI::NewControl(UI::kAdvancedTextBoxTypeId);
    auto* fresh = dynamic_cast<UI::AdvancedTextBox*>(made.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetTypeName(), L"AdvancedTextBox");
    EXPECT_EQ(fresh->GetTextAlign(), UI::kMiddleLeft);
    EXPECT_TRUE(fresh->GetClip());
    EXPECT_TRUE(fresh->IsTabStop());
    EXPECT_FALSE(fresh->GetAutoSize().width || fresh->GetAutoSize().height);

    box.SetText(L"copied");
    box.SetCaretPosition(6);
    box.max_length = 9;
    box.SetTextInset(7);
    // The maximum and the inset are copied but the text is not, so the source's caret of 6 would
    // lie outside the copy's empty text.
    const auto copy = box.Clone();
    auto& clone = dynamic_cast<UI::AdvancedTextBox&>(*copy);
    EXPECT_EQ(clone.max_length, 9u);
    EXPECT_EQ(clone.GetTextInset(), 7);
    EXPECT_EQ(clone.Caret(), 0) << "the copy starts without text: its caret stays inside";
}

}  // namespace
