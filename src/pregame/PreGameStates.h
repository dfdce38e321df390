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

namespace States {

class EscapeState : public App::GameState {
public:
    EscapeState();
};

class AreaLoadingState : public App::GameState {
public:
    AreaLoadingState();
};

// The login screen; it connects to the login server on its port. Until its screen is
// built it logs in by itself, once per run, from the LOGIN settings (username,
// hashed_password, gateway) over the session the pre-game state hands it: it connects
// to the gateway's login server, logs in, opens the character selection and plays the
// character the server selects (else the first). The pre-game state takes the ticket.
class LoginState : public PreGameOverlay {
public:
    static constexpr const wchar_t* kDefaultPort = L"20481";
    LoginState();
    ~LoginState() override;
    void SetLoginPort(const std::wstring& port) { port_ = port; }
    const std::wstring& LoginPort() const { return port_; }
    // The settings the login reads (when they are read, on the first entry). Without
    // settings the state does not log in.
    void SetAutoLogin(const Settings::GameConfig* config) { config_ = config; }

    void SetLoginSession(Network::LoginSession* session) override;
    void OnEnter() override;

    // What the account screens hand over: the account name (into the box when the
    // screen is built, else on its next entry) and the remembered digest.
    void SetAccountName(const std::wstring& name);
    void SetStoredDigest(const Network::PasswordDigest& digest);
    const std::wstring& StoredDigest() const { return storedDigest_; }

private:
    void StartAutoLogin();
    void Subscribe(Network::LoginSession* session, bool add);
    void OnConnectResult(std::wstring text, bool connected);
    void OnLoginResult(uint8_t code);
    void OnCharacterList(std::vector<Network::CharacterEntry> characters, uint32_t selectIndex);
    void OnPlayCharacterResult(uint8_t code);
    void OnDisconnected(uint8_t code);

    std::wstring port_ = kDefaultPort;
    const Settings::GameConfig* config_ = nullptr;
    bool loginTried_ = false;
    std::wstring accountName_;
    Network::PasswordDigest passwordDigest_{};
    bool characterPlayed_ = false;
    std::wstring storedDigest_;
};

// The character selection; entering it takes the pre-game state's ambience down into
// the hold, leaving brings it back up to the deck.
class SelectCharacterState : public PreGameOverlay {
public:
    SelectCharacterState();
    void OnEnter() override;
    void OnExit() override;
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
