// The in-game state.
#include "ingame/InGameState.h"

namespace States {

InGameState::InGameState(Renderer::Renderer& renderer) : GameState(L"InGameState", true, true, true), renderer_(renderer)
{
}

}  // namespace States
