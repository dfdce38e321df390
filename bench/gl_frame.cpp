// Frames drawn on OpenGL (Mesa's llvmpipe without a display, glFinish at the end of each
// frame) against the same device filling the same frame's passes plainly (PlainPasses.h:
// one full-screen draw with a trivial shader into a target of each pass's format and
// size), which is the least any frame with those targets costs on that device.
//
// The play frame: the client's play scene (PlayStage.h: SampleDungeon with its HUD, the
// inventory open and a full chat) at 1024 x 768 and 1920 x 1080, a frame being the
// program's whole frame (the state's update, the renderer's frame, the UI, the present).
// Its wall time, the two taken in turns so that both meet the same load. Goal: the play
// frame's p50 at most 2 times the plain passes' p50, at each size. After the turns, a table
// of the play frame's passes says where its time goes: each pass's wall time with the
// device waited for around it, its draws and the fragments it shaded (beside the plain
// passes timed the same way); untimed frames, so the ratio does not pay for the waits.
//
// The lit-box fixture (a box on a ground quad, the sun and a point light, drawn by the
// renderer's frame with the content's shader programs) along a camera path circling the
// box, at 640 x 480: the main thread's processor time of the GL frame (the renderer's
// frame, the recording, the executor and the driver's work on the calling thread) against
// the same of the plain calls: its passes cleared and drawn full-screen plainly as many
// times as the frame clears and draws into each (2 clears and 4 draws). Goal: at most 2
// times. Two older baselines are still printed without a goal. The plain passes (one draw
// each, as the play frame's baseline) leave out the frame's clears and its second draw in
// each pass, each costing the driver validation, a vertex stage, binning and a hand-over
// to its rasterizer's threads on the calling thread, the most of that thread's time,
// whatever the executor does. The frame recorded only (the headless device) leaves out
// all the driver does on the calling thread for any draw (a profile shows the executor's
// own symbols under a twentieth of it), so its ratio of about 120 said nothing of the
// executor.
//
// Runs in a temporary folder holding a copy of the shader content, where the shader disk
// cache may grow; every run builds its world anew (a shader system and a device each).
// DKR_BENCH_PICTURES=DIR keeps one more play frame at each size there, as
// gl-frame-WIDTHxHEIGHT.png, for a person to see what was timed.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "ContentPack.h"
#include "LitScene.h"
#include "PlainPasses.h"
#include "PlayStage.h"
#include "WorkFolder.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Platform;

// The camera circles the box once every 240 frames, rising and falling a little.
void PlaceCamera(Scenes::LitScene& scene, int frame)
{
    const float angle = float(frame) * (6.2831853f / 240);
    const float height = -520.0f + 80.0f * std::sin(angle * 3);
    scene.LookAt({Scenes::LitScene::kCentreX, Scenes::LitScene::kCentreY, -Scenes::LitScene::kBoxEdge / 3},
                 {750 * std::cos(angle + 4.1f), 750 * std::sin(angle + 4.1f), height});
}

// The plain frame, once: every pass drawn (none skipped for a target the executor cannot
// draw into), else the baseline would leave passes out.
void CheckPlainFrame(Device& device, Bench::PlainPasses& plain)
{
    const Gl::ExecutorCounters before = Gl::Counters(*device.Executor());
    plain.DrawFrame();
    Gl::Finish();
    const Gl::ExecutorCounters after = Gl::Counters(*device.Executor());
    if (after.draws - before.draws != plain.Draws() || after.skippedDraws != before.skippedDraws)
        throw std::runtime_error("the plain passes were not all drawn");
}

enum class LitRun { Record, Gl, Plain, PlainCalls };

