// The pre-game message log over 10,000 frames of 16 ms: a log taking five lines a second
// (about 85 lines showing, each fading and going in turn) against the same frames with the
// log empty, and against a third run holding 85 lines still, so the log's own share
// (adding, fading, removing, restacking) shows apart from the UI tree's walk over its
// controls. The goal, at most 3 times, stands against the held lines: the empty log's
// frames walk two controls where the busy log's walk about 170 (the root updates every
// control of its tree each frame, as the game's UI does, and each line is a frame holding
// a label), a walk the empty log leaves out. The ratio to the empty log is printed beside.
#include "BenchRatio.h"
#include "UiBench.h"

#include "ingameui/hud/MessageList.h"
#include "ui/layout/UiConstants.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kFrames = 10000;
constexpr uint32_t kFrameMilliseconds = 16;
constexpr uint32_t kLineMilliseconds = 200;  // five lines a second
// About as many as five a second leave showing; their clock stands still.
constexpr int kHeldLines = 85;

struct Log {
    std::unique_ptr<UI::UIRoot> root;
    UI::MessageList* list = nullptr;
    uint32_t ticks = 0;
    uint32_t nextLine = 0;
    uint32_t added = 0;
};

struct Scene {
    Platform::Device device;
    Log busy;
    Log empty;
    Log held;
};

// Each log under a root of its own: a root updates every control of its tree, shown or not.
void AddLog(std::unique_ptr<UI::UIRoot> root, Log& log)
{
    log.root = std::move(root);
    auto list = std::make_unique<UI::MessageList>();
    list->SetSize(502.0f, 0.0f);
    list->SetPosition(10.0f, 1590.0f);
    list->SetTickSource([&log] { return log.ticks; });
    log.list = list.get();
    log.root->GetRootFrame()->Children().Append(list.release());
}

Scene& GetScene()
{
    static Scene scene;
    static const bool made = [] {
        auto root = Bench::StartUiScreen(scene.device, DKR_SOURCE_DIR, 1920, 1080);
        if (!root) return false;
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 20);
        AddLog(std::move(root), scene.busy);
        auto second = std::make_unique<UI::UIRoot>();
        second->OnScreenResized(&scene.device);
        AddLog(std::move(second), scene.empty);
        auto third = std::make_unique<UI::UIRoot>();
        third->OnScreenResized(&scene.device);
        AddLog(std::move(third), scene.held);
        for (int i = 0; i < kHeldLines; ++i) scene.held.list->AddMessage(L"> Line " + std::to_wstring(i) + L" of the message log");
        return true;
    }();
    (void)made;
    return scene;
}

void RunFrames(benchmark::State& state, Log& active, bool lines, bool clock = true)
{
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            if (clock) active.ticks += kFrameMilliseconds;
            if (lines && static_cast<int32_t>(active.ticks - active.nextLine) >= 0) {
                active.list->AddMessage(L"> Line " + std::to_wstring(active.added++) + L" of the message log");
                active.nextLine += kLineMilliseconds;
            }
            active.root->Update(kFrameMilliseconds);
        }
        benchmark::ClobberMemory();
    }
}

void LogOfFiveLinesASecond(benchmark::State& state)
{
    RunFrames(state, GetScene().busy, true);
}
BENCHMARK(LogOfFiveLinesASecond)->Unit(benchmark::kMillisecond);

void EmptyLog(benchmark::State& state)
{
    RunFrames(state, GetScene().empty, false);
}
BENCHMARK(EmptyLog)->Unit(benchmark::kMillisecond);

// What the UI tree's walk over that many lines costs by itself: no line is added, none fades.
void HeldLines(benchmark::State& state)
{
    RunFrames(state, GetScene().held, false, false);
}
BENCHMARK(HeldLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Scene& scene = GetScene();
    if (!scene.busy.root) {
        std::printf("the sample content's UI settings did not load\n");
        return 1;
    }
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    const size_t showing = scene.busy.list->Entries().size();
    std::printf("lines showing at the end: %zu\n", showing);
    Bench::CompareWithoutGoal(reporter, "LogOfFiveLinesASecond", "EmptyLog",
                              "10,000 frames of a log taking five lines a second");
    const bool met = Bench::CompareRuns(reporter, "LogOfFiveLinesASecond", "HeldLines",
                                        "10,000 frames of a log taking five lines a second", 3.0);
    scene.busy.root.reset();
    scene.empty.root.reset();
    scene.held.root.reset();
    Bench::StopUiDevice();
    return met ? 0 : 1;
}
