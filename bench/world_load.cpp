// Loading an area into the client world: the sample dungeon, seeds 1-50, each five times
// on a warm cache, its load and its generation in turn (the median of the five kept per
// seed). The client world's load (terrain on the client tile map with its draw records,
// decal grid and doodad streamer, then the decoration passes) is timed next to terrain
// generation alone on a plain tile map; p50 and p95 over the seeds of both and their
// ratios (goal: the load within 1.5 times generation). Then one loaded area (seed 1)
// drawn through the renderer's whole frame on the headless device, as `dkrrender frame`
// draws it: p50 and p95 of a frame once the programs have settled.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AreaFrame.h"
#include "BenchRatio.h"
#include "ContentPack.h"
#include "SampleDungeon.h"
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

using Bench::SampleDungeon;

constexpr int kTurns = 5;

void BM_WorldLoad(benchmark::State& state)
{
    const SampleDungeon sample;
    const auto& area = sample.area;
    LoadIntoWorld(area, 1);  // warm the caches
    GenerateOnly(area, 1);
    std::vector<double> loads, generations;
    for (auto _ : state) {
        for (uint32_t seed = 1; seed <= 50; ++seed) {
            // Each seed's median of a few turns: the spread over the seeds is the areas'
            // own, not the moments the machine's other work took the core.
            std::vector<double> load, generation;
            for (int turn = 0; turn < kTurns; ++turn) {
                load.push_back(LoadIntoWorld(area, seed));
                generation.push_back(GenerateOnly(area, seed));
            }
            loads.push_back(Bench::Percentile(load, 0.5));
            generations.push_back(Bench::Percentile(generation, 0.5));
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
    Bench::RecordGoal("loading an area into the client world, p50", load50 / gen50, "its generation alone", 1.5);
    Bench::RecordGoal("loading an area into the client world, p95", load95 / gen95, "its generation alone", 1.5);
}

void BM_HeadlessFrame(benchmark::State& state)
{
    const SampleDungeon sample;
    const std::vector<double> frames = Bench::SampleFrames(state, sample, 1, [](Scenes::AreaFrame&, uint32_t) {});
    if (frames.empty()) return;
    state.counters["frame_p50_ms"] = Bench::Percentile(frames, 0.5);
    state.counters["frame_p95_ms"] = Bench::Percentile(frames, 0.95);
}

}  // namespace

BENCHMARK(BM_WorldLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::PrintRecordedGoals() ? 0 : 1;
}
