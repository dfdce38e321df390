// Terrain drawing: attaching 64 x 64 cell draw records (a ground layout blending two
// materials and two batches of normal segments each) into a culling tree and detaching
// them, as the client tile map does, against copying as many records (goal: at most 20
// times the copy, per cell; medians of the passes' times, since the attach is a walk over
// about 12,000 draw calls far apart in memory whose pace follows the cache that the
// machine's other work leaves it, where the copy streams); and the ground doodad streamer
// over a 1,000-step walk across a 300 x 300 tile map (p50 and p95 per step printed). Exit
// 1 when the goal is missed.
#include "BenchMedian.h"

#include "renderer/Scene.h"
#include "renderer/terrain/CellDrawRecord.h"
#include "renderer/terrain/DoodadStreamer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Renderer;

constexpr int kSide = 64;
constexpr int kCells = kSide * kSide;

struct Area {
    Area()
    {
        mesh = Resource::Handle<Mesh::TileMeshResource>(
            manager.Add(std::make_unique<Mesh::TileMeshResource>(L"tile", &manager)));
        Mesh::TileMesh& m = mesh->mesh;
        m.groundIndices.indexBuffer = reinterpret_cast<Platform::IDirect3DIndexBuffer9*>(&fake);
        m.groundVertices.vertexCount = 4;
        Mesh::TileMeshSegment ground;
        ground.box.values = {0, 0, 0, 250, 250, 10};
        m.groundSegments = {ground};
        for (uint32_t i = 0; i < 3; ++i) {
            Mesh::TileMeshSegment s;
            s.materialPath = i < 2 ? L"a" : L"b";
            s.startIndex = i * 30;
            s.indexCount = 30;
            s.box.values = {0, 0, 0, 100, 100, 100};
            m.normalSegments.push_back(s);
        }
        a = Resource::ResourceHandle(manager.Add(std::make_unique<Resource::TextureResource>(L"ta", &manager)));
        b = Resource::ResourceHandle(manager.Add(std::make_unique<Resource::TextureResource>(L"tb", &manager)));
        for (int i = 0; i < kCells; ++i) Fill(records[size_t(i)], i);
    }

    void Fill(CellDrawRecord& r, int i)
    {
        r.tileMesh = mesh;
        r.SetTransform(uint32_t(i % 8), i % kSide, i / kSide, 0);
        r.SetGroundBlend({a, a, b, b}, {}, i % kSide, i / kSide, {0, 0, 0, 0}, {0, 0, 0, 0}, float(i % kSide),
                         float(i / kSide));
    }

    int fake = 0;
    Resource::ResourceManager manager;
    Resource::Handle<Mesh::TileMeshResource> mesh;
    Resource::ResourceHandle a, b;
    std::vector<CellDrawRecord> records = std::vector<CellDrawRecord>(kCells);
};

Area& TheArea()
{
    static Area area;
    return area;
}

void AttachCells(benchmark::State& state)
{
    Area& area = TheArea();
    CullingQuadtree tree(1000, 0, 0, kSide * 250.0f, kSide * 250.0f);
    Scene scene;
    const Materials::TextureGetter getTexture;
    Bench::Median(state, [&] {
        // As the client tile map attaches and detaches its records.
        WalkCellRecords(area.records, [&](CellDrawRecord& r) { r.Attach(tree, scene, getTexture); });
        WalkCellRecords(area.records, [](CellDrawRecord& r) { r.Detach(); });
    });
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}
BENCHMARK(AttachCells)->UseManualTime();

void CopyCells(benchmark::State& state)
{
    Area& area = TheArea();
    std::vector<CellDrawRecord> copies(kCells);
    Bench::Median(state, [&] {
        for (size_t i = 0; i < area.records.size(); ++i) copies[i] = area.records[i];
        benchmark::DoNotOptimize(copies.data());
        benchmark::ClobberMemory();
    });
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}
BENCHMARK(CopyCells)->UseManualTime();

struct Layers : GroundLayoutView {
    Resource::ResourceManager manager;
    Resource::Handle<DoodadLayer> grass{manager.Add(std::make_unique<DoodadLayer>(L"grass", &manager))};
    Resource::Handle<DoodadLayer> stones{manager.Add(std::make_unique<DoodadLayer>(L"stones", &manager))};
    Resource::Handle<DoodadLayer> DoodadLayerAt(int32_t x, int32_t y) const override
    {
        return (x / 5 + y / 7) % 3 == 0 ? stones : grass;
    }
};

void Walk()
{
    Platform::Device device;
    Layers layers;
    CullingQuadtree tree(750, 0, 0, 300 * 250.0f, 300 * 250.0f);
    DoodadStreamer streamer(layers, 300, 300,
                            [](DoodadGroupDrawObject& object, int32_t x, int32_t y, const std::array<uint8_t, 16>&,
                               CullingQuadtree& into) {
                                BoundingBox box;
                                box.values = {x * 250.0f, y * 250.0f, 0, x * 250.0f + 750, y * 250.0f + 750, 10};
                                object.CreateDrawCall(box, into);
                                return true;
                            });
    streamer.Attach(nullptr, tree, device);
    std::vector<double> times;
    for (int step = 0; step < 1000; ++step) {
        // A diagonal walk, a tile a step, with a disturbance and a frame's decay.
        const int32_t tile = 10 + step * 280 / 1000;
        const auto start = std::chrono::steady_clock::now();
        streamer.SetFocus(tile, tile);
        streamer.DisturbGrass(tile * 250.0f + 125, tile * 250.0f + 125);
        streamer.Update(1.0f / 60);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("Doodad streaming, 1,000-step walk: p50 %.1f us, p95 %.1f us per step\n", times[times.size() / 2],
                times[times.size() * 95 / 100]);
}

}  // namespace

int main(int argc, char** argv)
{
    Bench::MedianReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Walk();
    return Bench::CompareRuns(reporter, "AttachCells/manual_time", "CopyCells/manual_time",
                               "Attaching cell draw records", 20) ? 0 : 1;
}
