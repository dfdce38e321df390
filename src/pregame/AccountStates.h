// The two account screens above the pre-game state: account creation (its own
// connection to the login server, the account request and its answer) and the password
// change (over the logged-in session). Both hand what succeeded to the login screen.
#pragma once

#include "network/LoginMessages.h"
#include "pregame/PreGameState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Network {
class LoginSession;
}
namespace UI {
class Control;
class Label;
class TextBox;
class UIRoot;
struct KeyEvent;
}

namespace States {

// The account creation form: account name, e-mail address and password twice. Create
// connects the pre-game state's login session to this machine at the login port, sends
// the request, and empties the password boxes at once; the answer fills the login
// screen's account name (with the e-mail address) and remembered digest and closes the
// form. It shares its area with the login screen: while it is up the login screen's
// controls are hidden, and leaving removes only its own. It lets input through to the
// pre-game state, which feeds the shared UI root.
class CreateAccountState : public PreGameOverlay {
public:
    static constexpr const wchar_t* kName = L"CreateAccountState";
    static constexpr const wchar_t* kLayout = L"Metadata/UI/PreGameState/CreateAccountScreen.ui";
    static constexpr const wchar_t* kEmptyPassword = L"One or both of the password fields is empty";
    static constexpr const wchar_t* kPasswordsDiffer = L"Passwords do not match";
    static constexpr const wchar_t* kHost = L"localhost";

    CreateAccountState();
    ~CreateAccountState() override;

    void SetLoginSession(Network::LoginSession* session) override;
    void OnEnter() override;
    void OnExit() override;
    void Update(uint64_t now, uint32_t elapsed) override;

    // Checks the form and, when it passes, connects and sends the request.
    void Submit();
    bool Done() const { return done_; }

    // The form's controls (null while the screen is not entered).
    UI::Control* CentreFrame() const { return centreFrame_; }
    UI::TextBox* AccountNameBox() const { return accountNameBox_; }
    UI::TextBox* EmailBox() const { return emailBox_; }
    UI::TextBox* PasswordBox() const { return passwordBox_; }
    UI::TextBox* ConfirmBox() const { return confirmBox_; }
    UI::Label* AccountNameError() const { return accountNameError_; }
    UI::Label* PasswordError() const { return passwordError_; }
    UI::Control* CreateButton() const { return createButton_; }
    UI::Control* CancelButton() const { return cancelButton_; }

private:
    void OnKeyDown(UI::UIRoot* root, UI::KeyEvent* event);
    void OnButton(UI::Control* button);
    void OnResult(uint8_t code);
    void ForgetPending();

    bool done_ = false;
    // What a successful answer hands the login screen, kept from the moment the request
    // left (the boxes are empty by then).
    std::wstring pendingAccount_;
    Network::PasswordDigest pendingDigest_{};
    bool pending_ = false;
    // The controls its layout added, and the area's controls it hid.
    std::vector<UI::Control*> own_;
    std::vector<UI::Control*> hidden_;
    UI::Control* centreFrame_ = nullptr;
    UI::Control* createButton_ = nullptr;
    UI::Control* cancelButton_ = nullptr;
    UI::TextBox* accountNameBox_ = nullptr;
    UI::TextBox* emailBox_ = nullptr;
    UI::TextBox* passwordBox_ = nullptr;
    UI::TextBox* confirmBox_ = nullptr;
    UI::TextBox* securityBox_ = nullptr;
    UI::Control* securityImage_ = nullptr;
    UI::Label* accountNameError_ = nullptr;
    UI::Label* emailError_ = nullptr;
    UI::Label* passwordError_ = nullptr;
    UI::Label* securityImageError_ = nullptr;
};

// The password change form: old password, new password and its confirmation, checked
// here, then sent as two digests over the logged-in session; the boxes are emptied as
// soon as the request left. A success hands the new digest to the login screen and
// closes the form; a refusal shows the server's text.
class ChangePasswordState : public PreGameOverlay {
public:
    static constexpr const wchar_t* kName = L"ChangePasswordState";
    static constexpr const wchar_t* kLayout = L"Metadata/UI/PreGameState/ChangePasswordScreen.ui";
    static constexpr const wchar_t* kNoOldPassword = L"Please enter your old password";
    static constexpr const wchar_t* kNoNewPassword = L"Please enter a new password";
    static constexpr const wchar_t* kSamePassword = L"New password must be different from the old password";
    static constexpr const wchar_t* kNoConfirmation = L"Please retype your new password in the second new password box";
    static constexpr const wchar_t* kMismatch = L"New password and retyped new password don't match";

    ChangePasswordState();
    ~ChangePasswordState() override;

    void SetLoginSession(Network::LoginSession* session) override;
    void OnEnter() override;
    void OnExit() override;
    void Update(uint64_t now, uint32_t elapsed) override;

    // The change or cancel button's action.
    void Validate(UI::Control* button);
    bool CloseRequested() const { return close_; }

    UI::Control* MainFrame() const { return mainFrame_; }
    UI::TextBox* OldPasswordBox() const { return oldBox_; }
    UI::TextBox* NewPasswordBox() const { return newBox_; }
    UI::TextBox* ConfirmBox() const { return confirmBox_; }
    UI::Label* MessageLabel() const { return message_; }
    UI::Control* ChangeButton() const { return changeButton_; }
    UI::Control* CancelButton() const { return cancelButton_; }

private:
    void OnKeyDown(UI::UIRoot* root, UI::KeyEvent* event);
    void OnChangePasswordResult(uint8_t code);
    void ClearBoxes();

    bool close_ = false;
    Network::PasswordDigest pendingDigest_{};
    bool pending_ = false;
    std::vector<UI::Control*> own_;
    UI::Control* mainFrame_ = nullptr;
    UI::TextBox* oldBox_ = nullptr;
    UI::TextBox* newBox_ = nullptr;
    UI::TextBox* confirmBox_ = nullptr;
    UI::Control* cancelButton_ = nullptr;
    UI::Control* changeButton_ = nullptr;
    UI::Label* message_ = nullptr;
};

}  // namespace States
