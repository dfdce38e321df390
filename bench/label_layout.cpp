// 600 frames of the world-object label layout over 300 labels gathered in 40 clusters (every
// label of a cluster overlaps the others), each frame moving the labels' wanted positions a
// little, against the same frames with the labels spread out so that none overlaps. Goal:
// the clusters at most 6 times the spread labels. The same at 150, 600 and 1,200 labels
// (clusters of the same size, more of them): the layout's cost grows with its labels no
// faster than n log n, so a label's share of a run at 1,200 is at most 2 times its share
// at 150, spread and clustered (goals).
#include "BenchRatio.h"

#include "ingameui/hud/LabelLayout.h"
#include "ui/Frame.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The smallest and largest of the size range (the first goal is at 300).
constexpr int kFewest = 150, kMost = 1200;
// Labels per cluster, as 300 in 40.
constexpr float kPerCluster = 7.5f;
constexpr int kPasses = 600;
constexpr float kWidth = 100.0f, kHeight = 20.0f;

struct Wanted {
    float x, y;
};

std::vector<Wanted> Clustered(int labels)
{
    const int clusters = static_cast<int>(static_cast<float>(labels) / kPerCluster);
    std::vector<Wanted> wanted;
    for (int i = 0; i < labels; ++i) {
        const int cluster = i % clusters;
        const float cx = 200.0f + (cluster % 8) * 400.0f, cy = 150.0f + (cluster / 8) * 400.0f;
        wanted.push_back({cx + (i * 7 % 23), cy + (i * 5 % 11)});
    }
    return wanted;
}

std::vector<Wanted> Spread(int labels)
{
    std::vector<Wanted> wanted;
    for (int i = 0; i < labels; ++i) wanted.push_back({(i % 20) * 130.0f, (i / 20) * 40.0f});
    return wanted;
}

void Passes(benchmark::State& state, const std::vector<Wanted>& wanted)
{
    const int labels = static_cast<int>(wanted.size());
    std::vector<std::unique_ptr<UI::Frame>> controls;
    for (int i = 0; i < labels; ++i) {
        controls.push_back(std::make_unique<UI::Frame>());
        controls.back()->SetSize(kWidth, kHeight);
    }
    for (auto _ : state) {
        UI::LabelLayout layout;
        for (int pass = 0; pass < kPasses; ++pass) {
            // The objects drift by a unit or two, as they do when the camera follows a player.
            const float dx = static_cast<float>(pass % 5) * 0.5f, dy = static_cast<float>(pass % 3) * 0.5f;
            for (int i = 0; i < labels; ++i) {
                controls[i]->SetPosition(wanted[i].x + dx, wanted[i].y + dy);
                layout.UpdateLabelOf(controls[i].get(), *controls[i]);
            }
            layout.Layout();
        }
        benchmark::DoNotOptimize(layout.Groups().size());
    }
}

void ClusteredLabels(benchmark::State& state) { Passes(state, Clustered(static_cast<int>(state.range(0)))); }
BENCHMARK(ClusteredLabels)->Unit(benchmark::kMillisecond)->Arg(150)->Arg(300)->Arg(600)->Arg(1200);

void SpreadLabels(benchmark::State& state) { Passes(state, Spread(static_cast<int>(state.range(0)))); }
BENCHMARK(SpreadLabels)->Unit(benchmark::kMillisecond)->Arg(150)->Arg(300)->Arg(600)->Arg(1200);

// A label's share of the run at the most labels against its share at the fewest.
bool Growth(const Bench::TimeReporter& reporter, const std::string& name, const char* text)
{
    const auto most = reporter.nanoseconds.find(name + "/" + std::to_string(kMost));
    const auto fewest = reporter.nanoseconds.find(name + "/" + std::to_string(kFewest));
    if (most == reporter.nanoseconds.end() || fewest == reporter.nanoseconds.end()) return true;
    const double ratio = (most->second / kMost) / (fewest->second / kFewest);
    return Bench::PrintGoal(text, ratio, "a label's share at 150", 2.0);
}

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = Bench::CompareRuns(reporter, "ClusteredLabels/300", "SpreadLabels/300",
                                  "600 label passes, 300 labels in 40 clusters", 6.0);
    met = Growth(reporter, "SpreadLabels", "a spread label's share of 600 passes at 1,200") && met;
    met = Growth(reporter, "ClusteredLabels", "a clustered label's share of 600 passes at 1,200") && met;
    return met ? 0 : 1;
}
