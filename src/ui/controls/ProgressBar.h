// ProgressBar: a frame filled from its left edge in proportion to a fraction, in a bar
// colour over its own (red by default) background, with the value as a percentage in a
// child label "percentageLabel" (only bars copied from a template that has one) placed
// just right or left of the bar.
#pragma once

#include "ui/Frame.h"
#include "ui/ControlInterfaces.h"

#include <string>

namespace UI {

enum PercentageDisplayMode : int32_t { kPercentageNone = 0, kPercentageRight = 1, kPercentageLeft = 2 };

// A fraction as the percentage text: x × 100 with at most six significant digits and no
// trailing zeros, then "%" (0.125 gives "12.5%", -0.2 gives "-20%").
std::wstring PercentageText(float fraction);

class ProgressBar : public Frame {
public:
    ProgressBar();
    ~ProgressBar() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new ProgressBar(*this)); }
    void OnResized() override;
    void DrawBorder(const DrawContext& context) override;
    PercentageInterface* GetPercentageInterface() override { return &percentageInterface_; }
    PercentageDisplayModeInterface* GetPercentageDisplayModeInterface() override { return &modeInterface_; }
    BarColourInterface* GetBarColourInterface() override { return &colourInterface_; }

    // Stored clamped to 0-1; the label shows the value as given.
    void SetPercentage(float fraction);
    float GetPercentage() const { return percentage_; }
    void SetDisplayMode(int32_t mode);
    int32_t GetDisplayMode() const { return displayMode_; }
    void SetBarColour(uint32_t colour) { barColour_ = colour; }
    uint32_t GetBarColour() const { return barColour_; }
    const RectF& BarRect() const { return barRect_; }
    Control* PercentageLabel() const { return percentageLabel_; }

protected:
    ProgressBar(const ProgressBar& source);

private:
    struct Percentage final : PercentageInterface {
        explicit Percentage(ProgressBar& bar) : bar_(bar) {}
        float GetPercentage() const override { return bar_.GetPercentage(); }
        void SetPercentage(float fraction) override { bar_.SetPercentage(fraction); }
        ProgressBar& bar_;
    };
    struct Mode final : PercentageDisplayModeInterface {
        explicit Mode(ProgressBar& bar) : bar_(bar) {}
        int32_t GetPercentageDisplayMode() const override { return bar_.GetDisplayMode(); }
        void SetPercentageDisplayMode(int32_t mode) override { bar_.SetDisplayMode(mode); }
        ProgressBar& bar_;
    };
    struct Colour final : BarColourInterface {
        explicit Colour(ProgressBar& bar) : bar_(bar) {}
        uint32_t GetBarColour() const override { return bar_.GetBarColour(); }
        void SetBarColour(uint32_t argb) override { bar_.SetBarColour(argb); }
        ProgressBar& bar_;
    };

    Percentage percentageInterface_{*this};
    Mode modeInterface_{*this};
    Colour colourInterface_{*this};
    float percentage_ = 0.0f;
    uint32_t barColour_ = 0;
    RectF barRect_{};
    Control* percentageLabel_ = nullptr;
    int32_t displayMode_ = kPercentageNone;
};

}  // namespace UI
