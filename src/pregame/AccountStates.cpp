// The account creation and password change screens.
#include "pregame/AccountStates.h"

#include "app/Log.h"
#include "data/BackendErrors.h"
#include "network/LoginSession.h"
#include "platform/Text.h"
#include "pregame/PreGameStates.h"
#include "pregame/ScreenControls.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"

#include <crypto++/misc.h>

#include <algorithm>
#include <exception>

namespace States {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

// Runs two forms over the pre-game area: one requests a new account, the other a changed password.
// Each loads its layout on entry, remembers the controls that were added and removes them on exit.
// A key or click leads to local checks and then to a request through the login session; the answer
// arrives in a handler registered on that session, which on success gives the new digest to the
// login screen. Handlers only set a flag to close, and Update pops the state. The digest kept for
// the login screen is wiped once an answer is in.
constexpr int32_t kEnter = 13;
constexpr int32_t kEscape = 27;

// Compares pointers without following the control, so it can be asked about one that has since
// been deleted.
bool IsChild(UI::Frame* area, UI::Control* control)
{
    const auto& list = area->Children().List();
    return std::find(list.begin(), list.end(), control) != list.end();
}

// Loads the layout into the area; the controls it added.
std::vector<UI::Control*> LoadInto(UI::Frame* area, const wchar_t* layout, uint32_t site)
{
    if (!area) return {};
    // A copy of the list, since the added controls are found by comparing the children after the
    // load with it.
    const auto before = area->Children().List();
    try {
        area->LoadUiFile(layout);
    } catch (const std::exception& error) {
        LogMessage(std::wstring(L"No layout ") + layout + L": " + Platform::WideFromUtf8(error.what()), site,
                   LogLevel::Crit);
    }
    // Worked out after a failed load too, so controls created before the exception are still
    // handed back for removal.
    std::vector<UI::Control*> added;
    for (UI::Control* child : area->Children().List())
        if (std::find(before.begin(), before.end(), child) == before.end()) added.push_back(child);
    return added;
}

// Controls that are no longer children of the area are skipped, which avoids deleting one twice.
// The list is emptied even without an area, as its pointers must not be used again.
void RemoveFrom(UI::Frame* area, std::vector<UI::Control*>& controls)
{
    if (area)
        for (UI::Control* control : controls)
            if (IsChild(area, control)) area->Children().Delete(control);
    controls.clear();
}

// Null when no state is found or it is not a LoginState, so callers test the result before using
// it.
LoginState* LoginScreen()
{
    return dynamic_cast<LoginState*>(
        App::GameStateManager::Instance()->GetState(PreGameState::kLoginStateName).get());
}

}  // namespace

// The wipe is one the compiler may not optimise away. It has to come before clear(), which sets
// the size to 0 and would leave nothing to overwrite.
void WipeSecret(std::wstring& text)
{
    CryptoPP::SecureWipeArray(text.data(), text.size());
    text.clear();
}

void WipeSecret(Network::PasswordDigest& digest)
{
    CryptoPP::SecureWipeArray(digest.data(), digest.size());
}

// ---- account creation

CreateAccountState::CreateAccountState() : PreGameOverlay(kName, false, false, false) {}

CreateAccountState::~CreateAccountState()
{
    // Keeps the session from calling a destroyed form. A session that goes away earlier has to be
    // replaced through SetLoginSession first, as this line still uses it.
    if (session_) session_->CreateAccountResult.Remove(this, &CreateAccountState::OnResult);
    ForgetPending();
}

void CreateAccountState::SetLoginSession(Network::LoginSession* session)
{
    // The handler leaves the old session while session_ still points to it, and joins again after
    // the base class has taken the new one. Setting the same session twice therefore leaves one
    // registration.
    if (session_) session_->CreateAccountResult.Remove(this, &CreateAccountState::OnResult);
    PreGameOverlay::SetLoginSession(session);
    if (session_) session_->CreateAccountResult.Add(this, &CreateAccountState::OnResult);
}

// Runs before a new request, after an answer and on destruction, so the digest does not outlast
// the request it belongs to.
void CreateAccountState::ForgetPending()
{
    WipeSecret(pendingAccount_);
    WipeSecret(pendingDigest_);
    pending_ = false;
}

