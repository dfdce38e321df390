// Fuzz target: arbitrary quest flags (the three sets) and activated waypoints over the
// sample content's act maps, in every difficulty: the player's flags change, the maps
// take the waypoint state, update, go in and out of travel mode and draw. Findings: a
// crash, a hang, an exception, a pin whose image is not the one the rules give for the
// flags, a connection drawn to a pin that is not known, or a route that does not run
// between the pins it was asked for.
#include "SampleUi.h"

#include "data/QuestTables.h"
#include "ingame/ClientWorld.h"
#include "ingameui/social/MapPin.h"
#include "ingameui/social/WorldMapView.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Device.h"
#include "Resource/ResourceManager.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr size_t kFlagBytes = 3 * Data::QuestFlagSetBytes;
constexpr size_t kWaypointBytes = sizeof(Data::WaypointSet);

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

struct Stage {
    Platform::Device device;
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration objectTypes{reg};
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    std::unique_ptr<UI::UIRoot> root;
    Data::TableHandle<Data::MapPins_Row> pins;
    Data::TableHandle<Data::MapConnections_Row> connections;
    Game::Player* player = nullptr;
    std::vector<UI::WorldMapView*> maps;

    Stage()
    {
        root = FuzzSupport::StartSampleUi(device);
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        UI::LoadImageDefinitions();
        Resource::ResourceManager& resources = Resource::GetDefaultResourceManager();
        pins = Data::GetMapPinsTable(resources);
        connections = Data::GetMapConnectionsTable(resources);
        session = FuzzSupport::OfflineSession(world);
        Game::GameObject& hero = Game::GameObject::CreateLocal(
            world, Game::GetGameObjectType(L"Metadata/Sample/PartyMember", resources, reg));
        world.GetObjectManager().FlushPending();
        static_cast<Game::World&>(world).SetLocalPlayer(&hero);
        player = Game::GetPlayerComponent(hero);
        if (player == nullptr || pins->RowCount() == 0) std::abort();
        const auto areas = Data::GetWorldAreasTable(resources);
        world.SetAreaRow(areas->FindById(L"SampleArea"));
        // Every act the sample pins lie on, in every difficulty.
        std::vector<int32_t> acts;
        for (const Data::MapPins_Row& pin : pins->Rows())
            if (std::find(acts.begin(), acts.end(), pin.Act) == acts.end()) acts.push_back(pin.Act);
        for (const int32_t act : acts)
            for (uint32_t difficulty = 1; difficulty <= 3; ++difficulty) {
                auto* map = new UI::WorldMapView(act, difficulty);
                root->GetRootFrame()->Children().Append(map);
                map->SetPlayerSession(session.get());
                maps.push_back(map);
            }
    }
};

// Made once, before the first input: its time is no input's (nor under -timeout).
Stage& GetStage()
{
    static Stage stage;
    return stage;
}

// The player's state as the server sends it, with these three flag sets.
void ReadFlags(Game::Player& player, const uint8_t* flags, uint8_t currentSet)
{
    auto out = Network::SocketStream::InMemory();
    out->WriteWideString(L"Hero");
    out->WriteU8(0);
    out->WriteU32(0);
    out->WriteI32(1 + currentSet % 3);
    for (size_t i = 0; i < kFlagBytes; ++i) out->WriteU8(flags[i]);
    out->WriteU8(0);
    out->WriteU32(0);
    const auto waiting = out->SendBuffer();
    auto in = Network::SocketStream::InMemory(std::vector<uint8_t>(waiting.begin(), waiting.end()));
    player.ReadFull(*in);
    player.MarkQuestFlagsChanged();
}

void DrawMaps(Stage& stage)
{
    UI::SpriteBatch& batch = UI::GetUIManager().GetSpriteBatch();
    if (stage.device.BeginScene() != Platform::S_OK || batch.Begin() != Platform::S_OK) return;
    for (UI::WorldMapView* map : stage.maps) map->DrawBackground(map->GetDrawContext());
    batch.End();
    stage.device.EndScene();
    stage.device.ClearStream();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetStage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Stage& stage = GetStage();
    // Flag sets, waypoint set, then the current set and the travel mode; short inputs
    // end in zeros.
    std::array<uint8_t, kFlagBytes + kWaypointBytes + 2> input{};
    std::memcpy(input.data(), data, std::min(size, input.size()));
    Data::WaypointSet waypoints{};
    std::memcpy(waypoints.data(), input.data() + kFlagBytes, kWaypointBytes);
    const uint8_t currentSet = input[kFlagBytes + kWaypointBytes];
    const bool travel = (input[kFlagBytes + kWaypointBytes + 1] & 1) != 0;

    ReadFlags(*stage.player, input.data(), currentSet);
    for (UI::WorldMapView* map : stage.maps) {
        map->OnWaypointState(input[0], input[1], waypoints);
        map->SetTravelMode(travel);
    }
    stage.root->Update(16);
    DrawMaps(stage);

    for (UI::WorldMapView* map : stage.maps)
        for (UI::MapPin* pin : map->Pins()) {
            const Data::QuestFlagSet flags = UI::PlayerFlagsIn(stage.player, pin->Difficulty());
            Check(pin->ImageName() == UI::PinImageName(pin->Difficulty(), flags, *pin->Row(), waypoints));
            Check(pin->IsVisible() == !pin->ImageName().empty());
        }
    for (UI::WorldMapView* map : stage.maps)
        for (const Data::MapConnections_Row& c : stage.connections->Rows()) {
            if (!map->ConnectionDrawn(c)) continue;
            const UI::MapPin* a = map->PinOf(*c.MapPin1);
            const UI::MapPin* b = map->PinOf(*c.MapPin2);
            Check(a != nullptr && b != nullptr && !a->ImageName().empty() && !b->ImageName().empty());
        }
    // Routes from one pin (the input picks which) to every pin of its act run from the
    // one to the other: over the run every pair is tried, and all of them at every input
    // took half of each input's time.
    const Data::QuestFlagSet current = stage.player->CurrentFlags();
    const std::span<const Data::MapPins_Row> rows = stage.pins->Rows();
    const Data::MapPins_Row& from = rows[(size_t(input[2]) | size_t(input[3]) << 8) % rows.size()];
    for (const Data::MapPins_Row& to : rows) {
        if (from.Act != to.Act) continue;
        const auto route = Data::FindPinRoute(*stage.connections, from.Act, from, to, current);
        if (route.empty()) continue;
        Check(route.front() == &from && route.back() == &to);
    }
    for (UI::WorldMapView* map : stage.maps) map->SetTravelMode(false);
    return 0;
}
