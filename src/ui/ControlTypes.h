// Control type ids and their names, and creating a control from its type id.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace UI {

class Control;

// Ids of the classes built so far; later classes add theirs under the table's names.
constexpr int32_t kButtonTypeId = 0;
constexpr int32_t kImageButtonTypeId = 1;
constexpr int32_t kCheckBoxTypeId = 2;
constexpr int32_t kComboBoxTypeId = 3;
constexpr int32_t kControlListBoxTypeId = 4;
constexpr int32_t kFrameTypeId = 5;
constexpr int32_t kCollapsableFrameTypeId = 6;
constexpr int32_t kScrollableFrameTypeId = 7;
constexpr int32_t kPictureTypeId = 8;
constexpr int32_t kLabelTypeId = 9;
constexpr int32_t kAdvancedLabelTypeId = 10;
constexpr int32_t kListBoxTypeId = 11;
constexpr int32_t kRadioButtonTypeId = 12;
constexpr int32_t kScrollbarTypeId = 13;
constexpr int32_t kSliderTypeId = 14;
constexpr int32_t kTextBoxTypeId = 15;
constexpr int32_t kAdvancedTextBoxTypeId = 16;
constexpr int32_t kProgressBarTypeId = 17;
constexpr int32_t kPopupTypeId = 18;
constexpr int32_t kContextMenuTypeId = 19;
// The id of no name in the table, which selects every control type.
constexpr int32_t kAnyControlType = 35;

constexpr int32_t kControlTypeNameCount = 33;
extern const std::array<std::wstring_view, kControlTypeNameCount> ControlTypeNames;

// The name of an id, empty for an id without one.
std::wstring ControlTypeName(int32_t typeId);
// The id of a name (exact case), or the any-type id when no name matches.
int32_t ControlTypeId(std::wstring_view name);

// A new control of the type, without parent or root. Types that cannot be made this
// way throw std::logic_error "Cannot instantiate <name> using NewControl()".
std::unique_ptr<Control> NewControl(int32_t typeId);

}  // namespace UI
