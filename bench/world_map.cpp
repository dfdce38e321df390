// World map: an act map of 60 pins brought up to date after a quest flag change (the
// player's flags change, the map hears of it, the next update evaluates every pin and
// shows its new icon) against working out the same 60 pins' images in a plain loop over
// the rows (goal: at most 5 times). Each round changes which half of the pins is visited,
// so every pin without an activated waypoint changes its icon every round. The pins lie
// over the sample content's act 1 areas, with the UI and art of the source tree.
#include "BenchRatio.h"
#include "UiBench.h"

#include "data/QuestTables.h"
#include "data/TableWriter.h"
#include "ingame/ClientWorld.h"
#include "ingameui/social/MapPin.h"
#include "ingameui/social/WorldMapView.h"
#include "network/SocketStream.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "Resource/ResourceManager.h"
#include "ui/ControlTypes.h"
#include "ui/ImageReference.h"
#include "ui/layout/UiConstants.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPins = 60;
constexpr uint32_t kDifficulty = 1;
// Pin i is revealed by flag 1 + i and visited by flag 1 + kPins + i.
constexpr uint32_t kVisitBase = 1 + kPins;

// The quest flag set with every pin revealed and the pins of one parity visited.
std::array<uint8_t, Data::QuestFlagSetBytes> RoundFlags(uint32_t round)
{
    std::array<uint8_t, Data::QuestFlagSetBytes> set{};
    const auto put = [&](uint32_t flag) { set[(flag - 1) / 8] |= uint8_t(1u << ((flag - 1) % 8)); };
    for (uint32_t pin = 0; pin < kPins; ++pin) {
        put(1 + pin);
        if (pin % 2 == round % 2) put(kVisitBase + pin);
    }
    return set;
}

// The 60 pins of act 1 over the sample's act 1 areas (those with a waypoint make waypoint
// pins), spread over the map.
Data::TableHandle<Data::MapPins_Row> PutPins()
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    const auto areas = Data::GetWorldAreasTable(manager);
    std::vector<uint32_t> act1;
    for (uint32_t i = 0; i < areas->RowCount(); ++i)
        if (areas->RowAt(i)->Act == 1) act1.push_back(i);
    if (act1.empty()) throw std::runtime_error("the sample content has no act 1 areas");
    Data::TableWriter pins(Data::MapPins_Row::RowBytes);
    for (uint32_t i = 0; i < kPins; ++i) {
        const uint32_t area = act1[i % act1.size()];
        const std::vector<uint32_t> areaList{area};
        const std::vector<uint32_t> reveal{1 + i};
        const uint32_t waypoint = areas->RowAt(area)->HasWaypoint ? area : Data::NoRowIndex;
        const uint32_t r = pins.AddRow();
        pins.String(r, 0, L"pin" + std::to_wstring(i));
        pins.I32(r, 4, int32_t(40 + (i % 10) * 60));
        pins.I32(r, 8, int32_t(40 + (i / 10) * 80));
        pins.Ref(r, 12, waypoint);
        pins.RefList(r, 20, areaList);
        pins.String(r, 28, L"Pin " + std::to_wstring(i));
        pins.String(r, 32, L"");
        pins.U32List(r, 36, reveal);
        pins.U32(r, 44, kVisitBase + i);
        pins.I32(r, 48, 1);
        pins.RefList(r, 52, {});
        pins.RefList(r, 60, {});
        pins.Ref(r, 68, Data::NoRowIndex);
        pins.Ref(r, 76, Data::NoRowIndex);
        pins.String(r, 84, L"");
    }
    const std::vector<uint8_t> bytes = pins.Bytes();
    return Data::GetTableFromBytes<Data::MapPins_Row>(manager, bytes);
}

