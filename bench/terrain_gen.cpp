// Terrain generation: the sample area and the tiled 8 x 8-room halls from the built
// content pack, seeds 1-200 on a warm cache. Each phase's p50 and p95 are reported next
// to one copy of the finished map's cells, corners and layers in the same run (goals:
// doodads within 20 times, the whole generation within 100 times); the mean number of
// attempts over seeds 1-1000. Building the passability layers lowers, for every tiled
// cell, both layers over the cell's sub-tile grid grown by 4 points into its neighbours
// (31 x 31 points read under the cell's orientation), which a copy of the map leaves
// out: its p95 is reported next to the same lowering done plainly, a byte a point and
// point by point, on the same map (goal: within 4 times), and next to the copy without a
// goal. The sample dungeon, seeds
// 1-1000: room placement's p50 and p95 next to the tiling of the same areas (goal:
// placement no slower than tiling) and its mean number of attempts (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

#include "BenchRatio.h"
#include "ContentPack.h"
#include "platform/Text.h"
#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "terrain/Generation.h"
#include "terrain/generation/Layouts.h"

namespace {

using namespace Terrain;
using Clock = std::chrono::steady_clock;

struct Run {
    std::map<GenerationPhase, double> phases;
    double whole = 0.0;
    double copy = 0.0;
    double plainLayers = 0.0;
    uint32_t attempts = 0;
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// What one copy of the finished map costs: every cell's sub-tile, every corner and both
// layers.
double CopyMap(const TileMap& map)
{
    const Clock::time_point start = Clock::now();
    std::vector<SubTileRef> cells;
    cells.reserve(size_t(map.Width()) * size_t(map.Height()));
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) cells.push_back(map.GetTile(x, y));
    std::vector<TileCorner> corners;
    for (int32_t y = 0; y <= map.Height(); ++y)
        for (int32_t x = 0; x <= map.Width(); ++x) corners.push_back(map.Corner(x, y));
    const std::vector<uint8_t> layers =
        map.CopyPassabilityRect({0, 0, map.Width() * TileUnits, map.Height() * TileUnits});
    benchmark::DoNotOptimize(cells.data());
    benchmark::DoNotOptimize(corners.data());
    benchmark::DoNotOptimize(layers.data());
    return Ms(Clock::now() - start);
}

// Both passability layers of the finished map built plainly: a byte a point, each tiled
// cell's grown grid lowered point by point from its oriented sub-tile, a uniform layer
// cleared or left as the map's own build does.
double BuildLayersPlainly(const TileMap& map)
{
    const Clock::time_point start = Clock::now();
    const int32_t width = map.Width() * TileUnits;
    const int32_t height = map.Height() * TileUnits;
    std::vector<uint8_t> layers[2];
    for (auto& layer : layers) layer.assign(size_t(width) * size_t(height), TileMap::OpenValue);
    const uint8_t uniform[2] = {SubTile::UniformLayer0, SubTile::UniformLayer1};
    for (int32_t cy = 0; cy < map.Height(); ++cy)
        for (int32_t cx = 0; cx < map.Width(); ++cx) {
            const SubTileRef& cell = map.GetTile(cx, cy);
            if (!cell) continue;
            const SubTile& sub = *cell.subTile;
            const bool extended = map.IsCornerExtended(cx, cy) && map.IsCornerExtended(cx + 1, cy) &&
                                  map.IsCornerExtended(cx + 1, cy + 1) && map.IsCornerExtended(cx, cy + 1);
            const SubTile::PassabilityGrid grid = sub.GetPassabilityGrid(map.GetOrientation(cx, cy));
            const int32_t baseX = cx * TileUnits;
            const int32_t baseY = cy * TileUnits;
            for (uint32_t layer = 0; layer < 2; ++layer) {
                uint8_t* const points = layers[layer].data();
                const bool filled = layer == 0 && extended;
                if ((sub.flags & uniform[layer]) || filled) {
                    if (sub.StoredPassability(0, 0, layer) != 0 && !filled) continue;
                    for (int32_t y = 0; y < TileUnits; ++y)
                        for (int32_t x = 0; x < TileUnits; ++x) points[size_t(baseY + y) * size_t(width) + size_t(baseX + x)] = 0;
                    continue;
                }
                const int32_t x0 = cx > 0 ? -PassabilityMargin : 0;
                const int32_t x1 = cx + 1 < map.Width() ? TileUnits + PassabilityMargin : TileUnits;
                const int32_t y1 = cy + 1 < map.Height() ? TileUnits + PassabilityMargin : TileUnits;
                for (int32_t y = cy > 0 ? -PassabilityMargin : 0; y < y1; ++y) {
                    uint8_t* const row = points + size_t(baseY + y) * size_t(width) + size_t(baseX);
                    const uint8_t* from = grid.origin + (x0 + PassabilityMargin) * grid.stepX + (y + PassabilityMargin) * grid.stepY;
                    for (int32_t x = x0; x < x1; ++x, from += grid.stepX)
                        row[x] = std::min(row[x], static_cast<uint8_t>((*from >> (4 * layer)) & 0x0f));
                }
            }
        }
    benchmark::DoNotOptimize(layers[0].data());
    benchmark::DoNotOptimize(layers[1].data());
    return Ms(Clock::now() - start);
}

Run Generate(const Data::RowRef<Data::WorldAreas_Row>& area, uint32_t seed,
             Generation::LayoutSteps& layouts = Generation::DefaultLayouts())
{
    TileMap map;
    GenerationParameters parameters;
    parameters.seed = seed;
    parameters.worldArea = area;
    GenerationContext context(map, parameters);
    context.layouts = &layouts;
    Run run;
    Clock::time_point started;
    context.phaseHook = [&](GenerationPhase phase, bool starting) {
        if (starting)
            started = Clock::now();
        else
            run.phases[phase] += Ms(Clock::now() - started);
    };
    const Clock::time_point start = Clock::now();
    Generation::GenerateTerrain(context);
    run.whole = Ms(Clock::now() - start);
    run.attempts = context.attempts;
    run.copy = CopyMap(map);
    run.plainLayers = BuildLayersPlainly(map);
    return run;
}

void GenerateArea(benchmark::State& state, const wchar_t* areaId)
{
    const Bench::ContentPack pack(DKR_CONTENT_PACK);
    const Bench::ScopedQuietLog quiet;
    const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
    const auto area = areas->FindById(areaId);
    Generate(area, 1);  // warm the cache
    std::map<GenerationPhase, std::vector<double>> phases;
    std::vector<double> whole;
    std::vector<double> copies;
    std::vector<double> plainLayers;
    for (auto _ : state) {
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            const Run run = Generate(area, seed);
            for (const auto& [phase, ms] : run.phases) phases[phase].push_back(ms);
            whole.push_back(run.whole);
            copies.push_back(run.copy);
            plainLayers.push_back(run.plainLayers);
        }
    }
    const double copy95 = Bench::Percentile(copies, 0.95);
    const char* names[] = {"layout", "validation", "passability", "doodads", "objects"};
    for (const auto& [phase, values] : phases) {
        const std::string name = names[static_cast<int>(phase)];
        state.counters[name + "_p50_ms"] = Bench::Percentile(values, 0.5);
        state.counters[name + "_p95_ms"] = Bench::Percentile(values, 0.95);
    }
    state.counters["copy_p95_ms"] = copy95;
    state.counters["plain_layers_p95_ms"] = Bench::Percentile(plainLayers, 0.95);
    state.counters["whole_p95_ms"] = Bench::Percentile(whole, 0.95);
    state.counters["passability_vs_copy"] = Bench::Percentile(phases[GenerationPhase::Passability], 0.95) / copy95;
    state.counters["doodads_vs_copy"] = Bench::Percentile(phases[GenerationPhase::Doodads], 0.95) / copy95;
    state.counters["whole_vs_copy"] = Bench::Percentile(whole, 0.95) / copy95;
    const std::string name = Platform::Utf8FromWide(areaId);
    state.counters["passability_vs_plain"] =
        Bench::Percentile(phases[GenerationPhase::Passability], 0.95) / state.counters["plain_layers_p95_ms"];
    Bench::RecordRatio(name + " passability p95", state.counters["passability_vs_copy"], "a copy of the map");
    Bench::RecordGoal(name + " passability p95", state.counters["passability_vs_plain"],
                      "the same layers built plainly", 4.0);
    Bench::RecordGoal(name + " doodads p95", state.counters["doodads_vs_copy"], "a copy of the map", 20.0);
    Bench::RecordGoal(name + " whole generation p95", state.counters["whole_vs_copy"], "a copy of the map", 100.0);
}

