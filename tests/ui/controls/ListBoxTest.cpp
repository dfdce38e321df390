// List boxes: the inner and text rectangles and the page, drawing no more rows than fit,
// keys, presses, drags past the end, the wheel, and the type, property and clone paths.
#include "ui/controls/ListBox.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

// Hosts one list box at (100, 100), 200 wide and 100 high, and drives it with simulated keys and
// mouse input. The two counters record how often each selection event was raised, so a test can
// tell a change of row from the end of a press.
class ListBoxes : public ControlsFixture {
protected:
    // The member initialisers have already added the list and zeroed the counters when this body
    // runs, so the callbacks can use both.
    ListBoxes()
    {
        // RowPoint and the expected pages depend on this font: it gives rows of 16, and a text
        // height of 88 then holds five whole rows.
        list.SetFont(UI::FontDescription(ControlsTest::kFace, false, false, 16, 1.0f, false));
        list.SelectionChanged.AddFixed([this] { ++changes; });
        list.SelectionFinished.AddFixed([this] { ++finished; });
    }

    // Whether the root handled the key's press.
    bool KeyHandled(Platform::WPARAM key)
    {
        // Drops results left by earlier input, so that the front entry below belongs to this key's
        // press.
        ui.TakeResults();
        input.Key(key);
        const std::vector<bool> results = ui.TakeResults();
        return !results.empty() && results.front();
    }

    // Texts and values count from 0 on each call. The tick runs a frame after the rows are added,
    // before a test reads the layout or sends input.
    void Fill(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) list.AddItem(L"Row " + std::to_wstring(i), i);
        input.Tick(16);
    }

    // The window point in the middle of a row shown at a place of the page.
    Platform::Point RowPoint(int32_t place) const
    {
        // Half a row is added so the point falls inside the row: place 2 lies 16 * 2 + 8 = 40
        // below the top of the text. Places count from the first visible row, not from item 0.
        return {static_cast<int16_t>(list.TextRect().left + 20),
                static_cast<int16_t>(list.TextRect().top + 16 * place + 8)};
    }

    UI::ListBox& list = Add<UI::ListBox>(L"list", 100, 100, 200, 100);
    int changes = 0;
    int finished = 0;
};

// The inner rectangle is the control less 6 on each side and less the bar on the right. The text
// rectangle takes 5 more off the left and right but nothing off the height, so 88 / 16 leaves five
// whole rows and a page of 5.
TEST_F(ListBoxes, TheTextRectangleSetsThePageAndTheRowsDrawn)
{
    const int32_t bar = list.ScrollbarWidth();
    EXPECT_EQ(bar, static_cast<int32_t>(UiTest::UiHarness::kHeight) / 32);
    const UI::IntRect& inner = list.InnerRect();
    EXPECT_EQ(inner.left, 106);
    EXPECT_EQ(inner.top, 106);
    EXPECT_EQ(inner.right, 300 - bar - 6);
    EXPECT_EQ(inner.bottom, 194);
    EXPECT_EQ(list.TextRect().left, 111);
    EXPECT_EQ(list.TextRect().right, inner.right - 5);
    EXPECT_EQ(list.TextRect().bottom - list.TextRect().top, 88);
    EXPECT_EQ(list.ListScrollbar()->page, 5);
    // Relative to the list, not the window: the bar ends at the list's right edge, 200, and runs
    // its full height.
    EXPECT_EQ(list.ListScrollbar()->GetX(), 200.0f - static_cast<float>(bar));
    EXPECT_EQ(list.ListScrollbar()->GetHeight(), 100.0f);

    EXPECT_EQ(list.RowHeight(), 0) << "no items yet";
    Fill(8);
    EXPECT_EQ(list.RowHeight(), 16);
    ui.DrawFrame();
    EXPECT_EQ(list.DrawnRows(), 5) << "a sixth row would pass the text rectangle";
    EXPECT_EQ(list.current_index, -1) << "adding sets no current row";
    EXPECT_EQ(list.ListScrollbar()->position, 0);
}

TEST_F(ListBoxes, UpAndDownMoveTheCurrentRowAndAreAlwaysHandled)
{
    ui.Root().SetFocus(&list);
    EXPECT_TRUE(KeyHandled(Platform::VK_DOWN)) << "an empty list handles Down";
    EXPECT_TRUE(KeyHandled(Platform::VK_UP));
    EXPECT_EQ(list.current_index, -1);
    EXPECT_EQ(changes, 0);

    Fill(7);
    // Each step builds on the one before. Up with no current row stays at -1 and Up on row 0 stays
    // at 0, both without raising SelectionChanged.
    const struct {
        Platform::WPARAM key;
        int32_t current;
        int changes;
    } steps[] = {{Platform::VK_UP, -1, 0},   {Platform::VK_DOWN, 0, 1}, {Platform::VK_DOWN, 1, 2},
                 {Platform::VK_UP, 0, 3},    {Platform::VK_UP, 0, 3}};
    for (const auto& step : steps) {
        EXPECT_TRUE(KeyHandled(step.key));
        EXPECT_EQ(list.current_index, step.current);
        EXPECT_EQ(changes, step.changes);
    }
    // Six presses go from row 0 to row 6 and the other two check the stop at the end. Row 6 as the
    // last of five visible rows gives position 6 - 5 + 1 = 2.
    for (int i = 0; i < 8; ++i) input.Key(Platform::VK_DOWN);
    EXPECT_EQ(list.current_index, 6) << "not past the last row";
    EXPECT_EQ(list.anchor_index, 6);
    EXPECT_EQ(list.ListScrollbar()->position, 2) << "the current row is scrolled into view";
    EXPECT_FALSE(KeyHandled(Platform::VK_LEFT)) << "other keys are not handled";
}