struct Stage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    Game::TypeRegister reg;
    Game::ObjectTypeRegistration objectTypes{reg};
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    Data::TableHandle<Data::MapPins_Row> pins;
    Game::Player* player = nullptr;
    UI::WorldMapView* map = nullptr;
    Data::WaypointSet waypoints{};
    uint32_t round = 0;

    Stage()
    {
        root = Bench::StartUiScreen(device, DKR_SOURCE_DIR, 1920, 1080);
        if (!root) throw std::runtime_error("no UI settings");
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
        UI::LoadImageDefinitions();
        pins = PutPins();
        session = std::make_unique<Network::InstanceSession>(world, Network::SocketStream::InMemory(), 1, L"Hero",
                                                             Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
        const Game::GameObjectTypeHandle type =
            Game::GetGameObjectType(L"Metadata/Sample/PartyMember", Resource::GetDefaultResourceManager(), reg);
        Game::GameObject& hero = Game::GameObject::CreateLocal(world, type);
        world.GetObjectManager().FlushPending();
        static_cast<Game::World&>(world).SetLocalPlayer(&hero);
        player = Game::GetPlayerComponent(hero);
        if (player == nullptr) throw std::runtime_error("the sample member has no player component");
        // Every third waypoint bit activated: waypoint pins show both of their images.
        for (uint32_t bit = 0; bit < 64 * 3; bit += 3) waypoints[bit / 64] |= uint64_t{1} << (bit % 64);
        map = new UI::WorldMapView(1, kDifficulty);
        root->GetRootFrame()->Children().Append(map);
        map->SetPlayerSession(session.get());
        map->OnWaypointState(0, 0, waypoints);
        if (map->Pins().size() != kPins) throw std::runtime_error("the map did not make its pins");
        ChangeFlags();
        root->Update(16);
    }
    ~Stage()
    {
        root->GetRootFrame()->Children().DeleteAllOfType(UI::kAnyControlType, true);
        root.reset();
        session.reset();
        pins = {};
        UI::ClearUiConstants();
        Bench::StopUiDevice();
    }

    // The server's change of the current flag set (the next round's flags), ready to read.
    std::unique_ptr<Network::SocketStream> NextChange()
    {
        auto out = Network::SocketStream::InMemory();
        out->WriteU8(2);
        for (const uint8_t byte : RoundFlags(++round)) out->WriteU8(byte);
        const auto waiting = out->SendBuffer();
        return Network::SocketStream::InMemory(std::vector<uint8_t>(waiting.begin(), waiting.end()));
    }
    void ChangeFlags() { player->ReadDelta(*NextChange()); }
};

Stage& GetStage()
{
    static Stage stage;
    return stage;
}

void MapAfterAFlagChange(benchmark::State& state)
{
    Stage& stage = GetStage();
    for (auto _ : state) {
        // Making the message's stream is no part of the map's work.
        state.PauseTiming();
        const std::unique_ptr<Network::SocketStream> change = stage.NextChange();
        state.ResumeTiming();
        stage.player->ReadDelta(*change);
        stage.root->Update(16);
    }
    // Every pin shows the image the rules give for the last round's flags.
    const std::array<uint8_t, Data::QuestFlagSetBytes> flags = RoundFlags(stage.round);
    for (UI::MapPin* pin : stage.map->Pins())
        if (pin->ImageName() != UI::PinImageName(kDifficulty, Data::QuestFlagSet(flags), *pin->Row(), stage.waypoints))
            state.SkipWithError("the pins did not follow the flags");
}
BENCHMARK(MapAfterAFlagChange);

void PlainPinImages(benchmark::State& state)
{
    Stage& stage = GetStage();
    std::array<std::wstring, kPins> images;
    for (auto _ : state) {
        const std::array<uint8_t, Data::QuestFlagSetBytes> flags = RoundFlags(++stage.round);
        for (uint32_t i = 0; i < kPins; ++i)
            images[i] = UI::PinImageName(kDifficulty, Data::QuestFlagSet(flags), *stage.pins->RowAt(i), stage.waypoints);
        benchmark::DoNotOptimize(images.data());
    }
}
BENCHMARK(PlainPinImages);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "MapAfterAFlagChange", "PlainPinImages",
                              "an act map of 60 pins after a quest flag change", 5.0)
               ? 0
               : 1;
}
