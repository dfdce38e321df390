// Tables and their rows: columns, cells at the column widths, the header, stacking of
// the visible rows and row-by-row scrolling.
#include "ui/controls/Table.h"

#include "ui/ControlTypes.h"
#include "ui/SpriteBatch.h"

#include <stdexcept>
#include <string>

namespace UI {

namespace {

// The anchor of what a cell holds: left, centre, right, else none.
int32_t AnchorForAlignment(int32_t alignment)
{
    switch (alignment) {
    case kTableAlignLeft: return kAnchorInsideLeft;
    case kTableAlignCentre: return kAnchorCentre;
    case kTableAlignRight: return kAnchorInsideRight;
    default: return kAnchorNone;
    }
}

// Passing the control's own anchor offset back keeps it unchanged, so only the anchor kind is
// replaced.
void Anchor(Control& control, int32_t alignment)
{
    control.SetHorizontalAnchor(AnchorForAlignment(alignment), control.GetAnchorOffset());
}

}  // namespace

// --- TableRow ---

TableRow::TableRow()
{
    AddTypeId(kTableRowTypeId);
    Resized.Add(this, &TableRow::OnOwnResize);
}

TableRow::TableRow(const TableRow& source) : Frame(source)
{
    // The copy must list its own children rather than the source's, so the cells are collected
    // again. Only children whose type is exactly a plain Frame count as cells, which is what
    // AddCell creates.
    for (Control* child : Children().List())
        if (child->GetTypeId() == kFrameTypeId) cells_.push_back(static_cast<Frame*>(child));
    // The handler is bound to one row object, so the copy registers its own.
    Resized.Add(this, &TableRow::OnOwnResize);
}

TableRow::~TableRow() = default;

void TableRow::OnOwnResize(Control*)
{
    for (Frame* cell : cells_) cell->SetHeight(GetHeight());
}

void TableRow::AddCell(float width)
{
    auto cell = std::make_unique<Frame>();
    // The cell starts at the row's current height, so a row should have its size before its cells
    // are added, as AddRow does.
    cell->SetSize(width, GetHeight());
    Frame* raw = cell.get();
    Children().Append(cell.release());
    cells_.push_back(raw);
    PositionCells();
}

void TableRow::PositionCells()
{
    // The next x comes from the cell's real position after SetX, because an anchored cell may not
    // have moved. Widths 50, 30 and 20 give x 0, 51 and 82.
    float x = 0.0f;
    for (Frame* cell : cells_) {
        cell->SetX(x);
        x = cell->GetX() + cell->GetWidth() + 1.0f;
    }
}

int32_t TableRow::GetIndex() const
{
    // The header row is never given a table, so it reports -1 like a detached row. The search runs
    // anew on each call, so the result stays right after rows are removed.
    if (!table_) return -1;
    const std::vector<TableRow*>& rows = table_->Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == this) return static_cast<int32_t>(i);
    return -1;
}

AdvancedLabel* TableRow::GetCellLabel(int32_t column) const
{
    // A column outside the cells throws, while an existing cell without a label gives null, so
    // callers must test the result.
    if (column < 0 || static_cast<size_t>(column) >= cells_.size())
        throw std::out_of_range("table row: no cell " + std::to_string(column));
    for (Control* child : cells_[static_cast<size_t>(column)]->Children().List())
        if (child->GetTypeId() == kAdvancedLabelTypeId) return static_cast<AdvancedLabel*>(child);
    return nullptr;
}

// --- Table ---

Table::Table()
{
    AddTypeId(kTableTypeId);
    cell_layout = &rowLayout_;
    auto headers = std::make_unique<Frame>();
    // The copy constructor finds these frames by name, so the three names set here must match the
    // ones it looks up.
    headers->SetName(L"columnHeadersFrame");
    columnHeadersFrame_ = headers.get();
    Children().Append(headers.release());
    auto body = std::make_unique<Frame>();
    body->SetName(L"bodyFrame");
    bodyFrame_ = body.get();
    Children().Append(body.release());
    auto header = std::make_unique<TableRow>();
    header->SetName(L"headerRow");
    headerRow_ = header.get();
    columnHeadersFrame_->Children().Append(header.release());
}

Table::Table(const Table& source)
    : ScrollableFrame(source),
      row_height(source.row_height),
      header_height(source.header_height),
      column_border(source.column_border),
      draw_column_borders(source.draw_column_borders),
      columns_(source.columns_)
{
    // rowLayout_ is bound to the table that holds it, so the copy must point cell_layout at its
    // own and not at the source's.
    cell_layout = &rowLayout_;
    columnHeadersFrame_ = dynamic_cast<Frame*>(Children().FindByName(L"columnHeadersFrame"));
    bodyFrame_ = dynamic_cast<Frame*>(Children().FindByName(L"bodyFrame"));
    if (columnHeadersFrame_) headerRow_ = dynamic_cast<TableRow*>(columnHeadersFrame_->FindChildByPath(L"headerRow"));
    // The pointers are taken from the copied children in child order; rows of a class with another
    // type id would not be listed.
    if (bodyFrame_)
        for (Control* child : bodyFrame_->Children().List())
            if (child->GetTypeId() == kTableRowTypeId) rows_.push_back(static_cast<TableRow*>(child));
}

