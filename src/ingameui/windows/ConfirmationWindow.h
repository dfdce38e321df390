// Two small windows the in-game interface shares for simple questions, both laid out by
// a layout file inside a bordered InGameWindow without title bar or close button:
//
// ConfirmationWindow asks a yes/no question: title, message, an action button and a
// cancel button. The callback given to Show runs only when the action button is pressed,
// while the window is still shown; every other way of hiding the window (cancel, Escape,
// the owner hiding it, a second Show) drops it uncalled.
//
// WaitingForTradeWindow shows a message and one button while the player waits for a
// trade partner. Every way of hiding it runs the cancel callback once, unless
// ClearCallback dropped it first (the trade went ahead).
#pragma once

#include "ingameui/windows/InGameWindow.h"

#include <functional>
#include <string>

namespace UI {

class ClickableFrame;

class ConfirmationWindow : public InGameWindow {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/InGameState/ConfirmationWindow.ui";
    static constexpr float kMinimumWidth = 700.0f;

    // Loads the layout; a layout that cannot be read throws std::runtime_error, and so
    // does one that lacks a named control (the message names it).
    ConfirmationWindow();
    ~ConfirmationWindow() override;

    // Sets the texts, sizes the window to them and shows it; a button with an empty text
    // is hidden. Without swapButtons the action button stands on the right. The earlier
    // callback, if any, is dropped uncalled. Called from inside the running action, the
    // new question stays shown.
    void Show(const std::wstring& title, const std::wstring& message, const std::wstring& actionText,
              const std::wstring& cancelText, bool swapButtons, std::function<void()> onAction);

    void OnVisibilityChanged() override;

    Control* WindowFrame() const { return windowFrame_; }
    Control* TitleText() const { return titleLabel_; }
    Control* MessageText() const { return messageLabel_; }
    ClickableFrame* ActionButton() const { return actionButton_; }
    ClickableFrame* CancelButton() const { return cancelButton_; }
    bool HasCallback() const { return static_cast<bool>(actionCallback_); }

private:
    // The frame's width and the places below the title follow the texts' sizes.
    void FitToTexts();
    void OnActionClicked(Control*);
    void OnCancelClicked(Control*);

    Control* windowFrame_ = nullptr;
    Control* titleLabel_ = nullptr;
    Control* messageLabel_ = nullptr;
    ClickableFrame* cancelButton_ = nullptr;
    ClickableFrame* actionButton_ = nullptr;
    std::function<void()> actionCallback_;
    // Counts the Shows, so that an action that asks a new question keeps it shown.
    uint32_t shows_ = 0;
};

class WaitingForTradeWindow : public InGameWindow {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/InGameState/WaitingForTradeWindow.ui";
    static constexpr float kMinimumWidth = 700.0f;

    // As ConfirmationWindow's.
    WaitingForTradeWindow();
    ~WaitingForTradeWindow() override;

    // Sets the texts, sizes the window and shows it with the callback.
    void Show(const std::wstring& message, const std::wstring& buttonText, std::function<void()> onCancel);
    // Drops the callback uncalled (the trade went ahead; the owner hides the window next).
    void ClearCallback() { cancelCallback_ = nullptr; }
    // Runs and drops the callback when set, then hides the window (unless the callback
    // showed it again with a new one).
    void Cancel();

    void OnVisibilityChanged() override;

    Control* WindowFrame() const { return windowFrame_; }
    Control* MessageText() const { return messageLabel_; }
    ClickableFrame* CancelButton() const { return cancelButton_; }
    bool HasCallback() const { return static_cast<bool>(cancelCallback_); }

private:
    void FitToTexts();
    void OnCancelClicked(Control*) { Cancel(); }

    Control* windowFrame_ = nullptr;
    Control* messageLabel_ = nullptr;
    ClickableFrame* cancelButton_ = nullptr;
    std::function<void()> cancelCallback_;
    uint32_t shows_ = 0;
};

}  // namespace UI
