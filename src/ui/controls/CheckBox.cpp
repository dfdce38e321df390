// Check boxes and radio buttons: the box art, the toggle by click or space, and radio
// groups among siblings.
#include "ui/controls/CheckBox.h"

#include "ui/ControlTypes.h"
#include "ui/UIRoot.h"

namespace UI {

namespace {

// Runs two-state toggles in which a press arms the control and the matching release flips it. A
// left mouse press takes the capture so that the release arrives here even outside the control,
// and a release toggles nothing unless the state is still pressed. A check box then goes through
// SetChecked, which plays the sound and raises the event; a radio button unchecks its group first
// and raises its own event without a sound. Drawing takes its size from the box worked out in
// OnAnchored.
constexpr int32_t kSpaceKey = 0x20;

}  // namespace

// --- CheckBox ---

CheckBox::CheckBox() : ButtonBase(false)
{
    AddTypeId(kCheckBoxTypeId);
    SetBoxImages(L"Art/2DArt/UIImages/Buttons/CheckBoxUnchecked", L"Art/2DArt/UIImages/Buttons/CheckBoxChecked");
    SetMaxSize(checked_.Width(), checked_.Height());
}

CheckBox::CheckBox(const CheckBox& source)
    : ButtonBase(source), unchecked_(source.unchecked_), checked_(source.checked_), box_(source.box_)
{
    // The flag still has its initial false here, so a checked source sets it, and passing false
    // for notify keeps cloning silent and free of events.
    SetChecked(source.checked, false);
}

CheckBox::~CheckBox() = default;

std::unique_ptr<Control> CheckBox::Clone() const
{
    return std::unique_ptr<Control>(new CheckBox(*this));
}

void CheckBox::SetBoxImages(const std::wstring& unchecked, const std::wstring& checkedName)
{
    unchecked_ = GetImageReference(unchecked);
    checked_ = GetImageReference(checkedName);
}

void CheckBox::SetChecked(bool value, bool notify)
{
    if (value == checked) return;
    checked = value;
    if (!notify) return;
    PlayClickSound(release_sound);
    OnCheckedChanged();
}

void CheckBox::OnAnchored()
{
    ButtonBase::OnAnchored();
    const PointF at = GetScreenPosition();
    const float w = GetWidth(), h = GetHeight();
    // The edges are truncated, not the size, so the box lands on whole pixels. At y 5.5 with
    // height 16.7 the top is 5 and the bottom 22, a side of 17; with left 10 the right edge then
    // becomes 27, whatever the control's width.
    box_ = {static_cast<float>(static_cast<int32_t>(at.x)), static_cast<float>(static_cast<int32_t>(at.y)),
            static_cast<float>(static_cast<int32_t>(at.x + w)), static_cast<float>(static_cast<int32_t>(at.y + h))};
    box_.right = box_.left + (box_.bottom - box_.top);
}

void CheckBox::DrawBorder(const DrawContext& context)
{
    const float w = box_.right - box_.left, h = box_.bottom - box_.top;
    DrawImageSized(unchecked_, context, 0.0f, 0.0f, w, h);
    if (checked) DrawImageSized(checked_, context, 0.0f, 0.0f, w, h);
}

void CheckBox::Press(MouseEvent& event)
{
    if (!IsShownOnScreen() || event.button != kMouseLeft || !ContainsPoint(event.window.x, event.window.y)) return;
    SetState(kButtonPressed);
    if (UIRoot* root = GetRoot()) {
        root->SetCapture(this);
        if (!HasFocus()) root->SetFocus(this);
    }
    event.handled = true;
}

void CheckBox::OnMouseDown(MouseEvent& event)
{
    MouseDown.Invoke(this, &event);
    Press(event);
}

void CheckBox::OnMouseUp(MouseEvent& event)
{
    // Goes past ClickableFrame's handler, which would play the release sound and raise a click of
    // its own before the toggle below.
    Control::OnMouseUp(event);
    if (event.button != kMouseLeft || GetState() != kButtonPressed || !IsShownOnScreen()) return;
    EndOwnCapture();
    if (ContainsPoint(event.window.x, event.window.y)) {
        SetState(kButtonHover);
        SetChecked(!checked, true);
    } else {
        SetState(kButtonNormal);
    }
    event.handled = true;
}

void CheckBox::OnKeyDown(KeyEvent& event)
{
    // Raises the event directly because the inherited handler would also take Enter as a press;
    // here space alone arms the toggle.
    KeyDown.Invoke(this, &event);
    if (event.key != kSpaceKey || !IsShownOnScreen()) return;
    SetState(kButtonPressed);
    event.handled = true;
}

void CheckBox::OnKeyUp(KeyEvent& event)
{
    Control::OnKeyUp(event);
    if (event.key != kSpaceKey || !IsShownOnScreen() || GetState() != kButtonPressed) return;
    SetState(kButtonNormal);
    SetChecked(!checked, true);
    event.handled = true;
}

// --- RadioButton ---

RadioButton::RadioButton()
{
    AddTypeId(kRadioButtonTypeId);
    SetBoxImages(L"imgRadioButtonBox", L"imgRadioButtonCheck");
}

RadioButton::RadioButton(const RadioButton& source) : CheckBox(source), group_(source.group_) {}

RadioButton::~RadioButton() = default;

std::unique_ptr<Control> RadioButton::Clone() const
{
    return std::unique_ptr<Control>(new RadioButton(*this));
}

void RadioButton::SetCheckedInGroup(bool value, bool exclusive)
{
    // UncheckGroup comes back into this method with both flags false, so the recursion stops after
    // one level.
    if (value && exclusive) UncheckGroup();
    checked = value;
    OnCheckedChanged();
}

void RadioButton::UncheckGroup()
{
    Control* parent = GetParent();
    if (!parent && GetRoot()) parent = GetRoot()->GetRootFrame();
    if (!parent) return;
    // A handler may change the children: go by a copy, skipping any that left.
    const std::vector<Control*> children = parent->Children().List();
    for (Control* child : children) {
        if (child->GetParent() != parent || child->GetTypeId() != kRadioButtonTypeId) continue;
        auto* radio = static_cast<RadioButton*>(child);
        if (radio->group_ == group_) radio->SetCheckedInGroup(false, false);
    }
}

void RadioButton::Toggle()
{
    // The group includes this button, so its flag is already false when it is flipped and clicking
    // a checked radio button leaves it checked. With A checked and B clicked, A and B both report
    // unchecked, then B reports checked.
    UncheckGroup();
    checked = !checked;
    OnCheckedChanged();
}

void RadioButton::OnMouseDown(MouseEvent& event)
{
    if (!IsEnabled()) return;
    Press(event);
}

void RadioButton::OnMouseUp(MouseEvent& event)
{
    if (!IsEnabled() || !IsShownOnScreen() || event.button != kMouseLeft || GetState() != kButtonPressed) return;
    EndOwnCapture();
    if (ContainsPoint(event.window.x, event.window.y)) {
        SetState(kButtonHover);
        Toggle();
    }
    SetState(kButtonNormal);
    event.handled = true;
}

void RadioButton::OnKeyDown(KeyEvent& event)
{
    if (!IsEnabled() || !IsShownOnScreen() || event.key != kSpaceKey) return;
    SetState(kButtonPressed);
    event.handled = true;
}

void RadioButton::OnKeyUp(KeyEvent& event)
{
    if (!IsEnabled() || !IsShownOnScreen() || event.key != kSpaceKey) return;
    if (GetState() == kButtonPressed) {
        SetState(kButtonNormal);
        Toggle();
    }
    event.handled = true;
}

}  // namespace UI