void CreateAccountState::OnEnter()
{
    if (root_) root_->PostFocusHandlers().keyDown.Add(this, &CreateAccountState::OnKeyDown);
    // The login screen's controls share the area: they stay, hidden, under the form.
    if (area_)
        for (UI::Control* child : area_->Children().List())
            if (child->IsVisible()) {
                // Only controls visible now are recorded, so OnExit does not reveal those that
                // were hidden already. This must come before LoadInto, or the form would hide its
                // own controls too.
                child->SetVisible(false);
                hidden_.push_back(child);
            }
    own_ = LoadInto(area_, kLayout, 0x2101);
    // A flag left over from an earlier visit would make Update pop the form at once.
    done_ = false;
    centreFrame_ = area_ ? area_->FindChildByPath(L"CACenterFrame") : nullptr;
    createButton_ = FindControl<UI::Control>(centreFrame_, L"CA_button_create");
    cancelButton_ = FindControl<UI::Control>(centreFrame_, L"CA_button_cancel");
    accountNameBox_ = FindControl<UI::TextBox>(centreFrame_, L"CA_textbox_account_name");
    emailBox_ = FindControl<UI::TextBox>(centreFrame_, L"CA_textbox_email");
    passwordBox_ = FindControl<UI::TextBox>(centreFrame_, L"CA_textbox_password");
    confirmBox_ = FindControl<UI::TextBox>(centreFrame_, L"CA_textbox_confirm_password");
    securityBox_ = FindControl<UI::TextBox>(centreFrame_, L"CA_textbox_security");
    securityImage_ = FindControl<UI::Control>(centreFrame_, L"CA_security_image");
    accountNameError_ = FindControl<UI::Label>(centreFrame_, L"CA_label_account_name_error");
    emailError_ = FindControl<UI::Label>(centreFrame_, L"CA_label_email_error");
    passwordError_ = FindControl<UI::Label>(centreFrame_, L"CA_label_password_error");
    securityImageError_ = FindControl<UI::Label>(centreFrame_, L"CA_label_security_image_error");
    if (centreFrame_) centreFrame_->CentreInParent();
    // The focus leaves the hidden login screen for the form.
    if (root_ && accountNameBox_) root_->SetFocus(accountNameBox_);
    for (UI::Control* button : {createButton_, cancelButton_})
        if (auto* clickable = dynamic_cast<UI::ClickableFrame*>(button))
            clickable->Clicked.Add(this, &CreateAccountState::OnButton);
}

void CreateAccountState::OnExit()
{
    if (root_) root_->PostFocusHandlers().keyDown.Remove(this, &CreateAccountState::OnKeyDown);
    // The form's controls go first, then the hidden ones return; the child test passes over any
    // that were deleted in the meantime.
    RemoveFrom(area_, own_);
    if (area_)
        for (UI::Control* control : hidden_)
            if (IsChild(area_, control)) control->SetVisible(true);
    hidden_.clear();
    // The controls are gone, so an answer arriving after the exit finds null here and skips the
    // labels and boxes.
    centreFrame_ = createButton_ = cancelButton_ = securityImage_ = nullptr;
    accountNameBox_ = emailBox_ = passwordBox_ = confirmBox_ = securityBox_ = nullptr;
    accountNameError_ = emailError_ = passwordError_ = securityImageError_ = nullptr;
}

void CreateAccountState::Update(uint64_t, uint32_t)
{
    // Popping waits for the update because doing it in a handler could delete the very button
    // whose click is being handled.
    if (done_) App::PopStates(1, *App::GameStateManager::Instance());
}

void CreateAccountState::OnKeyDown(UI::UIRoot*, UI::KeyEvent* event)
{
    if (!event) return;
    const int32_t key = KeyOf(*event);
    if (key == kEnter) OnButton(createButton_);
    else if (key == kEscape) done_ = true;
}

void CreateAccountState::OnButton(UI::Control* button)
{
    // If the buttons were not found, both pointers are null; without this test Enter would match
    // the null cancelButton_ and close the form.
    if (!button) return;
    if (button == cancelButton_) done_ = true;
    else if (button == createButton_) Submit();
}

