// The split stack window.
#include "ingameui/windows/TickDialog.h"

#include "ingameui/windows/InGameWindow.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"
#include "ui/controls/Slider.h"

#include <algorithm>
#include <string>

namespace UI {

// Builds a box with a slider, two labels and a tick button on a screen-sized frame, and turns the
// slider's value into a stack split. Open stores the ids and the stack size that Confirm and
// RefreshLabels use later, so it has to run before a split is confirmed. The slider holds the only
// copy of the amount: its changes rewrite both labels, and Confirm reads it through Amount. The
// tick button and Enter both end in Confirm, while a press outside the box hides the window
// without sending.
TickDialog::TickDialog()
{
    SetScaleMode(kScaleBoth);
    const UIManager& manager = GetUIManager();
    SetSize(static_cast<float>(manager.BaseWidth()), static_cast<float>(manager.BaseHeight()));
    SetMouseEnabled(true);

    Frame* box = box_ = AppendNew<Frame>(*this);
    box->SetName(L"box");
    box->SetSize(kBoxWidth, kBoxHeight);
    box->SetBackgroundDisplayType(kBackgroundTile);
    box->SetBackgroundImage(GetImageReference(UiArt(L"Background1")));
    box->SetForegroundColour(kBoxColour);
    box->SetFont(GlobalUiFont());
    box->SetBorder(MakeInGameBorder());
    box->SetMouseEnabled(true);
    box->SetAcceptsFocus(true);

    Label* remainder = remainderLabel_ = AppendNew<Label>(*box_);
    remainder->SetName(L"remainder");
    remainder->SetPosition(15.0f, 27.0f);
    Label* amount = amountLabel_ = AppendNew<Label>(*box_);
    amount->SetName(L"amount");
    amount->SetPosition(238.0f, 27.0f);

    Slider* slider = slider_ = AppendNew<Slider>(*box_);
    slider->SetName(L"slider");
    slider->SetAcceptsFocus(true);
    slider->SetSize(189.0f, 46.0f);
    slider->SetPosition(44.0f, 28.0f);
    slider->ValueChanged.Add(this, &TickDialog::OnValueChanged);
    slider->KeyDown.Add(this, &TickDialog::OnSliderKey);

    auto made = MakeImageButton(L"tick", L"Buttons/TickNormal", L"Buttons/TickHover", L"Buttons/TickPressed");
    ButtonBase* tick = tickButton_ = made.get();
    box_->Children().Append(made.release());
    // The button sits in the bottom right corner, 2 units clear of the border art: if it were 30
    // wide and the border 10, it would start at 284 - 30 - 10 - 2 = 242.
    const float rightWidth = GetImageReference(UiArt(L"Borders/Border2Right")).Width();
    const float bottomHeight = GetImageReference(UiArt(L"Borders/Border2Bottom")).Height();
    tick->SetPosition(kBoxWidth - tick->GetWidth() - rightWidth - 2.0f,
                      kBoxHeight - tick->GetHeight() - bottomHeight - 2.0f);
    tick->Clicked.Add(this, &TickDialog::OnTickClicked);
}

TickDialog::~TickDialog() = default;

int32_t TickDialog::Amount() const
{
    return slider_->GetValue();
}

void TickDialog::Open(uint32_t inventoryId, uint32_t itemId, uint32_t stackSize)
{
    inventoryId_ = inventoryId;
    itemId_ = itemId;
    stackSize_ = stackSize;
    // The slider counts in signed 32 bits, so a larger stack is capped at 2147483647 instead of
    // turning negative.
    const auto top = static_cast<int32_t>(std::min<uint32_t>(stackSize, INT32_MAX));
    slider_->SetRange(0, top);
    // Starts at 1 but stays in range: a stack of 20 gives 1, an empty one min(1, 0) = 0.
    const int32_t amount = std::max(std::min(1, slider_->maximum), slider_->minimum);
    if (amount != slider_->GetValue()) slider_->SetValue(amount, true);
    SetVisible(true);
    if (Control* parent = GetParent()) parent->Children().MoveToBack(this);
    if (UIRoot* root = slider_->GetRoot()) root->SetFocus(slider_);
    // Needed even when the amount stays the same: going from a stack of 20 to one of 50 can leave
    // it at 1, but the remainder changes from 19 to 49.
    RefreshLabels();
}

void TickDialog::PlaceAt(float x, float y)
{
    PlaceBoxOnScreen(*box_, x, y, true);
}

void TickDialog::RefreshLabels()
{
    // Subtracting in 64 bits keeps very large stacks right: 3000000000 - 1 shows 2999999999.
    const int64_t amount = Amount();
    amountLabel_->SetText(std::to_wstring(amount));
    remainderLabel_->SetText(std::to_wstring(static_cast<int64_t>(stackSize_) - amount));
}

void TickDialog::OnValueChanged()
{
    RefreshLabels();
}

void TickDialog::OnTickClicked(Control*)
{
    Confirm();
}

void TickDialog::Confirm()
{
    const int32_t amount = Amount();
    if (session_ != nullptr && amount != 0)
        session_->SplitStack(inventoryId_, itemId_, static_cast<uint32_t>(amount));
    SetVisible(false);
}

void TickDialog::OnSliderKey(Control*, KeyEvent* event)
{
    if (event == nullptr) return;
    if (event->key == kEnterKey) {
        Confirm();
        event->handled = true;
    } else if (event->key >= kFirstDigitKey && event->key <= kLastDigitKey) {
        // A digit replaces the amount and is not appended to it: key 53 is 5, which a stack of 3
        // cuts to 3.
        const int32_t digit = event->key - kFirstDigitKey;
        const int32_t amount = std::max(std::min(digit, slider_->maximum), slider_->minimum);
        if (amount != slider_->GetValue()) slider_->SetValue(amount, true);
        event->handled = true;
    }
}

void TickDialog::OnMouseDown(MouseEvent& event)
{
    Frame::OnMouseDown(event);
    if (PressInside(*box_, event)) return;
    event.handled = true;
    // Focus is given up only if the slider still has it, so another control that took it keeps it.
    if (UIRoot* root = slider_->GetRoot(); root != nullptr && root->GetFocus() == slider_) root->ClearFocus();
    SetVisible(false);
}

}  // namespace UI
