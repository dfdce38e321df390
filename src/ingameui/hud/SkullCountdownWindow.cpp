// The skull countdown window.
#include "ingameui/hud/SkullCountdownWindow.h"

#include "ingameui/FormatNumber.h"
#include "settings/options/OptionsUi.h"
#include "ui/ImageReference.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"

#include <cmath>
#include <utility>

namespace UI {

namespace {

// Runs a countdown against the root's clock. Show stores an absolute end time and both callbacks,
// each Update rewrites the seconds label from the time left, and on expiry the end time is zeroed
// before the timeout callback is called. An end time of 0 means not running, and hiding the window
// resets it to 0. Cancel just runs its callback, so hiding the window is left to that callback or
// the owner.
constexpr float kCancelCentreY = 172.5f;

std::wstring SecondsText(long double seconds)
{
    return FormatNumber(seconds) + L" seconds";
}

AdvancedLabel* AddBox(Control& parent, const std::wstring& colour, float x, float y, float width, float height)
{
    AdvancedLabel* label = Settings::AddNew<AdvancedLabel>(parent);
    label->SetFont(Settings::ConstantFont(L"$fontName", L"$globalFontSizeNormal"));
    label->SetForegroundColour(Settings::ConstantColour(colour));
    // The box keeps its given size, so the centred text does not shift its neighbours as the
    // digits change.
    label->SetAutoSize(false, false);
    label->SetPosition(x, y);
    label->SetSize(width, height);
    label->SetTextAlign(kMiddleCentre);
    return label;
}

}  // namespace

std::wstring SkullCountdownText(uint32_t seconds, float elapsed)
{
    const float end = static_cast<float>(seconds);
    // With 10 seconds, 0.2 elapsed gives ceil(9.8) = 10 and 9.5 gives ceil(0.5) = 1.
    if (elapsed < end) return SecondsText(std::ceil(end - elapsed));
    return SecondsText(0);
}

SkullCountdownWindow::SkullCountdownWindow()
{
    const ImageReference art = GetImageReference(Art);
    SetBackgroundImage(art);
    SetSize(art.Width(), art.Height());
    title_ = AddBox(*this, L"$globalTitleTextColour", 132, 30, 243, 34);
    countdown_ = AddBox(*this, L"$numberColour", 63, 75, 385, 71);
    countdown_->SetOutlineColour(0xFF000000u);
    cancel_ = Settings::AddNew<Button>(*this);
    cancel_->SetText(L"Cancel");
    cancel_->SetWidth(Settings::ConstantNumber(L"$buttonWidth"));
    cancel_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // Y is the top edge, so half the height comes off: a button 35 high stands at 172.5 - 17.5 =
    // 155.
    cancel_->SetY(kCancelCentreY - cancel_->GetHeight() / 2.0f);
    cancel_->SetEnabled(false);
    cancel_->Clicked.AddFixed([this](Control*) { Cancel(); });
}

SkullCountdownWindow::~SkullCountdownWindow() = default;

void SkullCountdownWindow::Show(uint32_t seconds, std::function<void()> onTimeout, const std::wstring& title,
                                std::function<void()> onCancel)
{
    const UIRoot* root = GetRoot();
    // Update compares this with its own `now`, so it is a point on the clock, not a duration:
    // clock 120.5 and 10 seconds give 130.5.
    endTime_ = (root != nullptr ? root->Clock() : 0.0f) + static_cast<float>(seconds);
    onTimeout_ = std::move(onTimeout);
    onCancel_ = std::move(onCancel);
    title_->SetText(title);
    SetVisible(true);
    cancel_->SetEnabled(true);
}

void SkullCountdownWindow::Cancel()
{
    // The callback may start the window again, replacing itself: it runs from a copy.
    const std::function<void()> call = onCancel_;
    if (call) call();
}

void SkullCountdownWindow::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (!IsVisible() || endTime_ == 0.0f) return;
    if (now < endTime_) {
        countdown_->SetText(SecondsText(std::ceil(endTime_ - now)));
        return;
    }
    // Zeroed before the callback runs, so a Show made inside it sets a new end that nothing here
    // overwrites.
    endTime_ = 0.0f;
    countdown_->SetText(SecondsText(0));
    cancel_->SetEnabled(false);
    const std::function<void()> call = onTimeout_;
    if (call) call();
}

void SkullCountdownWindow::OnVisibilityChanged()
{
    Frame::OnVisibilityChanged();
    // A count stopped by hiding never reaches the timeout callback.
    if (!IsVisible()) endTime_ = 0.0f;
}

}  // namespace UI
