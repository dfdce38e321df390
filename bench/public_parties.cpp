// The public party list's cost: one list message of 1,000 parties handled by the list
// (entries made, sorted by description and filtered by two keywords), against sorting the
// same 1,000 descriptions in a vector and filtering them by the same keywords. Goal: at
// most 4 times. The list keeps the entries of parties listed again, so after the first
// round every message finds the same 1,000 parties with new descriptions; a second case
// times the same message into an emptied list (every entry made anew). A third pair
// times a new search text alone over the listed entries. The first case runs at 250 to
// 2,000 parties too: the list's cost grows with its parties, a party's share of a message
// at 2,000 at most 2 times its share at 250 (goal).
#include "BenchRatio.h"
#include "UiBench.h"

#include "ingame/ClientWorld.h"
#include "ingameui/social/PublicPartyEntry.h"
#include "ingameui/social/PublicPartyList.h"
#include "network/SocketStream.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "platform/Device.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kParties = 1000;
constexpr int kFewest = 250, kMost = 2000;
const wchar_t* const kKeywords = L"Maps  lab";

std::filesystem::path SourceDir()
{
    return DKR_SOURCE_DIR;
}

std::vector<Network::PublicPartyRecord> Parties(int round, int count = kParties)
{
    static const wchar_t* const kWords[] = {L"Maps", L"lab", L"Trade", L"bosses", L"act", L"Merciless", L"run", L"chill"};
    std::vector<Network::PublicPartyRecord> parties(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Network::PublicPartyRecord& party = parties[static_cast<size_t>(i)];
        party.partyId = static_cast<uint32_t>(i + 1);
        const int seed = i * 7919 + round;
        party.description = std::wstring(kWords[seed % 8]) + L" " + kWords[(seed / 8) % 8] + L" " +
                            kWords[(seed / 64) % 8] + L" " + std::to_wstring(seed % 97);
        party.memberCount = static_cast<uint8_t>(1 + i % 6);
        party.levelFrom = static_cast<uint8_t>(1 + i % 60);
        party.levelTo = static_cast<uint8_t>(party.levelFrom + i % 20);
    }
    return parties;
}

struct Stage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    InGame::ClientWorld world;
    std::unique_ptr<Network::InstanceSession> session;
    UI::PublicPartyList* list = nullptr;

    Stage()
    {
        root = Bench::StartUiScreen(device, SourceDir(), 1920, 1080);
        if (!root) throw std::runtime_error("no UI settings");
        session = std::make_unique<Network::InstanceSession>(world, Network::SocketStream::InMemory(), 1, L"Hero",
                                                             Network::SessionKeyBlock(std::array<uint8_t, 64>{}));
        list = new UI::PublicPartyList(session.get());
        root->GetRootFrame()->Children().Append(list);
        list->SetFilterText(kKeywords);
    }
    ~Stage()
    {
        root.reset();
        session.reset();
        Bench::StopUiDevice();
    }
    void Receive(const std::vector<Network::PublicPartyRecord>& parties)
    {
        auto message = std::make_unique<Network::PublicPartyListMessage>();
        message->parties = parties;
        session->OnMessage(*session->Stream(), std::move(message));
    }
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

void ListReceivesSortsAndFilters(benchmark::State& state)
{
    Stage& stage = TheStage();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Network::PublicPartyRecord> parties = Parties(++round, static_cast<int>(state.range(0)));
        stage.list->Update(0.0f, 0.016f);   // the last round's entries deleted
        state.ResumeTiming();
        stage.Receive(parties);
        benchmark::DoNotOptimize(stage.list->EmptyLabel().IsVisible());
    }
}
BENCHMARK(ListReceivesSortsAndFilters)->Unit(benchmark::kMillisecond)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000);

// The same message into a list emptied beforehand: every entry is made.
void ListReceivesIntoAnEmptyList(benchmark::State& state)
{
    Stage& stage = TheStage();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Network::PublicPartyRecord> parties = Parties(++round);
        stage.Receive({});
        stage.list->Update(0.0f, 0.016f);   // the last round's entries deleted
        if (!stage.list->EntryList().empty()) throw std::runtime_error("the list was not emptied");
        state.ResumeTiming();
        stage.Receive(parties);
        benchmark::DoNotOptimize(stage.list->EmptyLabel().IsVisible());
    }
}
BENCHMARK(ListReceivesIntoAnEmptyList)->Unit(benchmark::kMillisecond);

// The same descriptions sorted and filtered as plain strings.
void StringsSortedAndFiltered(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Network::PublicPartyRecord> parties = Parties(++round);
        state.ResumeTiming();
        std::vector<std::wstring> descriptions;
        descriptions.reserve(parties.size());
        for (const Network::PublicPartyRecord& party : parties) descriptions.push_back(party.description);
        std::stable_sort(descriptions.begin(), descriptions.end());
        const std::vector<std::wstring> keywords = UI::PartyKeywords(kKeywords);
        size_t shown = 0;
        for (const std::wstring& description : descriptions) shown += UI::MatchesKeywords(description, keywords);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(StringsSortedAndFiltered)->Unit(benchmark::kMillisecond);

// A new search text over the 1,000 listed entries, against the strings' sort and filter.
void ListRefiltered(benchmark::State& state)
{
    Stage& stage = TheStage();
    stage.Receive(Parties(0));
    int round = 0;
    for (auto _ : state) stage.list->SetFilterText(++round % 2 == 0 ? kKeywords : L"trade act");
}
BENCHMARK(ListRefiltered)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = Bench::CompareRuns(reporter, "ListRefiltered", "StringsSortedAndFiltered",
                                  "a new search text over 1,000 listed parties", 4.0);
    met = Bench::CompareRuns(reporter, "ListReceivesIntoAnEmptyList", "StringsSortedAndFiltered",
                             "a list message of 1,000 parties into an empty list", 4.0) &&
          met;
    met = Bench::CompareRuns(reporter, "ListReceivesSortsAndFilters/1000", "StringsSortedAndFiltered",
                             "a list message of 1,000 parties, sorted and filtered by two keywords", 4.0) &&
          met;
    const auto most = reporter.nanoseconds.find("ListReceivesSortsAndFilters/" + std::to_string(kMost));
    const auto fewest = reporter.nanoseconds.find("ListReceivesSortsAndFilters/" + std::to_string(kFewest));
    if (most != reporter.nanoseconds.end() && fewest != reporter.nanoseconds.end())
        met = Bench::PrintGoal("a party's share of a list message at 2,000", (most->second / kMost) / (fewest->second / kFewest),
                               "its share at 250", 2.0) &&
              met;
    return met ? 0 : 1;
}
