// The keep-or-revert and discard questions of the options panel.
#include "settings/options/OptionsDialogs.h"

#include "settings/options/OptionsUi.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <cmath>

namespace Settings {

namespace {


// The button's height comes from the $buttonHeight constant, so callers choose a width alone. The
// body takes ownership, and the returned pointer is for naming, placing and wiring the button.
UI::Button* MakeButton(UI::Frame& body, const std::wstring& text, float width)
{
    auto button = std::make_unique<UI::Button>(true);
    button->SetText(text);
    button->SetSize(width, ConstantNumber(L"$buttonHeight"));
    return AddChild(body, std::move(button));
}

}  // namespace

// The dialog takes the screen's size before the body is added, because CentreInParent places the
// body from its parent's size. OnScreenResized keeps the same order.
OptionsDialog::OptionsDialog(float bodyWidth, float bodyHeight, const std::array<std::wstring, 8>& border)
{
    SetScaleMode(UI::kScaleBoth);
    CoverScreen();
    SetAcceptsFocus(true);
    SetMouseEnabled(true);
    SetBackgroundColour(0xC8000000u);

    body_ = AddNew<UI::Frame>(*this);
    body_->SetName(L"body");
    body_->SetPropagateProperties(false);
    body_->SetBackgroundImage(UI::GetImageReference(L"Art/2DArt/UIImages/Background1"));
    body_->SetBackgroundDisplayType(UI::kBackgroundTile);
    body_->SetSize(bodyWidth, bodyHeight);
    body_->SetBorder(UI::MakeFrameBorder(border));
    body_->CentreInParent();
}

// The dialog covers the screen: its size is the screen's in pixels, in its own units.
void OptionsDialog::CoverScreen()
{
    const UI::UIManager& manager = UI::GetUIManager();
    const UI::PointF units =
        ToUnits(static_cast<float>(manager.ScreenWidth()), static_cast<float>(manager.ScreenHeight()));
    SetSize(units.x, units.y);
}

// The body is centred again after CoverScreen, since its old position was worked out from the
// previous screen size.
void OptionsDialog::OnScreenResized(UI::ScreenSize size)
{
    UI::Frame::OnScreenResized(size);
    CoverScreen();
    body_->CentreInParent();
}

// Made visible first, then focused. Without a root there is nothing to hold the focus, so the
// dialog is just made visible.
void OptionsDialog::ShowFocused()
{
    SetVisible(true);
    if (UI::UIRoot* root = GetRoot()) root->SetFocus(this);
}

// Laid out from the bottom up: the countdown sits 22 units above the body's lower edge, the
// buttons 15 above the countdown. It starts with no countdown running; ShowApplying and then
// AskToKeep drive it, and it ends in Keep or Revert.
KeepDisplaySettingsDialog::KeepDisplaySettingsDialog()
    : OptionsDialog(700.0f, 282.0f, BorderNames(L"Ornate"))
{
    SetName(L"revert_screen");
    const UI::FontDescription font = ConstantFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal");
    UI::Frame& body = *Body();
    body.SetFont(font);
    const uint32_t textColour = ConstantColour(L"$globalTextColour");

    message_ = AddNew<UI::Label>(body);
    message_->SetName(L"message");
    message_->SetFont(font);
    message_->SetAutoSize(false, true);
    message_->SetWidth(body.GetWidth() - 30.0f);
    message_->SetPosition(30.0f, 22.0f);
    message_->SetText(L"...");
    message_->SetForegroundColour(textColour);

    countdownLabel_ = AddNew<UI::Label>(body);
    countdownLabel_->SetName(L"countdown");
    countdownLabel_->SetFont(font);
    countdownLabel_->SetAutoSize(true, true);
    countdownLabel_->SetText(L"!");
    countdownLabel_->SetForegroundColour(textColour);
    // The text "!" is set before this line so that the auto-sized label already has a height to
    // subtract.
    countdownLabel_->SetPosition(30.0f, body.GetHeight() - countdownLabel_->GetHeight() - 22.0f);

    keep_ = MakeButton(body, L"Keep Changes", 308.0f);
    keep_->SetName(L"keep");
    const float buttonY = countdownLabel_->GetY() - keep_->GetHeight() - 15.0f;
    keep_->SetPosition(body.GetWidth() - 20.0f - keep_->GetWidth(), buttonY);
    keep_->Clicked.Add(this, &KeepDisplaySettingsDialog::OnKeepClicked);

    revert_ = MakeButton(body, L"Revert", 198.0f);
    revert_->SetName(L"revert");
    // Placed leftwards from the right edge: Keep starts at 700 - 20 - 308 = 372, and Revert at 372
    // - 15 - 198 = 159.
    revert_->SetPosition(body.GetWidth() - 20.0f - keep_->GetWidth() - 15.0f - revert_->GetWidth(), buttonY);
    revert_->Clicked.Add(this, &KeepDisplaySettingsDialog::OnRevertClicked);

    KeyDown.Add(this, &KeepDisplaySettingsDialog::OnKey);
}

KeepDisplaySettingsDialog::~KeepDisplaySettingsDialog()
{
    KeyDown.Remove(this, &KeepDisplaySettingsDialog::OnKey);
}

void KeepDisplaySettingsDialog::SetButtonsShown(bool shown)
{
    keep_->SetVisible(shown);
    revert_->SetVisible(shown);
    countdownLabel_->SetVisible(shown);
}

void KeepDisplaySettingsDialog::ShowApplying()
{
    message_->SetText(L"Applying display settings.\nPlease wait...");
    SetButtonsShown(false);
    ShowFocused();
}

// Does not show the dialog itself: it swaps the text and buttons of one that ShowApplying has
// already put up. The countdown label gets its new text from the next Update.
void KeepDisplaySettingsDialog::AskToKeep()
{
    countdown_ = kCountdownSeconds;
    message_->SetText(L"Do you want to keep these display settings?");
    SetButtonsShown(true);
}

void KeepDisplaySettingsDialog::Update(float now, float elapsed)
{
    UI::Frame::Update(now, elapsed);
    // Zero means that no countdown runs, which is the state while settings are being applied and
    // after an answer.
    if (!(countdown_ > 0.0f)) return;
    // With 15 seconds left, a frame of 3 seconds leaves 14, not 12.
    countdown_ -= std::min(elapsed, 1.0f);
    // The last step can go below zero, so the displayed value is clamped. It is also rounded: 0.4
    // seconds left reads as 0 although Revert waits for the real value to run out.
    const float shown = std::max(countdown_, 0.0f);
    countdownLabel_->SetText(L"Reverting to previous settings in: " +
                             std::to_wstring(static_cast<int64_t>(std::lround(shown))));
    if (countdown_ <= 0.0f) Revert();
}

// The dialog is hidden and the countdown cleared before the event, so a handler that shows the
// dialog again does not have that undone here.
void KeepDisplaySettingsDialog::Keep()
{
    SetVisible(false);
    countdown_ = 0.0f;
    Kept.Invoke();
}

// Shared by the button, Escape and the expired countdown. Clearing the countdown first stops
// Update from reverting a second time.
void KeepDisplaySettingsDialog::Revert()
{
    SetVisible(false);
    countdown_ = 0.0f;
    Reverted.Invoke();
}

// Marks each key it receives as handled, not just Escape. Enter does not keep the settings; that
// takes the button.
void KeepDisplaySettingsDialog::OnKey(UI::Control*, UI::KeyEvent* event)
{
    event->handled = true;
    if (event->key == kEscapeKey) Revert();
}

// The buttons are placed from the right edge: Don't Save starts at 760 - 10 - 223 = 527 and Save
// at 527 - 10 - 147 = 370. Hide is attached to both here, ahead of the handlers that owners add
// later.
DiscardChangesDialog::DiscardChangesDialog()
    : OptionsDialog(760.0f, 180.0f, BorderNames(L"LoadingScreenBorder"))
{
    SetName(L"discard_changes");
    UI::Frame& body = *Body();
    body.SetBorderPosition(UI::kBorderOutside);
    const float buttonHeight = ConstantNumber(L"$buttonHeight");

    message_ = AddNew<UI::Label>(body);
    message_->SetName(L"message");
    message_->SetFont(ConstantFont(L"$fontName", L"$globalFontSizeNormal"));
    message_->SetAutoSize(true, true);
    message_->SetText(L"Do you want to save the changes made to the options?");
    message_->SetForegroundColour(ConstantColour(L"$globalTextColour"));
    message_->SetY(10.0f);
    message_->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);

