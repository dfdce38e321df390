// The public party list's cost: one list message of 1,000 parties handled by the list
// (entries made, sorted by description and filtered by two keywords). The list keeps the
// entries of parties listed again, so after the first round every message finds the same
// 1,000 parties with new descriptions, each description label measuring its new text: goal
// at most 4 times the same new descriptions given to 1,000 plain labels of the entries' font,
// each in a line of its own that centres it, the strings then sorted and filtered and the
// lines put in their order in a vertical layout, shown or hidden, and laid out once. The
// plain labels alone, the older baseline, leave out each label's place in its line and the
// list laid out in its new order, which a message asks of the list; its ratio is still
// printed. A second case times the same message into an
// emptied list (every entry made anew, its three labels and its button's caption laying out
// their texts): goal at most 4 times those four texts of each party given to plain labels,
// the strings then sorted and filtered. Sorting and filtering the strings alone, the older
// baseline, leaves out every label's layout that an entry's texts ask for; both ratios to it
// are still printed. A third pair times a new search text alone over the listed entries
// against the strings' sort and filter (goal 4). The first case runs at 250 to 2,000 parties
// too: the list's cost grows with its parties, a party's share of a message at 2,000 at most
// 2 times its share at 250 (goal), each message timed after more memory than the caches hold
// was written, as the frames drawn between two messages do. Back to back, the older way
// (its ratio still printed), the 250 parties' entries stay in the core's own cache from one
// message to the next and the 2,000 parties' do not: that ratio (a party's share rising
// most between 500 and 1,000 parties, where the entries outgrow that cache) measured the
// cache more than how the list's work grows. The entries' fonts and colours are the in-game layout's constants,
// with the game's fonts.
#include "BenchRatio.h"
#include "UiBench.h"

#include "ingame/ClientWorld.h"
#include "ingameui/social/PublicPartyEntry.h"
#include "ingameui/social/PublicPartyList.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/SocketStream.h"
#include "network/game/GameMessages.h"
#include "network/instance/InstanceSession.h"
#include "platform/Device.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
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
    UI::Frame constants;

    Stage()
    {
        root = Bench::StartUiScreen(device, SourceDir(), 1920, 1080);
        if (!root) throw std::runtime_error("no UI settings");
        // The in-game layout's constants name the entries' fonts and colours.
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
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
        UI::ClearUiConstants();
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

// The texts an entry shows, as it writes them.
std::wstring NumberPrefix()
{
    const uint32_t colour = UI::WindowColour(L"$numberColour");
    return L"<colour:argb(" + std::to_wstring(colour >> 24) + L"," + std::to_wstring((colour >> 16) & 0xFF) + L"," +
           std::to_wstring((colour >> 8) & 0xFF) + L"," + std::to_wstring(colour & 0xFF) + L")>";
}

std::wstring PlayersText(const Network::PublicPartyRecord& party, const std::wstring& prefix)
{
    return L"players " + prefix + L"{" + std::to_wstring(party.memberCount) + L"/" +
           std::to_wstring(UI::PublicPartyEntry::kPartySize) + L"}";
}

std::wstring LevelText(const Network::PublicPartyRecord& party, const std::wstring& prefix)
{
    return L"level " + prefix + L"{" + std::to_wstring(party.levelFrom) +
           (party.levelFrom == party.levelTo ? std::wstring() : L"-" + std::to_wstring(party.levelTo)) + L"}";
}

// A description label as an entry has it: the normal font, its height following its text.
UI::Label* DescriptionLabel()
{
    auto* label = new UI::Label();
    label->SetFont(UI::WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    label->SetAutoSize(false, true);
    label->SetWidth(600.0f);
    return label;
}

size_t SortAndFilter(const std::vector<Network::PublicPartyRecord>& parties)
{
    std::vector<std::wstring> descriptions;
    descriptions.reserve(parties.size());
    for (const Network::PublicPartyRecord& party : parties) descriptions.push_back(party.description);
    std::stable_sort(descriptions.begin(), descriptions.end());
    const std::vector<std::wstring> keywords = UI::PartyKeywords(kKeywords);
    size_t shown = 0;
    for (const std::wstring& description : descriptions) shown += UI::MatchesKeywords(description, keywords);
    return shown;
}

// Writes more memory than the processor's caches hold, so that what the list keeps is
// read from memory again, as after the frames drawn between two messages.
void FillTheCaches()
{
    static std::vector<uint64_t> other(size_t(64) << 20 >> 3);
    static uint64_t pass = 0;
    ++pass;
    for (size_t i = 0; i < other.size(); i += 8) other[i] = pass;
    benchmark::DoNotOptimize(other.data());
}

// Messages of the argument's count of parties, each with new descriptions.
void ReceiveMessages(benchmark::State& state, bool afterOtherWork)
{
    Stage& stage = TheStage();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Network::PublicPartyRecord> parties = Parties(++round, static_cast<int>(state.range(0)));
        stage.list->Update(0.0f, 0.016f);   // the last round's entries deleted
        if (afterOtherWork) FillTheCaches();
        state.ResumeTiming();
        stage.Receive(parties);
        benchmark::DoNotOptimize(stage.list->EmptyLabel().IsVisible());
    }
}

void ListReceivesSortsAndFilters(benchmark::State& state) { ReceiveMessages(state, false); }
BENCHMARK(ListReceivesSortsAndFilters)->Unit(benchmark::kMillisecond)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000);

