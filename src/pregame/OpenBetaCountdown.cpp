// The open-beta countdown.
#include "pregame/OpenBetaCountdown.h"

#include "ui/ImageReference.h"
#include "ui/controls/Label.h"
#include "ui/controls/Popup.h"

#include <ctime>

namespace States {

// Shows the time left until the launch as four two-digit fields on a background picture. On each
// update the timer reads its clock, gets the whole seconds left, splits them into days, hours,
// minutes and seconds and writes them to its labels in that order. When nothing is left it hides
// itself, and a hidden timer no longer reads the clock.
Duration SplitDuration(uint32_t seconds)
{
    Duration split;
    // 90061 seconds give 1 day, 1 hour, 1 minute and 1 second.
    split.days = seconds / 86400;
    seconds %= 86400;
    split.hours = seconds / 3600;
    seconds %= 3600;
    split.minutes = seconds / 60;
    split.seconds = seconds % 60;
    return split;
}

uint32_t OpenBetaSecondsLeft(int64_t now)
{
    // Handled first, so that the difference below is positive before it is narrowed to unsigned.
    if (now >= OpenBetaLaunchTime) return 0;
    const int64_t left = OpenBetaLaunchTime - now;
    return left > int64_t(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(left);
}

std::wstring CountdownField(uint32_t value)
{
    std::wstring text = std::to_wstring(value);
    return value < 10 ? L"0" + text : text;
}

OpenBetaTimer::OpenBetaTimer() : clock_([] { return static_cast<int64_t>(std::time(nullptr)); })
{
    const UI::ImageReference art = UI::GetImageReference(BackgroundArt);
    SetBackgroundImage(art);
    SetSize(art.Width(), art.Height());

    auto days = std::make_unique<UI::AdvancedLabel>();
    fields_[0] = days.get();
    Children().Append(days.release());
    fields_[0]->SetAutoSize(false, false);
    fields_[0]->GetTextAlignInterface()->SetTextAlign(UI::kMiddleCentre);
    fields_[0]->SetFont(UI::GlobalUiFont());
    fields_[0]->SetPosition(625.0f, 53.0f);
    fields_[0]->SetSize(79.0f, 44.0f);

    const float x[] = {744.0f, 862.0f, 979.0f};
    for (int i = 1; i < 4; ++i) {
        // Cloned only after the first field is fully set up, so that a copy needs just its own x.
        std::unique_ptr<UI::Control> copy = fields_[0]->Clone();
        fields_[i] = static_cast<UI::AdvancedLabel*>(copy.get());
        Children().Append(copy.release());
        fields_[i]->SetX(x[i - 1]);
    }
}

OpenBetaTimer::~OpenBetaTimer() = default;

void OpenBetaTimer::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (!IsVisible()) return;
    const uint32_t left = OpenBetaSecondsLeft(clock_());
    if (left == 0) {
        SetVisible(false);
        return;
    }
    const Duration split = SplitDuration(left);
    const uint32_t values[] = {split.days, split.hours, split.minutes, split.seconds};
    for (int i = 0; i < 4; ++i) fields_[i]->SetText(CountdownField(values[i]));
}

}  // namespace States
