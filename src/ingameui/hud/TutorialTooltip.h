// TutorialTooltip: a framed hint box (top, tiled middle and bottom art) that shows one
// tutorial text for ten seconds of UI time or until it is clicked.
#pragma once

#include "ui/Frame.h"

#include <string>

namespace UI {

class AdvancedLabel;
class TimerControl;
class VerticalLayout;

class TutorialTooltip : public Frame {
public:
    static constexpr float kShownSeconds = 10.0f;
    static constexpr float kPadding = 10.0f;

    // Throws Resource::Exception when one of its three images is not defined.
    TutorialTooltip();
    ~TutorialTooltip() override;

    std::unique_ptr<Control> Clone() const override { return std::make_unique<TutorialTooltip>(); }
    void OnMouseDown(MouseEvent& event) override;

    // Shows the text (replacing one shown) for the next ten seconds.
    void ShowText(const std::wstring& text);

    AdvancedLabel& TextLabel() const { return *text_; }
    Frame& Middle() const { return *middle_; }
    VerticalLayout& Column() const { return *column_; }
    TimerControl& Timer() const { return *timer_; }

private:
    VerticalLayout* column_ = nullptr;
    Frame* middle_ = nullptr;
    AdvancedLabel* text_ = nullptr;
    TimerControl* timer_ = nullptr;
};

}  // namespace UI
