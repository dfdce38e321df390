// Timers and colour palettes.
#include "ui/controls/TimerControl.h"

#include "ui/UIRoot.h"

namespace UI {

// --- TimerControl ---

TimerControl::~TimerControl() = default;

// Calling this on a running timer replaces its schedule. Without a root the clock counts as 0, so
// the first firing is then due at `interval` itself.
void TimerControl::Start(int32_t count, float interval)
{
    interval_ = interval;
    remaining_ = count;
    const UIRoot* root = GetRoot();
    nextTime_ = (root ? root->Clock() : 0.0f) + interval;
    stopped_ = false;
}

void TimerControl::Stop()
{
    stopped_ = true;
    remaining_ = 0;
    nextTime_ = 0.0f;
}

// Fires at most once per update, however late it comes. The next due time counts from `now`, not
// from the missed one: with an interval of 1, a firing due at 5.0 but reached at 5.3 is followed
// by one due at 6.3.
void TimerControl::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (stopped_ || now < nextTime_) return;
    Fired.Invoke();
    // -1 is never counted down, which keeps an endless timer running; a count of 3 goes 2, 1, 0
    // and stops after the third firing.
    if (remaining_ != -1) --remaining_;
    if (remaining_ == 0) {
        stopped_ = true;
        nextTime_ = 0.0f;
    } else {
        nextTime_ = now + interval_;
    }
}

// --- ColourPalette ---

ColourPalette::ColourPalette(std::span<const uint32_t> colours, float size)
{
    SetAutoSize(true, true);
    // Integer division drops an incomplete last row: 20 colours give 2 rows, and the last 2
    // colours get no swatch.
    const size_t rows = colours.size() / 9;
    for (size_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < 9; ++k) {
            const size_t i = 9 * r + k;
            if (i >= colours.size()) break;
            auto swatch = std::make_unique<Frame>();
            swatch->SetMouseEnabled(true);
            swatch->SetBackgroundColour(colours[i]);
            swatch->SetPosition(static_cast<float>(k) * size, static_cast<float>(r) * size);
            swatch->SetSize(size - 2.0f, size - 2.0f);
            swatch->SetPixelBorderColour(0xFF000000u);
            swatch->MouseDown.Add(this, &ColourPalette::OnSwatchMouseDown);
            // release() leaves `swatch` null, so its settings and handler come first.
            Children().Append(swatch.release());
        }
    }
    ApplyAutoSpan();
    ApplyAutoSize();
}

ColourPalette::~ColourPalette()
{
    // The handlers point at this palette, so they are taken off while it still exists, before the
    // base class is destroyed.
    for (Control* swatch : Children().List()) swatch->MouseDown.Remove(this, &ColourPalette::OnSwatchMouseDown);
}

void ColourPalette::OnSwatchMouseDown(Control* swatch, MouseEvent* event)
{
    if (!event || event->button != kMouseLeft) return;
    // The cast holds because the constructor hooks this handler to Frame swatches only. The choice
    // is stored before the event, so listeners that read ChosenColour() see the new one.
    chosen_ = static_cast<Frame*>(swatch)->GetBackgroundColour();
    ColourChosen.Invoke(chosen_);
}

}  // namespace UI
