// The chat window as far as the HUD owner drives it: the chosen channel, the input line
// opened and closed, the lines added to the log, and the two events that raise and lower
// its background. Not built yet: drawing the log, typing, sending lines and item links.
#pragma once

#include "app/CallbackList.h"
#include "ui/Frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI {

class ChatWindow : public Frame {
public:
    enum Channel : int32_t { Global = 1, Party = 2, Whisper = 3 };
    struct Line {
        std::wstring text;
        int32_t channel = 0;
        std::wstring sender;
    };

    ChatWindow();
    ~ChatWindow() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    virtual void SelectChannel(int32_t channel);
    int32_t SelectedChannel() const { return channel_; }
    // Opens the input line unless it is open; raises the background (level 140).
    virtual void OpenInput();
    // Closes an open input line without sending it; lowers the background.
    virtual void CloseInput();
    // Sends (or interprets) the typed line, then closes the input.
    virtual void SubmitInput();
    bool IsInputOpen() const { return inputOpen_; }
    // The character the next whisper goes to (the player menu's "Whisper this Player").
    void WhisperTo(const std::wstring& name);
    const std::wstring& WhisperTarget() const { return whisperTarget_; }
    // "sender: text" when there is a sender, else the text alone.
    virtual void AddMessage(const std::wstring& text, int32_t channel, const std::wstring& sender);
    const std::vector<Line>& Lines() const { return lines_; }

    // Raised with the new background level when it rises, and when it drops to 0.
    Utility::CallbackList<int32_t> BackgroundRaised;
    Utility::CallbackList<> BackgroundLowered;

protected:
    bool inputOpen_ = false;

private:
    int32_t channel_ = 0;
    int32_t backgroundLevel_ = 0;
    std::wstring whisperTarget_;
    std::vector<Line> lines_;
};

}  // namespace UI
