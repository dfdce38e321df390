// Control lists: the item layout and its cells, alignment, the four activation modes,
// the selection rules, keys, Clear, and the type and clone paths.
#include "ui/controls/ControlListBox.h"

#include "ControlsTesting.h"

namespace {

using ControlsTest::ControlsFixture;

// Fills a list with frames as its rows and checks where they land, how they are selected and what
// activates them. Rows are inserted first and laid out by the next update, so a test ticks before
// it reads positions or aims the mouse at a row. Mouse input reaches the list through the rows,
// and counters on its three events record the outcome. The last tests cover which rows Clear gives
// up and what a clone copies.
class ControlLists : public ControlsFixture {
protected:
    ControlLists()
    {
        list.ItemActivated.AddFixed([this](UI::ControlListBox*) { ++activated; });
        list.ItemSelected.AddFixed([this](UI::ControlListBox*) { ++selected; });
        list.ItemDeselected.AddFixed([this](UI::ControlListBox*) { ++deselected; });
    }

    // A row: a frame that takes the mouse, so the list hears of presses on it through the
    // forwarded events.
    UI::Frame* Row(float width, float height, bool visible = true)
    {
        // Made with new and handed to the list, whose main frame owns it from then on unless a
        // test turns that off with SetOwnedByParent.
        auto* row = new UI::Frame();
        row->SetSize(width, height);
        row->SetMouseEnabled(true);
        row->SetVisible(visible);
        return row;
    }

    void Rows(int32_t count, float height = 20.0f)
    {
        // Appends behind the present items. The values start at 100 so that a value cannot be
        // mistaken for an index.
        for (int32_t i = 0; i < count; ++i) list.InsertControl(list.GetItemCount(), Row(150.0f, height), 100 + i);
        input.Tick(16);
    }

    // The window point in the middle of an item's row.
    Platform::Point Middle(int32_t item) const
    {
        // Uses the row's place on screen, so it is right only after an update has laid out the
        // list and before the list scrolls.
        const UI::RectF rect = list.Items()[static_cast<size_t>(item)].control->GetScreenRect();
        return {static_cast<int16_t>((rect.left + rect.right) / 2), static_cast<int16_t>((rect.top + rect.bottom) / 2)};
    }

    UI::ControlListBox& list = Add<UI::ControlListBox>(L"list", 100, 100, 300, 100);
    int activated = 0;
    int selected = 0;
    int deselected = 0;
};

TEST_F(ControlLists, HiddenRowsTakeNoRoomAndHaveNoCell)
{
    EXPECT_EQ(list.InsertControl(0, nullptr, 1), -1) << "a null control inserts nothing";
    list.InsertControl(0, Row(150.0f, 20.0f), 1);
    list.InsertControl(1, Row(150.0f, 30.0f, false), 2);
    list.InsertControl(2, Row(150.0f, 20.0f), 3);
    EXPECT_TRUE(list.IsLayoutDirty());
    input.Tick(16);
    // The hidden second row stands at 20 but adds nothing to the height, so the third row is at 20
    // as well.
    const float ys[] = {0.0f, 20.0f, 20.0f};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(list.Items()[i].control->GetY(), ys[i]) << "item " << i;
    // Cells are counted over the visible rows alone, so an item's index and its cell's index can
    // differ: cell 1 belongs to item 2.
    ASSERT_EQ(list.CellRects().size(), 2u);
    EXPECT_EQ(list.CellRects()[1].top, 20.0f);
    EXPECT_EQ(list.CellRects()[1].bottom, 40.0f);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.cell_layout->GetCellRect(0, 5).bottom, 0.0f) << "past the cells: an empty rectangle";

    list.Items()[1].control->SetVisible(true);
    EXPECT_TRUE(list.IsLayoutDirty()) << "a row shown lays the list out again";
    input.Tick(16);
    // The shown row now adds its 30 to the first row's 20.
    EXPECT_EQ(list.Items()[2].control->GetY(), 50.0f);
    EXPECT_EQ(list.RowCount(), 3);
}

