// The options grid of the tabs.
#include "settings/options/OptionsTable.h"

#include "settings/options/OptionsUi.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/ControlTypes.h"

namespace Settings {

namespace {

constexpr int32_t kDescriptionCell = 0;
constexpr int32_t kVariablesCell = 1;

UI::FontDescription RowFont()
{
    return ConstantFont(L"$fontName", L"$globalFontSizeNormal");
}

UI::Frame* Cell(const OptionsTable& table, int32_t row, int32_t column)
{
    if (row < 0 || row >= table.Children().Count()) return nullptr;
    UI::Control* rowFrame = table.Children().At(row);
    if (column >= rowFrame->Children().Count()) return nullptr;
    return static_cast<UI::Frame*>(rowFrame->Children().At(column));
}

}  // namespace

float OptionButtonHeight()
{
    return ConstantNumber(L"$buttonHeight");
}

OptionsTable* BuildOptionsTable(UI::Frame& tab)
{
    auto table = std::make_unique<UI::VerticalLayout>();
    table->SetName(L"OptionsTable");
    table->SetFont(RowFont());
    table->SetForegroundColour(ConstantColour(L"$globalTextColour"));
    table->SetMargin(kOptionInset, kOptionInset, kOptionInset, kOptionInset);
    table->SetPosition(kOptionInset, kOptionInset);
    table->SetAutoSize(false, true);
    table->SetWidth(kDescriptionWidth + kVariablesWidth);
    table->SetBorder(UI::MakeFrameBorder(
        {L"Art/2DArt/UIImages/Borders/Border2TopLeft", L"Art/2DArt/UIImages/Borders/Border2Top",
         L"Art/2DArt/UIImages/Borders/Border2TopRight", L"Art/2DArt/UIImages/Borders/Border2Left",
         L"Art/2DArt/UIImages/Borders/Border2Right", L"Art/2DArt/UIImages/Borders/Border2BottomLeft",
         L"Art/2DArt/UIImages/Borders/Border2Bottom", L"Art/2DArt/UIImages/Borders/Border2BottomRight"}));
    table->SetBorderPosition(UI::kBorderOutside);
    return AddChild(tab, std::move(table));
}

int32_t AddOptionRow(OptionsTable& table)
{
    const float height = OptionButtonHeight() + 10.0f;
    auto row = std::make_unique<UI::Frame>();
    row->SetSize(kDescriptionWidth + kVariablesWidth, height);
    row->SetPropagateProperties(false);
    float x = 0.0f;
    for (const float width : {kDescriptionWidth, kVariablesWidth}) {
        UI::Frame* cell = AddNew<UI::Frame>(*row);
        cell->SetPosition(x, 0.0f);
        cell->SetSize(width, height);
        cell->SetPropagateProperties(false);
        x += width;
    }
    const int32_t index = table.Children().Count();
    table.Children().Append(row.release());
    return index;
}

int32_t OptionRowCount(const OptionsTable& table)
{
    return table.Children().Count();
}

UI::AdvancedLabel* SetOptionDescription(OptionsTable& table, const std::wstring& text, int32_t row, uint32_t colour)
{
    UI::Frame* cell = Cell(table, row, kDescriptionCell);
    if (!cell) return nullptr;
    cell->Children().DeleteAllOfType(UI::kAnyControlType, true);
    auto label = std::make_unique<UI::AdvancedLabel>();
    label->SetFont(RowFont());
    label->SetAutoSize(true, true);
    label->SetText(text);
    label->SetForegroundColour(colour);
    UI::AdvancedLabel* placed = AddChild(*cell, std::move(label));
    placed->SetHorizontalAnchor(UI::kAnchorInsideLeft, kOptionInset);
    placed->CentreVertically();
    return placed;
}

UI::AdvancedLabel* SetOptionDescription(OptionsTable& table, const std::wstring& text, int32_t row)
{
    return SetOptionDescription(table, text, row, ConstantColour(L"$globalLabelTextColour"));
}

UI::Control* PlaceOptionControlBase(OptionsTable& table, std::unique_ptr<UI::Control> control, int32_t row)
{
    UI::Frame* cell = Cell(table, row, kVariablesCell);
    if (!cell) return nullptr;
    UI::Control* placed = AddChild(*cell, std::move(control));
    placed->SetFont(RowFont());
    placed->CentreVertically();
    return placed;
}

UI::Control* OptionControl(const OptionsTable& table, int32_t row)
{
    UI::Frame* cell = Cell(table, row, kVariablesCell);
    return cell && cell->Children().Count() > 0 ? cell->Children().At(0) : nullptr;
}

UI::AdvancedLabel* OptionDescription(const OptionsTable& table, int32_t row)
{
    UI::Frame* cell = Cell(table, row, kDescriptionCell);
    return cell && cell->Children().Count() > 0 ? static_cast<UI::AdvancedLabel*>(cell->Children().At(0)) : nullptr;
}

}  // namespace Settings
