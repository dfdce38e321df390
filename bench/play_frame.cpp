// A whole play frame of the client at 1920 x 1080: the play scene of PlayStage.h (the
// in-game state in the sample dungeon with its HUD, the inventory open, 500 lines in the
// chat), presented through the device's executor (headless, or OpenGL when
// DUSKREACH_PLATFORM says gl; bench_gl_frame times the OpenGL frame's wall time). The
// time counted is the main thread's processor time; the world's thread and the
// rasterizer's are not the client's.
//
// Against the same frame with the interface hidden (the UI root's frame not shown: the
// tree is still updated, as the game updates hidden controls, but nothing of it drawn),
// the two taken in turns.
// Goal: the play frame at most 2 times the hidden one. p50 and p95 of both, in ms.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "ContentPack.h"
#include "PlayStage.h"
#include "platform/gfx/gl/GlExecutor.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using Bench::PlayStage;
using Bench::ThreadMilliseconds;

constexpr uint32_t kFramesPerRun = 300;

PlayStage& Stage()
{
    static PlayStage stage(1920, 1080);
    return stage;
}

struct Figures {
    double p50 = 0, p95 = 0;
};
Figures g_play, g_hidden;

// The two frames in turns of kTurnFrames, so that both meet the same load on a busy
// machine (one after the other, the hidden frame's times moved with the load more than
// the difference measured). The first frame of a turn pays for the switch, which a player
// does not make every few frames: it is not counted.
constexpr uint32_t kTurnFrames = 10;

void BM_PlayAndHiddenFrames(benchmark::State& state)
{
    PlayStage& stage = Stage();
    std::vector<double> cpu[2], wall[2];
    for (auto _ : state) {
        for (uint32_t turn = 0; turn < 2 * kFramesPerRun / kTurnFrames; ++turn) {
            const bool shown = turn % 2 == 0;
            stage.ShowInterface(shown);
            for (uint32_t i = 0; i < kTurnFrames; ++i) {
                const auto started = std::chrono::steady_clock::now();
                const double startedCpu = ThreadMilliseconds();
                stage.Frame();
                if (i == 0) continue;
                cpu[shown].push_back(ThreadMilliseconds() - startedCpu);
                wall[shown].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            }
        }
    }
    stage.ShowInterface(true);
    g_play = {Bench::Percentile(cpu[1], 0.5), Bench::Percentile(cpu[1], 0.95)};
    g_hidden = {Bench::Percentile(cpu[0], 0.5), Bench::Percentile(cpu[0], 0.95)};
    state.counters["play_cpu_p50_ms"] = g_play.p50;
    state.counters["play_cpu_p95_ms"] = g_play.p95;
    state.counters["play_wall_p50_ms"] = Bench::Percentile(wall[1], 0.5);
    state.counters["hidden_cpu_p50_ms"] = g_hidden.p50;
    state.counters["hidden_cpu_p95_ms"] = g_hidden.p95;
    state.counters["hidden_wall_p50_ms"] = Bench::Percentile(wall[0], 0.5);
    state.counters["objects"] = double(stage.Objects());
}

}  // namespace

BENCHMARK(BM_PlayAndHiddenFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (const std::string error = Platform::Gl::UsePlatformFromEnvironment(); !error.empty()) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    try {
        Stage();
    } catch (const std::exception& error) {
        std::printf("the play scene could not be set up: %s\n", error.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_play.p50 <= 0 || g_hidden.p50 <= 0) return 0;
    std::printf("play frame: p50 %.2f ms, p95 %.2f ms; interface hidden: p50 %.2f ms, p95 %.2f ms\n", g_play.p50,
                g_play.p95, g_hidden.p50, g_hidden.p95);
    return Bench::PrintGoal("play frame p50", g_play.p50 / g_hidden.p50, "the frame with the interface hidden", 2.0) ? 0 : 1;
}
