// The outdoor layout's geometry: the Voronoi sweep of 1,000 random sites of the unit
// square, next to std::sort of the same sites by (y, x) in the same run. Prints the
// ratio of the two CPU times at the end; the goal is a sweep within 40 times the sort.
// Then the preparation and node regions of the SampleOutdoor graph from the built
// content pack, seeds 1-200: p50 and p95 of each step; and the whole layout of the same
// seeds with p50 and p95 of each of its costly steps.
// Over the coarse routing grids of the same seeds (prices drawn, every edge's straight
// line laid), the routing search between every two nodes next to a plain breadth-first
// search of the same legs under the same barriers (goal: within 5 times); and the
// height flood over the sample's map next to a plain breadth-first walk over the same
// cells (goal: within 3 times), and next to the same walk levelling each cell plainly.
#include "terrain/outdoor/VoronoiSweep.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "ContentPack.h"
#include "Resource/Exception.h"
#include "app/Random.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileMap.h"
#include "terrain/TileSet.h"
#include "terrain/Topology.h"
#include "terrain/generation/Layouts.h"
#include "terrain/outdoor/EdgeRouting.h"
#include "terrain/outdoor/Heights.h"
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

// The routing grids of SampleOutdoor seeds 1-200 as the routing finds them before its
// first search, and the legs between every two node cells.
struct RoutingGrids {
    struct Grid {
        std::unique_ptr<Terrain::Generation::Outdoor::StandaloneOutdoorLayout> layout;
        std::unique_ptr<Terrain::Generation::Outdoor::EdgeRouter> router;
        std::vector<std::pair<Utility::Point, Utility::Point>> legs;
    };
    RoutingGrids()
    {
        using namespace Terrain::Generation::Outdoor;
        const Bench::ContentPack pack(DKR_CONTENT_PACK);
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            Grid grid;
            grid.layout = std::make_unique<StandaloneOutdoorLayout>(L"Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr", 100);
            Utility::SetRandomState(seed);
            try {
                grid.layout->generator.PrepareGraph();
                RegionBuilder builder;
                BuildVoronoiRegions(builder, grid.layout->generator);
                JitterInRegions(builder);
            } catch (const Resource::Exception&) {
                continue;
            }
            grid.router = std::make_unique<EdgeRouter>(grid.layout->generator);
            grid.router->ResetCosts();
            for (const auto& edge : grid.layout->graph.edges)
                AddEdgeCorridor(*grid.router, static_cast<const Terrain::OutdoorEdge&>(*edge));
            const auto& nodes = grid.layout->graph.nodes;
            for (size_t i = 0; i < nodes.size(); ++i)
                for (size_t j = i + 1; j < nodes.size(); ++j) {
                    const Utility::Point a{nodes[i]->x / RoutingCellSize, nodes[i]->y / RoutingCellSize};
                    const Utility::Point b{nodes[j]->x / RoutingCellSize, nodes[j]->y / RoutingCellSize};
                    if (a != b && grid.router->Contains(a) && grid.router->Contains(b)) grid.legs.emplace_back(a, b);
                }
            grids.push_back(std::move(grid));
        }
    }
    std::vector<Grid> grids;
};

const RoutingGrids& TheRoutingGrids()
{
    static const RoutingGrids grids;
    return grids;
}