void CreateAccountState::Submit()
{
    std::wstring accountName = TextOf(accountNameBox_);
    std::wstring email = TextOf(emailBox_);
    std::wstring password = TextOf(passwordBox_);
    std::wstring confirmation = TextOf(confirmBox_);
    // Each way out below runs this, because a string's destructor frees its memory without
    // clearing it.
    const auto wipe = [&] {
        WipeSecret(password);
        WipeSecret(confirmation);
    };
    // Tested before the comparison, as two empty boxes would count as matching.
    if (password.empty() || confirmation.empty()) {
        if (passwordError_) passwordError_->SetText(kEmptyPassword);
        return wipe();
    }
    if (password != confirmation) {
        if (passwordError_) passwordError_->SetText(kPasswordsDiffer);
        return wipe();
    }
    for (UI::Control* box : {static_cast<UI::Control*>(emailBox_), static_cast<UI::Control*>(passwordBox_)})
        if (box) box->SetEnabled(false);
    if (!session_) return wipe();
    session_->Connect(kHost, loginPort_);
    if (session_->State() == Network::LoginSession::kNotConnected) return wipe();

    // Drops what an earlier request left, so the pending fields describe only the one about to be
    // sent.
    ForgetPending();
    Network::PasswordDigest digest = Network::DigestPassword(password);
    session_->SendCreateAccount(accountName, email, digest);
    // The request has left: the password lives on only as the digest the login screen
    // takes when the account is made.
    pendingAccount_ = email;
    pendingDigest_ = digest;
    pending_ = true;
    WipeSecret(digest);
    wipe();
    // The wipe above covered the local copies; the boxes hold their own text.
    if (passwordBox_) passwordBox_->ClearText();
    if (confirmBox_) confirmBox_->ClearText();
}

void CreateAccountState::OnResult(uint8_t code)
{
    if (code != 0) {
        if (accountNameError_) accountNameError_->SetText(Data::GetBackendErrorText(code));
    } else {
        done_ = true;
        // Without pending_, an answer that belongs to no request would put an empty name and a
        // blank digest into the login screen.
        if (LoginState* login = LoginScreen(); login && pending_) {
            login->SetAccountName(pendingAccount_);
            login->SetStoredDigest(pendingDigest_);
        }
    }
    // Has to follow the hand-over, which reads the pending fields. After a refusal it drops them,
    // and the next attempt reads the boxes afresh.
    ForgetPending();
    for (UI::Control* box : {static_cast<UI::Control*>(emailBox_), static_cast<UI::Control*>(passwordBox_)})
        if (box) box->SetEnabled(true);
    // The connection was opened for this one request, so it is given up after a refusal as well as
    // a success.
    if (session_ && session_->State() != Network::LoginSession::kNotConnected) session_->HalfClose();
}

// ---- password change

ChangePasswordState::ChangePasswordState() : PreGameOverlay(kName, false, false, false) {}

ChangePasswordState::~ChangePasswordState()
{
    if (session_) session_->ChangePasswordResult.Remove(this, &ChangePasswordState::OnChangePasswordResult);
    // The screen can be destroyed while a request is still waiting for its answer.
    WipeSecret(pendingDigest_);
}

void ChangePasswordState::SetLoginSession(Network::LoginSession* session)
{
    if (session_) session_->ChangePasswordResult.Remove(this, &ChangePasswordState::OnChangePasswordResult);
    PreGameOverlay::SetLoginSession(session);
    if (session_) session_->ChangePasswordResult.Add(this, &ChangePasswordState::OnChangePasswordResult);
}

