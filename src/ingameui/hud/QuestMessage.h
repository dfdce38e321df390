// QuestMessage: the banner across the lower middle of the screen that shows a quest's
// one-line message after a delay, holds it 5 seconds and fades it over 3, playing the
// quest's sound as it comes up. A newer message replaces one that has not come up yet.
#pragma once

#include "audio/AudioDevice.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <string>

namespace UI {

class AdvancedLabel;

class QuestMessage : public Frame {
public:
    static constexpr float kHoldSeconds = 5.0f;
    static constexpr float kFadeSeconds = 3.0f;
    static constexpr float kFitWidth = 930.0f;
    static constexpr uint16_t kMinimumFontSize = 20;

    // Throws Resource::Exception when the background image is not defined.
    QuestMessage();
    ~QuestMessage() override;

    std::unique_ptr<Control> Clone() const override;
    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;

    // Empty text clears the banner and drops what is pending.
    void ShowMessage(const std::wstring& text, const Audio::SoundHandle& sound, float delayMilliseconds);

    // The screen y the banner is centred on; written by the owner.
    float anchorHeight = 0.0f;

    float Fade() const { return fade_; }
    AdvancedLabel& MessageLabel() { return *label_; }

private:
    void ShowPending();
    void LabelResized(Control*);

    struct Pending {
        std::wstring text;
        Audio::SoundHandle sound;
        float delay = 0.0f;
    };

    bool justShown_ = false;
    float fadeStart_ = 0.0f;
    Pending pending_;
    float dueTime_ = 0.0f;
    bool pendingFlag_ = false;
    AdvancedLabel* label_ = nullptr;
    ImageReference background_;
    float fade_ = 1.0f;
};

}  // namespace UI
