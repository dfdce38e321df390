// The options grid of the tabs.
#include "settings/options/OptionsTable.h"

#include "settings/options/OptionsUi.h"
#include "ui/controls/Label.h"

#include <algorithm>

namespace Settings {

namespace {

// These names are the keys by which columns are found again, so AddColumn and FindColumn must use
// the same constants. The header that would show them is hidden.
constexpr const wchar_t* kDescription = L"Description";
constexpr const wchar_t* kVariables = L"Variables";

UI::FontDescription RowFont()
{
    return ConstantFont(L"$fontName", L"$globalFontSizeNormal");
}

// Gives null for a negative row, a row past the end, an absent column or a row with too few cells.
// In a table of 3 rows, -1 and 3 both give null. The sign is tested before the cast, which would
// turn -1 into a huge index.
UI::Frame* Cell(const OptionsTable& table, int32_t row, const wchar_t* column)
{
    const int32_t index = table.FindColumn(column);
    if (row < 0 || static_cast<size_t>(row) >= table.Rows().size() || index < 0) return nullptr;
    const std::vector<UI::Frame*>& cells = table.Rows()[static_cast<size_t>(row)]->Cells();
    return static_cast<size_t>(index) < cells.size() ? cells[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

float OptionButtonHeight()
{
    return ConstantNumber(L"$buttonHeight");
}

// Rows are 10 units taller than a button: a button height of 40 gives rows of 50. The header is
// hidden but still laid out, and laid out again once the columns exist.
OptionsTable* BuildOptionsTable(UI::Frame& tab)
{
    const float rowHeight = OptionButtonHeight() + 10.0f;
    OptionsTable* table = AddNew<UI::Table>(tab);
    if (table->GetName() != L"OptionsTable") table->SetName(L"OptionsTable");
    table->row_height = rowHeight;
    table->ColumnHeadersFrame()->SetVisible(false);
    table->LayoutHeader();
    table->SetFont(RowFont());
    table->SetForegroundColour(ConstantColour(L"$globalTextColour"));
    table->horizontal_policy = UI::kScrollbarOff;
    table->vertical_policy = UI::kScrollbarAsNeeded;
    table->SetAutoSize(false, false);
    table->SetAutoSpan(true, true);
    table->SetMargin(kOptionInset, kOptionInset, kOptionInset, kOptionInset);
    table->SetBorder(UI::MakeFrameBorder(BorderNames(L"Border2")));
    table->SetBorderPosition(UI::kBorderOutside);
    table->AddColumn(kDescription, kDescriptionWidth);
    table->AddColumn(kVariables, kVariablesWidth);
    // Must follow AddColumn: a column that is not found would give a negative index here.
    // Alignment is turned off because SetOptionDescription places its label itself.
    table->Columns()[static_cast<size_t>(table->FindColumn(kDescription))].alignment = UI::kTableAlignNone;
    table->LayoutHeader();
    table->UpdateBodyHeight();
    return table;
}

// Turns the new row's pointer into its index, which is what the other functions here take to
// address a row.
int32_t AddOptionRow(OptionsTable& table)
{
    UI::TableRow* row = table.AddRow();
    const std::vector<UI::TableRow*>& rows = table.Rows();
    const auto found = std::find(rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : static_cast<int32_t>(found - rows.begin());
}

int32_t OptionRowCount(const OptionsTable& table)
{
    return static_cast<int32_t>(table.Rows().size());
}

UI::AdvancedLabel* SetOptionDescription(OptionsTable& table, const std::wstring& text, int32_t row, uint32_t colour)
{
    // Checked before the text is set, so a bad row or column leaves the table alone and returns
    // null.
    if (!Cell(table, row, kDescription)) return nullptr;
    UI::AdvancedLabel* label = table.SetCellText(table.FindColumn(kDescription), row, text);
    label->SetForegroundColour(colour);
    label->SetHorizontalAnchor(UI::kAnchorInsideLeft, kOptionInset);
    label->CentreVertically();
    return label;
}

UI::AdvancedLabel* SetOptionDescription(OptionsTable& table, const std::wstring& text, int32_t row)
{
    return SetOptionDescription(table, text, row, ConstantColour(L"$globalLabelTextColour"));
}

// Takes ownership either way: when the cell does not exist, the control is destroyed on return, so
// a caller's raw pointer to it is valid only if the result is not null.
UI::Control* PlaceOptionControlBase(OptionsTable& table, std::unique_ptr<UI::Control> control, int32_t row)
{
    UI::Frame* cell = Cell(table, row, kVariables);
    if (!cell) return nullptr;
    cell->SetPropagateProperties(false);
    UI::Control* placed = AddChild(*cell, std::move(control));
    placed->SetFont(RowFont());
    placed->CentreVertically();
    return placed;
}

// Returns the cell's first child, so a second control placed in the same row would not be found
// here.
UI::Control* OptionControl(const OptionsTable& table, int32_t row)
{
    UI::Frame* cell = Cell(table, row, kVariables);
    return cell && cell->Children().Count() > 0 ? cell->Children().At(0) : nullptr;
}

UI::AdvancedLabel* OptionDescription(const OptionsTable& table, int32_t row)
{
    // GetCellLabel takes the row first and the column second, the reverse of SetCellText above.
    // Both are integers, so a swap would still compile.
    return Cell(table, row, kDescription) ? table.GetCellLabel(row, table.FindColumn(kDescription)) : nullptr;
}

}  // namespace Settings