void BM_SampleArea(benchmark::State& state)
{
    GenerateArea(state, L"SampleArea");
}
void BM_SampleHalls(benchmark::State& state)
{
    GenerateArea(state, L"SampleHalls");
}

void BM_MeanAttempts(benchmark::State& state)
{
    const Bench::ContentPack pack(DKR_CONTENT_PACK);
    const Bench::ScopedQuietLog quiet;
    const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
    const auto area = areas->FindById(L"SampleArea");
    double attempts = 0.0;
    for (auto _ : state) {
        attempts = 0.0;
        for (uint32_t seed = 1; seed <= 1000; ++seed) attempts += Generate(area, seed).attempts;
    }
    state.counters["mean_attempts"] = attempts / 1000.0;
    Bench::RecordRatio("SampleArea mean attempts over seeds 1-1000", attempts / 1000.0, "one attempt");
}

// The game's steps, with the time spent placing rooms and tiling them added up.
class TimedLayouts : public Generation::GameLayoutSteps {
public:
    Generation::DungeonRoomLayout PlaceDungeonRooms(GenerationContext& context, DungeonGraph& graph,
                                                    const MasterFileHandle& master, const RoomSetHandle& roomSet,
                                                    SubGraphPlacement placement, const std::wstring& graphPath) override
    {
        const Clock::time_point start = Clock::now();
        Generation::DungeonRoomLayout layout =
            GameLayoutSteps::PlaceDungeonRooms(context, graph, master, roomSet, placement, graphPath);
        placement_ += Ms(Clock::now() - start);
        return layout;
    }
    uint8_t TileDungeonRooms(GenerationContext& context, const Generation::DungeonTiling& tiling) override
    {
        const Clock::time_point start = Clock::now();
        const uint8_t flag = GameLayoutSteps::TileDungeonRooms(context, tiling);
        tiling_ += Ms(Clock::now() - start);
        return flag;
    }
    // The time of both since the last call, and the clocks cleared.
    std::pair<double, double> Take()
    {
        const std::pair<double, double> spent{placement_, tiling_};
        placement_ = tiling_ = 0.0;
        return spent;
    }

private:
    double placement_ = 0.0;
    double tiling_ = 0.0;
};

