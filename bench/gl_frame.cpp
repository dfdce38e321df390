// The lit-box fixture world (a box on a ground quad, the sun and a point light, drawn by
// the renderer's frame with the content's shader programs) along a camera path circling
// the box: recorded only (the headless device) against replayed on OpenGL (Mesa's
// llvmpipe without a display, glFinish at the end of each frame). The benchmark's CPU
// time is the main thread's: the renderer's frame and the recording in both runs, plus
// the executor, Mesa's front end and llvmpipe's vertex stage in the GL run, without the
// rasterizer's threads. The goal, the executor's own time at most 2 times the recording,
// is read from a profile of this program. The wall time of the GL frame is reported
// beside it (p50/p95 over the five repetitions).
//
// Runs in a temporary folder holding a copy of the shader content, where the shader disk
// cache may grow; every run builds the world anew (a shader system and a device each).
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "LitScene.h"
#include "WorkFolder.h"
#include "platform/gfx/gl/GlExecutor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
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

void Run(benchmark::State& state, bool gl)
{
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
        for (auto _ : state) {
            PlaceCamera(scene, frame++);
            scene.DrawFrame(1.0f / 60);
            if (gl) Gl::Finish();
        }
        // The draw calls of the last frame, shadow pass included: the world is drawn.
        state.counters["draws"] = double(scene.Renderer().DrawsThisFrame());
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

void BM_RecordFrame(benchmark::State& state) { Run(state, false); }
void BM_GlFrame(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("p95", P95);
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("p95", P95);

}  // namespace

int main(int argc, char** argv)
{
    Bench::WorkFolder folder("dkr_gl_frame");
    const std::filesystem::path content = std::filesystem::path(DKR_SOURCE_DIR) / "content/files";
    std::filesystem::copy(content / "Shaders", "Shaders", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(content / "ShaderCache.dat", "ShaderCache.dat");
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    // The main thread's time holds Mesa's front end and llvmpipe's vertex stage as well
    // as the executor, so the goal holds for the executor alone too (a profile, perf
    // report --sort dso,symbol, splits them: the executor's symbols against the recording
    // run's).
    return Bench::CompareRuns(reporter, "BM_GlFrame/repeats:5/real_time", "BM_RecordFrame/repeats:5",
                              "GL frame (executor and driver front end), main thread's CPU time", 2.0)
               ? 0
               : 1;
}