    dontSave_ = MakeButton(body, L"Don't Save", 223.0f);
    dontSave_->SetName(L"dont_save");
    dontSave_->SetPosition(body.GetWidth() - 10.0f - 223.0f, body.GetHeight() - 10.0f - buttonHeight);
    save_ = MakeButton(body, L"Save", 147.0f);
    save_->SetName(L"save");
    save_->SetPosition(dontSave_->GetX() - 10.0f - 147.0f, body.GetHeight() - 10.0f - buttonHeight);

    dontSave_->Clicked.Add(this, &DiscardChangesDialog::Hide);
    save_->Clicked.Add(this, &DiscardChangesDialog::Hide);
    KeyDown.Add(this, &DiscardChangesDialog::OnKey);
}

DiscardChangesDialog::~DiscardChangesDialog()
{
    KeyDown.Remove(this, &DiscardChangesDialog::OnKey);
}

// Escape and Enter raise the buttons' own Clicked events, so the keyboard runs Hide and the
// owners' handlers just as a click does. Other keys are left unhandled.
void DiscardChangesDialog::OnKey(UI::Control*, UI::KeyEvent* event)
{
    if (event->key == kEscapeKey) {
        event->handled = true;
        dontSave_->Clicked.Invoke(dontSave_);
    } else if (event->key == kEnterKey) {
        event->handled = true;
        save_->Clicked.Invoke(save_);
    }
}

}  // namespace Settings
