#include "WorldScene.h"

#include "data/QuestTables.h"
#include "ingame/ClientWorld.h"
#include "ingameui/social/MapPin.h"
#include "ingameui/social/WaypointPopup.h"
#include "ingameui/social/WorldMapView.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "objects/ObjectTypeRegistry.h"
#include "Resource/ResourceManager.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/controls/Label.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace HudTool {

namespace {

// The local player's state as the server sends it: these flags in difficulty 1.
void ReadPlayer(Game::GameObject& object, const std::vector<uint32_t>& flags)
{
    auto out = Network::SocketStream::InMemory();
    out->WriteWideString(L"Hero");
    out->WriteU8(0);
    out->WriteU32(0);
    out->WriteI32(1);
    std::array<uint8_t, 3 * Data::QuestFlagSetBytes> sets{};
    for (uint32_t flag : flags) sets[(flag - 1) / 8] |= uint8_t(1u << ((flag - 1) % 8));
    for (uint8_t byte : sets) out->WriteU8(byte);
    out->WriteU8(0);
    const auto waiting = out->SendBuffer();
    auto in = Network::SocketStream::InMemory(std::vector<uint8_t>(waiting.begin(), waiting.end()));
    Game::GetPlayerComponent(object)->ReadFull(*in);
}

}  // namespace

HeroScene::HeroScene()
    : session(world, Network::SocketStream::InMemory(), 1, L"Hero", Network::SessionKeyBlock(std::array<uint8_t, 64>{}))
{
}

HeroScene::~HeroScene() = default;

std::unique_ptr<HeroScene> MakeHeroScene(const std::vector<uint32_t>& flags)
{
    auto scene = std::make_unique<HeroScene>();
    const Game::GameObjectTypeHandle type =
        Game::GetGameObjectType(L"Metadata/Sample/PartyMember", Resource::GetDefaultResourceManager(), scene->reg);
    Game::GameObject& hero = Game::GameObject::CreateLocal(scene->world, type);
    scene->world.GetObjectManager().FlushPending();
    static_cast<Game::World&>(scene->world).SetLocalPlayer(&hero);
    ReadPlayer(hero, flags);
    return scene;
}

void LoadWorldSettings()
{
    UI::UIManager& ui = UI::GetUIManager();
    ui.Reset();
    const int result = ui.LoadUISettings(L"Metadata/UI/UISettings.xml");
    if (result != UI::kSettingsLoaded)
        throw std::runtime_error("the UI settings do not load (" + std::to_string(result) + ")");
}

std::unique_ptr<WindowScene> AddWorldScene(UI::Frame& top)
{
    LoadCommonConstants();
    UI::LoadImageDefinitions();
    // Camp visited (a town), caves revealed, the watch visited without its waypoint, the
    // bridge and the shrine (no areas: red) visited, the bridge to the watch broken.
    std::unique_ptr<HeroScene> scene = MakeHeroScene({2, 3, 5, 6, 7, 20});
    const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
    scene->world.SetAreaRow(areas->FindById(L"SampleArea"));

    auto* map = new UI::WorldMapView(1, 1);
    top.Children().Append(map);
    map->SetPosition(40.0f, 40.0f);
    map->SetPlayerSession(&scene->session);
    // The flats' waypoint is activated (bit 1), the watch's is not.
    map->OnWaypointState(7, 0, {uint64_t{1} << 1, 0, 0});
    map->SetSelectedQuest(Data::GetQuestTable(Resource::GetDefaultResourceManager())->RowAt(1));
    for (UI::MapPin* pin : map->Pins()) pin->Update(0.0f, 0.0f);
    UI::MouseEvent event;
    // The card of the bridge (the default card art) beside the map's right edge.
    UI::MapPin* bridge = map->Pins().at(4);
    bridge->MouseEnter.Invoke(bridge, &event);
    return scene;
}

}  // namespace HudTool
