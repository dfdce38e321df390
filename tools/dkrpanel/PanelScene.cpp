// dkrpanel scene: a panel of the sample content bound to a local player, drawn and saved.
//   character   the character panel of the sample party member, in the sample area at
//               the second difficulty, level 12, its attributes, evasion and life regeneration set,
//               its name long enough to be shrunk, its first player tab open.
#include "PanelScene.h"

#include "Resource/ResourceManager.h"
#include "data/Tables.h"
#include "ingame/ClientWorld.h"
#include "ingameui/panels/CharacterPanel.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Player.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "support/UiScreenshot.h"
#include "ui/controls/TabContainer.h"
#include "ui/UIRoot.h"

#include <array>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace PanelTool {

namespace {

// The player's state as the server sends it: name, experience, flag set 1, no flags.
void ReadPlayer(Game::GameObject& object, const std::wstring& name, uint32_t experience)
{
    auto out = Network::SocketStream::InMemory();
    out->WriteWideString(name);
    out->WriteU8(0);
    out->WriteU32(experience);
    out->WriteI32(1);
    for (uint32_t i = 0; i < 3 * Data::QuestFlagSetBytes; ++i) out->WriteU8(0);
    out->WriteU8(0);
    const auto waiting = out->SendBuffer();
    auto in = Network::SocketStream::InMemory(std::vector<uint8_t>(waiting.begin(), waiting.end()));
    Game::GetPlayerComponent(object)->ReadFull(*in);
}

// The world, session and player the panel binds to, for as long as the picture is made.
struct CharacterScene {
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration objectTypes{reg};
    InGame::ClientWorld world;
    Network::InstanceSession session{world, Network::SocketStream::InMemory(), 1, L"Hero",
                                     Network::SessionKeyBlock(std::array<uint8_t, 64>{})};
    Data::ExperienceThresholds levels{};
};

void BuildCharacter(CharacterScene& scene, UI::UIRoot& root)
{
    const Game::GameObjectTypeHandle type =
        Game::GetGameObjectType(L"Metadata/Sample/PartyMember", Resource::GetDefaultResourceManager(), scene.reg);
    Game::GameObject& hero = Game::GameObject::CreateLocal(scene.world, type);
    scene.world.GetObjectManager().FlushPending();
    static_cast<Game::World&>(scene.world).SetLocalPlayer(&hero);
    // Level L + 1 from L x L x 10,000 experience: 1,234,567 is level 12.
    for (uint32_t level = 0; level < scene.levels.size(); ++level) scene.levels[level] = level * level * 10000;
    Game::GetPlayerComponent(hero)->Type().thresholds = &scene.levels;
    ReadPlayer(hero, L"Wanderer of the Shattered Shoreline", 1234567);
    scene.world.SetCurrentArea(Game::CurrentArea{L"SampleArea", L"The Twilight Strand", 2, L"Cruel", false});
    Stats::StatSet& stats = Game::GetStatsComponent(hero)->Type().BaseStats();
    for (const auto& [stat, value] : {std::pair{584, 32}, {590, 14}, {587, 40}, {287, 640}, {251, 300}})
        stats.AddContribution(stat, Stats::BaseStatSource, value);

    auto* panel = new UI::CharacterPanel();
    root.GetRootFrame()->Children().Append(panel);
    panel->SetPosition(0.0f, 0.0f);
    panel->SetPlayer(&scene.session);
    panel->SetVisible(true);
    // The first player tab, whose rows the sample stats fill.
    panel->StatTabs().SelectTab(1);
}

}  // namespace

int SceneVerb(const std::vector<std::string>& args)
{
    if (args.size() != 3 || args[0] != "character" || args[1] != "--screenshot") return 2;
    CharacterScene scene;
    Tools::DrawUiScreenshot(
        1920, 1080,
        [&](Platform::Device& device) {
            Tools::OnUiDevice(device, true, [&](UI::UIRoot& root) { BuildCharacter(scene, root); });
        },
        args[2]);
    return 0;
}

}  // namespace PanelTool
