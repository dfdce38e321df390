// The character panel's rows against a stat change: 1,000 changes of a skill's stats, each
// refreshing only the bound rows that read the stat (through the stat context), in the
// panel's font of the game's fonts. Goal: at most 3 times describing those stats directly
// into strings and giving each line to a plain rich label of the same font, since a row
// shows its new value laid out in its cell's label. Describing into strings alone, the
// older baseline, leaves out that layout; its ratio is still printed.
#include "BenchRatio.h"
#include "UiBench.h"

#include "Resource/ResourceManager.h"
#include "actions/Skill.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "ingameui/panels/CharacterStatFile.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/LayeredStatList.h"
#include "ui/UIManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/Table.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>

#include <filesystem>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kStats = 40;
constexpr int kChanges = 1000;

// The font the character panel gives its stat tables.
UI::FontDescription Font()
{
    return UI::WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeSmall");
}

struct Rows {
    Rows()
    {
        Data::TableWriter w(28);
        for (int i = 0; i < kStats; ++i) w.String(w.AddRow(), 0, L"s" + std::to_wstring(i + 1));
        stats = Data::GetTableFromBytes<Data::Stats_Row>(manager, w.Bytes());
        std::wstring text = L"\"list\"\r\n";
        for (int i = 1; i <= kStats; ++i)
            text += L"description skill \"G\" <Stat " + std::to_wstring(i) + L"> 1 s" + std::to_wstring(i) +
                    L" 2\r\n0 \"Do Not Display\"\r\n# \"<%1%>\"\r\n";
        std::wistringstream in(text);
        groups.Load(in, L"bench.txt", *stats, nullptr);
        table.SetFont(Font());
        table.AddColumn(L"Name", 672);
        table.AddColumn(L"Value", 168);
        std::vector<Stats::StatId> ids;
        for (int i = 1; i <= kStats; ++i) ids.push_back(i);
        groups.Context(L"skill")->AttachRows(std::make_shared<UI::StatRowBinding>(ids, table));
        skill->statList = std::make_shared<Network::LayeredStatList>(nullptr, Network::LayeredStatList::Detached{});
        groups.Context(L"skill")->SetSource(skill);
    }
    ~Rows() { groups.Clear(); }

    Resource::ResourceManager manager;
    Data::TableHandle<Data::Stats_Row> stats;
    UI::CharacterStatGroups groups;
    UI::Table table;
    std::shared_ptr<Actions::Skill> skill = std::make_shared<Actions::Skill>();
};

void BoundRows(benchmark::State& state)
{
    Rows rows;
    int32_t value = 1;
    for (auto _ : state) {
        for (int i = 0; i < kChanges; ++i) rows.skill->statList->Set(i % kStats + 1, ++value);
        benchmark::DoNotOptimize(rows.table.Rows().size());
    }
}
BENCHMARK(BoundRows)->Unit(benchmark::kMillisecond);

// The same stats described directly into strings; with labels, each line is then given to
// a plain rich label of the rows' font, its markup marks written as a row writes them.
void Describe(benchmark::State& state, bool labelled)
{
    Rows rows;
    rows.groups.Context(L"skill")->ClearSource();
    std::vector<std::shared_ptr<Stats::SimpleStatDescription>> blocks;
    std::vector<std::unique_ptr<UI::AdvancedLabel>> labels;
    for (int i = 1; i <= kStats; ++i) {
        std::wistringstream in(L"1 s" + std::to_wstring(i) + L" 2\r\n0 \"Do Not Display\"\r\n# \"<%1%>\"\r\n");
        blocks.push_back(std::make_shared<Stats::SimpleStatDescription>(in, *rows.stats));
        labels.push_back(std::make_unique<UI::AdvancedLabel>());
        labels.back()->SetFont(Font());
    }
    int32_t value = 1;
    for (auto _ : state) {
        std::vector<std::wstring> lines;
        for (int i = 0; i < kChanges; ++i) {
            rows.skill->statList->Set(i % kStats + 1, ++value);
            lines.clear();
            blocks[size_t(i % kStats)]->AppendDescription(*rows.skill->statList, lines);
            if (!labelled) continue;
            for (std::wstring& line : lines) {
                std::replace(line.begin(), line.end(), L'<', L'[');
                std::replace(line.begin(), line.end(), L'>', L']');
                labels[size_t(i % kStats)]->SetText(line);
            }
        }
        benchmark::DoNotOptimize(lines.size());
    }
}
void DescribeDirectly(benchmark::State& state) { Describe(state, false); }
void DescribeIntoLabels(benchmark::State& state) { Describe(state, true); }
BENCHMARK(DescribeDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(DescribeIntoLabels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The tables' scrollbars take their art from the sample content's UI settings, their
    // font from the in-game layout's constants and the game's fonts.
    std::filesystem::current_path(std::filesystem::path(DKR_SOURCE_DIR) / "content/files");
    Bench::RegisterGameFonts();
    if (UI::GetUIManager().LoadUISettings(L"Metadata/UI/UISettings.xml") != 0) return 1;
    UI::Frame constants;
    constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "BoundRows", "DescribeDirectly",
                              "1,000 stat changes refreshing bound character rows");
    const bool met = Bench::CompareRuns(reporter, "BoundRows", "DescribeIntoLabels",
                                        "1,000 stat changes refreshing bound character rows", 3);
    return met ? 0 : 1;
}
