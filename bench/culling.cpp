// Culling a seeded area of boxes along a camera path of 1,000 frames: the quadtree
// query's incremental update against a linear scan of every box against the same
// frustum (goal: the quadtree at least 3 times as fast at 20,000 items; 1,000 items
// are reported too), and the headless frame time of that scene (p50 and p95 printed).
// Exit 1 when the goal is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "ContentPack.h"
#include "renderer/Renderer.h"

namespace {

using namespace Renderer;
using Platform::D3DXMATRIX;
using Platform::D3DXVECTOR3;

constexpr float kSide = 25000;   // a 100 x 100 tile area in render units
constexpr int kFrames = 1000;

struct Box : CullingNode {
    ~Box() { Detach(); }
};

// Ground objects of 20 to 400 units, the sizes of doodads, monsters and buildings.
std::vector<BoundingBox> SampleBoxes(size_t count)
{
    std::mt19937 random(51);
    std::uniform_real_distribution<float> at(0, kSide), size(20, 400), height(-300, 0);
    std::vector<BoundingBox> boxes;
    for (size_t i = 0; i < count; ++i) {
        const float x = at(random), y = at(random), s = size(random), z = height(random);
        boxes.push_back({{x, y, z - s, x + s, y + s, z}});
    }
    return boxes;
}

// The in-game camera walking a loop over the area.
std::vector<Frustum> CameraPath()
{
    std::vector<Frustum> path;
    D3DXMATRIX projection;
    Platform::D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 1.3333f, 75, 3000);
    for (int frame = 0; frame < kFrames; ++frame) {
        const float t = float(frame) / kFrames * 6.2831853f;
        const D3DXVECTOR3 target{kSide / 2 + kSide / 3 * std::cos(t), kSide / 2 + kSide / 3 * std::sin(t), 0};
        const D3DXVECTOR3 eye = target + D3DXVECTOR3{0, -600, -900};
        const D3DXVECTOR3 up{0, 0.83f, -0.55f};
        D3DXMATRIX view;
        Platform::D3DXMatrixLookAtLH(&view, &eye, &target, &up);
        Frustum f;
        f.Build(Multiply(view, projection));
        path.push_back(f);
    }
    return path;
}

void QuadtreeUpdate(benchmark::State& state)
{
    const auto boxes = SampleBoxes(size_t(state.range(0)));
    const auto path = CameraPath();
    CullingQuadtree tree(250, 0, 0, kSide, kSide);
    std::vector<std::unique_ptr<Box>> items;
    for (const BoundingBox& b : boxes) {
        items.push_back(std::make_unique<Box>());
        items.back()->box = b;
        items.back()->Attach(tree);
    }
    FrustumQuery query(tree, nullptr);
    for (auto _ : state)
        for (const Frustum& f : path) {
            query.SetFrustum(f);
            query.Update();
            benchmark::DoNotOptimize(query.Visible().size());
        }
}
BENCHMARK(QuadtreeUpdate)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void LinearScan(benchmark::State& state)
{
    const auto boxes = SampleBoxes(size_t(state.range(0)));
    const auto path = CameraPath();
    for (auto _ : state)
        for (const Frustum& f : path) {
            size_t visible = 0;
            int cached = -1;
            for (const BoundingBox& b : boxes) visible += f.ClassifyBox(b, cached) != Frustum::kOutside;
            benchmark::DoNotOptimize(visible);
        }
}
BENCHMARK(LinearScan)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One draw call per box; frames of the render system with the camera on the path.
struct SampleWorld : SceneWorld {
    explicit SampleWorld(size_t count)
    {
        for (const BoundingBox& b : SampleBoxes(count)) {
            calls.push_back(std::make_unique<DrawCall>(layout));
            calls.back()->box = b;
        }
    }
    std::pair<float, float> GetMaxExtent() const override { return {kSide, kSide}; }
    std::pair<float, float> GetMinExtent() const override { return {0, 0}; }
    float GetCellSize() const override { return 250; }
    void Prepare(Platform::Device&) override {}
    void Release() override {}
    void Activate(CullingQuadtree& geometry, CullingQuadtree&, Scene&) override
    {
        for (auto& call : calls) call->Attach(geometry);
    }
    void Deactivate(CullingQuadtree&, CullingQuadtree&, Scene&) override
    {
        for (auto& call : calls) call->Detach();
    }
    FragmentSet layout{"Mesh"};
    std::vector<std::unique_ptr<DrawCall>> calls;
};

void FrameTimes()
{
    // The renderer's shaders come from the build's content, wherever the program runs.
    const Bench::ContentPack pack(DKR_CONTENT_PACK);
    Platform::Device device;
    SampleWorld world(20000);
    PerspectiveCamera camera({0, -600, -900});
    std::vector<double> times;
    {
        RenderSystem renderer;
        renderer.OnDeviceCreated(device);
        renderer.OnDeviceReset(device, {1024, 768, Platform::D3DFMT_A8R8G8B8, 0});
        Scene& scene = renderer.GetScene();
        camera.SetViewport(1024, 768);
        scene.SetWorld(&world);
        scene.SetCamera(&camera);
        device.BeginScene();
        for (int frame = 0; frame < kFrames; ++frame) {
            const float t = float(frame) / kFrames * 6.2831853f;
            const auto start = std::chrono::steady_clock::now();
            camera.Update({kSide / 2 + kSide / 3 * std::cos(t), kSide / 2 + kSide / 3 * std::sin(t), 0},
                          {0, -600, -900}, 0.016f);
            renderer.RenderFrame(0.016f);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            device.ClearStream();
        }
        device.EndScene();
        scene.SetCamera(nullptr);
        scene.SetWorld(nullptr);
        renderer.OnDeviceLost();
        renderer.OnDeviceDestroyed();
    }
    std::sort(times.begin(), times.end());
    std::printf("Headless frame of 20,000 draw calls: p50 %.3f ms, p95 %.3f ms\n", times[times.size() / 2],
                times[times.size() * 95 / 100]);
}

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Bench::CompareWithoutGoal(reporter, "QuadtreeUpdate/1000", "LinearScan/1000", "Quadtree culling at 1,000 items",
                              true);
    const bool met = Bench::CompareSpeedup(reporter, "QuadtreeUpdate/20000", "LinearScan/20000",
                                           "Quadtree culling at 20,000 items", 3.0);
    FrameTimes();
    return met ? 0 : 1;
}
