// The chat window's channel, input state, log lines and background events.
#include "ingameui/social/ChatWindow.h"

namespace UI {

namespace {
constexpr int32_t kInputBackground = 140;
}

ChatWindow::ChatWindow()
{
    SetName(L"ChatWindow");
}

ChatWindow::~ChatWindow() = default;

void ChatWindow::SelectChannel(int32_t channel)
{
    channel_ = channel;
}

void ChatWindow::OpenInput()
{
    if (inputOpen_) return;
    inputOpen_ = true;
    if (backgroundLevel_ != kInputBackground) {
        backgroundLevel_ = kInputBackground;
        BackgroundRaised.Invoke(backgroundLevel_);
    }
}

void ChatWindow::CloseInput()
{
    if (!inputOpen_) return;
    inputOpen_ = false;
    if (backgroundLevel_ != 0) {
        backgroundLevel_ = 0;
        BackgroundLowered.Invoke();
    }
}

void ChatWindow::SubmitInput()
{
    CloseInput();
}

void ChatWindow::WhisperTo(const std::wstring& name)
{
    whisperTarget_ = name;
}

void ChatWindow::AddMessage(const std::wstring& text, int32_t channel, const std::wstring& sender)
{
    lines_.push_back({sender.empty() ? text : sender + L": " + text, channel, sender});
}

}  // namespace UI
