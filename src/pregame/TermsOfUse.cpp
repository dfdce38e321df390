// TermsOfUsePanel and TermsOfUseWindow.
#include "pregame/TermsOfUse.h"

#include "ingameui/hud/InvitationNotice.h"
#include "settings/options/OptionsUi.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Popup.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/layout/UiConstants.h"

namespace States {

namespace {

constexpr wchar_t kDisagreeTip[] = L"You will still be able to agree later on if you disagree now.";
constexpr wchar_t kCloseTip[] = L"Decide later";
constexpr float kGap = 10.0f;

// The result is an owning raw pointer, handed straight to SetTooltipPart by the callers here.
UI::Popup* MakeTip(const std::wstring& text)
{
    auto tip = std::make_unique<UI::Popup>();
    tip->SetText(text);
    return tip.release();
}

// A callback that fires another event, holding nothing but that event.
void Forward(Utility::CallbackList<>& from, Utility::CallbackList<>& to)
{
    // Only the address of the target list is captured, so the target must stay in place for as
    // long as the source can fire. Here the source belongs to a child control and the target to
    // its parent.
    from.AddFixed([target = &to] { target->Invoke(); });
}

}  // namespace

// --- TermsOfUsePanel ---

TermsOfUsePanel::TermsOfUsePanel()
{
    SetPropagateProperties(false);
    SetAutoSize(true, true);

    content_ = Settings::AddChild(*this, std::make_unique<UI::VerticalLayout>());
    // The layout stays locked while its children are added and sized, and is unlocked once the
    // buttons are in place.
    content_->LockLayout();
    content_->SetAutoSize(true, true);

    textFrame_ = Settings::AddChild(*content_, std::make_unique<UI::ScrollableFrame>());
    textFrame_->SetMouseEnabled(true);
    textFrame_->SetBackgroundColour(kTextBackground);
    textFrame_->SetSize(kTextWidth, kTextHeight);
    textFrame_->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    // The bar is shown whether or not the text overflows, so the wrap width taken from it below
    // holds for short and long texts alike.
    textFrame_->vertical_always_shown = true;
    textFrame_->VerticalBar()->SetVisible(true);
    textFrame_->UpdateScrollbars();

    text_ = Settings::AddChild(*textFrame_, std::make_unique<UI::AdvancedLabel>());
    text_->SetFont(Settings::ConstantFont(L"$fontName", L"$globalFontSizeMediumNormal"));
    // The text wraps beside the scroll bar and grows downwards.
    text_->SetAutoSize(false, true);
    text_->SetWidth(kTextWidth - textFrame_->VerticalBar()->GetWidth());
    // A cell is as wide as the frame and as high as the font's point size, so the font has to be
    // set before this.
    textFrame_->default_cell_layout.cell_width = textFrame_->GetWidth();
    textFrame_->default_cell_layout.cell_height = static_cast<float>(text_->GetFont().PointSize());

    buttons_ = Settings::AddChild(*content_, std::make_unique<UI::InvitationNotice>(L"I Agree", L"I Disagree"));
    buttons_->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
    // A click travels from the button pair to the panel's event, and from there to the window's
    // event of the same name.
    Forward(buttons_->Accepted, Agreed);
    Forward(buttons_->Declined, Disagreed);

    content_->UnlockLayout();
    // The layout sizes itself to the text frame and the buttons, then the panel to it.
    ApplyAutoLayout();

    // SetText touches the text, the frame and the buttons, so it can run only after all three
    // exist. With the empty text the buttons stay disabled, because Update ignores an empty text.
    SetText(L"");
    buttons_->DeclineButton().SetTooltipPart(0, MakeTip(kDisagreeTip));
}

TermsOfUsePanel::~TermsOfUsePanel() = default;

// Clearing readToEnd_ matters as much as disabling the buttons: while it is set, Update returns
// early and would not enable them again for the new text.
void TermsOfUsePanel::SetText(const std::wstring& text)
{
    text_->SetText(text);
    textFrame_->ResetScroll();
    buttons_->AcceptButton().SetEnabled(false);
    buttons_->DeclineButton().SetEnabled(false);
    readToEnd_ = false;
}

// The scroll position is polled here instead of being reported by the bar. Once the end has been
// reached the result sticks, so scrolling back up leaves the buttons enabled.
void TermsOfUsePanel::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (readToEnd_ || text_->GetText().empty()) return;
    // A text not yet laid out or measured has no extent to judge by.
    if (textFrame_->IsDirty() || text_->NeedsMeasure()) return;
    const UI::Scrollbar& bar = *textFrame_->VerticalBar();
    const UI::RectF& content = textFrame_->ContentRect();
    // A maximum of 0 means there is nothing to scroll, which counts as read if the content has
    // some height. Otherwise position plus page must reach the maximum: with a page of 1000 and a
    // maximum of 1600, position 600 is the end and 599 is not.
    const bool fits = bar.maximum == 0 && content.bottom > content.top;
    const bool atEnd = bar.maximum != 0 && static_cast<uint32_t>(bar.position) + static_cast<uint32_t>(bar.page) >=
                                               static_cast<uint32_t>(bar.maximum);
    if (!fits && !atEnd) return;
    buttons_->AcceptButton().SetEnabled(true);
    buttons_->DeclineButton().SetEnabled(true);
    readToEnd_ = true;
}

// --- TermsOfUseWindow ---

TermsOfUseWindow::TermsOfUseWindow() : UI::InGameWindow(L"Terms of use", L"", true, true, true, true)
{
    SetMouseEnabled(true);

    notice_ = Settings::AddChild(*this, std::make_unique<UI::Label>());
    notice_->SetFont(Settings::ConstantFont(L"$fontName", L"$globalFontSizeNormal"));
    notice_->SetForegroundColour(UI::GetConstantColour(L"$globalLabelTextColour").second);
    notice_->SetText(Notice);
    notice_->SetPosition(kGap, ContentTop() + 11.0f + kGap);

    panel_ = Settings::AddChild(*this, std::make_unique<TermsOfUsePanel>());
    // The panel hangs below the notice, whose height depends on its font and text, so both are set
    // first.
    panel_->SetPosition(kGap, notice_->GetY() + notice_->GetHeight() + kGap);
    Children().MoveToFront(panel_);
    Forward(panel_->Agreed, Agreed);
    Forward(panel_->Disagreed, Disagreed);

    // The panel has already laid itself out in its constructor, so its final size can be read here
    // to fit the window around it.
    SetSize(panel_->GetX() + panel_->GetWidth() + kGap, panel_->GetY() + panel_->GetHeight() + kGap);

    if (UI::ButtonBase* close = CloseButton()) {
        close->SetTooltipPart(0, MakeTip(kCloseTip));
        // Disagreed carries no argument, so a listener can't tell closing from declining.
        close->Clicked.AddFixed([this](UI::Control*) { Disagreed.Invoke(); });
    }
}

TermsOfUseWindow::~TermsOfUseWindow() = default;

// Without a title bar the content starts at 0. A bar at 0 that is 30 high gives 30, which puts the
// notice at 30 + 11 + 10 = 51.
float TermsOfUseWindow::ContentTop() const
{
    const UI::Frame* bar = TitleBar();
    return bar ? bar->GetY() + bar->GetHeight() : 0.0f;
}

}  // namespace States
