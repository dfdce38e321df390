// The instance manager's countdowns: one update of a shown window refreshing 50 empty
// instances' time-left texts, against the same 50 texts formatted and given to 50 labels
// of the countdowns' font and width, each sized to its text and centred in its cell, as a
// shown countdown must be. Goal: at most 2 times. The old baseline, formatting the texts
// alone, is printed beside without a goal: it leaves out laying out and placing each
// changed text, which a countdown shown on screen is.
#include "BenchRatio.h"
#include "UiBench.h"

#include "data/CharacterTables.h"
#include "data/WorldAreas.h"
#include "ingameui/windows/InstanceManagerWindow.h"
#include "ingameui/windows/InstanceTimes.h"
#include "ingameui/windows/WindowConstants.h"
#include "platform/Device.h"
#include "Resource/ResourceManager.h"
#include "ui/controls/Label.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t kInstances = 50;
constexpr int64_t kShownAt = 1000000;
// The clock runs round within the first instance's 7 seconds, so every countdown stays
// open and is formatted anew (a clock run past them all would time the "Closed" text).
constexpr int64_t kSecondsKeptOpen = 7;

std::filesystem::path SourceDir()
{
    return DKR_SOURCE_DIR;
}

struct Stage {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    Data::TableHandle<Data::WorldAreas_Row> areas;
    UI::InstanceManagerWindow* window = nullptr;
    // The plain labels, one in each cell of a frame of the window's width.
    std::vector<UI::AdvancedLabel*> labels;
    int64_t now = kShownAt;

    Stage()
    {
        root = Bench::StartUiScreen(device, SourceDir(), 1920, 1080);
        if (!root) throw std::runtime_error("no UI settings");
        // The sample content's first area.
        areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
        if (areas->RowCount() == 0) throw std::runtime_error("no sample area");
        window = new UI::InstanceManagerWindow();
        root->GetRootFrame()->Children().Append(window);
        window->SetClock([this] { return now; });
        std::vector<Network::InstanceEntry> entries(kInstances);
        for (size_t i = 0; i < kInstances; ++i) entries[i].closingDelay = static_cast<uint32_t>(60 * i + 7);
        window->Show(areas->RowAt(0), entries);
        auto* cells = new UI::Frame();
        root->GetRootFrame()->Children().Append(cells);
        for (size_t i = 0; i < kInstances; ++i) {
            auto* cell = UI::AppendNew<UI::Frame>(*cells);
            cell->SetSize(150.0f, 40.0f);
            cell->SetPosition(0.0f, 40.0f * static_cast<float>(i));
            auto* label = UI::AppendNew<UI::AdvancedLabel>(*cell);
            label->SetHorizontalAnchor(UI::kAnchorCentre, 0.0f);
            label->SetFont(UI::WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeNormal"));
            label->SetMaxWidth(0.9f * cell->GetWidth());
            label->SetAutoSize(true, true);
            labels.push_back(label);
        }
    }
    ~Stage()
    {
        root.reset();
        Bench::StopUiDevice();
    }
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

void UpdateRefreshingCountdowns(benchmark::State& state)
{
    Stage& stage = TheStage();
    int64_t tick = 0;
    for (auto _ : state) {
        stage.now = kShownAt + ++tick % kSecondsKeptOpen;
        stage.window->Update(0.0f, 0.016f);
    }
}
BENCHMARK(UpdateRefreshingCountdowns);

void FormatTimeLeftAlone(benchmark::State& state)
{
    int64_t tick = 0;
    for (auto _ : state) {
        const int64_t now = kShownAt + ++tick % kSecondsKeptOpen;
        for (size_t i = 0; i < kInstances; ++i)
            benchmark::DoNotOptimize(UI::FormatTimeLeft(double(kShownAt + 60 * int64_t(i) + 7 - now)));
    }
}
BENCHMARK(FormatTimeLeftAlone);

void SetTextsPlainly(benchmark::State& state)
{
    Stage& stage = TheStage();
    int64_t tick = 0;
    for (auto _ : state) {
        const int64_t now = kShownAt + ++tick % kSecondsKeptOpen;
        for (size_t i = 0; i < kInstances; ++i) {
            stage.labels[i]->SetText(UI::FormatTimeLeft(double(kShownAt + 60 * int64_t(i) + 7 - now)));
            stage.labels[i]->CentreVertically();
        }
    }
}
BENCHMARK(SetTextsPlainly);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "UpdateRefreshingCountdowns", "FormatTimeLeftAlone",
                              "an update refreshing 50 countdowns");
    return Bench::CompareRuns(reporter, "UpdateRefreshingCountdowns", "SetTextsPlainly",
                              "an update refreshing 50 countdowns", 2.0)
               ? 0
               : 1;
}
