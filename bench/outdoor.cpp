// The outdoor layout's geometry: the Voronoi sweep of 1,000 random sites of the unit
// square, next to std::sort of the same sites by (y, x) in the same run. Prints the
// ratio of the two CPU times at the end; the goal is a sweep within 40 times the sort.
// Then the preparation and node regions of the SampleOutdoor graph from the built
// content pack, seeds 1-200: p50 and p95 of each step; and the whole layout of the same
// seeds with p50 and p95 of each of its costly steps.
#include "terrain/outdoor/VoronoiSweep.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ContentPack.h"
#include "Resource/Exception.h"
#include "app/Random.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileMap.h"
#include "terrain/TileSet.h"
#include "terrain/Topology.h"
#include "terrain/generation/Layouts.h"
#include "terrain/outdoor/NodeRegions.h"
#include "terrain/outdoor/OutdoorGenerator.h"

namespace {

constexpr int32_t kSites = 1000;

struct Sites {
    std::vector<float> x;
    std::vector<float> y;
    Sites()
    {
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xffffff) / 16777216.0f;
        };
        for (int32_t i = 0; i < kSites; ++i) {
            x.push_back(next());
            y.push_back(next());
        }
    }
};

const Sites& TheSites()
{
    static const Sites sites;
    return sites;
}

void BM_VoronoiSweep(benchmark::State& state)
{
    const Sites& sites = TheSites();
    Terrain::Generation::Outdoor::VoronoiSweep sweep;
    for (auto _ : state) {
        sweep.GenerateVoronoi(sites.x.data(), sites.y.data(), kSites);
        benchmark::DoNotOptimize(sweep.Edges().data());
    }
    state.counters["edges"] = static_cast<double>(sweep.Edges().size());
}

void BM_SortSites(benchmark::State& state)
{
    const Sites& sites = TheSites();
    std::vector<std::pair<float, float>> points(kSites);
    for (auto _ : state) {
        for (int32_t i = 0; i < kSites; ++i) points[size_t(i)] = {sites.y[size_t(i)], sites.x[size_t(i)]};
        std::sort(points.begin(), points.end());
        benchmark::DoNotOptimize(points.data());
    }
}

BENCHMARK(BM_VoronoiSweep);
BENCHMARK(BM_SortSites);

void BM_PrepareSampleOutdoor(benchmark::State& state)
{
    using namespace Terrain;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const Bench::ContentPack pack(DKR_CONTENT_PACK);
    std::vector<double> prepared, regions;
    uint32_t failed = 0;
    for (auto _ : state) {
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            // Loaded and sized as the layout does at 100 %, outside the timing.
            Generation::Outdoor::StandaloneOutdoorLayout layout(L"Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr", 100);
            Generation::Outdoor::OutdoorGenerator& generator = layout.generator;
            Utility::SetRandomState(seed);
            try {
                const auto start = Clock::now();
                generator.PrepareGraph();
                const auto middle = Clock::now();
                Generation::Outdoor::RegionBuilder builder;
                Generation::Outdoor::BuildVoronoiRegions(builder, generator);
                Generation::Outdoor::JitterInRegions(builder);
                const auto end = Clock::now();
                prepared.push_back(ms(middle - start));
                regions.push_back(ms(end - middle));
            } catch (const Resource::Exception&) {
                ++failed;
            }
        }
    }
    if (prepared.empty()) {
        state.SkipWithError("no seed prepared");
        return;
    }
    state.counters["prepare_p50_ms"] = Bench::Percentile(prepared, 0.5);
    state.counters["prepare_p95_ms"] = Bench::Percentile(prepared, 0.95);
    state.counters["regions_p50_ms"] = Bench::Percentile(regions, 0.5);
    state.counters["regions_p95_ms"] = Bench::Percentile(regions, 0.95);
    state.counters["failed_seeds"] = failed;
}
BENCHMARK(BM_PrepareSampleOutdoor)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole layout of SampleOutdoor through the driver, seeds 1-200: p50 and p95 of the
// layout and of each of its costly steps (a step the layout runs in parts counts its
// parts together).
void BM_GenerateSampleOutdoor(benchmark::State& state)
{
    using namespace Terrain;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const Bench::ContentPack pack(DKR_CONTENT_PACK);
    const std::pair<LayoutStep, const char*> steps[] = {
        {LayoutStep::Regions, "regions"},         {LayoutStep::NodeTiles, "node_tiles"},
        {LayoutStep::Routing, "routing"},         {LayoutStep::EdgeTiles, "edge_tiles"},
        {LayoutStep::GroundTypes, "ground_types"}, {LayoutStep::Heights, "heights"}};
    std::map<LayoutStep, std::vector<double>> stepTimes;
    std::vector<double> layouts;
    uint32_t failed = 0;
    for (auto _ : state) {
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            TileMap map;
            GenerationParameters parameters;
            GenerationContext context(map, parameters);
            context.layouts = &Generation::DefaultLayouts();
            std::map<LayoutStep, Clock::duration> spent;
            Clock::time_point started;
            context.layoutStepHook = [&](LayoutStep step, bool starting) {
                if (starting)
                    started = Clock::now();
                else
                    spent[step] += Clock::now() - started;
            };
            Utility::SetRandomState(seed);
            try {
                const auto start = Clock::now();
                Generation::GenerateFromTileGraph(L"Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr", context);
                layouts.push_back(ms(Clock::now() - start));
                for (const auto& [step, name] : steps) stepTimes[step].push_back(ms(spent[step]));
            } catch (const Resource::Exception&) {
                ++failed;
            }
        }
    }
    if (layouts.empty()) {
        state.SkipWithError("no seed laid out");
        return;
    }
    state.counters["layout_p50_ms"] = Bench::Percentile(layouts, 0.5);
    state.counters["layout_p95_ms"] = Bench::Percentile(layouts, 0.95);
    for (const auto& [step, name] : steps) {
        state.counters[std::string(name) + "_p50_ms"] = Bench::Percentile(stepTimes[step], 0.5);
        state.counters[std::string(name) + "_p95_ms"] = Bench::Percentile(stepTimes[step], 0.95);
    }
    state.counters["failed_seeds"] = failed;
}
BENCHMARK(BM_GenerateSampleOutdoor)->Iterations(1)->Unit(benchmark::kMillisecond);

class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) nanoseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto sweep = reporter.nanoseconds.find("BM_VoronoiSweep");
    const auto sort = reporter.nanoseconds.find("BM_SortSites");
    if (sweep == reporter.nanoseconds.end() || sort == reporter.nanoseconds.end()) return 0;
    const double ratio = sweep->second / sort->second;
    std::printf("Voronoi sweep of %d sites: %.1f times the sort (goal 40)\n", kSites, ratio);
    return ratio <= 40.0 ? 0 : 1;
}
