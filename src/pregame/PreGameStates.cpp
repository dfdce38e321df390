// The pre-game states.
#include "pregame/PreGameStates.h"

#include "app/Log.h"

namespace States {

PreGameState::PreGameState(Renderer::Renderer& renderer)
    : GameState(L"PreGameState", true, true, true), renderer_(renderer)
{
}

void PreGameState::OnEnter()
{
    Utility::LogMessage(L"Entered PreGameState", 0x2001, Utility::LogLevel::Info);
}

void PreGameState::Update(uint64_t, uint32_t)
{
    ++frames_;
}

EscapeState::EscapeState() : GameState(L"EscapeState", false, false, true) {}
AreaLoadingState::AreaLoadingState() : GameState(L"AreaLoadingState", false, true, true) {}
LoginState::LoginState() : GameState(L"LoginState", false, false, false) {}
CreateAccountState::CreateAccountState() : GameState(L"CreateAccountState", false, false, true) {}
SelectCharacterState::SelectCharacterState() : GameState(L"SelectCharacterState", false, false, false) {}
CreateCharacterState::CreateCharacterState() : GameState(L"CreateCharacterState", false, false, false) {}
DeleteCharacterState::DeleteCharacterState() : GameState(L"DeleteCharacterState", false, false, false) {}
ChangePasswordState::ChangePasswordState() : GameState(L"ChangePasswordState", false, false, false) {}

}  // namespace States
