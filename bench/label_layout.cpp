// 600 frames of the world-object label layout over 300 labels gathered in 40 clusters (every
// label of a cluster overlaps the others), each frame moving the labels' wanted positions a
// little, against the same frames with the labels spread out so that none overlaps. Goal:
// the clusters at most 6 times the spread labels.
#include "BenchRatio.h"

#include "ingameui/hud/LabelLayout.h"
#include "ui/Frame.h"

#include <memory>
#include <vector>

namespace {

constexpr int kLabels = 300;
constexpr int kClusters = 40;
constexpr int kPasses = 600;
constexpr float kWidth = 100.0f, kHeight = 20.0f;

struct Wanted {
    float x, y;
};

std::vector<Wanted> Clustered()
{
    std::vector<Wanted> wanted;
    for (int i = 0; i < kLabels; ++i) {
        const int cluster = i % kClusters;
        const float cx = 200.0f + (cluster % 8) * 400.0f, cy = 150.0f + (cluster / 8) * 400.0f;
        wanted.push_back({cx + (i * 7 % 23), cy + (i * 5 % 11)});
    }
    return wanted;
}

std::vector<Wanted> Spread()
{
    std::vector<Wanted> wanted;
    for (int i = 0; i < kLabels; ++i) wanted.push_back({(i % 20) * 130.0f, (i / 20) * 40.0f});
    return wanted;
}

void Passes(benchmark::State& state, const std::vector<Wanted>& wanted)
{
    std::vector<std::unique_ptr<UI::Frame>> controls;
    for (int i = 0; i < kLabels; ++i) {
        controls.push_back(std::make_unique<UI::Frame>());
        controls.back()->SetSize(kWidth, kHeight);
    }
    for (auto _ : state) {
        UI::LabelLayout layout;
        for (int pass = 0; pass < kPasses; ++pass) {
            // The objects drift by a unit or two, as they do when the camera follows a player.
            const float dx = static_cast<float>(pass % 5) * 0.5f, dy = static_cast<float>(pass % 3) * 0.5f;
            for (int i = 0; i < kLabels; ++i) {
                controls[i]->SetPosition(wanted[i].x + dx, wanted[i].y + dy);
                layout.UpdateLabelOf(controls[i].get(), *controls[i]);
            }
            layout.Layout();
        }
        benchmark::DoNotOptimize(layout.Groups().size());
    }
}

void ClusteredLabels(benchmark::State& state) { Passes(state, Clustered()); }
BENCHMARK(ClusteredLabels)->Unit(benchmark::kMillisecond);

void SpreadLabels(benchmark::State& state) { Passes(state, Spread()); }
BENCHMARK(SpreadLabels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "ClusteredLabels", "SpreadLabels",
                              "600 label passes, 300 labels in 40 clusters", 6.0)
               ? 0
               : 1;
}
