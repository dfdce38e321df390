// The confirmation and waiting-for-trade windows.
#include "ingameui/windows/ConfirmationWindow.h"

#include "platform/Text.h"
#include "ui/ControlInterfaces.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace UI {

namespace {

// Runs two small dialogs whose controls come from layout files. Each constructor loads its file,
// looks its controls up by name and throws if one is absent or of the wrong kind, so the rest of
// the code uses the pointers unchecked. Show stores a callback, sets the texts, fits the frame
// around them and makes the window visible; a later resize of a text repeats the fitting. Hiding
// ends in OnVisibilityChanged, where the first window drops its callback and the second one runs
// it.
[[noreturn]] void Missing(const std::wstring& layout, const std::wstring& path, const char* what)
{
    throw std::runtime_error(Platform::Utf8FromWide(layout) + ": no " + what + " named \"" +
                             Platform::Utf8FromWide(path) + "\"");
}

// Turns a failed lookup into an exception, so callers get a reference and need no null check. The
// path is relative to parent.
Control& Find(const Control& parent, const std::wstring& layout, const std::wstring& path)
{
    Control* found = parent.FindChildByPath(path);
    if (!found) Missing(layout, path, "control");
    return *found;
}

// A control showing text: it answers the text interface.
Control* FindText(const Control& parent, const std::wstring& layout, const std::wstring& name)
{
    Control& found = Find(parent, layout, name);
    if (!found.GetTextInterface()) Missing(layout, name, "text control");
    return &found;
}

// A button must be clickable and also answer the text interface, because Show sets its caption
// through SetText.
ClickableFrame* FindButton(const Control& parent, const std::wstring& layout, const std::wstring& name)
{
    auto* button = dynamic_cast<ClickableFrame*>(&Find(parent, layout, name));
    if (!button || !button->GetTextInterface()) Missing(layout, name, "button");
    return button;
}

// Only for controls that came from FindText or FindButton, which have checked that the text
// interface is there.
void SetText(Control& control, const std::wstring& text)
{
    control.GetTextInterface()->SetText(text);
}

float Bottom(const Control& control)
{
    return control.GetY() + control.GetHeight();
}

// Drops a tooltip shown now, lays the window out and shows it.
void LayOutAndShow(InGameWindow& window)
{
    if (UIRoot* root = window.GetRoot())
        if (Control* owner = root->GetTooltipOwner()) owner->HideTooltip();
    // Laid out while still hidden, so the window appears at its final size.
    window.ApplyAutoLayout();
    window.SetVisible(true);
}

}  // namespace

// --- ConfirmationWindow ---

ConfirmationWindow::ConfirmationWindow() : InGameWindow(L"", L"", false, false, true, true)
{
    SetAutoSize(true, true);
    LoadUiFile(kLayout);
    windowFrame_ = &Find(*this, kLayout, L"confirmation_window");
    titleLabel_ = FindText(*windowFrame_, kLayout, L"title_label");
    messageLabel_ = FindText(*windowFrame_, kLayout, L"message_label");
    actionButton_ = FindButton(*windowFrame_, kLayout, L"action_button");
    cancelButton_ = FindButton(*windowFrame_, kLayout, L"cancel_button");
    actionButton_->Clicked.Add(this, &ConfirmationWindow::OnActionClicked);
    cancelButton_->Clicked.Add(this, &ConfirmationWindow::OnCancelClicked);
    // A smaller window keeps the fonts at their least pixel size: the texts take more
    // units than when they were shown, and the window follows them.
    titleLabel_->Resized.AddFixed([this](Control*) { FitToTexts(); });
    messageLabel_->Resized.AddFixed([this](Control*) { FitToTexts(); });
}

ConfirmationWindow::~ConfirmationWindow()
{
    // Destroying the window does not count as an answer: the action is dropped uncalled.
    actionCallback_ = nullptr;
}

void ConfirmationWindow::Show(const std::wstring& title, const std::wstring& message, const std::wstring& actionText,
                              const std::wstring& cancelText, bool swapButtons, std::function<void()> onAction)
{
    // Counted before anything else, so that an action still running can tell that a new question
    // has taken over.
    ++shows_;
    actionCallback_ = std::move(onAction);
    SetText(*titleLabel_, title);
    SetText(*messageLabel_, message);
    SetText(*actionButton_, actionText);
    SetText(*cancelButton_, cancelText);
    actionButton_->SetVisible(!actionText.empty());
    cancelButton_->SetVisible(!cancelText.empty());
    FitToTexts();

    // The two places are read back as the lower and the higher X, whichever button holds them now.
    // With 100 and 400, a swapped Show puts the action button at 100, and a later plain Show still
    // finds the same pair and returns it to 400.
    const float left = std::min(actionButton_->GetX(), cancelButton_->GetX());
    const float right = std::max(actionButton_->GetX(), cancelButton_->GetX());
    actionButton_->SetX(swapButtons ? left : right);
    cancelButton_->SetX(swapButtons ? right : left);

    LayOutAndShow(*this);
}

