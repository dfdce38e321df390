// Routing: 100,000 mouse moves through UIRoot::HandleMessage over a 500-control tree,
// against FindControlAt alone at the same points. Routing adds the handler sets, the
// hover change and the enter, leave and move notifications (with the tooltip check) to
// the hit test. Prints the ratio of the two times at the end; the goal is at most 2x.
#include "platform/Window.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include "BenchRatio.h"
#include "UiBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPanels = 20;
constexpr int kButtonsPerPanel = 24;   // 20 panels + 480 buttons = 500 controls
constexpr int kMoves = 100000;

using Bench::Between;

// Panels over the screen holding buttons that take the mouse; the mouse wanders in
// short steps, as a person moves it, so the hover changes now and then.
struct Scene {
    std::unique_ptr<UI::UIRoot> root;
    std::vector<Platform::LPARAM> moves;
    std::vector<UI::PointF> points;
};

Scene& GetScene()
{
    static Scene scene = [] {
        Bench::UseFullHdScreen();
        Scene s;
        s.root = std::make_unique<UI::UIRoot>();
        uint32_t seed = 11;
        Bench::AddPanelsOfButtons(*s.root, kPanels, kButtonsPerPanel, seed, {1600, 800, 150, 320, 120, 280},
                                  {260, 220, 20, 60, 10, 30});
        float x = 960, y = 540;
        for (int i = 0; i < kMoves; ++i) {
            x = std::clamp(x + Between(seed, -12, 12), 0.0f, 1919.0f);
            y = std::clamp(y + Between(seed, -12, 12), 0.0f, 1079.0f);
            s.points.push_back({float(int(x)), float(int(y))});
            s.moves.push_back(Platform::PackPoint(int(x), int(y)));
        }
        return s;
    }();
    return scene;
}

void RoutedMoves(benchmark::State& state)
{
    Scene& scene = GetScene();
    size_t hovers = 0;
    for (auto _ : state) {
        for (const Platform::LPARAM move : scene.moves) {
            scene.root->HandleMessage(nullptr, Platform::WM_MOUSEMOVE, 0, move);
            hovers += scene.root->GetHover() != nullptr;
        }
        benchmark::DoNotOptimize(hovers);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
}
BENCHMARK(RoutedMoves)->Unit(benchmark::kMillisecond);

void FindControlAtAlone(benchmark::State& state)
{
    Scene& scene = GetScene();
    UI::Control* top = scene.root->GetRootFrame();
    size_t hovers = 0;
    for (auto _ : state) {
        for (const UI::PointF& point : scene.points) hovers += top->FindControlAt(point, nullptr) != nullptr;
        benchmark::DoNotOptimize(hovers);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
}
BENCHMARK(FindControlAtAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Routing must hover what the hit test finds before the times mean anything.
    Scene& scene = GetScene();
    for (size_t i = 0; i < scene.moves.size(); i += 97) {
        scene.root->HandleMessage(nullptr, Platform::WM_MOUSEMOVE, 0, scene.moves[i]);
        if (scene.root->GetHover() != scene.root->GetRootFrame()->FindControlAt(scene.points[i], nullptr)) {
            std::printf("routing and the hit test disagree at (%g, %g)\n", scene.points[i].x, scene.points[i].y);
            return 1;
        }
    }
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    char text[96];
    std::snprintf(text, sizeof text, "%d mouse moves routed over %d controls", kMoves, kPanels * (kButtonsPerPanel + 1));
    return Bench::CompareRuns(reporter, "RoutedMoves", "FindControlAtAlone", text, 2.0) ? 0 : 1;
}