void RunLit(benchmark::State& state, LitRun run)
{
    const bool gl = run != LitRun::Record;
    if (!Gl::UseBackend(gl ? Gl::Backend::Offscreen : Gl::Backend::Headless).empty()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    auto device = std::make_unique<Device>();
    device->Reset({640, 480, D3DFMT_A8R8G8B8, 0});
    {
        Scenes::LitScene scene(*device, {.shadowType = Renderer::kBasicShadowMapping});
        scene.WaitForPrograms();
        int frame = 0;
        PlaceCamera(scene, frame++);
        scene.DrawFrame(1.0f / 60);
        if (gl) Gl::Finish();
        if (run == LitRun::Plain || run == LitRun::PlainCalls) {
            try {
                Bench::PlainPasses plain(*device, Bench::PassesOfLastFrame(*device),
                                         run == LitRun::Plain ? Bench::PlainPasses::Calls::OneDraw
                                                              : Bench::PlainPasses::Calls::AsTheFrame);
                CheckPlainFrame(*device, plain);
                for (auto _ : state) {
                    plain.DrawFrame();
                    Gl::Finish();
                }
                state.counters["passes"] = double(plain.Passes());
                state.counters["draws"] = double(plain.Draws());
            } catch (const std::exception& error) {
                state.SkipWithError(error.what());
            }
        } else {
            for (auto _ : state) {
                PlaceCamera(scene, frame++);
                scene.DrawFrame(1.0f / 60);
                if (gl) Gl::Finish();
            }
            // The draw calls of the last frame, shadow pass included: the world is drawn.
            state.counters["draws"] = double(scene.Renderer().DrawsThisFrame());
            state.counters["passes"] = double(Bench::PassesOfLastFrame(*device).size());
        }
    }
    device.reset();
    Gl::UseBackend(Gl::Backend::Headless);
}

double P95(const std::vector<double>& times)
{
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[size_t(0.95 * double(sorted.size() - 1))];
}

void BM_RecordFrame(benchmark::State& state) { RunLit(state, LitRun::Record); }
void BM_GlFrame(benchmark::State& state) { RunLit(state, LitRun::Gl); }
void BM_GlPlainPasses(benchmark::State& state) { RunLit(state, LitRun::Plain); }
void BM_GlPlainCalls(benchmark::State& state) { RunLit(state, LitRun::PlainCalls); }
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("p95", P95);
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("p95", P95);
BENCHMARK(BM_GlPlainPasses)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("p95", P95);
BENCHMARK(BM_GlPlainCalls)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("p95", P95);

// Turns of this many frames, the first of each not counted (it pays for the switch).
constexpr int kTurnFrames = 4;
constexpr int kTurns = 8;  // of each kind

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time of every thread of the process, the rasterizer's included.
double ProcessMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Where the frames' time goes: a few more frames of each kind, every pass waited for at its
// start and end (so without the overlap of a pass's drawing with the next one's
// recording), the last of each kind printed pass by pass. Not part of the timed turns.
void PrintPassTimes(const std::string& size, const std::vector<Bench::FramePass>& recorded, Bench::PlayStage& stage,
                    Bench::PlainPasses& plain)
{
    Platform::DeviceExecutor& executor = *stage.GetDevice().Executor();
    std::vector<Gl::PassTime> play, plainPasses;
    Gl::TimePasses(executor, true);
    for (int i = 0; i < 3; ++i) {
        stage.Frame();
        play = Gl::LastFramePasses(executor);
        plain.DrawFrame();
        plainPasses = Gl::LastFramePasses(executor);
    }
    Gl::TimePasses(executor, false);
    const auto total = [](const std::vector<Gl::PassTime>& passes) {
        double ms = 0;
        for (const Gl::PassTime& pass : passes) ms += pass.milliseconds;
        return ms;
    };
    std::printf("pass times of the play frame at %s, each pass waited for (wall ms, draws, fragments shaded):\n",
                size.c_str());
    for (size_t i = 0; i < play.size(); ++i) {
        const Gl::PassTime& pass = play[i];
        const std::string what = play.size() == recorded.size() ? Bench::DescribePasses({recorded[i]})
                                                                : std::to_string(pass.width) + "x" + std::to_string(pass.height);
        std::printf("  %2zu %-28s %8.2f ms %5llu draws %9llu fragments\n", i + 1, what.c_str(), pass.milliseconds,
                    static_cast<unsigned long long>(pass.draws), static_cast<unsigned long long>(pass.fragments));
    }
    std::printf("  all %.2f ms; the plain passes the same way: %.2f ms (", total(play), total(plainPasses));
    for (size_t i = 0; i < plainPasses.size(); ++i)
        std::printf("%s%ux%u %.2f", i ? ", " : "", plainPasses[i].width, plainPasses[i].height,
                    plainPasses[i].milliseconds);
    std::printf(")\n");
}

void BM_PlayFrame(benchmark::State& state)
{
    const auto width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (const std::string error = Gl::UseBackend(Gl::Backend::Offscreen); !error.empty()) {
        state.SkipWithError(("no OpenGL context: " + error).c_str());
        return;
    }
    try {
        Bench::PlayStage stage(width, height);
        stage.Frame();
        Gl::Finish();
        const std::vector<Bench::FramePass> passes = Bench::PassesOfLastFrame(stage.GetDevice());
        std::printf("passes of the play frame at %s: %s\n", size.c_str(), Bench::DescribePasses(passes).c_str());
        Bench::PlainPasses plain(stage.GetDevice(), passes);
        CheckPlainFrame(stage.GetDevice(), plain);
        std::vector<double> wall[2], all[2], cpu;
        for (auto _ : state) {
            for (int turn = 0; turn < 2 * kTurns; ++turn) {
                const bool play = turn % 2 == 0;
                for (int i = 0; i < kTurnFrames; ++i) {
                    const auto started = std::chrono::steady_clock::now();
                    const double startedCpu = Bench::ThreadMilliseconds(), startedAll = ProcessMilliseconds();
                    if (play) stage.Frame();
                    else plain.DrawFrame();
                    Gl::Finish();
                    if (i == 0) continue;
                    wall[play].push_back(Milliseconds(std::chrono::steady_clock::now() - started));
                    all[play].push_back(ProcessMilliseconds() - startedAll);
                    if (play) cpu.push_back(Bench::ThreadMilliseconds() - startedCpu);
                }
            }
        }
        PrintPassTimes(size, passes, stage, plain);
        // The frame timed, for a person to look at: DKR_BENCH_PICTURES=DIR keeps it there.
        if (const char* pictures = std::getenv("DKR_BENCH_PICTURES")) {
            stage.Frame();
            const std::filesystem::path file = std::filesystem::path(pictures) /
                                               ("gl-frame-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
            if (Platform::Failed(Renderer::SaveBackBuffer(stage.GetDevice(), file.wstring())))
                throw std::runtime_error("the frame could not be saved to " + file.string());
        }
        const double playP50 = Bench::Percentile(wall[1], 0.5), plainP50 = Bench::Percentile(wall[0], 0.5);
        state.counters["passes"] = double(plain.Passes());
        state.counters["play_wall_p50_ms"] = playP50;
        state.counters["play_wall_p95_ms"] = Bench::Percentile(wall[1], 0.95);
        state.counters["play_cpu_p50_ms"] = Bench::Percentile(cpu, 0.5);
        state.counters["plain_wall_p50_ms"] = plainP50;
        state.counters["play_all_cpu_p50_ms"] = Bench::Percentile(all[1], 0.5);
        state.counters["plain_all_cpu_p50_ms"] = Bench::Percentile(all[0], 0.5);
        Bench::RecordGoal("GL play frame at " + size + ", wall time p50", playP50 / plainP50,
                          "the same passes filled plainly", 2.0);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    Gl::UseBackend(Gl::Backend::Headless);
}
BENCHMARK(BM_PlayFrame)->Args({1024, 768})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::WorkFolder folder("dkr_gl_frame");
    const std::filesystem::path content = std::filesystem::path(DKR_SOURCE_DIR) / "content/files";
    std::filesystem::copy(content / "Shaders", "Shaders", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(content / "ShaderCache.dat", "ShaderCache.dat");
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "BM_GlFrame/repeats:5/real_time_median", "BM_RecordFrame/repeats:5_median",
                              "GL lit frame, main thread's CPU time, against recording it only");
    Bench::CompareWithoutGoal(reporter, "BM_GlFrame/repeats:5/real_time_median",
                              "BM_GlPlainPasses/repeats:5/real_time_median",
                              "GL lit frame, main thread's CPU time, against one plain draw a pass");
    bool met = Bench::CompareRuns(reporter, "BM_GlFrame/repeats:5/real_time_median",
                                  "BM_GlPlainCalls/repeats:5/real_time_median",
                                  "GL lit frame, main thread's CPU time", 2.0);
    met = Bench::PrintRecordedGoals() && met;
    return met ? 0 : 1;
}