void ListReceivesAfterOtherWork(benchmark::State& state) { ReceiveMessages(state, true); }
BENCHMARK(ListReceivesAfterOtherWork)->Unit(benchmark::kMillisecond)->Arg(kFewest)->Arg(kMost);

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
        benchmark::DoNotOptimize(SortAndFilter(parties));
    }
}
BENCHMARK(StringsSortedAndFiltered)->Unit(benchmark::kMillisecond);

// 1,000 plain labels kept, each given its party's new description, then the strings sorted
// and filtered: what a kept list's message asks at the least.
void PlainLabelsTakeNewDescriptions(benchmark::State& state)
{
    Stage& stage = TheStage();
    auto* frame = new UI::Frame();
    stage.root->GetRootFrame()->Children().Append(frame);
    std::vector<UI::Label*> labels;
    for (int i = 0; i < kParties; ++i) {
        labels.push_back(DescriptionLabel());
        frame->Children().Append(labels.back());
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Network::PublicPartyRecord> parties = Parties(++round);
        state.ResumeTiming();
        for (size_t i = 0; i < parties.size(); ++i) labels[i]->SetText(parties[i].description);
        benchmark::DoNotOptimize(SortAndFilter(parties));
    }
    stage.root->GetRootFrame()->Children().Delete(frame);
}
BENCHMARK(PlainLabelsTakeNewDescriptions)->Unit(benchmark::kMillisecond);

// 1,000 plain labels kept, each in a line of its own in a vertical layout: each label is
// given its party's new description and centred in its line, the strings are sorted and
// filtered, and the lines put in the sorted order, shown or hidden by the filter and laid
// out once: what a kept list's message asks of its entries' lines and of the list.
void PlainLinesTakeNewDescriptions(benchmark::State& state)
{
    Stage& stage = TheStage();
    auto* column = new UI::VerticalLayout();
    stage.root->GetRootFrame()->Children().Append(column);
    std::vector<UI::Frame*> lines;
    std::vector<UI::Label*> labels;
    for (int i = 0; i < kParties; ++i) {
        auto* line = UI::AppendNew<UI::Frame>(*column);
        line->SetSize(900.0f, 60.0f);
        UI::Label* label = DescriptionLabel();
        line->Children().Append(label);
        lines.push_back(line);
        labels.push_back(label);
    }
    const std::vector<std::wstring> keywords = UI::PartyKeywords(kKeywords);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Network::PublicPartyRecord> parties = Parties(++round);
        state.ResumeTiming();
        column->LockLayout();
        std::vector<std::pair<std::wstring, UI::Control*>> sorted;
        sorted.reserve(parties.size());
        for (size_t i = 0; i < parties.size(); ++i) {
            labels[i]->SetText(parties[i].description);
            labels[i]->CentreVertically();
            sorted.emplace_back(parties[i].description, lines[i]);
        }
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<UI::Control*> order;
        order.reserve(sorted.size());
        for (const auto& [description, line] : sorted) {
            line->SetVisible(UI::MatchesKeywords(description, keywords));
            order.push_back(line);
        }
        if (column->Children().Reorder(order)) column->RequestLayout();
        column->UnlockLayout();
        benchmark::DoNotOptimize(column->GetHeight());
    }
    stage.root->GetRootFrame()->Children().Delete(column);
}
BENCHMARK(PlainLinesTakeNewDescriptions)->Unit(benchmark::kMillisecond);