TEST_F(ControlLists, AlignmentPlacesTheMainFrame)
{
    // The main frame is as wide as the widest row, 200, which leaves 100 of the list's 300: it
    // moves by 0, 50 or 100. Inside it the row of 120 has 80 to spare and moves by 0, 40 or 80.
    const struct {
        int32_t alignment;
        float mainX, rowX;
    } cases[] = {{UI::kListAlignLeft, 0.0f, 0.0f}, {UI::kListAlignCentre, 50.0f, 40.0f}, {UI::kListAlignRight, 100.0f, 80.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        list.Clear();
        // A plain field, set before the rows go in so that the layout they cause already uses it.
        list.alignment = c.alignment;
        list.InsertControl(0, Row(200.0f, 20.0f), 0);
        list.InsertControl(1, Row(120.0f, 20.0f), 1);
        // The main frame's place depends on its width, and that on the rows; two updates pass
        // before both are read.
        input.Tick(16);
        input.Tick(16);
        EXPECT_EQ(list.MainFrame()->GetWidth(), 200.0f);
        EXPECT_EQ(list.MainFrame()->GetX(), c.mainX);
        EXPECT_EQ(list.Items()[1].control->GetX(), c.rowX) << "the narrow row inside the main frame";
    }
}

TEST_F(ControlLists, ActivationModes)
{
    Rows(3);
    // The points hold for the whole test: three rows of 20 take 60 of the list's 100, so nothing
    // scrolls.
    const Platform::Point first = Middle(0), second = Middle(1), third = Middle(2);
    // Mode 2: a click selects, a double click activates.
    input.ClickAt(third.x, third.y);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(activated, 0);
    input.ClickAt(first.x, first.y);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(deselected, 1);
    // The second half of a double click on the second row, as the system sends it.
    input.ClickAt(second.x, second.y);
    // On Windows the second press of a double click arrives as this message in place of a
    // button-down, so it is posted directly after a normal click.
    Platform::PostMouse(&ui.Window(), Platform::WM_LBUTTONDBLCLK, Platform::MK_LBUTTON, second.x, second.y);
    Platform::PostMouse(&ui.Window(), Platform::WM_LBUTTONUP, 0, second.x, second.y);
    ui.Pump();
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(list.GetSelectedIndex(), 1) << "the double click selects its row";

    // Mode 1: a release on another row activates nothing; on the pressed row it does.
    list.activation_mode = UI::kActivateOnRelease;
    // Pressing one row and letting go over another leaves the count at 1, so dragging off a row
    // calls the activation off.
    input.PressAt(first.x, first.y);
    input.ReleaseAt(second.x, second.y);
    EXPECT_EQ(activated, 1);
    input.ClickAt(second.x, second.y);
    EXPECT_EQ(activated, 2);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    input.MoveTo(first.x, first.y);
    EXPECT_EQ(list.GetSelectedIndex(), 0) << "hovering selects in modes 0 and 1";

    // Mode 0: the press activates a selectable row; an inert row is only hovered.
    list.activation_mode = UI::kActivateOnPress;
    input.ClickAt(second.x, second.y);
    EXPECT_EQ(activated, 3);
    // The row can still be hovered, but a press on it must leave the count at 3.
    list.Items()[0].selectable = false;
    input.ClickAt(first.x, first.y);
    EXPECT_EQ(activated, 3);

    // Mode 3: presses do nothing, the double click activates.
    list.activation_mode = UI::kActivateOnDoubleClickOnly;
    input.ClickAt(second.x, second.y);
    // Row 0 was selected before the mode changed and stays so: in this mode the click on the
    // second row does not move the selection.
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(activated, 3);
}

TEST_F(ControlLists, SelectionRulesAndKeys)
{
    // Eight rows of 20 need 160 in a list 100 high, so the later rows have to be scrolled to.
    Rows(8);
    ui.Root().SetFocus(&list);
    input.Key(Platform::VK_DOWN);
    EXPECT_EQ(list.GetSelectedIndex(), 0) << "Down with nothing selected takes the first";
    EXPECT_EQ(selected, 1);
    for (int i = 0; i < 6; ++i) input.Key(Platform::VK_DOWN);
    EXPECT_EQ(list.GetSelectedIndex(), 6);
    EXPECT_GT(list.VerticalBar()->position, 0) << "scrolled into view";
    // The bar's position counts rows. Row 6 is in view if it is not before the first row shown and
    // comes before position + page.
    EXPECT_LE(list.VerticalBar()->position, 6);
    EXPECT_GT(list.VerticalBar()->position + list.VerticalBar()->page, 6);
    input.Key(Platform::VK_RETURN);
    EXPECT_EQ(activated, 1) << "Enter activates the selection";

    list.Items()[2].selectable = false;
    const int before = selected;
    // A row that is not selectable can become the current index, but its selected flag stays off.
    // The old row 6 is still deselected.
    list.SetSelectedIndex(2);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_FALSE(list.Items()[6].selected) << "the previous row is deselected";
    EXPECT_FALSE(list.Items()[2].selected);
    EXPECT_EQ(selected, before) << "an inert row raises no ItemSelected";
    // With eight rows, -1 and 8 are both out of range and ignored. ClearSelection is what brings
    // the index to -1.
    list.SetSelectedIndex(-1);
    list.SetSelectedIndex(8);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    list.SetSelectedIndex(3);
    list.ClearSelection();
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_FALSE(list.Items()[3].selected);
}

TEST_F(ControlLists, ClearKeepsRowsTheMainFrameDoesNotOwn)
{
    Rows(2);
    UI::Frame* kept = Row(150.0f, 20.0f);
    // Keeps the row with the test, so Clear must neither delete it nor take it out of the main
    // frame.
    kept->SetOwnedByParent(false);
    list.InsertControl(2, kept, 9);
    list.SetSelectedIndex(1);
    list.Clear();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(list.RowCount(), 0);
    ASSERT_EQ(list.MainFrame()->Children().Count(), 1);
    EXPECT_EQ(list.MainFrame()->Children().At(0), kept);
    // Lets the layout that Clear asked for happen, so that a dirty flag after the next line could
    // only come from the kept row.
    input.Tick(16);
    kept->SetVisible(false);
    EXPECT_FALSE(list.IsLayoutDirty()) << "the kept row no longer tells the list";
    // Taken out before it is deleted, so that the main frame does not keep a pointer to a deleted
    // row.
    list.MainFrame()->Children().Remove(kept);
    delete kept;
}

TEST_F(ControlLists, MadeByTypeAndCloned)
{
    const std::unique_ptr<UI::Control> made = UI::NewControl(UI::kControlListBoxTypeId);
    EXPECT_EQ(made->GetTypeName(), L"ControlListBox");
    EXPECT_TRUE(made->IsOfType(UI::kScrollableFrameTypeId));

    Rows(3);
    list.activation_mode = UI::kActivateOnRelease;
    list.SetSelectedIndex(1);
    const std::unique_ptr<UI::Control> copy = list.Clone();
    auto& clone = static_cast<UI::ControlListBox&>(*copy);
    EXPECT_EQ(clone.GetItemCount(), 3);
    // A row is both a child of the main frame and an item of the list. Copying it along both ways
    // would give six children in place of three.
    EXPECT_EQ(clone.MainFrame()->Children().Count(), 3) << "each row once";
    EXPECT_EQ(clone.Items()[2].value, 102);
    EXPECT_NE(clone.Items()[0].control, list.Items()[0].control);
    EXPECT_EQ(clone.GetSelectedIndex(), 1);
    EXPECT_TRUE(clone.Items()[1].selected);
    EXPECT_EQ(clone.activation_mode, UI::kActivateOnRelease);
    // The clone's cells can be read without an update of its own, and the first ends at 20, the
    // height of one row.
    EXPECT_EQ(clone.cell_layout->GetCellRect(0, 0).bottom, 20.0f) << "the clone's own cells";
}

}  // namespace
