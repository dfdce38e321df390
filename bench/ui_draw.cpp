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
#include "QuadBench.h"
#include "UiBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

using Bench::Quad;

struct Scene {
    Platform::Device device;
    std::unique_ptr<UI::UIRoot> root;
    std::vector<Quad> quads;
    uint32_t triangles = 0;
};

void Record(Scene& s)
{
    Bench::RecordFrame(s.device, *s.root);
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
                if (at + sizeof v > s.device.LastFrameBytes().size()) continue;
                std::memcpy(v, s.device.LastFrameBytes().data() + at, sizeof v);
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

void WriteQuads(benchmark::State& state)
{
    Bench::WriteQuads(state, GetScene().quads);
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
    return Bench::CompareFrameWithQuads(argc, argv, scene.quads, scene.triangles, "the gallery layout", 3.0,
                                        [&scene] { TearDown(scene); });
}