// Each party's four texts (description, players, level, the button's caption) given to
// plain labels made for them, then the strings sorted and filtered: what an emptied list's
// message asks at the least.
void PlainLabelsForEveryText(benchmark::State& state)
{
    Stage& stage = TheStage();
    const std::wstring prefix = NumberPrefix();
    const UI::FontDescription small = UI::WindowFont(L"$fontName", L"$globalFontSizeSmall");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Network::PublicPartyRecord> parties = Parties(++round);
        auto* frame = new UI::Frame();
        stage.root->GetRootFrame()->Children().Append(frame);
        state.ResumeTiming();
        for (const Network::PublicPartyRecord& party : parties) {
            UI::Label* description = DescriptionLabel();
            frame->Children().Append(description);
            description->SetText(party.description);
            for (const std::wstring& text : {PlayersText(party, prefix), LevelText(party, prefix), std::wstring(L"Join")}) {
                auto* label = UI::AppendNew<UI::AdvancedLabel>(*frame);
                label->SetFont(small);
                label->SetText(text);
            }
        }
        benchmark::DoNotOptimize(SortAndFilter(parties));
        state.PauseTiming();
        stage.root->GetRootFrame()->Children().Delete(frame);
        state.ResumeTiming();
    }
}
BENCHMARK(PlainLabelsForEveryText)->Unit(benchmark::kMillisecond);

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
    Bench::CompareWithoutGoal(reporter, "ListReceivesIntoAnEmptyList", "StringsSortedAndFiltered",
                              "a list message of 1,000 parties into an empty list");
    met = Bench::CompareRuns(reporter, "ListReceivesIntoAnEmptyList", "PlainLabelsForEveryText",
                             "a list message of 1,000 parties into an empty list", 4.0) &&
          met;
    Bench::CompareWithoutGoal(reporter, "ListReceivesSortsAndFilters/1000", "StringsSortedAndFiltered",
                              "a list message of 1,000 parties, sorted and filtered by two keywords");
    Bench::CompareWithoutGoal(reporter, "ListReceivesSortsAndFilters/1000", "PlainLabelsTakeNewDescriptions",
                              "a list message of 1,000 parties, sorted and filtered by two keywords");
    met = Bench::CompareRuns(reporter, "ListReceivesSortsAndFilters/1000", "PlainLinesTakeNewDescriptions",
                             "a list message of 1,000 parties, sorted and filtered by two keywords", 4.0) &&
          met;
    const auto growth = [&](const std::string& name) -> std::optional<double> {
        const auto most = reporter.nanoseconds.find(name + "/" + std::to_string(kMost));
        const auto fewest = reporter.nanoseconds.find(name + "/" + std::to_string(kFewest));
        if (most == reporter.nanoseconds.end() || fewest == reporter.nanoseconds.end()) return std::nullopt;
        return (most->second / kMost) / (fewest->second / kFewest);
    };
    if (const auto warm = growth("ListReceivesSortsAndFilters"))
        Bench::PrintRatio("a party's share of a list message at 2,000, messages back to back", *warm, "its share at 250");
    if (const auto cold = growth("ListReceivesAfterOtherWork"))
        met = Bench::PrintGoal("a party's share of a list message at 2,000", *cold, "its share at 250", 2.0) && met;
    return met ? 0 : 1;
}