// Breadth-first from start until the goal is taken, over the cells the routing search
// may enter (any cell as the goal), neighbours in the same order.
bool PlainGridBfs(const Terrain::Generation::Outdoor::EdgeRouter& router, Utility::Point start, Utility::Point goal,
                  std::vector<uint32_t>& from, std::vector<uint32_t>& queue)
{
    const int32_t w = router.width, h = router.height;
    std::fill(from.begin(), from.end(), 0u);
    queue.clear();
    const uint32_t goalIndex = uint32_t(goal.y * w + goal.x);
    const uint32_t startIndex = uint32_t(start.y * w + start.x);
    queue.push_back(startIndex);
    from[startIndex] = startIndex + 1;
    for (size_t next = 0; next < queue.size(); ++next) {
        const uint32_t current = queue[next];
        if (current == goalIndex) return true;
        const int32_t x = int32_t(current % uint32_t(w)), y = int32_t(current / uint32_t(w));
        const auto visit = [&](int32_t nx, int32_t ny) {
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
            const uint32_t index = uint32_t(ny * w + nx);
            if (from[index] != 0) return;
            const Terrain::Generation::Outdoor::RoutingCostCell& cell = router.costs[index];
            if (index != goalIndex && (cell.count != 0 || cell.occupied)) return;
            from[index] = current + 1;
            queue.push_back(index);
        };
        visit(x - 1, y);
        visit(x, y - 1);
        visit(x + 1, y);
        visit(x, y + 1);
    }
    return false;
}

void BM_RoutingSearch(benchmark::State& state)
{
    const RoutingGrids& grids = TheRoutingGrids();
    size_t found = 0, legs = 0;
    for (auto _ : state) {
        found = legs = 0;
        for (const RoutingGrids::Grid& grid : grids.grids)
            for (const auto& [start, goal] : grid.legs) {
                found += Terrain::Generation::Outdoor::FindGridPath(*grid.router, start, goal) ? 1 : 0;
                ++legs;
            }
        benchmark::DoNotOptimize(found);
    }
    state.counters["legs"] = double(legs);
    state.counters["found"] = double(found);
}

