// The friends list's cost: 500 friends known to the session, each changing once (a new
// status), the list updated after every change as a frame would, against writing the
// same 500 records into a plain map by account name. Goal: at most 5 times. The map does
// none of a row's own work, so a second baseline does it plainly: the same map, then per
// change the row found by its account and the status written into its two texts and
// measured in their two fonts (the tooltip sizes itself to it, the line cuts it to fit);
// the list is compared with it too.
#include "BenchRatio.h"
#include "UiBench.h"

#include "ingame/ClientWorld.h"
#include "ingameui/windows/WindowConstants.h"
#include "ingameui/social/FriendsList.h"
#include "network/SocketStream.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "platform/Device.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kPlayers = 500;

std::filesystem::path SourceDir()
{
    return DKR_SOURCE_DIR;
}

std::vector<Network::KnownPlayerRecord> Records(int round)
{
    std::vector<Network::KnownPlayerRecord> records(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        Network::KnownPlayerRecord& record = records[static_cast<size_t>(i)];
        record.playerName = L"account" + std::to_wstring(i);
        record.statusText = L"status " + std::to_wstring(round);
        record.online = 1;
        record.characterName = L"Character" + std::to_wstring(i);
        record.level = static_cast<uint32_t>(1 + i % 90);
        record.characterClass = static_cast<uint8_t>(i % 7);
    }
    return records;
}

// The next round's records, made outside the timing.
std::vector<Network::KnownPlayerRecord> NextRecords(benchmark::State& state, int& round)
{
    state.PauseTiming();
    std::vector<Network::KnownPlayerRecord> records = Records(++round);
    state.ResumeTiming();
    return records;
}

struct Stage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    UI::FriendsList* list = nullptr;

    Stage()
    {
        root = Bench::StartUiScreen(device, SourceDir(), 1920, 1080);
        if (!root) throw std::runtime_error("no UI settings");
        session = std::make_unique<Network::InstanceSession>(world, Network::SocketStream::InMemory(), 1, L"Hero",
                                                             Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
        for (const Network::KnownPlayerRecord& record : Records(0)) {
            session->UpsertKnownPlayer(record);
            auto entry = std::make_unique<Network::FriendEntryMessage>();
            entry->flags = 1;
            entry->name = record.playerName;
            session->OnMessage(*session->Stream(), std::move(entry));
        }
        list = new UI::FriendsList(session.get());
        root->GetRootFrame()->Children().Append(list);
        list->Update(0.0f, 0.0f);
    }
    ~Stage()
    {
        root.reset();
        session.reset();
        Bench::StopUiDevice();
    }
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

void FriendsListFollowsChanges(benchmark::State& state)
{
    Stage& stage = TheStage();
    int round = 0;
    for (auto _ : state) {
        const std::vector<Network::KnownPlayerRecord> records = NextRecords(state, round);
        for (const Network::KnownPlayerRecord& record : records) {
            stage.session->UpsertKnownPlayer(record);
            stage.list->Update(0.0f, 0.016f);
        }
    }
}
BENCHMARK(FriendsListFollowsChanges)->Unit(benchmark::kMillisecond);

void PlainMapOfRecords(benchmark::State& state)
{
    std::map<std::wstring, Network::KnownPlayerRecord> map;
    int round = 0;
    for (auto _ : state) {
        const std::vector<Network::KnownPlayerRecord> records = NextRecords(state, round);
        for (const Network::KnownPlayerRecord& record : records) map[record.playerName] = record;
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(PlainMapOfRecords)->Unit(benchmark::kMillisecond);

void PlainMapAndRowTexts(benchmark::State& state)
{
    TheStage();   // the UI and its fonts
    struct PlainRow {
        std::wstring tooltip;
        std::wstring info;
        UI::PointF tooltipSize;
    };
    const UI::FontDescription tooltipFont = UI::WindowFont(L"$fontName", L"$globalFontSizeNormal");
    const UI::FontDescription infoFont = UI::WindowFont(L"$fontName", L"$globalFontSizeSmall");
    std::map<std::wstring, Network::KnownPlayerRecord> map;
    std::unordered_map<std::wstring, PlainRow> rows;
    for (const Network::KnownPlayerRecord& record : Records(0)) rows[record.playerName];
    int round = 0;
    for (auto _ : state) {
        const std::vector<Network::KnownPlayerRecord> records = NextRecords(state, round);
        for (const Network::KnownPlayerRecord& record : records) {
            map[record.playerName] = record;
            PlainRow& row = rows.find(record.playerName)->second;
            row.tooltip = record.statusText;
            row.tooltipSize = UI::MeasureText(0x10, tooltipFont, 870.0f, row.tooltip);
            if (UI::MeasureText(0, infoFont, 0.0f, record.statusText).x <= 400.0f) row.info = record.statusText;
        }
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(PlainMapAndRowTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    // The goal stands against the map; the plain row work's ratio is printed beside it.
    Bench::CompareWithoutGoal(reporter, "FriendsListFollowsChanges", "PlainMapAndRowTexts",
                              "the same changes against the same row work done plainly");
    return Bench::CompareRuns(reporter, "FriendsListFollowsChanges", "PlainMapOfRecords",
                              "500 friends changing once each, the list updated per change", 5.0)
               ? 0
               : 1;
}
