/*
 * Shows the passive skill panel over a small world of its own, with one local player created from
 * the sample content. The panel is bound to the scene's session, but the allocated nodes do not
 * come through it: they are set on a separate passives object that is given straight to the view.
 * The returned scene owns the world, the session and the passives, all of which the panel refers
 * to, so it has to outlive the panel.
 */
#include "PassiveScene.h"

#include "WorldScene.h"
#include "actions/CharacterPassiveSkills.h"
#include "ingame/ClientWorld.h"
#include "ingameui/panels/PassiveSkillPanel.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "Resource/ResourceManager.h"
#include "ui/ImageReference.h"
#include "ui/controls/Slider.h"

#include <array>

namespace HudTool {

namespace {

// The order of the members matters: `objectTypes` is built from `reg` and `session` from `world`,
// and destruction runs the other way round.
struct PassiveScene : WindowScene {
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration objectTypes{reg};
    InGame::ClientWorld world;
    Network::InstanceSession session{world, Network::SocketStream::InMemory(), 1, L"Hero",
                                     Network::SessionKeyBlock(std::array<uint8_t, 64>{})};
    std::unique_ptr<Actions::CharacterPassiveSkills> passives;
};

}  // namespace

std::unique_ptr<WindowScene> AddPassiveScene(UI::Frame& top, int32_t zoomPercent)
{
    LoadCommonConstants();
    UI::LoadImageDefinitions();
    auto scene = std::make_unique<PassiveScene>();
    // The sample party member is of class 0, the Warden.
    const Game::GameObjectTypeHandle type =
        Game::GetGameObjectType(L"Metadata/Sample/PartyMember", Resource::GetDefaultResourceManager(), scene->reg);
    Game::GameObject& hero = Game::GameObject::CreateLocal(scene->world, type);
    // The new object is flushed into the world before it becomes the local player.
    scene->world.GetObjectManager().FlushPending();
    static_cast<Game::World&>(scene->world).SetLocalPlayer(&hero);

    auto* panel = new UI::PassiveSkillPanel();
    top.Children().Append(panel);
    panel->SetVisible(true);
    panel->SetSession(&scene->session);
    // A level 6 Warden who took the path from Might through Grit to Stone.
    scene->passives = std::make_unique<Actions::CharacterPassiveSkills>(
        Actions::GetPassiveSkillGraph(Resource::GetDefaultResourceManager()));
    scene->passives->SetAllocated(6, 0, std::vector<uint16_t>{101, 102, 103}, 0, 0);
    // The view is built after the allocation, so it starts with nodes 101 to 103 taken.
    panel->View().Rebuild(scene->passives.get());
    panel->ZoomSlider().SetValue(zoomPercent, true);
    // Centring comes last, once the nodes are built and the zoom is set.
    panel->View().CentreOnClassStart();
    return scene;
}

}  // namespace HudTool
