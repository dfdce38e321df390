// The HUD's notices: ClosablePopup (a text
// with a close button) and NotificationStack, where notices rise in from below, stay 15
// seconds, fade out in a quarter of a second and are removed.
#pragma once

#include "ingameui/windows/NotificationPopup.h"
#include "ui/Frame.h"
#include "app/CallbackList.h"

#include <deque>
#include <string>

namespace UI {

class ButtonBase;
class Label;

// A text notice; the close button to the right of the text fires Closed.
class ClosablePopup : public NotificationPopup {
public:
    // Texts longer than this many units are cut before they are laid out.
    static constexpr size_t kMaxTextLength = 4096;
    // A text wider than this wraps.
    static constexpr float kMaxTextWidth = 800.0f;

    explicit ClosablePopup(const std::wstring& text);
    ~ClosablePopup() override;

    std::unique_ptr<Control> Clone() const override;
    void GetText(std::wstring& text) const override;

    Label& TextLabel() { return *label_; }
    ButtonBase& CloseButton() { return *close_; }

private:
    void CentreChildren(Control*);
    void CloseClicked(Control*) { Closed.Invoke(this); }

    Label* label_ = nullptr;
    ButtonBase* close_ = nullptr;
};

class NotificationStack : public Frame {
public:
    static constexpr float kShowSeconds = 15.0f;
    static constexpr float kFadeSeconds = 0.25f;
    static constexpr float kRiseSpeed = 600.0f;

    struct Entry {
        NotificationPopup* popup = nullptr;
        float expiry = 0.0f;
        bool done = false;
    };

    NotificationStack();
    ~NotificationStack() override;

    std::unique_ptr<Control> Clone() const override;
    void Update(float now, float elapsed) override;

    // The stack becomes the popup's parent and owner.
    void AddPopup(std::unique_ptr<NotificationPopup> popup);
    void AddTextNotification(const std::wstring& text);
    // Every notice removed at once.
    void Clear();

    void OnPopupClosed(NotificationPopup* popup);
    void OnPopupResized(Control* popup);

    const std::deque<Entry>& Entries() const { return entries_; }

private:
    float Now() const;

    std::deque<Entry> entries_;
    float now_ = 0.0f;
};

}  // namespace UI
