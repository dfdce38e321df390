// The minimap of SampleDungeon seed 12345 from the content pack: building its atlas (the
// tile images measured, packed and copied into one compressed texture, or the one the
// minimap keeps from its first build), its quads and its indices, against a plain copy of
// as many vertex bytes and atlas pixels (goal: at most 10 times the copy); the first
// build of an atlas against compressing its pixels alone (printed); and uploading the
// visibility after each newly explored cell (p50 and p95 printed). Exit 1 when the goal
// is missed.
#include "BenchRatio.h"
#include "ContentPack.h"

#include "animation/GraphicsResources.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "platform/gfx/D3DXTexture.h"
#include "renderer/terrain/Minimap.h"
#include "terrain/Generation.h"
#include "terrain/generation/Layouts.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct SampleArea {
    SampleArea() : pack(DKR_CONTENT_PACK)
    {
        const Bench::ScopedQuietLog quiet;
        const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
        Terrain::GenerationParameters parameters;
        parameters.seed = 12345;
        parameters.worldArea = areas->FindById(L"SampleDungeon");
        Terrain::GenerationContext context(map, parameters);
        context.layouts = &Terrain::Generation::DefaultLayouts();
        Terrain::Generation::GenerateTerrain(context);
        Resource::GetGraphicsResourceManager().OnDeviceCreated(device);
        minimap = std::make_unique<Renderer::Minimap>(map, L"", Animation::GetMinimapLoaders());
        // The packs stay loaded with the graphics resources, as they do in the game.
        minimap->BuildDrawData(device);
    }

    Bench::ContentPack pack;
    Terrain::TileMap map;
    Platform::Device device;
    std::unique_ptr<Renderer::Minimap> minimap;
};

SampleArea& Area()
{
    static SampleArea area;
    return area;
}

void BuildDrawData(benchmark::State& state)
{
    SampleArea& area = Area();
    for (auto _ : state) area.minimap->BuildDrawData(area.device);
}
BENCHMARK(BuildDrawData)->Unit(benchmark::kMicrosecond);

void PlainCopy(benchmark::State& state)
{
    SampleArea& area = Area();
    const auto& atlas = *area.minimap->Atlas();
    const size_t bytes = size_t(area.map.Width()) * size_t(area.map.Height()) * 64 + size_t(atlas.width) * atlas.height * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainCopy)->Unit(benchmark::kMicrosecond);

// An area's first atlas (nothing kept to make it from): measured, packed, gathered and
// compressed, as BuildDrawData builds it once per area and then takes it from what the
// minimap keeps; compressing is most of it, so its truer baseline is compressing as many
// pixels alone.
void FirstBuild(benchmark::State& state)
{
    SampleArea& area = Area();
    for (auto _ : state)
        benchmark::DoNotOptimize(Renderer::BuildMinimapAtlas(area.map, area.device, Animation::GetMinimapLoaders()));
}
BENCHMARK(FirstBuild)->Unit(benchmark::kMicrosecond);

void CompressSamePixels(benchmark::State& state)
{
    SampleArea& area = Area();
    const auto& atlas = *area.minimap->Atlas();
    // The atlas's own pixels (as its blocks give them back): as many of them empty.
    const std::vector<uint32_t> pixels = Platform::DecodeDxt1(atlas.texture->Level(0).Bytes(), atlas.width, atlas.height);
    for (auto _ : state) benchmark::DoNotOptimize(Platform::EncodeDxt1(pixels, atlas.width, atlas.height));
}
BENCHMARK(CompressSamePixels)->Unit(benchmark::kMicrosecond);

void Uploads()
{
    SampleArea& area = Area();
    Renderer::Minimap& minimap = *area.minimap;
    minimap.OnDeviceReset(area.device, 1280, 720);
    std::vector<double> times;
    for (int32_t y = 0; y < area.map.Height(); ++y)
        for (int32_t x = 0; x < area.map.Width(); ++x) {
            minimap.MarkExplored(x, y, x, y);
            if (!minimap.VisibilityStale()) continue;
            const auto start = std::chrono::steady_clock::now();
            minimap.UploadVisibility();
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    std::sort(times.begin(), times.end());
    std::printf("Visibility upload after a change (%zu changes): p50 %.2f us, p95 %.2f us\n", times.size(),
                times[times.size() / 2], times[times.size() * 95 / 100]);
    minimap.OnDeviceLost();
}

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    Uploads();
    // Printed, no goal of its own: an area's first atlas against compressing its pixels
    // and against the copy.
    Bench::CompareWithoutGoal(reporter, "FirstBuild", "CompressSamePixels", "An area's first atlas");
    Bench::CompareWithoutGoal(reporter, "FirstBuild", "PlainCopy", "An area's first atlas");
    return Bench::CompareRuns(reporter, "BuildDrawData", "PlainCopy", "Building the minimap's atlas and quads", 10) ? 0
                                                                                                                   : 1;
}
