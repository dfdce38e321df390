// The world map scene of `dkrhud scene`: act 1 of the sample content with pins in every
// state, the routes to a quest's two locations, one blockage and the waypoint card of a
// visited location.
#pragma once

#include "WindowScenes.h"
#include "ingame/ClientWorld.h"
#include "network/instance/InstanceSession.h"
#include "objects/ObjectTypeRegistry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace HudTool {

// The content's UI settings (their image definition files), read before the scene's base
// resolution is set.
void LoadWorldSettings();
std::unique_ptr<WindowScene> AddWorldScene(UI::Frame& top);

// A world whose local player "Hero" is the sample content's party member, with a session
// over a stream without a socket.
struct HeroScene : WindowScene {
    HeroScene();
    ~HeroScene() override;
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration objectTypes{reg};
    InGame::ClientWorld world;
    Network::InstanceSession session;
};
// The hero with these quest flags of difficulty 1 set.
std::unique_ptr<HeroScene> MakeHeroScene(const std::vector<uint32_t>& flags);

}  // namespace HudTool