void ConfirmationWindow::FitToTexts()
{
    messageLabel_->SetY(Bottom(*titleLabel_) + 4.0f);
    // The wider text decides, with 84 units added around it: a message of 800 and a title of 300
    // give 884, while two short texts give the minimum of 700.
    windowFrame_->SetWidth(
        std::max({kMinimumWidth, messageLabel_->GetWidth() + 84.0f, titleLabel_->GetWidth() + 84.0f}));
    const float buttonsY = Bottom(*messageLabel_) + 25.0f;
    actionButton_->SetY(buttonsY);
    cancelButton_->SetY(buttonsY);
    // The cancel button is placed even when it is hidden, so its bottom edge can always set the
    // parent's height.
    if (Control* parent = cancelButton_->GetParent()) parent->SetHeight(Bottom(*cancelButton_) + 27.0f);
}

void ConfirmationWindow::OnActionClicked(Control*)
{
    // The action may ask a new question through Show: it runs from a local, and the new
    // question stays shown.
    const uint32_t shows = shows_;
    std::function<void()> action = std::move(actionCallback_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    actionCallback_ = nullptr;
    if (action) action();
    // If the action called Show, the count has moved on, say from 3 to 4. Hiding now would also
    // drop the new callback through OnVisibilityChanged.
    if (shows_ == shows) SetVisible(false);
}

void ConfirmationWindow::OnCancelClicked(Control*)
{
    // Hiding is enough: OnVisibilityChanged drops the action.
    SetVisible(false);
}

void ConfirmationWindow::OnVisibilityChanged()
{
    InGameWindow::OnVisibilityChanged();
    if (!IsVisible()) actionCallback_ = nullptr;
}

// --- WaitingForTradeWindow ---

WaitingForTradeWindow::WaitingForTradeWindow() : InGameWindow(L"", L"", false, false, true, true)
{
    SetAutoSize(true, true);
    LoadUiFile(kLayout);
    windowFrame_ = &Find(*this, kLayout, L"waiting_for_trade_window");
    messageLabel_ = FindText(*windowFrame_, kLayout, L"message_label");
    cancelButton_ = FindButton(*windowFrame_, kLayout, L"cancel_button");
    cancelButton_->Clicked.Add(this, &WaitingForTradeWindow::OnCancelClicked);
    // As the confirmation window's texts.
    messageLabel_->Resized.AddFixed([this](Control*) { FitToTexts(); });
}

WaitingForTradeWindow::~WaitingForTradeWindow()
{
    // Destroying the window is not a cancel: the callback is dropped, not run.
    cancelCallback_ = nullptr;
}

// A callback still held from an earlier Show is replaced without being run, as no hiding takes
// place in between.
void WaitingForTradeWindow::Show(const std::wstring& message, const std::wstring& buttonText,
                                 std::function<void()> onCancel)
{
    ++shows_;
    cancelCallback_ = std::move(onCancel);
    SetText(*messageLabel_, message);
    SetText(*cancelButton_, buttonText);
    FitToTexts();
    LayOutAndShow(*this);
}

void WaitingForTradeWindow::FitToTexts()
{
    cancelButton_->SetY(Bottom(*messageLabel_) + 20.0f);
    // A message 720 wide gives a frame of 760; one of 600 would need 640 and gets the minimum of
    // 700. The height ends 20 units below the button.
    windowFrame_->SetSize(std::max(kMinimumWidth, messageLabel_->GetWidth() + 40.0f), Bottom(*cancelButton_) + 20.0f);
}

void WaitingForTradeWindow::Cancel()
{
    // The callback runs from a local: hiding the window from inside it, or a new Show,
    // cannot run it twice or replace it while it runs.
    const uint32_t shows = shows_;
    std::function<void()> cancel = std::move(cancelCallback_);
    cancelCallback_ = nullptr;
    if (cancel) cancel();
    // Hiding leads back here through OnVisibilityChanged, but the callback has been taken by then,
    // so it does not run again.
    if (shows_ == shows) SetVisible(false);
}

void WaitingForTradeWindow::OnVisibilityChanged()
{
    InGameWindow::OnVisibilityChanged();
    // Makes a hide from elsewhere count as a cancel. An owner that does not want that calls
    // ClearCallback first.
    if (!IsVisible()) Cancel();
}

}  // namespace UI
