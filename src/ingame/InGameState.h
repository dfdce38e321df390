// The in-game state that owns one play session. Not built yet: no sessions, world,
// input or in-game UI; it holds the renderer and the garbage-generation count that
// start-up hands it.
#pragma once

#include "actions/NameIds.h"
#include "app/GameState.h"
#include "renderer/Renderer.h"

#include <cstdint>

namespace States {

// The action type of the local player's move to a ground point.
inline const uint16_t MoveActionId = Actions::NameId16("Move");

class InGameState : public App::GameState {
public:
    static constexpr uint32_t kDefaultGarbageGenerations = 2;

    explicit InGameState(Renderer::Renderer& renderer);

    void SetGarbageGenerations(uint32_t generations) { garbageGenerations_ = generations; }
    uint32_t GarbageGenerations() const { return garbageGenerations_; }
    // Whether one in-game panel fills both panel positions (the 3D frame is then not drawn).
    bool OnePanelFillsScreen() const { return false; }

private:
    [[maybe_unused]] Renderer::Renderer& renderer_;  // not drawn with yet: the state draws nothing
    uint32_t garbageGenerations_ = kDefaultGarbageGenerations;
};

}  // namespace States
