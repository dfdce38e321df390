// Loading an area into the client world: the sample dungeon, seeds 1-50, once each on a
// warm cache. The client world's load (terrain on the client tile map with its draw
// records, decal grid and doodad streamer, then the decoration passes) is timed next to
// terrain generation alone on a plain tile map; p50 and p95 of both and their ratios
// (goal: the load within 1.5 times generation). Then one loaded area (seed 1) drawn
// through the renderer's whole frame on the headless device, as `dkrrender frame`
// draws it: p50 and p95 of a frame once the programs have settled.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AreaFrame.h"
#include "ContentPack.h"
#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "ingame/ClientWorld.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/registries/ClientComponentFactories.h"
#include "terrain/Generation.h"
#include "terrain/generation/Layouts.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double GenerateOnly(const Data::RowRef<Data::WorldAreas_Row>& area, uint32_t seed)
{
    Terrain::TileMap map;
    Terrain::GenerationParameters parameters;
    parameters.seed = seed;
    parameters.worldArea = area;
    Terrain::GenerationContext context(map, parameters);
    context.layouts = &Terrain::Generation::DefaultLayouts();
    const Clock::time_point start = Clock::now();
    Terrain::Generation::GenerateTerrain(context);
    return Ms(Clock::now() - start);
}

double LoadIntoWorld(const Data::RowRef<Data::WorldAreas_Row>& area, uint32_t seed)
{
    InGame::ClientWorld world;
    const Clock::time_point start = Clock::now();
    world.LoadArea(area, seed, Stats::SortedStatList());
    const double ms = Ms(Clock::now() - start);
    benchmark::DoNotOptimize(world.AreaHashes().tile);
    return ms;
}

// The content pack, a quiet log, the object types the area's objects are made of (as
// the client registers them) and the sample dungeon's row.
struct SampleDungeon {
    const Bench::ContentPack pack{DKR_CONTENT_PACK};
    const Bench::ScopedQuietLog quiet;
    const std::unique_ptr<Game::ObjectTypeRegistration> objectTypes = Game::RegisterObjectTypes();
    const std::unique_ptr<Game::ClientComponentFactories> clientComponents = Game::InstallClientComponentFactories();
    const std::unique_ptr<Game::AnimatedObjectTypeRegistration> animatedTypes = Game::RegisterAnimatedObjectTypes();
    const Data::RowRef<Data::WorldAreas_Row> area =
        Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager())->FindById(L"SampleDungeon");
};

void BM_WorldLoad(benchmark::State& state)
{
    const SampleDungeon sample;
    const auto& area = sample.area;
    LoadIntoWorld(area, 1);  // warm the caches
    GenerateOnly(area, 1);
    std::vector<double> loads, generations;
    for (auto _ : state) {
        for (uint32_t seed = 1; seed <= 50; ++seed) {
            loads.push_back(LoadIntoWorld(area, seed));
            generations.push_back(GenerateOnly(area, seed));
        }
    }
    const double load50 = Bench::Percentile(loads, 0.5), load95 = Bench::Percentile(loads, 0.95);
    const double gen50 = Bench::Percentile(generations, 0.5), gen95 = Bench::Percentile(generations, 0.95);
    state.counters["load_p50_ms"] = load50;
    state.counters["load_p95_ms"] = load95;
    state.counters["generate_p50_ms"] = gen50;
    state.counters["generate_p95_ms"] = gen95;
    state.counters["load_vs_generate_p50"] = load50 / gen50;
    state.counters["load_vs_generate_p95"] = load95 / gen95;
}

void BM_HeadlessFrame(benchmark::State& state)
{
    const SampleDungeon sample;
    std::vector<double> frames;
    {
        Platform::Device device;
        if (Platform::Failed(device.Reset(Platform::SurfaceDescription{800, 600, Platform::D3DFMT_A8R8G8B8, 0}))) {
            state.SkipWithError("device reset failed");
            return;
        }
        Scenes::AreaFrame area(device, sample.area, 1);
        area.Frame().SettlePrograms();
        for (auto _ : state) {
            for (int frame = 0; frame < 200; ++frame) {
                const Clock::time_point start = Clock::now();
                area.Frame().DrawFrame(1.0f / 60.0f);
                frames.push_back(Ms(Clock::now() - start));
            }
        }
        benchmark::DoNotOptimize(area.Frame().Renderer().DrawsThisFrame());
    }
    state.counters["frame_p50_ms"] = Bench::Percentile(frames, 0.5);
    state.counters["frame_p95_ms"] = Bench::Percentile(frames, 0.95);
}

}  // namespace

BENCHMARK(BM_WorldLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
