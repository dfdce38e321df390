// The tutorial tooltip.
#include "ingameui/hud/TutorialTooltip.h"

#include "settings/options/OptionsUi.h"
#include "ui/ImageReference.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/TimerControl.h"

namespace UI {

namespace {

// Builds a column of top, tiled middle and bottom art with a label in the middle, and sizes it
// from the inside out for each text. ShowText makes the box visible and starts the timer; the
// timer firing or a mouse press hides it again.
const std::wstring kArt = L"Art/2DArt/UIImages/Tutorial/Tooltip";

Frame* AddPart(Control& column, const std::wstring& name)
{
    Frame* part = Settings::AddNew<Frame>(column);
    const ImageReference image = GetImageReference(kArt + name);
    part->SetBackgroundImage(image);
    part->SetSize(image.Width(), image.Height());
    return part;
}

}  // namespace

TutorialTooltip::TutorialTooltip()
{
    SetAutoSize(true, true);
    SetMouseEnabled(true);
    SetPropagateProperties(false);
    column_ = Settings::AddNew<VerticalLayout>(*this);
    column_->SetAutoSize(true, true);
    // Holds the layout back until all three parts are in, so that it is done once at the end.
    column_->LockLayout();
    AddPart(*column_, L"Top");
    middle_ = AddPart(*column_, L"Middle");
    middle_->SetBackgroundDisplayType(kBackgroundTile);
    // The width stays that of the art while the height follows the text.
    middle_->SetAutoSize(false, true);
    middle_->SetPadding(kPadding, kPadding, kPadding, kPadding);
    text_ = Settings::AddNew<AdvancedLabel>(*middle_);
    text_->SetFont(Settings::ConstantFont(L"$fontName", L"$globalFontSizeNormal"));
    text_->SetForegroundColour(Settings::ConstantColour(L"$globalTextColour"));
    text_->SetTextAlign(kMiddleCentre);
    text_->SetAutoSize(true, true);
    text_->SetX(kPadding);
    // Padding comes off both sides: art 300 wide leaves 280 for the text.
    text_->SetMaxWidth(middle_->GetWidth() - 2.0f * kPadding);
    text_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    AddPart(*column_, L"Bottom");
    timer_ = Settings::AddNew<TimerControl>(*this);
    timer_->Fired.AddFixed([this] { SetVisible(false); });
    column_->UnlockLayout();
    column_->LayOut();
    ApplyAutoLayout();
}

TutorialTooltip::~TutorialTooltip() = default;

void TutorialTooltip::ShowText(const std::wstring& text)
{
    text_->SetText(text);
    // Label, middle, column, then the box: each takes its size from what it holds, so another
    // order would use sizes left from the previous text.
    text_->ApplyAutoLayout();
    middle_->ApplyAutoLayout();
    column_->LayOut();
    column_->ApplyAutoLayout();
    ApplyAutoLayout();
    SetVisible(true);
    timer_->Start(1, kShownSeconds);
}

void TutorialTooltip::OnMouseDown(MouseEvent& event)
{
    // Listeners hear of the press while the box is still visible.
    MouseDown.Invoke(this, &event);
    SetVisible(false);
}

}  // namespace UI
