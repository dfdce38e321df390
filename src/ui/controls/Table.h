// Table: a scrollable grid of rows under a row of column headers, built in code. Each
// column has a name, a width and an alignment; each row is a TableRow holding one cell
// frame per column, and a cell shows whatever the caller puts in it (as a rule a label
// from SetCellText). The table stacks its visible rows, keeps every row's cells at the
// column widths, aligns what the cells hold and scrolls row by row.
#pragma once

#include "ui/controls/Label.h"
#include "ui/controls/ScrollableFrame.h"

#include <string>
#include <vector>

namespace UI {

class Table;

// Column alignment: the horizontal anchor given to what the column's cells hold.
enum TableAlignment : int32_t {
    kTableAlignLeft = 0,
    kTableAlignCentre = 1,
    kTableAlignRight = 2,
    // The cell contents keep their own anchors.
    kTableAlignNone = 3,
};

struct TableColumn {
    std::wstring name;
    float width = 0.0f;
    int32_t alignment = kTableAlignLeft;
    // The cell of each row that belongs to the column.
    int32_t index = 0;
};

// One row of cells; the header row and the data rows are the same class.
class TableRow : public Frame {
public:
    TableRow();
    ~TableRow() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new TableRow(*this)); }

    // A plain frame of the width at the row's height, appended as the last cell.
    void AddCell(float width);
    // Cells left to right, one unit apart; an anchored cell keeps its x.
    void PositionCells();
    // The position in the owning table's rows, -1 without a table or when not found.
    int32_t GetIndex() const;
    // The first child of the cell that is exactly an AdvancedLabel, or null.
    AdvancedLabel* GetCellLabel(int32_t column) const;

    const std::vector<Frame*>& Cells() const { return cells_; }
    Table* GetTable() const { return table_; }

protected:
    TableRow(const TableRow& source);

private:
    friend class Table;
    void OnOwnResize(Control*);

    Table* table_ = nullptr;
    std::vector<Frame*> cells_;
};

class Table : public ScrollableFrame {
public:
    Table();
    ~Table() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new Table(*this)); }
    void DrawBorder(const DrawContext& context) override;
    void OnResized() override;
    void OnScreenResized(ScreenSize size) override;
    void OnChildLayoutChanged(Control* child) override;

    // Hooks for tables that keep something per column or row.
    virtual void OnColumnAdded() {}
    virtual void OnRowAdded(TableRow*) {}
    virtual void OnRowRemoved(TableRow*) {}

    // Appends a column and returns its index; every row and the header get a cell.
    int32_t AddColumn(const std::wstring& name, float width);
    // Exact (case-sensitive) name; -1 when there is none.
    int32_t FindColumn(const std::wstring& name) const;
    void SetColumnWidth(int32_t index, float width);
    // Places the header and the body; callers run it after changing the header's height,
    // visibility, the column borders or an alignment.
    void LayoutHeader();
    // Stacks the visible rows, re-applies the column alignments and sizes the body.
    void UpdateBodyHeight();
    TableRow* AddRow();
    // Takes the row out and destroys it.
    void RemoveRow(int32_t index);
    void HideRow(int32_t index);
    void ShowRow(int32_t index);
    // A new label in the cell (what it held stays), aligned as its column says.
    AdvancedLabel* SetCellText(int32_t column, int32_t row, const std::wstring& text);
    AdvancedLabel* GetCellLabel(int32_t row, int32_t column) const;
    // Every row destroyed; the columns and the header stay.
    void Clear();
    // The row-th visible row in body coordinates; empty past the visible rows.
    RectF GetCellRect(uint32_t column, uint32_t row) const;

    std::vector<TableColumn>& Columns() { return columns_; }
    const std::vector<TableColumn>& Columns() const { return columns_; }
    const std::vector<TableRow*>& Rows() const { return rows_; }
    Frame* ColumnHeadersFrame() const { return columnHeadersFrame_; }
    Frame* BodyFrame() const { return bodyFrame_; }
    TableRow* HeaderRow() const { return headerRow_; }

    // Owners write these directly.
    float row_height = 100.0f;
    float header_height = 200.0f;
    FrameBorder column_border;
    bool draw_column_borders = false;

protected:
    Table(const Table& source);

private:
    TableRow& Row(int32_t index) const;
    const TableColumn& Column(int32_t index) const;
    // The column's alignment as the anchor of every child of the row's cell.
    void AlignCell(const TableRow& row, const TableColumn& column, bool skipNone) const;

    OwnerCellLayout<Table> rowLayout_{*this};
    Frame* columnHeadersFrame_ = nullptr;
    Frame* bodyFrame_ = nullptr;
    TableRow* headerRow_ = nullptr;
    std::vector<TableRow*> rows_;
    std::vector<TableColumn> columns_;
};

// The first position of the value, or -1.
int32_t IndexOfInt(const std::vector<int32_t>& values, int32_t value);

}  // namespace UI
