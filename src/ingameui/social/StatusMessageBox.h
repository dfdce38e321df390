// The Friends tab's header box: the account icon, a text box with the account's own status
// (or an italic, dimmed hint) and a round send button that sets the status through the
// session (message 88).
#pragma once

#include "ui/Frame.h"

#include <string>

namespace Network {
class InstanceSession;
}

namespace UI {

class ButtonBase;
class TextBox;

class StatusMessageBox : public Frame {
public:
    static constexpr uint32_t kMaxLength = 120;

    StatusMessageBox();
    ~StatusMessageBox() override;
    StatusMessageBox(const StatusMessageBox&) = delete;
    StatusMessageBox& operator=(const StatusMessageBox&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session);
    // The own status, or the hint, into the text box.
    void Refresh();
    // The send button, the colour and the slant for the text now in the box.
    void UpdateState();
    void Send();

    TextBox& Box() const { return *box_; }
    ButtonBase& SendButton() const { return *send_; }
    Frame& Icon() const { return *icon_; }
    const std::wstring& Placeholder() const { return placeholder_; }
    Network::InstanceSession* Session() const { return session_; }

private:
    void OnBoxTextChanged(Control*) { UpdateState(); }
    void OnBoxFocusGained(Control*);
    void OnBoxFocusLost(Control*);
    void OnBoxKeyDown(Control*, KeyEvent* event);
    void OnBoxKeyUp(Control*, KeyEvent* event);
    std::wstring OwnStatus() const;

    Network::InstanceSession* session_ = nullptr;
    Frame* icon_ = nullptr;
    TextBox* box_ = nullptr;
    ButtonBase* send_ = nullptr;
    std::wstring placeholder_ = L"Type your status message here...";
};

// "$inputTextColour" at full strength, or dimmed (its alpha byte 0x80).
uint32_t InputTextColour(bool dimmed);

}  // namespace UI
