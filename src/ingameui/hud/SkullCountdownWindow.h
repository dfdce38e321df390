// SkullCountdownWindow: a small popup on the skull art that counts whole seconds down
// under a title, with a Cancel button. The owner starts it with a title, the seconds and
// two callbacks (time up, cancelled) and hides it; hiding it stops the count, so it can
// be started again. The in-game UI uses one as its quit timer.
#pragma once

#include "ui/Frame.h"

#include <cstdint>
#include <functional>
#include <string>

namespace UI {

class AdvancedLabel;
class Button;

// The countdown's text `elapsed` seconds after a start with `seconds`: the whole seconds
// left rounded up, "0 seconds" once they have run out.
std::wstring SkullCountdownText(uint32_t seconds, float elapsed);

class SkullCountdownWindow : public Frame {
public:
    static constexpr const wchar_t* Art = L"Art/2DArt/UIImages/SkullWindow";

    // Throws Resource::Exception when the art is not defined.
    SkullCountdownWindow();
    ~SkullCountdownWindow() override;

    std::unique_ptr<Control> Clone() const override { return std::make_unique<SkullCountdownWindow>(); }
    void Update(float now, float elapsed) override;
    void OnVisibilityChanged() override;

    // Runs the count to the root's clock + seconds, replacing both callbacks, and shows
    // the window with Cancel enabled.
    void Show(uint32_t seconds, std::function<void()> onTimeout, const std::wstring& title,
              std::function<void()> onCancel);
    // Runs the cancel callback (the Cancel button, the owner's Escape); nothing without one.
    void Cancel();

    // 0 while not running.
    float EndTime() const { return endTime_; }
    bool IsRunning() const { return endTime_ != 0.0f; }
    AdvancedLabel& TitleLabel() const { return *title_; }
    AdvancedLabel& CountdownLabel() const { return *countdown_; }
    Button& CancelButton() const { return *cancel_; }

private:
    AdvancedLabel* title_ = nullptr;
    AdvancedLabel* countdown_ = nullptr;
    Button* cancel_ = nullptr;
    float endTime_ = 0.0f;
    std::function<void()> onTimeout_;
    std::function<void()> onCancel_;
};

}  // namespace UI