Table::~Table() = default;

TableRow& Table::Row(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= rows_.size())
        throw std::out_of_range("table: no row " + std::to_string(index));
    return *rows_[static_cast<size_t>(index)];
}

const TableColumn& Table::Column(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= columns_.size())
        throw std::out_of_range("table: no column " + std::to_string(index));
    return columns_[static_cast<size_t>(index)];
}

int32_t Table::AddColumn(const std::wstring& name, float width)
{
    // The count before the push is both the new column's position and its cell index. AddCell
    // appends to the rows and the header alike, so cell n belongs to column n.
    const int32_t count = static_cast<int32_t>(columns_.size());
    columns_.push_back({name, width, kTableAlignLeft, count});
    for (TableRow* row : rows_) row->AddCell(width);
    auto label = std::make_unique<AdvancedLabel>();
    // LayoutHeader looks the label up by this name and gives it the cell's size, which is why
    // automatic sizing is switched off.
    label->SetName(L"label");
    label->SetAutoSize(false, false);
    label->SetText(name);
    headerRow_->AddCell(width);
    headerRow_->Cells().back()->Children().Append(label.release());
    // The hook runs once the rows and the header have the new cell, so an override can reach it.
    OnColumnAdded();
    return count;
}

int32_t Table::FindColumn(const std::wstring& name) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

void Table::SetColumnWidth(int32_t index, float width)
{
    // Called only for its range check, which throws before anything is changed.
    Column(index);
    columns_[static_cast<size_t>(index)].width = width;
    auto resize = [&](TableRow& row) {
        if (static_cast<size_t>(index) >= row.cells_.size()) return;
        row.cells_[static_cast<size_t>(index)]->SetWidth(width);
        // Cells to the right must move too: with widths 50 and 30, widening the first to 80 shifts
        // the second from x 51 to 81.
        row.PositionCells();
    };
    for (TableRow* row : rows_) resize(*row);
    resize(*headerRow_);
}

void Table::LayoutHeader()
{
    if (!columnHeadersFrame_ || !bodyFrame_ || !headerRow_) return;
    // y0 becomes the top of the body. With a border image 4 high and a visible header of height
    // 200 at y 0 the body starts at 204; with the header hidden it starts at 4.
    float y0 = draw_column_borders ? column_border.images[1].Height() : 0.0f;
    if (columnHeadersFrame_->IsVisible()) {
        columnHeadersFrame_->SetSize(GetWidth(), header_height);
        y0 += columnHeadersFrame_->GetY() + columnHeadersFrame_->GetHeight();
    }
    // The row is sized before the labels are, because its cells follow its height through
    // OnOwnResize and the labels then copy the cell sizes.
    headerRow_->SetSize(columnHeadersFrame_->GetSize());
    const std::vector<Frame*>& cells = headerRow_->Cells();
    for (size_t i = 0; i < columns_.size() && i < cells.size(); ++i) {
        Control* label = cells[i]->Children().FindByName(L"label");
        if (!label) continue;
        label->SetSize(cells[i]->GetSize());
        if (columns_[i].alignment != kTableAlignNone) Anchor(*label, columns_[i].alignment);
    }
    bodyFrame_->SetWidth(GetWidth());
    bodyFrame_->SetPosition(0.0f, y0);
}

void Table::AlignCell(const TableRow& row, const TableColumn& column, bool skipNone) const
{
    // With skipNone set, contents of an unaligned column keep the anchors their owner gave them;
    // without it they would be set to kAnchorNone.
    if (skipNone && column.alignment == kTableAlignNone) return;
    if (column.index < 0 || static_cast<size_t>(column.index) >= row.cells_.size()) return;
    for (Control* child : row.cells_[static_cast<size_t>(column.index)]->Children().List())
        Anchor(*child, column.alignment);
}

void Table::UpdateBodyHeight()
{
    if (!bodyFrame_) return;
    // Hidden rows take no space and keep their old y. Three rows of height 100 with the middle one
    // hidden sit at 0 and 100, and the body becomes 200 high. With no visible row the height is 0.
    float y = 0.0f, bottom = 0.0f;
    for (TableRow* row : rows_) {
        if (row->IsVisible()) {
            row->SetY(y);
            y += row->GetHeight();
            bottom = row->GetY() + row->GetHeight();
        }
        // Hidden rows are aligned as well, and contents added to a cell since the last pass get
        // their anchor here.
        for (const TableColumn& column : columns_) AlignCell(*row, column, true);
    }
    bodyFrame_->SetHeight(bottom);
}

