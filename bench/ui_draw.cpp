// Drawing a screen: one frame of the sample gallery layout (Metadata/UI/Test/Gallery.ui:
// bordered panels, frames in every background mode, the standard controls) recorded
// through UIRoot::Render on the headless device at 1920 x 1080, against writing the same
// quads into an array (each quad's six vertices with snapped corners and premultiplied
// colours, what the batch must do at the least). Prints the ratio of the two times at
// the end; the goal is at most 3x.
#include "platform/Device.h"
#include "ui/SpriteBatch.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"

#include "BenchRatio.h"
#include "UiBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

// One quad as the frame drew it: two corners, their texture coordinates and a colour.
struct Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    uint32_t colour;
};

struct Scene {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    std::vector<Quad> quads;
    uint32_t triangles = 0;
};

void Record(Scene& s)
{
    s.device.BeginScene();
    s.device.Clear(Platform::D3DCLEAR_TARGET, 0xFF101010u, 1.0f, 0);
    s.root->Render();
    s.device.EndScene();
    s.device.Present();
}

// The quads of the last recorded frame: the batch's buffer for its draws (a frame that
// fits the buffer starts at its beginning) and the stream's bytes for the font sprite's.
void CollectQuads(Scene& s)
{
    const auto& bytes = UI::GetUIManager().GetSpriteBatch().GetVertexBuffer()->Bytes();
    for (const Platform::Record& r : s.device.LastFrame()) {
        if (r.command == Platform::Command::DrawPrimitive) {
            s.triangles += r.c;
            for (uint32_t q = 0; q < r.c / 2; ++q) {
                UI::BatchVertex v[6];
                const size_t at = (size_t(r.b) + size_t(q) * 6) * sizeof(UI::BatchVertex);
                if (at + sizeof v > bytes.size()) continue;
                std::memcpy(v, bytes.data() + at, sizeof v);
                s.quads.push_back({v[0].x, v[0].y, v[4].x, v[4].y, v[0].u, v[0].v, v[4].u, v[4].v, v[0].colour});
            }
        } else if (r.command == Platform::Command::DrawPrimitiveUP) {
            s.triangles += r.b;
            struct SpriteVertex {
                float x, y, z, rhw;
                uint32_t colour;
                float u, v;
            };
            for (uint32_t q = 0; q < r.b / 2; ++q) {
                SpriteVertex v[6];
                const size_t at = size_t(r.d) + size_t(q) * sizeof v;
                if (at + sizeof v > s.device.StreamBytes().size()) continue;
                std::memcpy(v, s.device.StreamBytes().data() + at, sizeof v);
                s.quads.push_back({v[0].x, v[0].y, v[4].x, v[4].y, v[0].u, v[0].v, v[4].u, v[4].v, v[0].colour});
            }
        }
    }
}

Scene& GetScene()
{
    static Scene scene;
    static const bool made = [] {
        scene.root = Bench::StartUiScreen(scene.device, DKR_SOURCE_DIR, kWidth, kHeight);
        if (!scene.root) return false;
        if (!scene.root->LoadLayout(L"Metadata/UI/Test/Gallery.ui")) return false;
        scene.root->Update(0);
        scene.root->Update(16);
        Record(scene);
        Record(scene);
        CollectQuads(scene);
        return true;
    }();
    if (!made) std::abort();
    return scene;
}

void RecordFrame(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state) {
        Record(scene);
        benchmark::DoNotOptimize(scene.device.LastFrame().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.quads.size()));
}
BENCHMARK(RecordFrame)->Unit(benchmark::kMicrosecond);

float Snap(float p)
{
    return std::trunc(p + 0.5f) - 0.5f;
}

uint32_t Premultiply(uint32_t c)
{
    const uint32_t a = c >> 24;
    const uint32_t r = ((c >> 16) & 255) * a / 255, g = ((c >> 8) & 255) * a / 255, b = (c & 255) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

void WriteQuads(benchmark::State& state)
{
    Scene& scene = GetScene();
    std::vector<UI::BatchVertex> out(scene.quads.size() * 6);
    for (auto _ : state) {
        UI::BatchVertex* v = out.data();
        for (const Quad& q : scene.quads) {
            const float x0 = Snap(q.x0), y0 = Snap(q.y0), x1 = Snap(q.x1), y1 = Snap(q.y1);
            const uint32_t colour = Premultiply(q.colour);
            const UI::BatchVertex c0{x0, y0, 0, q.u0, q.v0, colour, 1}, c1{x0, y1, 0, q.u0, q.v1, colour, 1},
                c2{x1, y0, 0, q.u1, q.v0, colour, 1}, c3{x1, y1, 0, q.u1, q.v1, colour, 1};
            *v++ = c0;
            *v++ = c1;
            *v++ = c2;
            *v++ = c1;
            *v++ = c3;
            *v++ = c2;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.quads.size()));
}
BENCHMARK(WriteQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

// The controls hold sounds of the button family's manager and fonts and textures of the
// graphics resources: they go before those do at exit.
void TearDown(Scene& scene)
{
    scene.root.reset();
    Bench::StopUiDevice();
}

int main(int argc, char** argv)
{
    Scene& scene = GetScene();
    // The quads must carry (nearly) every triangle of the frame before the times mean
    // anything: only a draw of an odd number of triangles leaves one out.
    if (scene.quads.empty() || double(scene.quads.size()) * 2 < double(scene.triangles) * 0.99) {
        std::printf("the frame's %u triangles are not %zu quads\n", scene.triangles, scene.quads.size());
        TearDown(scene);
        return 1;
    }
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) {
        TearDown(scene);
        return 1;
    }
    char text[96];
    std::snprintf(text, sizeof text, "a frame of the gallery layout (%zu quads) recorded", scene.quads.size());
    const bool met = Bench::CompareRuns(reporter, "RecordFrame", "WriteQuads", text, 3.0);
    TearDown(scene);
    return met ? 0 : 1;
}
