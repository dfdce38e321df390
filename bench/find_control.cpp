// Hit testing: FindControlAt over 2,000 controls under the root frame at 10,000 points,
// against a plain loop over the same rectangles in the same order (last drawn first).
// Prints the ratio of the two times at the end; the goal is at most 3x.
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include "UiBench.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPanels = 40;
constexpr int kButtonsPerPanel = 49;   // 40 panels + 1,960 buttons = 2,000 controls
constexpr int kPoints = 10000;

using Bench::Between;

// Panels spread over the screen, each holding small buttons.
struct Scene {
    // The tree that hitOrder points into. Being held by pointer, it keeps its address when the
    // finished Scene is returned, so those raw pointers stay valid.
    std::unique_ptr<UI::UIRoot> root;
    std::vector<UI::Control*> hitOrder;   // mouse-taking controls, last drawn first
    // Entry i belongs to hitOrder[i], so the two must be filled together.
    std::vector<UI::RectF> rects;         // their screen rectangles, same order
    std::vector<UI::PointF> points;
};

Scene& GetScene()
{
    // Built once, on the first call. main makes that call before any benchmark runs, so building
    // the scene is never timed.
    static Scene scene = [] {
        Bench::UseFullHdScreen();
        Scene s;
        s.root = std::make_unique<UI::UIRoot>();
        uint32_t seed = 7;
        const auto panels = Bench::AddPanelsOfButtons(*s.root, kPanels, kButtonsPerPanel, seed,
                                                      {1700, 900, 100, 220, 80, 180}, {180, 150, 4, 20, 4, 20});
        // Both loops count down, so panel 39's button 48 comes first and panel 0's button 0 last.
        // The panels themselves are left out: 1,960 entries, and a point on bare panel must find
        // nothing.
        for (int p = kPanels; p-- > 0;)
            for (int b = kButtonsPerPanel; b-- > 0;) {
                UI::Control* button = panels[static_cast<size_t>(p)][static_cast<size_t>(b)];
                s.hitOrder.push_back(button);
                s.rects.push_back(button->GetScreenRect());
            }
        // The braces fix the order of the two draws, x before y, so one seed gives the same
        // points.
        for (int i = 0; i < kPoints; ++i) s.points.push_back({Between(seed, 0, 1920), Between(seed, 0, 1080)});
        return s;
    }();
    return scene;
}

UI::Control* PlainLoop(const Scene& scene, UI::PointF point)
{
    for (size_t i = 0; i < scene.rects.size(); ++i) {
        const UI::RectF& r = scene.rects[i];
        // Left and top edges are inside, right and bottom outside: a button from 10 to 20 holds 10
        // but not 20. The first match is the topmost button, thanks to the order of the list.
        if (r.left <= point.x && point.x < r.right && r.top <= point.y && point.y < r.bottom) return scene.hitOrder[i];
    }
    return nullptr;
}

void FindControlAt(benchmark::State& state)
{
    Scene& scene = GetScene();
    UI::Control* top = scene.root->GetRootFrame();
    size_t hits = 0;
    for (auto _ : state) {
        for (const UI::PointF& point : scene.points) hits += top->FindControlAt(point, nullptr) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    // hits grows over all iterations, hence the division by iterations times points.
    state.counters["hit share"] = double(hits) / double(state.iterations() * kPoints);
}
BENCHMARK(FindControlAt)->Unit(benchmark::kMillisecond);

void PlainRectangleLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    size_t hits = 0;
    for (auto _ : state) {
        for (const UI::PointF& point : scene.points) hits += PlainLoop(scene, point) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
    state.counters["hit share"] = double(hits) / double(state.iterations() * kPoints);
}
BENCHMARK(PlainRectangleLoop)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    // Both searches must agree before their times mean anything.
    const Scene& scene = GetScene();
    for (const UI::PointF& point : scene.points) {
        if (scene.root->GetRootFrame()->FindControlAt(point, nullptr) != PlainLoop(scene, point)) {
            std::printf("FindControlAt and the plain loop disagree at (%g, %g)\n", point.x, point.y);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto own = reporter.seconds.find("FindControlAt");
    const auto plain = reporter.seconds.find("PlainRectangleLoop");
    // A command-line filter may have left one of them out; without both times there is no ratio to
    // judge, and that is no failure.
    if (own == reporter.seconds.end() || plain == reporter.seconds.end()) return 0;
    char text[64];
    // The + 1 counts the panel itself: 40 * (49 + 1) = 2,000.
    std::snprintf(text, sizeof text, "FindControlAt over %d controls", kPanels * (kButtonsPerPanel + 1));
    return Bench::PrintGoal(text, own->second / plain->second, "PlainRectangleLoop", 3.0) ? 0 : 1;
}