TableRow* Table::AddRow()
{
    auto created = std::make_unique<TableRow>();
    TableRow* row = created.get();
    bodyFrame_->Children().Append(created.release());
    row->table_ = this;
    // The size is set before the cells are added because AddCell copies the row's height. The
    // width leaves room for the vertical scroll bar.
    row->SetSize(GetWidth() - VerticalBar()->GetWidth(), row_height);
    for (const TableColumn& column : columns_) row->AddCell(column.width);
    rows_.push_back(row);
    SetItemCounts(0, static_cast<int32_t>(rows_.size()));
    UpdateBodyHeight();
    // The hook runs last, when the row is listed, stacked and has its cells.
    OnRowAdded(row);
    return row;
}

void Table::RemoveRow(int32_t index)
{
    // Row throws on a bad index, so nothing has changed by then.
    TableRow& row = Row(index);
    SetItemCounts(0, static_cast<int32_t>(rows_.size()) - 1);
    row.table_ = nullptr;
    bodyFrame_->Children().Remove(&row);
    // Once the body has let go of the row, this pointer owns it until the function returns.
    // OnRowRemoved can therefore still read the row, but must not keep the pointer, and GetIndex
    // already gives -1.
    std::unique_ptr<TableRow> removed(&row);
    rows_.erase(rows_.begin() + index);
    UpdateBodyHeight();
    OnRowRemoved(&row);
}

void Table::HideRow(int32_t index)
{
    TableRow& row = Row(index);
    // Hiding a hidden row must not lower the scroll count a second time; ShowRow has the matching
    // guard.
    if (!row.IsVisible()) return;
    row.SetVisible(false);
    SetItemCounts(0, ScrollableFrame::RowCount() - 1);
    UpdateBodyHeight();
}

void Table::ShowRow(int32_t index)
{
    TableRow& row = Row(index);
    if (row.IsVisible()) return;
    row.SetVisible(true);
    SetItemCounts(0, ScrollableFrame::RowCount() + 1);
    UpdateBodyHeight();
}

AdvancedLabel* Table::SetCellText(int32_t column, int32_t row, const std::wstring& text)
{
    const TableColumn& where = Column(column);
    TableRow& target = Row(row);
    // The column exists in the table at this point, but the row may still hold fewer cells. The
    // checks come before the label is created, so a failure leaves the cell as it was.
    if (static_cast<size_t>(column) >= target.cells_.size())
        throw std::out_of_range("table: row " + std::to_string(row) + " has no cell " + std::to_string(column));
    auto label = std::make_unique<AdvancedLabel>();
    AdvancedLabel* raw = label.get();
    target.cells_[static_cast<size_t>(column)]->Children().Append(label.release());
    raw->SetText(text);
    Anchor(*raw, where.alignment);
    return raw;
}

AdvancedLabel* Table::GetCellLabel(int32_t row, int32_t column) const
{
    Column(column);
    return Row(row).GetCellLabel(column);
}

void Table::Clear()
{
    SetItemCounts(0, 0);
    // Destroying the rows leaves dangling pointers in rows_ until the next line empties it.
    // OnRowRemoved is not called for these rows.
    bodyFrame_->Children().DeleteAllOfType(kAnyControlType, true);
    rows_.clear();
    bodyFrame_->SetHeight(0.0f);
}

RectF Table::GetCellRect(uint32_t, uint32_t row) const
{
    // Only visible rows are counted: with rows A, hidden B and C, row 1 is C. The rectangle spans
    // the whole row, whichever column is asked for.
    uint32_t visible = 0;
    for (const TableRow* candidate : rows_) {
        if (!candidate->IsVisible()) continue;
        if (visible++ == row) {
            const float x = candidate->GetX(), y = candidate->GetY();
            return {x, y, x + candidate->GetWidth(), y + candidate->GetHeight()};
        }
    }
    return {};
}

void Table::DrawBorder(const DrawContext& context)
{
    ScrollableFrame::DrawBorder(context);
    if (!draw_column_borders || columns_.empty()) return;
    // One flag decides both the push and the pop, so the batch state stays balanced.
    const bool tinted = column_border.tint != 0 && context.batch;
    if (tinted) context.batch->PushState(column_border.tint);
    float left = 0.0f;
    for (size_t i = 0; i < columns_.size(); ++i) {
        // The last column's border stretches to the table's right edge: widths 50 and 30 in a
        // table 200 wide give boxes 0 to 50 and 50 to 200.
        const float right = i + 1 == columns_.size() ? GetWidth() : left + columns_[i].width;
        DrawBorderImages({left, 0.0f, right, GetHeight()}, context, column_border.images, false);
        left += columns_[i].width;
    }
    if (tinted) context.batch->PopState();
}

void Table::OnResized()
{
    ScrollableFrame::OnResized();
    LayoutHeader();
    UpdateBodyHeight();
}

void Table::OnScreenResized(ScreenSize size)
{
    ScrollableFrame::OnScreenResized(size);
    LayoutHeader();
    UpdateBodyHeight();
}

void Table::OnChildLayoutChanged(Control* child)
{
    ScrollableFrame::OnChildLayoutChanged(child);
    // A row that changes size or visibility shifts the rows below it, so the stack is rebuilt.
    if (child && child->GetTypeId() == kTableRowTypeId) UpdateBodyHeight();
}

int32_t IndexOfInt(const std::vector<int32_t>& values, int32_t value)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace UI