void ChangePasswordState::OnEnter()
{
    if (root_) root_->PostFocusHandlers().keyDown.Add(this, &ChangePasswordState::OnKeyDown);
    own_ = LoadInto(area_, kLayout, 0x2102);
    close_ = false;
    mainFrame_ = area_ ? area_->FindChildByPath(L"CPMainFrame") : nullptr;
    oldBox_ = FindControl<UI::TextBox>(mainFrame_, L"oldPasswordFrame.TextBox");
    newBox_ = FindControl<UI::TextBox>(mainFrame_, L"newPasswordFrame.TextBox");
    confirmBox_ = FindControl<UI::TextBox>(mainFrame_, L"confirmPasswordFrame.TextBox");
    cancelButton_ = FindControl<UI::Control>(mainFrame_, L"cancelButton");
    changeButton_ = FindControl<UI::Control>(mainFrame_, L"changeButton");
    message_ = FindControl<UI::Label>(mainFrame_, L"message");
    for (UI::TextBox* box : {oldBox_, newBox_, confirmBox_})
        if (box) box->placeholder_text.clear();
    if (root_ && oldBox_) root_->SetFocus(oldBox_);
    // Both buttons share one handler, and Validate tells them apart by pointer.
    for (UI::Control* button : {cancelButton_, changeButton_})
        if (auto* clickable = dynamic_cast<UI::ClickableFrame*>(button))
            clickable->Clicked.Add(this, &ChangePasswordState::Validate);
}

void ChangePasswordState::OnExit()
{
    if (root_) root_->PostFocusHandlers().keyDown.Remove(this, &ChangePasswordState::OnKeyDown);
    RemoveFrom(area_, own_);
    mainFrame_ = cancelButton_ = changeButton_ = nullptr;
    oldBox_ = newBox_ = confirmBox_ = nullptr;
    message_ = nullptr;
}

void ChangePasswordState::Update(uint64_t, uint32_t)
{
    if (close_) App::PopStates(1, *App::GameStateManager::Instance());
}

void ChangePasswordState::OnKeyDown(UI::UIRoot*, UI::KeyEvent* event)
{
    if (!event) return;
    const int32_t key = KeyOf(*event);
    if (key == kEnter) Validate(changeButton_);
    else if (key == kEscape) Validate(cancelButton_);
}

void ChangePasswordState::ClearBoxes()
{
    for (UI::TextBox* box : {oldBox_, newBox_, confirmBox_})
        if (box) box->ClearText();
}

// Serves clicks and keys alike. Cancel closes without reading the boxes, and a null or unknown
// button does nothing.
void ChangePasswordState::Validate(UI::Control* button)
{
    if (!button) return;
    if (button == cancelButton_) {
        close_ = true;
        return;
    }
    if (button != changeButton_) return;
    std::wstring oldPassword = TextOf(oldBox_);
    std::wstring newPassword = TextOf(newBox_);
    std::wstring confirmation = TextOf(confirmBox_);
    const wchar_t* refusal = nullptr;
    // The first rule broken gives the message, so the order matters: three empty boxes ask for the
    // old password instead of reporting equal ones, and old "a", new "b" with no confirmation asks
    // for the retyping, not a mismatch.
    if (oldPassword.empty()) refusal = kNoOldPassword;
    else if (newPassword.empty()) refusal = kNoNewPassword;
    else if (newPassword == oldPassword) refusal = kSamePassword;
    else if (confirmation.empty()) refusal = kNoConfirmation;
    else if (confirmation != newPassword) refusal = kMismatch;
    if (refusal) {
        if (message_) message_->SetText(refusal);
    } else if (session_) {
        session_->SendChangePassword(oldPassword, newPassword);
        WipeSecret(pendingDigest_);
        // The boxes keep their text until the answer: a refusal clears them, a success
        // closes the screen.
        pendingDigest_ = Network::DigestPassword(newPassword);
        pending_ = true;
    }
    // Reached after a refusal as well as after sending; the cancel path returned before these
    // copies were made.
    WipeSecret(oldPassword);
    WipeSecret(newPassword);
    WipeSecret(confirmation);
}

void ChangePasswordState::OnChangePasswordResult(uint8_t code)
{
    if (code != 0) {
        if (message_) message_->SetText(Data::GetBackendErrorText(code));
        ClearBoxes();
        if (root_ && oldBox_) root_->SetFocus(oldBox_);
    } else {
        // Must run before the wipe below. The login screen then remembers the new password's
        // digest in place of the old one.
        if (LoginState* login = LoginScreen(); login && pending_) login->SetStoredDigest(pendingDigest_);
        close_ = true;
    }
    // Either answer ends the wait. A further one without a new request finds pending_ false and
    // leaves the login screen's digest alone.
    WipeSecret(pendingDigest_);
    pending_ = false;
}

}  // namespace States
