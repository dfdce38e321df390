// The game states before play: the pre-game state that owns the login screens, and
// the login, account, character and loading screens. Not built yet: no screen has its
// UI, 3D login scene or message of the day; each state has its name, its blocking flags
// and the settings that start-up hands it.
#pragma once

#include "app/GameState.h"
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

// The pre-game state. Until the login screens are built it logs in by itself, once per
// run, from the LOGIN settings (username, hashed_password, gateway): it connects to the
// gateway's login server, logs in, opens the character selection, plays the character
// the server selects (else the first) and, on the instance ticket, hands the ticket and
// the login session to the in-game state, which replaces every state. It does not yet
// show any screen or take any input: the login, character and account screens are
// what will drive the login session.
class PreGameState : public App::GameState {
public:
    static constexpr const wchar_t* kInGameStateName = L"InGameState";

    explicit PreGameState(Renderer::RenderSystem& renderer);
    ~PreGameState() override;

    // The settings the login reads (when they are read, on the first entry) and the
    // login server's port. Without settings the state does not log in.
    void SetAutoLogin(const Settings::GameConfig* config, std::wstring port);
    void OnEnter() override;
    void Update(uint64_t now, uint32_t elapsed) override;
    uint64_t Frames() const { return frames_; }
    // The login session while the state holds one.
    Network::LoginSession* Login() const { return login_.get(); }

private:
    struct Ticket {
        Network::InstanceTicket ticket;
        std::wstring characterName;
    };

    void StartAutoLogin();
    void OnConnectResult(std::wstring text, bool connected);
    void OnLoginResult(uint8_t code);
    void OnCharacterList(std::vector<Network::CharacterEntry> characters, uint32_t selectIndex);
    void OnPlayCharacterResult(uint8_t code);
    void OnInstanceTicket(Network::InstanceTicket ticket, std::wstring characterName,
                          Data::RowRef<Data::WorldAreas_Row> area);
    void OnDisconnected(uint8_t code);
    // Unsubscribes from the login session and hands it over.
    std::unique_ptr<Network::LoginSession> ReleaseLogin();
    void EnterGame(Ticket ticket);

    [[maybe_unused]] Renderer::RenderSystem& renderer_;  // not drawn with yet: the state draws nothing
    uint64_t frames_ = 0;
    const Settings::GameConfig* config_ = nullptr;
    std::wstring port_;
    bool loginTried_ = false;
    std::unique_ptr<Network::LoginSession> login_;
    std::wstring accountName_;
    Network::PasswordDigest passwordDigest_{};
    bool characterPlayed_ = false;
    bool loginEnded_ = false;
    std::optional<Ticket> ticket_;
};

class EscapeState : public App::GameState {
public:
    EscapeState();
};

class AreaLoadingState : public App::GameState {
public:
    AreaLoadingState();
};

// The login screen; it connects to the login server on its port.
class LoginState : public App::GameState {
public:
    static constexpr const wchar_t* kDefaultPort = L"20481";
    LoginState();
    void SetLoginPort(const std::wstring& port) { port_ = port; }
    const std::wstring& LoginPort() const { return port_; }

private:
    std::wstring port_ = kDefaultPort;
};

class CreateAccountState : public App::GameState {
public:
    CreateAccountState();
    void SetLoginPort(const std::wstring& port) { port_ = port; }
    const std::wstring& LoginPort() const { return port_; }

private:
    std::wstring port_ = LoginState::kDefaultPort;
};

class SelectCharacterState : public App::GameState {
public:
    SelectCharacterState();
};

class CreateCharacterState : public App::GameState {
public:
    CreateCharacterState();
};

class DeleteCharacterState : public App::GameState {
public:
    DeleteCharacterState();
};

class ChangePasswordState : public App::GameState {
public:
    ChangePasswordState();
};

}  // namespace States
