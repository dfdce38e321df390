// The game states before play: the pre-game state that owns the login screens, and
// the login, account, character and loading screens. Not built yet: no screen has its
// UI, login session, 3D login scene or message of the day; each state has its name,
// its blocking flags and the settings that start-up hands it.
#pragma once

#include "app/GameState.h"
#include "renderer/Renderer.h"

#include <string>

namespace States {

class PreGameState : public App::GameState {
public:
    explicit PreGameState(Renderer::Renderer& renderer);
    void OnEnter() override;
    void Update(uint64_t now, uint32_t elapsed) override;
    uint64_t Frames() const { return frames_; }

private:
    [[maybe_unused]] Renderer::Renderer& renderer_;  // not drawn with yet: the state draws nothing
    uint64_t frames_ = 0;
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
