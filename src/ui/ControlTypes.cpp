// The control type names and NewControl.
#include "ui/ControlTypes.h"

#include "app/Strings.h"
#include "ui/Frame.h"
#include "ui/controls/AdvancedTextBox.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/ControlListBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/controls/ProgressBar.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Slider.h"
#include "ui/controls/TextBox.h"

#include <stdexcept>

namespace UI {

// The index is the type id, so the order must match the constants in ControlTypes.h: entry 5 is
// Frame and kFrameTypeId is 5. Moving an entry changes what ControlTypeId returns for its name.
const std::array<std::wstring_view, kControlTypeNameCount> ControlTypeNames = {
    L"Button",         L"ImageButton",    L"CheckBox",        L"ComboBox",
    L"ControlListBox", L"Frame",          L"CollapsableFrame", L"ScrollableFrame",
    L"Picture",        L"Label",          L"AdvancedLabel",   L"ListBox",
    L"RadioButton",    L"Scrollbar",      L"Slider",          L"TextBox",
    L"AdvancedTextBox", L"ProgressBar",   L"Popup",           L"ContextMenu",
    L"Item",           L"ItemFlask",      L"ItemContainer",   L"GameCursor",
    L"MessageList",    L"Message",        L"TableRow",        L"Table",
    L"NodeList",       L"TreeView",       L"TabContainerItemPopup", L"WorldObjectPopup",
    L"PassiveSkillButton",
};

// Ids outside 0 to 32 give an empty string, and so does kAnyControlType, which is 35.
std::wstring ControlTypeName(int32_t typeId)
{
    if (typeId < 0 || typeId >= kControlTypeNameCount) return {};
    return std::wstring(ControlTypeNames[static_cast<size_t>(typeId)]);
}

// An unknown or differently cased name is not reported as an error: it yields kAnyControlType, so
// a caller that needs one exact type has to check for that value.
int32_t ControlTypeId(std::wstring_view name)
{
    for (int32_t id = 0; id < kControlTypeNameCount; ++id)
        if (ControlTypeNames[static_cast<size_t>(id)] == name) return id;
    return kAnyControlType;
}

namespace {

template <class T> std::unique_ptr<Control> Make()
{
    return std::make_unique<T>();
}

// Button and ImageButton share one class, and the constructor's flag tells them apart.
std::unique_ptr<Control> MakeButton()
{
    return std::make_unique<Button>(true);
}

std::unique_ptr<Control> MakeImageButton()
{
    return std::make_unique<Button>(false);
}

// The types NewControl makes; the standard controls add their rows as they are built.
struct Creatable {
    int32_t typeId;
    std::unique_ptr<Control> (*make)();
};
// Rows are found by id, so their order does not matter. An id may have a name and yet no row, as
// kCollapsableFrameTypeId and kContextMenuTypeId do.
constexpr Creatable kCreatable[] = {
    {kFrameTypeId, &Make<Frame>},
    {kButtonTypeId, &MakeButton},
    {kImageButtonTypeId, &MakeImageButton},
    {kCheckBoxTypeId, &Make<CheckBox>},
    {kPictureTypeId, &Make<Picture>},
    {kLabelTypeId, &Make<Label>},
    {kAdvancedLabelTypeId, &Make<AdvancedLabel>},
    {kRadioButtonTypeId, &Make<RadioButton>},
    {kScrollbarTypeId, &Make<Scrollbar>},
    {kScrollableFrameTypeId, &Make<ScrollableFrame>},
    {kTextBoxTypeId, &Make<TextBox>},
    {kAdvancedTextBoxTypeId, &Make<AdvancedTextBox>},
    {kSliderTypeId, &Make<Slider>},
    {kProgressBarTypeId, &Make<ProgressBar>},
    {kPopupTypeId, &Make<Popup>},
    {kComboBoxTypeId, &Make<ComboBox>},
    {kListBoxTypeId, &Make<ListBox>},
    {kControlListBoxTypeId, &Make<ControlListBox>},
};

}  // namespace

// The caller owns the result. NewControl(6) finds no row and throws "Cannot instantiate
// CollapsableFrame using NewControl()"; for an id without a name, the message has an empty place
// there.
std::unique_ptr<Control> NewControl(int32_t typeId)
{
    for (const Creatable& row : kCreatable)
        if (row.typeId == typeId) return row.make();
    throw std::logic_error("Cannot instantiate " + Utility::NarrowString(ControlTypeName(typeId)) +
                           " using NewControl()");
}

}  // namespace UI