TEST_F(ListBoxes, APressPicksARowAndTheReleaseFinishes)
{
    Fill(8);
    const Platform::Point third = RowPoint(2);
    input.ClickAt(third.x, third.y);
    EXPECT_EQ(list.current_index, 2);
    EXPECT_EQ(list.anchor_index, 2);
    EXPECT_EQ(ui.Root().GetFocus(), &list);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(finished, 1) << "a release without movement: SelectionFinished only";
    EXPECT_FALSE(list.IsDragging());

    // A drag that ends on another row changes the selection once more before finishing.
    input.PressAt(third.x, third.y);
    const Platform::Point fifth = RowPoint(4);
    input.DragTo(fifth.x, fifth.y);
    EXPECT_EQ(list.current_index, 4);
    EXPECT_EQ(list.anchor_index, 2) << "the anchor stays where the press was";
    input.ReleaseAt(fifth.x, fifth.y);
    EXPECT_EQ(changes, 1 + 1 + 2 + 1) << "press, two moves (the drag's and the release's), the release off the anchor";
    EXPECT_EQ(finished, 2);

    // A press in the inset above the text rectangle picks the page's first row.
    input.ClickAt(150, 107);
    EXPECT_EQ(list.current_index, 0);
}

TEST_F(ListBoxes, DraggingPastTheLastRowScrollsOneStepPerMove)
{
    Fill(40);
    UI::Scrollbar& bar = *list.ListScrollbar();
    // A step of 1 makes one scroll step equal one row, so the positions below can be read as row
    // numbers.
    bar.step = 1;
    const Platform::Point first = RowPoint(0);
    input.PressAt(first.x, first.y);
    ASSERT_TRUE(list.IsDragging());
    const int16_t below = static_cast<int16_t>(list.InnerRect().bottom + 30);
    for (int32_t move = 1; move <= 3; ++move) {
        // A new y each time makes each call a real move. After the first, position 1 shows rows 1
        // to 5, so row 5 is current, which is move + 4.
        input.DragTo(first.x, static_cast<int16_t>(below + move));
        EXPECT_EQ(bar.position, move);
        EXPECT_EQ(list.current_index, move + 4) << "the last visible row is current";
    }
    input.DragTo(first.x, static_cast<int16_t>(list.InnerRect().top - 30));
    EXPECT_EQ(bar.position, 2) << "above the rows scrolls back one step";
    EXPECT_EQ(list.current_index, 2) << "the new first visible row is current";
    input.ReleaseAt(first.x, static_cast<int16_t>(list.InnerRect().top - 30));
    EXPECT_FALSE(list.IsDragging());
    EXPECT_EQ(ui.Root().GetCapture(), nullptr);

    // Read after the release, because the release brings a move of its own and may scroll once
    // more.
    const int32_t before = bar.position;
    ASSERT_TRUE(input.Wheel(L"list", -1));
    EXPECT_EQ(bar.position, before + UI::GetWheelScrollLines()) << "toward the user scrolls down";
}

TEST_F(ListBoxes, CurrentIndexClampsAndTheCopyKeepsIt)
{
    list.SetCurrentIndex(3);
    EXPECT_EQ(list.current_index, -1) << "an empty list takes no current row";
    EXPECT_EQ(changes, 0);
    Fill(12);
    // Index 40 is cut to the last of the 12 rows, 11. Showing that row at the bottom of a page of
    // 5 needs position 11 - 5 + 1 = 7.
    list.SetCurrentIndex(40);
    EXPECT_EQ(list.current_index, 11);
    EXPECT_EQ(list.ListScrollbar()->position, 7);
    list.SetCurrentIndex(11);
    EXPECT_EQ(changes, 2) << "SelectionChanged also when the row stays";

    list.GetScrollbarWidthInterface()->SetScrollbarWidth(30);
    EXPECT_EQ(list.InnerRect().right, 300 - 30 - 6);
    list.GetSelectionColourInterface()->SetSelectionColour(0xFF00FF00u);
    const std::unique_ptr<UI::Control> copy = list.Clone();
    auto& clone = static_cast<UI::ListBox&>(*copy);
    EXPECT_EQ(clone.items.size(), 12u);
    EXPECT_EQ(clone.current_index, 11);
    EXPECT_EQ(clone.ScrollbarWidth(), 30);
    EXPECT_EQ(clone.SelectionTextColour(), 0xFF00FF00u);
    // The clone's bar pointer has to name its own child; one copied from the source would make the
    // clone scroll the source's bar.
    EXPECT_EQ(clone.ListScrollbar(), clone.FindChildByPath(L"scrollbar"));

    // Adding an item leaves this list at -1, yet its clone comes out on row 0, so Clone does not
    // carry -1 over when there is a row to take.
    UI::ListBox fresh;
    fresh.AddItem(L"only", 0);
    const std::unique_ptr<UI::Control> freshCopy = fresh.Clone();
    EXPECT_EQ(static_cast<UI::ListBox&>(*freshCopy).current_index, 0) << "a copy of a list without a current row";

    const std::unique_ptr<UI::Control> made = UI::NewControl(UI::kListBoxTypeId);
    EXPECT_EQ(made->GetTypeName(), L"ListBox");
    EXPECT_EQ(made->Children().List().size(), 1u);
}

}  // namespace
