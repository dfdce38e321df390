// Tables: columns and cells, the header, stacking of visible rows, row scrolling rects,
// clearing and copies.
#include "ui/controls/Table.h"
#include "ui/controls/Popup.h"

#include "ControlsTesting.h"

#include <stdexcept>

namespace {

using ControlsTest::ControlsFixture;

// A 400 x 300 table at (50, 50) with a 30-high header and 20-high rows.
class Tables : public ControlsFixture {
protected:
    // The table member declared below is already built when this body runs. The two heights are
    // plain fields, so LayoutHeader has to follow them for the 30-high header to take its place.
    Tables()
    {
        table.row_height = 20.0f;
        table.header_height = 30.0f;
        table.LayoutHeader();
    }
    // The x is measured from the row's left edge, so the first cell is at 0 although the table
    // stands at 50. A missing cell makes at() throw instead of reading past the end.
    float CellX(const UI::TableRow& row, size_t cell) const { return row.Cells().at(cell)->GetX(); }

    UI::Table& table = Add<UI::Table>(L"table", 50, 50, 400, 300);
};

// A cell starts after the widths of the cells before it plus one unit for each: 100 + 1 = 101, and
// 80 + 1 = 81 once the first column is narrowed.
TEST_F(Tables, CellsSitAtTheColumnWidthsOneUnitApart)
{
    EXPECT_EQ(table.AddColumn(L"Name", 100.0f), 0);
    EXPECT_EQ(table.AddColumn(L"Value", 50.0f), 1);
    UI::TableRow* row = table.AddRow();
    ASSERT_EQ(row->Cells().size(), 2u);
    EXPECT_EQ(CellX(*row, 0), 0.0f);
    EXPECT_EQ(CellX(*row, 1), 101.0f);
    EXPECT_EQ(row->Cells()[1]->GetWidth(), 50.0f);
    EXPECT_EQ(row->GetHeight(), 20.0f);
    EXPECT_EQ(CellX(*table.HeaderRow(), 1), 101.0f);

    // The row and the header exist before the width changes, so this checks that cells already
    // made are moved too, not just those of later rows.
    table.SetColumnWidth(0, 80.0f);
    EXPECT_EQ(row->Cells()[0]->GetWidth(), 80.0f);
    EXPECT_EQ(CellX(*row, 1), 81.0f) << "the neighbours follow a new width";
    EXPECT_EQ(CellX(*table.HeaderRow(), 1), 81.0f);

    row->SetHeight(35.0f);
    EXPECT_EQ(row->Cells()[0]->GetHeight(), 35.0f) << "cells follow the row's height";
    EXPECT_EQ(row->Cells()[1]->GetHeight(), 35.0f);
}

// Rows made while there was one column must end up with two cells, and so must the header, which
// is a TableRow itself and passes the same checks.
TEST_F(Tables, AColumnAddedLaterGivesEveryRowANewLastCell)
{
    table.AddColumn(L"Name", 100.0f);
    UI::TableRow* first = table.AddRow();
    UI::TableRow* second = table.AddRow();
    table.AddColumn(L"Realm", 70.0f);
    for (UI::TableRow* row : {first, second, table.HeaderRow()}) {
        ASSERT_EQ(row->Cells().size(), 2u);
        EXPECT_EQ(row->Cells()[1]->GetWidth(), 70.0f);
        EXPECT_EQ(CellX(*row, 1), 101.0f);
    }
    // The caption is a child of the header cell found by its name. The cast gives null for a
    // missing child or another type, and the assertion stops the test before it is used.
    auto* label = dynamic_cast<UI::AdvancedLabel*>(table.HeaderRow()->Cells()[1]->Children().FindByName(L"label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), L"Realm");
    EXPECT_EQ(table.Columns()[1].index, 1);
}

// Case counts in the comparison, and -1 stands for no match. IndexOfInt returns the first of equal
// values: looking for 7 in 4, 7, 7 gives 1, not 2.
TEST_F(Tables, FindColumnIsExact)
{
    table.AddColumn(L"Name", 100.0f);
    table.AddColumn(L"Value", 50.0f);
    EXPECT_EQ(table.FindColumn(L"Value"), 1);
    EXPECT_EQ(table.FindColumn(L"value"), -1);
    EXPECT_EQ(table.FindColumn(L"Missing"), -1);
    EXPECT_EQ(UI::IndexOfInt({4, 7, 7}, 7), 1);
    EXPECT_EQ(UI::IndexOfInt({4, 7}, 5), -1);
}

// HideRow and ShowRow take an index into Rows(), which still holds hidden rows, while RowCount and
// GetCellRect count visible rows only.
TEST_F(Tables, HiddenRowsTakeNoRoomAndAreSkippedByTheRowRects)
{
    table.AddColumn(L"Name", 100.0f);
    for (int i = 0; i < 3; ++i) table.AddRow();
    // Held by reference, so the later checks read the table's own list. Hiding and showing leave
    // its order alone, so rows[2] is the third row throughout.
    const std::vector<UI::TableRow*>& rows = table.Rows();
    EXPECT_EQ(rows[2]->GetY(), 40.0f);
    EXPECT_EQ(table.BodyFrame()->GetHeight(), 60.0f);
    EXPECT_EQ(table.RowCount(), 3);

    // The third row moves up from 40 to 20 and the body shrinks from 60 to 40, one row height of
    // 20 each.
    table.HideRow(1);
    EXPECT_EQ(rows[2]->GetY(), 20.0f);
    EXPECT_EQ(rows[1]->GetY(), 20.0f) << "the hidden row keeps its place";
    EXPECT_EQ(table.BodyFrame()->GetHeight(), 40.0f);
    EXPECT_EQ(table.RowCount(), 2);
    table.HideRow(1);
    EXPECT_EQ(table.RowCount(), 2) << "hiding a hidden row changes nothing";

    // Visible row 1 is rows[2] while rows[1] is hidden, hence 20 to 40. The rect is as wide as the
    // row, not as the 100-wide column.
    const UI::RectF second = table.GetCellRect(0, 1);
    EXPECT_EQ(second.top, 20.0f);
    EXPECT_EQ(second.bottom, 40.0f);
    EXPECT_EQ(second.right, rows[2]->GetWidth());
    // Two rows are visible, so index 2 is one past the last. It gives an empty rect at the origin
    // and doesn't throw.
    const UI::RectF past = table.GetCellRect(0, 2);
    EXPECT_EQ(past.left, 0.0f);
    EXPECT_EQ(past.right, 0.0f);
    EXPECT_EQ(past.bottom, 0.0f);

    table.ShowRow(1);
    EXPECT_EQ(rows[2]->GetY(), 40.0f);
    EXPECT_EQ(table.RowCount(), 3);
}

TEST_F(Tables, RemovingARowReindexesTheRest)
{
    // Overrides the two row hooks to record their calls. removedIndex starts at 7, an index no row
    // has here, so the -1 checked later can only come from the hook.
    struct Recording : UI::Table {
        void OnRowAdded(UI::TableRow*) override { ++added; }
        // The row can still be read inside the hook but has already lost its index, so an override
        // can't learn from GetIndex() where the row was.
        void OnRowRemoved(UI::TableRow* row) override { removedIndex = row->GetIndex(); }
        int added = 0;
        int removedIndex = 7;
    };
    Recording& recording = Add<Recording>(L"recording", 0, 0, 200, 200);
    recording.row_height = 10.0f;
    recording.AddColumn(L"A", 50.0f);
    for (int i = 0; i < 3; ++i) recording.AddRow();
    // The pointer is taken before the removal because the list shifts: this row goes from index 2
    // to 1 and from y 20 to 10, while the object stays the same.
    UI::TableRow* last = recording.Rows()[2];
    recording.RemoveRow(0);
    EXPECT_EQ(recording.added, 3);
    EXPECT_EQ(recording.removedIndex, -1) << "the removed row belongs to no table";
    EXPECT_EQ(last->GetIndex(), 1);
    EXPECT_EQ(last->GetY(), 10.0f);
    EXPECT_EQ(recording.BodyFrame()->Children().Count(), 2);
    // Two rows are left, so index 5 is out of range and must throw, not be ignored.
    EXPECT_THROW(recording.RemoveRow(5), std::out_of_range);
}

TEST_F(Tables, AlignmentsAnchorTheCellContents)
{
    table.AddColumn(L"Left", 100.0f);
    table.AddColumn(L"Right", 100.0f);
    table.AddColumn(L"Free", 100.0f);
    // The first column is left at its default alignment, which the checks below expect to anchor
    // inside left. The other two are written straight into the column entries before any body cell
    // exists.
    table.Columns()[1].alignment = UI::kTableAlignRight;
    table.Columns()[2].alignment = UI::kTableAlignNone;
    table.LayoutHeader();
    table.AddRow();
    // SetCellText takes the column first and then the row, so these three calls fill one row from
    // left to right.
    UI::AdvancedLabel* left = table.SetCellText(0, 0, L"a");
    UI::AdvancedLabel* right = table.SetCellText(1, 0, L"b");
    UI::AdvancedLabel* free = table.SetCellText(2, 0, L"c");
    EXPECT_EQ(left->GetAnchorMode(), UI::kAnchorInsideLeft);
    EXPECT_EQ(right->GetAnchorMode(), UI::kAnchorInsideRight);
    EXPECT_EQ(free->GetAnchorMode(), UI::kAnchorNone);
    // The label's x is relative to its cell: its right edge is at the cell's width of 100, though
    // the cell itself starts at 101 in the row.
    EXPECT_EQ(right->GetX() + right->GetWidth(), 100.0f);
    // GetCellLabel takes the row first and then the column, the reverse of SetCellText, so (0, 1)
    // here is the label set with (1, 0).
    EXPECT_EQ(table.GetCellLabel(0, 1), right);

    table.Columns()[1].alignment = UI::kTableAlignCentre;
    // Writing the field moves nothing by itself. UpdateBodyHeight brings the new alignment to the
    // body cells, and LayoutHeader below brings it to the header cell.
    table.UpdateBodyHeight();
    EXPECT_EQ(right->GetAnchorMode(), UI::kAnchorCentre);
    UI::Control* header = table.HeaderRow()->Cells()[1]->Children().FindByName(L"label");
    table.LayoutHeader();
    EXPECT_EQ(header->GetAnchorMode(), UI::kAnchorCentre);
    EXPECT_EQ(header->GetWidth(), 100.0f);
    EXPECT_EQ(header->GetHeight(), 30.0f);
}

TEST_F(Tables, CellLabelIsTheFirstAdvancedLabelOnly)
{
    table.AddColumn(L"A", 100.0f);
    table.AddRow();
    // The popup goes in first, so the lookup must pass over a child of another type: it gives null
    // while the popup is alone and finds the label added after it.
    table.Rows()[0]->Cells()[0]->Children().Append(new UI::Popup());
    EXPECT_EQ(table.GetCellLabel(0, 0), nullptr) << "a popup is not a label of the cell";
    UI::AdvancedLabel* label = table.SetCellText(0, 0, L"x");
    EXPECT_EQ(table.GetCellLabel(0, 0), label);
    // With one column, index 1 is past the end and throws. No column is made on demand.
    EXPECT_THROW(table.SetCellText(1, 0, L"y"), std::out_of_range);
}

TEST_F(Tables, HeaderPlacesTheBody)
{
    // Only the first two of the eight pieces name an image. Drawn, this border moves the body down
    // by 16, giving 0 + 16 = 16 without a header and 30 + 16 = 46 with one.
    table.column_border = UI::MakeFrameBorder({L"Art/2DArt/UIImages/Borders/Border3TopLeft",
                                               L"Art/2DArt/UIImages/Borders/Border3Top", L"", L"", L"", L"", L"", L""});
    struct Case {
        const char* what;
        bool headerShown, borders;
        float bodyY;
    };
    const Case cases[] = {
        {"header 30 high", true, false, 30.0f},
        {"hidden header", false, false, 0.0f},
        {"hidden header under column borders", false, true, 16.0f},
        {"header and column borders", true, true, 46.0f},
    };
    // The cases share one table, so each sets both switches before LayoutHeader and nothing
    // carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.ColumnHeadersFrame()->SetVisible(c.headerShown);
        table.draw_column_borders = c.borders;
        table.LayoutHeader();
        EXPECT_EQ(table.BodyFrame()->GetY(), c.bodyY);
        EXPECT_EQ(table.BodyFrame()->GetX(), 0.0f);
    }
}

// A row takes its width when it is added, 400 less the vertical bar, and keeps it when the table
// grows to 600. The header, the header row and the body frame follow the new width.
TEST_F(Tables, ResizingRelaysTheHeaderButNotTheRows)
{
    table.AddColumn(L"A", 100.0f);
    UI::TableRow* row = table.AddRow();
    const float rowWidth = row->GetWidth();
    EXPECT_EQ(rowWidth, 400.0f - table.VerticalBar()->GetWidth());
    table.SetSize(600.0f, 300.0f);
    EXPECT_EQ(table.ColumnHeadersFrame()->GetWidth(), 600.0f);
    EXPECT_EQ(table.BodyFrame()->GetWidth(), 600.0f);
    EXPECT_EQ(table.HeaderRow()->GetWidth(), 600.0f);
    EXPECT_EQ(row->GetWidth(), rowWidth);
}

TEST_F(Tables, ClearKeepsTheColumnsAndTheHeader)
{
    table.AddColumn(L"A", 100.0f);
    table.AddColumn(L"B", 100.0f);
    for (int i = 0; i < 4; ++i) table.AddRow();
    table.Clear();
    EXPECT_TRUE(table.Rows().empty());
    EXPECT_EQ(table.BodyFrame()->Children().Count(), 0);
    EXPECT_EQ(table.BodyFrame()->GetHeight(), 0.0f);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.Columns().size(), 2u);
    EXPECT_EQ(table.HeaderRow()->Cells().size(), 2u);
    // A row added after Clear starts again at index 0 and gets a cell for each of the two columns
    // that were kept.
    UI::TableRow* row = table.AddRow();
    EXPECT_EQ(row->Cells().size(), 2u);
    EXPECT_EQ(row->GetIndex(), 0);
}

TEST_F(Tables, RowsScrollOneAtATime)
{
    table.AddColumn(L"A", 100.0f);
    // Thirty rows of 20 make a body 600 high in a table 300 high, so there is something to scroll.
    // The bar is checked after a tick.
    for (int i = 0; i < 30; ++i) table.AddRow();
    input.Tick(16);
    UI::Scrollbar& bar = *table.VerticalBar();
    ASSERT_TRUE(bar.IsVisible());
    EXPECT_EQ(bar.step, 1);
    bar.ScrollBy(3);
    EXPECT_EQ(table.GetClientOrigin().y, -60.0f) << "three rows of 20 scrolled away";
    // The bar stays at 3 while the first row goes. Three visible rows still lie above the view,
    // now rows 1 to 3, so the offset is again 3 x 20 = 60. ScrollBy(0) applies the position again
    // without changing it.
    table.HideRow(0);
    input.Tick(16);
    bar.ScrollBy(0);
    EXPECT_EQ(table.GetClientOrigin().y, -60.0f) << "row 3 of the visible rows";
}

TEST_F(Tables, CopiesFindTheirPartsAndRowsLeaveTheTable)
{
    table.AddColumn(L"A", 100.0f);
    table.AddRow();
    table.AddRow();
    table.SetCellText(0, 1, L"copied");
    const std::unique_ptr<UI::Control> copy = table.Clone();
    auto& clone = dynamic_cast<UI::Table&>(*copy);
    ASSERT_EQ(clone.Rows().size(), 2u);
    EXPECT_NE(clone.Rows()[0], table.Rows()[0]);
    // A copied row reports -1, as a removed row does, although it is listed in the copy's Rows().
    EXPECT_EQ(clone.Rows()[0]->GetIndex(), -1);
    ASSERT_NE(clone.HeaderRow(), nullptr);
    EXPECT_EQ(clone.HeaderRow()->Cells().size(), 1u);
    // The copy's layout object must answer for the copy: its second row starts one row height
    // down, at 20.
    EXPECT_EQ(clone.cell_layout->GetCellRect(0, 1).top, 20.0f);
    // Row 1, column 0: the text was set above as column 0, row 1.
    EXPECT_NE(clone.GetCellLabel(1, 0), nullptr);
    // A column added to the copy must not show up in the original, so the two can't share one
    // column list.
    clone.AddColumn(L"B", 10.0f);
    EXPECT_EQ(table.Columns().size(), 1u);
}

TEST(TableTypes, TablesAreMadeInCodeOnly)
{
    // Both type ids are refused by the factory with a logic_error, so a table or row has to be
    // constructed directly, as below.
    for (const int32_t id : {UI::kTableRowTypeId, UI::kTableTypeId}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(UI::NewControl(id), std::logic_error);
    }
    // A table that was never added to a parent already has its header row.
    UI::Table table;
    EXPECT_EQ(table.GetTypeName(), L"Table");
    EXPECT_TRUE(table.IsOfType(UI::kScrollableFrameTypeId));
    EXPECT_EQ(table.HeaderRow()->GetTypeName(), L"TableRow");
}

}  // namespace