void BM_SampleDungeonPlacement(benchmark::State& state)
{
    const Bench::ContentPack pack(DKR_CONTENT_PACK);
    const auto areas = Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager());
    const auto area = areas->FindById(L"SampleDungeon");
    TimedLayouts layouts;
    Generate(area, 1, layouts);  // warm the cache
    layouts.Take();
    std::vector<double> placement, tiling;
    double attempts = 0.0;
    for (auto _ : state) {
        for (uint32_t seed = 1; seed <= 1000; ++seed) {
            attempts += Generate(area, seed, layouts).attempts;
            const auto [placed, tiled] = layouts.Take();
            placement.push_back(placed);
            tiling.push_back(tiled);
        }
    }
    state.counters["placement_p50_ms"] = Bench::Percentile(placement, 0.5);
    state.counters["placement_p95_ms"] = Bench::Percentile(placement, 0.95);
    state.counters["tiling_p50_ms"] = Bench::Percentile(tiling, 0.5);
    state.counters["tiling_p95_ms"] = Bench::Percentile(tiling, 0.95);
    state.counters["placement_vs_tiling_p95"] = Bench::Percentile(placement, 0.95) / Bench::Percentile(tiling, 0.95);
    state.counters["mean_attempts"] = attempts / 1000.0;
    Bench::RecordGoal("SampleDungeon room placement p95", state.counters["placement_vs_tiling_p95"],
                      "the tiling of the same areas", 1.0);
    Bench::RecordGoal("SampleDungeon mean attempts over seeds 1-1000", attempts / 1000.0, "one attempt", 1.5);
}

BENCHMARK(BM_SampleArea)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleDungeonPlacement)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleHalls)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanAttempts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    return Bench::PrintRecordedGoals() ? 0 : 1;
}
