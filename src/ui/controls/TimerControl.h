// TimerControl: an invisible control that raises Fired after an interval, a set number
// of times (or without end), driven by the update of its control tree. ColourPalette: a
// grid of colour swatches, nine to a row; a left press on one chooses its colour.
#pragma once

#include "ui/Frame.h"

#include <span>

namespace UI {

class TimerControl : public Frame {
public:
    TimerControl() = default;
    ~TimerControl() override;

    void Update(float now, float elapsed) override;
    void DrawBackground(const DrawContext&) override {}
    void DrawBorder(const DrawContext&) override {}

    // Fires `count` times (-1: without end) every `interval` seconds of the root's
    // clock from now. A count of 0 fires once and then counts on from -1, never ending.
    void Start(int32_t count, float interval);
    // Fires no more until started again.
    void Stop();
    bool IsStopped() const { return stopped_; }
    int32_t Remaining() const { return remaining_; }
    float NextTime() const { return nextTime_; }

    Utility::CallbackList<> Fired;

private:
    float interval_ = 0.0f;
    int32_t remaining_ = 0;
    bool stopped_ = true;
    float nextTime_ = 0.0f;
};

class ColourPalette : public Frame {
public:
    // count / 9 full rows of swatches `size` apart, each size - 2 across.
    ColourPalette(std::span<const uint32_t> colours, float size);
    ~ColourPalette() override;

    void OnSwatchMouseDown(Control* swatch, MouseEvent* event);
    uint32_t ChosenColour() const { return chosen_; }
    // The owner's choice, told to nobody (the palette need not show that colour).
    void SetChosenColour(uint32_t colour) { chosen_ = colour; }

    Utility::CallbackList<uint32_t> ColourChosen;

private:
    uint32_t chosen_ = 0;
};

}  // namespace UI
