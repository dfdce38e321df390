// The in-game state that owns one play session: the client world and the instance
// session made from the login server's ticket, and the login session it keeps. Not
// built yet: there is no input, in-game UI or minimap; the state starts a resource
// generation for the area, ticks the session, hands its world and camera to the
// renderer's scene and collects the resources older than the garbage-generation count
// once the player stands in the area, and goes back to the pre-game state when the
// session fails.
#pragma once

#include "actions/NameIds.h"
#include "app/GameState.h"
#include "renderer/Camera.h"
#include "renderer/Renderer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace InGame {
class ClientWorld;
}
namespace Network {
class InstanceSession;
class LoginSession;
struct InstanceTicket;
}

namespace States {

// The action type of the local player's move to a ground point.
inline const uint16_t MoveActionId = Actions::NameId16("Move");

class InGameState : public App::GameState {
public:
    static constexpr uint32_t kDefaultGarbageGenerations = 2;
    // The state that a failed session returns to.
    static constexpr const wchar_t* kPreGameStateName = L"PreGameState";

    explicit InGameState(Renderer::RenderSystem& renderer);
    ~InGameState() override;

    void SetGarbageGenerations(uint32_t generations) { garbageGenerations_ = generations; }
    uint32_t GarbageGenerations() const { return garbageGenerations_; }
    // Whether one in-game panel fills both panel positions (the 3D frame is then not drawn).
    bool OnePanelFillsScreen() const { return false; }

    // A new resource generation, a new client world and an instance session that
    // connects to the ticket's server as `characterName`; the login session is kept while the state plays. An earlier
    // session and world end first.
    void ConnectToInstance(const Network::InstanceTicket& ticket, const std::wstring& characterName,
                           std::unique_ptr<Network::LoginSession> login);

    // Ticks the instance session. When it has failed (or a message from the server could
    // not be taken), the error is logged, the session, the world and the login session
    // end, and the pre-game state replaces every state.
    void Update(uint64_t now, uint32_t elapsed) override;

    Network::InstanceSession* Session() const { return session_.get(); }
    InGame::ClientWorld* World() const { return world_.get(); }
    Network::LoginSession* Login() const { return login_.get(); }
    Renderer::PerspectiveCamera& Camera() { return camera_; }

private:
    // The player stands in the area: the camera takes the environment's planes, the
    // scene the camera and the world, and the camera is placed on the player at once.
    void ShowWorld();
    // The scene lets go of the camera and this state's world.
    void HideWorld();
    void EndSession();
    void ReturnToPreGame(const std::wstring& error);

    // Its scene shows the world; the world fades the screen through it.
    Renderer::RenderSystem& renderer_;
    uint32_t garbageGenerations_ = kDefaultGarbageGenerations;
    Renderer::PerspectiveCamera camera_;
    std::unique_ptr<Network::LoginSession> login_;
    std::unique_ptr<InGame::ClientWorld> world_;       // outlives the session that refers to it
    std::unique_ptr<Network::InstanceSession> session_;
};

}  // namespace States
