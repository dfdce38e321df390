// The sprite batch: 20,000 textured quads in runs of 8 (two textures taking turns)
// queued through the batch on the headless device, one frame per iteration, against
// writing the same vertices into a plain array. Prints the ratio at the end; the goal is
// at most 3x.
#include "BenchRatio.h"

#include "ui/SpriteBatch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Draws a grid of quads through the sprite batch and writes the same grid into an array, timing
// both. Corners supplies the geometry to both sides, and each side turns a quad into the same two
// triangles with the same colour value. The batch side works on one device that lives across
// calls, and each frame follows a fixed order: scene begun, batch begun, quads queued, batch
// ended, scene ended.
constexpr int kQuads = 20000;
constexpr int kRun = 8;

using UI::BatchVertex;

void Corners(int quad, BatchVertex (&v)[4])
{
    // The grid is 200 columns by 100 rows: quad 201 has x = 9 and y = 7, so it spans 8.5 to 17.5
    // across and 6.5 to 14.5 down.
    const float x = float(quad % 200) * 9.0f, y = float(quad / 200) * 7.0f;
    v[0] = {x - 0.5f, y - 0.5f, 0, 0.0f, 0.0f};
    v[1] = {x - 0.5f, y + 7.5f, 0, 0.0f, 1.0f};
    v[2] = {x + 8.5f, y - 0.5f, 0, 1.0f, 0.0f};
    v[3] = {x + 8.5f, y + 7.5f, 0, 1.0f, 1.0f};
}

// Member order matters: the textures and the batch are declared after the device, so they are
// destroyed before it.
struct Device {
    Device()
    {
        batch.OnDeviceCreated(device);
        batch.OnDeviceReset(device, {1920, 1080, 0});
        device.CreateTexture(64, 64, 1, 0, Platform::D3DFMT_A8R8G8B8, Platform::D3DPOOL_MANAGED, a.Receive());
        device.CreateTexture(64, 64, 1, 0, Platform::D3DFMT_A8R8G8B8, Platform::D3DPOOL_MANAGED, b.Receive());
    }
    Platform::Device device;
    UI::SpriteBatch batch;
    Platform::ComPtr<Platform::IDirect3DTexture9> a, b;
};

void Batch(benchmark::State& state)
{
    static Device on;
    on.batch.SetColourModulation(0xC0FFFFFFu);
    for (auto _ : state) {
        on.device.ClearStream();
        on.device.BeginScene();
        on.batch.Begin();
        BatchVertex v[4];
        for (int quad = 0; quad < kQuads; ++quad) {
            // Quads 0 to 7 take a, 8 to 15 take b, 16 to 23 a again, which makes 2,500 runs a
            // frame.
            on.batch.SetTexture((quad / kRun) % 2 == 0 ? on.a.Get() : on.b.Get());
            Corners(quad, v);
            on.batch.AddTriangle(v[0], v[1], v[2]);
            on.batch.AddTriangle(v[1], v[3], v[2]);
        }
        on.batch.End();
        on.device.EndScene();
        benchmark::DoNotOptimize(on.device.Stream().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
}
BENCHMARK(Batch);

void PlainArray(benchmark::State& state)
{
    std::vector<BatchVertex> vertices(size_t(kQuads) * 6);
    for (auto _ : state) {
        BatchVertex v[4];
        BatchVertex* out = vertices.data();
        for (int quad = 0; quad < kQuads; ++quad) {
            Corners(quad, v);
            // The same corner order as the batch's two AddTriangle calls, so both sides produce
            // six vertices a quad.
            for (const int k : {0, 1, 2, 1, 3, 2}) {
                *out = v[k];
                // Set after the copy, which overwrites the whole vertex; the colour must match the
                // batch's modulation above.
                out->colour = 0xC0FFFFFFu;
                out->saturation = 1.0f;
                ++out;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
}
BENCHMARK(PlainArray);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::CompareRuns(reporter, "Batch", "PlainArray", "20,000 quads in runs of 8 through the batch", 3)
               ? 0
               : 1;
}
