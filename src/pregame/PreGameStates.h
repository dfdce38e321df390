// The game states before play: the pre-game state that owns the login screens, and
// the login, account, character and loading screens. Not built yet: the screens above
// the pre-game state have no UI of their own and the login screen no message of the
// day; each has its name, its blocking flags, the settings that start-up hands it, and
// the shared UI root, area and login session the pre-game state gives it.
#pragma once

#include "app/GameState.h"
#include "pregame/AccountStates.h"
#include "pregame/PreGameState.h"
#include "data/WorldAreas.h"
#include "network/LoginMessages.h"
#include "renderer/Renderer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Network {
class LoginSession;
}
namespace Settings {
class GameConfig;
}
namespace Utility {
class HttpDownloadTask;
}
namespace UI {
class CheckBox;
class ComboBox;
class Control;
class Label;
class TextBox;
class UIRoot;
struct KeyEvent;
}

namespace States {

class TermsOfUseWindow;

class EscapeState : public App::GameState {
public:
    EscapeState();
};

class AreaLoadingState : public App::GameState {
public:
    AreaLoadingState();
};

// A password digest as the settings keep it: 64 lower-case hexadecimal digits. Reading
// one back trims white space and takes exactly 64 digits.
std::wstring DigestToHexString(const Network::PasswordDigest& digest);
bool ParseDigestHex(const std::wstring& text, Network::PasswordDigest& digest);

// The login screen: account name, password, gateway, the remember check box and the
// login, exit, options and new-account buttons, loaded into the pre-game state's first
// sub-state area. It connects to the gateway's login server on its port, logs in with
// the typed password's digest (else the stored one) and switches to the character
// selection; it keeps the account name, the remembered digest and the gateway in the
// LOGIN settings. Its update fetches the message of the day every ten minutes.
class LoginState : public PreGameOverlay {
public:
    static constexpr const wchar_t* kLayout = L"Metadata/UI/PreGameState/LoginScreen.ui";
    static constexpr const wchar_t* kNoGateway = L"You must select a gateway before you can log in.";
    static constexpr const wchar_t* kStoredHint = L"[Stored Password]";
    static constexpr const wchar_t* kPasswordHint = L"[Password]";
    LoginState();
    ~LoginState() override;
    // The settings the screen reads and writes (the program's settings unless set).
    void SetConfig(Settings::GameConfig* config) { config_ = config; }

    void SetLoginSession(Network::LoginSession* session) override;
    void OnEnter() override;
    void OnExit() override;
    void Update(uint64_t now, uint32_t elapsed) override;

    // The digest text of a password becomes the stored digest.
    void SetStoredPassword(const std::wstring& password);
    void SetStoredDigest(const Network::PasswordDigest& digest);
    // The account name, into its box when the screen is built, else at the next entry.
    void SetAccountName(const std::wstring& name);
    const std::wstring& StoredDigest() const { return storedDigest_; }
    // The login, exit, options and new-account buttons' actions.
    void PressLogin();
    void PressExit();
    // The screen's controls (null while the screen is not built).
    UI::Control* LoginFrame() const { return loginFrame_; }
    UI::ComboBox* GatewayBox() const { return gatewayBox_; }
    UI::TextBox* UsernameBox() const { return usernameBox_; }
    UI::TextBox* PasswordBox() const { return passwordBox_; }
    UI::CheckBox* RememberBox() const { return rememberBox_; }
    UI::Control* QueueFrame() const { return queueFrame_; }
    UI::Label* QueueLabel() const { return queueLabel_; }
    UI::Control* ConnectingFrame() const { return connectingFrame_; }
    UI::TextBox* MotdTextBox() const { return motdText_; }
    UI::Label* VersionLabel() const { return versionLabel_; }
    UI::Control* Countdown() const { return countdown_; }
    // Covers the screen while the terms-of-use window is up.
    UI::Control* TermsBlocker() const { return termsBlocker_; }
    TermsOfUseWindow* TermsWindow() const { return termsWindow_; }
    static constexpr const wchar_t* kVersion = L"beta tags/0.10.0c";

private:
    Settings::GameConfig& Config() const;
    PreGameState* PreGame() const;
    void Message(const std::wstring& text);
    void BuildScreen();
    void LoadSettings();
    void SaveSettings();
    void UpdatePasswordHint();
    void ShowMotd(const std::wstring& text);
    void BuildCountdownAndTerms();
    void HideTerms();
    void SetFormEnabled(bool enabled);
    std::wstring ResolveGatewayHost() const;
    void Subscribe(Network::LoginSession* session, bool add);
    void OnButton(UI::Control* button);
    void OnKeyDown(UI::UIRoot* root, UI::KeyEvent* event);
    void CancelLogin(UI::Control* = nullptr);
    void OnGatewayFocusGained(UI::Control*);
    void OnGatewayFocusLost(UI::Control*);
    void OnRememberToggled();
    void OnSettingChanged(std::wstring category, std::wstring key);
    void OnConnected(std::wstring text, bool connected);
    void OnLoginResult(uint8_t code);
    void ShowQueue(uint32_t ahead);
    void OnSessionClosed(uint8_t code);

    Settings::GameConfig* config_ = nullptr;
    // A connect this screen started is under way.
    bool connecting_ = false;
    std::wstring accountName_;
    std::wstring storedDigest_;
    // The digest text of the typed password from the login message until the result.
    std::wstring typedDigest_;
    UI::Control* loginFrame_ = nullptr;
    UI::ComboBox* gatewayBox_ = nullptr;
    UI::TextBox* usernameBox_ = nullptr;
    UI::TextBox* passwordBox_ = nullptr;
    UI::Control* loginButton_ = nullptr;
    UI::Control* exitButton_ = nullptr;
    UI::Control* optionsButton_ = nullptr;
    UI::Control* newAccountButton_ = nullptr;
    UI::CheckBox* rememberBox_ = nullptr;
    UI::Control* queueFrame_ = nullptr;
    UI::Label* queueLabel_ = nullptr;
    UI::Control* cancelButton_ = nullptr;
    UI::Control* connectingFrame_ = nullptr;
    UI::Control* motdFrame_ = nullptr;
    UI::TextBox* motdText_ = nullptr;
    UI::Label* versionLabel_ = nullptr;
    UI::Control* countdown_ = nullptr;
    UI::Control* termsBlocker_ = nullptr;
    TermsOfUseWindow* termsWindow_ = nullptr;
    std::unique_ptr<Utility::HttpDownloadTask> motdTask_;
    uint64_t nextMotdMs_ = 0;
    bool motdStarted_ = false;
    std::wstring motdShown_;
    bool listeningToSettings_ = false;
};

// The character selection; entering it takes the pre-game state's ambience down into
// the hold, leaving brings it back up to the deck.
// Until its screen is built it tells the server the selection is open and plays the
// character the server selects (else the first).
class SelectCharacterState : public PreGameOverlay {
public:
    SelectCharacterState();
    ~SelectCharacterState() override;
    void SetLoginSession(Network::LoginSession* session) override;
    void OnEnter() override;
    void OnExit() override;

private:
    void Subscribe(Network::LoginSession* session, bool add);
    void OnCharacterList(std::vector<Network::CharacterEntry> characters, uint32_t selectIndex);
    void OnPlayCharacterResult(uint8_t code);
    bool playing_ = false;
};

class CreateCharacterState : public PreGameOverlay {
public:
    CreateCharacterState();
};

class DeleteCharacterState : public PreGameOverlay {
public:
    DeleteCharacterState();
};

}  // namespace States
