// The two-column grid of the Graphics, Sound and UI tabs: one row per setting, its name
// in the "Description" column (427 wide) and its control in the "Variables" column (437
// wide), rows "$buttonHeight" + 10 high, controls 427 wide.
#pragma once

#include "ui/controls/Table.h"

#include <cstdint>
#include <memory>
#include <string>

namespace UI {
class AdvancedLabel;
}

namespace Settings {

using OptionsTable = UI::Table;

inline constexpr float kDescriptionWidth = 427.0f;
inline constexpr float kVariablesWidth = 437.0f;
inline constexpr float kOptionInset = 10.0f;
// The width of the combo boxes, sliders and buttons of the "Variables" column.
inline constexpr float kOptionControlWidth = kVariablesWidth - kOptionInset;

// "$buttonHeight" (0 when missing).
float OptionButtonHeight();

// Creates the table named "OptionsTable" as the tab's child.
OptionsTable* BuildOptionsTable(UI::Frame& tab);
// Appends a row and returns its index.
int32_t AddOptionRow(OptionsTable& table);
int32_t OptionRowCount(const OptionsTable& table);
// The text as the row's description, anchored 10 from the left and centred vertically.
UI::AdvancedLabel* SetOptionDescription(OptionsTable& table, const std::wstring& text, int32_t row, uint32_t colour);
// The form every tab uses: the colour "$globalLabelTextColour".
UI::AdvancedLabel* SetOptionDescription(OptionsTable& table, const std::wstring& text, int32_t row);
// Puts the control into the row's "Variables" cell with the row font, centred vertically.
template <class T>
T* PlaceOptionControl(OptionsTable& table, std::unique_ptr<T> control, int32_t row);
UI::Control* PlaceOptionControlBase(OptionsTable& table, std::unique_ptr<UI::Control> control, int32_t row);

template <class T>
T* PlaceOptionControl(OptionsTable& table, std::unique_ptr<T> control, int32_t row)
{
    return static_cast<T*>(PlaceOptionControlBase(table, std::move(control), row));
}

// The control placed in the row's "Variables" cell; null when there is none.
UI::Control* OptionControl(const OptionsTable& table, int32_t row);
// The label of the row's "Description" cell; null when there is none.
UI::AdvancedLabel* OptionDescription(const OptionsTable& table, int32_t row);

}  // namespace Settings