void BM_PlainGridBfs(benchmark::State& state)
{
    const RoutingGrids& grids = TheRoutingGrids();
    std::vector<uint32_t> from, queue;
    size_t found = 0, legs = 0;
    for (auto _ : state) {
        found = legs = 0;
        for (const RoutingGrids::Grid& grid : grids.grids) {
            from.resize(grid.router->costs.size());
            for (const auto& [start, goal] : grid.legs) {
                found += PlainGridBfs(*grid.router, start, goal, from, queue) ? 1 : 0;
                ++legs;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["legs"] = double(legs);
    state.counters["found"] = double(found);
}

BENCHMARK(BM_RoutingSearch);
BENCHMARK(BM_PlainGridBfs);

// The height flood over the whole of the sample's map from its top-left cell.
void BM_HeightFlood(benchmark::State& state)
{
    using namespace Terrain::Generation::Outdoor;
    StandaloneOutdoorLayout& layout = *TheRoutingGrids().grids.front().layout;
    for (auto _ : state) {
        HeightContext context(layout.view);
        FloodHeights(context, {0, 0});
        benchmark::DoNotOptimize(context.cellDone.data());
    }
    // The cells levelled, to compare with the walk's.
    HeightContext context(layout.view);
    FloodHeights(context, {0, 0});
    state.counters["cells"] = double(std::count(context.cellDone.begin(), context.cellDone.end(), 1));
}

// Breadth-first over the same cells, marking each as the flood does.
void BM_PlainCellWalk(benchmark::State& state)
{
    const Terrain::Generation::Dungeon::TileMapView& view = TheRoutingGrids().grids.front().layout->view;
    const int32_t w = view.width, h = view.height;
    std::vector<Utility::Point> queue;
    for (auto _ : state) {
        std::vector<bool> done(size_t(w) * size_t(h), false);
        queue.assign(1, Utility::Point{0, 0});
        done[0] = true;
        for (size_t next = 0; next < queue.size(); ++next) {
            const Utility::Point p = queue[next];
            for (const Utility::Point n : {Utility::Point{p.x - 1, p.y}, Utility::Point{p.x, p.y - 1},
                                           Utility::Point{p.x + 1, p.y}, Utility::Point{p.x, p.y + 1}}) {
                if (!view.Contains(n.x, n.y) || done[size_t(n.y) * size_t(w) + size_t(n.x)]) continue;
                done[size_t(n.y) * size_t(w) + size_t(n.x)] = true;
                queue.push_back(n);
            }
        }
        benchmark::DoNotOptimize(queue.size());
    }
    state.counters["cells"] = double(queue.size());
}

// The same walk doing the flood's work on each cell as plainly as it can be written:
// the level of the first of its four corners that is done and carries the height, the
// cell's level and corner heights written to the map, its corners and the cell marked.
// The sample's cells hold no tile, so each is a group of one.
void BM_PlainLevelWalk(benchmark::State& state)
{
    const Terrain::Generation::Dungeon::TileMapView& view = TheRoutingGrids().grids.front().layout->view;
    Terrain::TileMap& map = *view.map;
    const int32_t w = view.width, h = view.height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (view.HasTile(x, y)) {
                state.SkipWithError("a cell of the sample holds a tile");
                return;
            }
    std::vector<Utility::Point> queue;
    for (auto _ : state) {
        std::vector<uint8_t> queued(size_t(w) * size_t(h), 0), cornerDone(size_t(w + 1) * size_t(h + 1), 0);
        queue.assign(1, Utility::Point{0, 0});
        queued[0] = 1;
        for (size_t next = 0; next < queue.size(); ++next) {
            const Utility::Point p = queue[next];
            const Utility::Point at = view.MapPosition(p.x, p.y);
            const size_t corner = size_t(p.y) * size_t(w + 1) + size_t(p.x);
            int32_t level = 0;
            bool found = false;
            for (const Utility::Point c : {Utility::Point{0, 0}, Utility::Point{0, 1}, Utility::Point{1, 0},
                                           Utility::Point{1, 1}}) {
                const Terrain::TileCorner& onMap = map.Corner(at.x + c.x, at.y + c.y);
                if (!cornerDone[corner + size_t(c.y) * size_t(w + 1) + size_t(c.x)] ||
                    !Terrain::IsUnsetOrFirstFlag(onMap.groundType))
                    continue;
                if (found && onMap.height != level) state.SkipWithError("mismatched heights");
                level = onMap.height;
                found = true;
            }
            map.SetTileGroupHeight(at.x, at.y, level);
            cornerDone[corner] = cornerDone[corner + 1] = 1;
            cornerDone[corner + size_t(w + 1)] = cornerDone[corner + size_t(w + 1) + 1] = 1;
            for (const Utility::Point n : {Utility::Point{p.x - 1, p.y}, Utility::Point{p.x, p.y - 1},
                                           Utility::Point{p.x, p.y + 1}, Utility::Point{p.x + 1, p.y}}) {
                if (!view.Contains(n.x, n.y) || queued[size_t(n.y) * size_t(w) + size_t(n.x)]) continue;
                queued[size_t(n.y) * size_t(w) + size_t(n.x)] = 1;
                queue.push_back(n);
            }
        }
        benchmark::DoNotOptimize(queue.size());
    }
    state.counters["cells"] = double(queue.size());
}

BENCHMARK(BM_HeightFlood);
BENCHMARK(BM_PlainCellWalk);
BENCHMARK(BM_PlainLevelWalk);


}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = true;
    // Each case against its plain baseline, when both ran.
    const auto compare = [&](const char* name, const char* baseline, const char* text, double goal) {
        met = Bench::CompareRuns(reporter, name, baseline, text, goal) && met;
    };
    char sweep[48];
    std::snprintf(sweep, sizeof sweep, "Voronoi sweep of %d sites", kSites);
    compare("BM_VoronoiSweep", "BM_SortSites", sweep, 40.0);
    compare("BM_RoutingSearch", "BM_PlainGridBfs", "Routing search", 5.0);
    compare("BM_HeightFlood", "BM_PlainCellWalk", "Height flood", 3.0);
    // The goal stands against the plain walk; the plainly levelling walk's ratio is printed beside it.
    Bench::CompareWithoutGoal(reporter, "BM_HeightFlood", "BM_PlainLevelWalk",
                              "the same flood against the same cells levelled plainly");
    return met ? 0 : 1;
}
