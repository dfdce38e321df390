// The grid path search on a 12 x 12-cell map with walls and 40 standing objects, goals
// 20 to 130 units from the start, next to a plain four-neighbour breadth-first search
// (a queue, a visited bitmap, the walking-layer test) from the same start over the
// same grid, stopping at the goal, in the same run. The goal is a path search per query
// within 2 times the breadth-first search.
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include "objects/pathing/Occupancy.h"
#include "objects/pathing/PathSearch.h"
#include "terrain/TestMap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Utility::Point;

// Times two searches over one shared Scene, each iteration running through all of its goals, so
// the times per iteration compare directly. The breadth-first search reads only the grid's layer
// values, while FindPath is also given the mover. Both report a "found" counter, the goals reached
// per iteration, which is 8 when none is missed; it is shown but not checked.
constexpr Point Start{40, 40};

struct Scene {
    // Declared first so that it is destroyed last: the objects and the mover are constructed with
    // a reference to it.
    std::unique_ptr<Terrain::TileMap> map;
    std::vector<std::unique_ptr<Game::StandingOccupant>> objects;
    std::unique_ptr<Game::StandingOccupant> mover;
    std::vector<Point> goals;

    Scene()
    {
        map = Terrain::TestMapBuilder(12, 12)
                  .Wall({60, 0, 63, 30})
                  .Wall({100, 80, 103, 200})
                  .Wall({140, 20, 220, 23})
                  .Wall({20, 150, 90, 153})
                  .Wall({180, 120, 183, 250})
                  .Build();
        // 40 objects spread over the map by a fixed rule, off the walls and the start.
        uint32_t seed = 12345;
        while (objects.size() < 40) {
            // The 32-bit product wraps, so the layout is the same in each run. The first step
            // gives 3554416254, whose shifted parts leave 228 and 149 after the division by 270,
            // so p is (231, 152). Coordinates run from 3 to 272, and a rejected point just moves
            // on to the next seed.
            seed = seed * 1103515245u + 12345u;
            const Point p{int32_t((seed >> 8) % 270) + 3, int32_t((seed >> 20) % 270) + 3};
            if (map->GetGridLayerValue(p.x, p.y, 0) < 3) continue;
            // Both distances must be under 6 to reject a point: (46, 40) may be taken, (45, 45)
            // may not.
            if (std::abs(p.x - Start.x) < 6 && std::abs(p.y - Start.y) < 6) continue;
            objects.push_back(std::make_unique<Game::StandingOccupant>(*map, p, 1, 2));
        }
        mover = std::make_unique<Game::StandingOccupant>(*map, Start, 0, 1);
        goals = {{60, 40}, {40, 80}, {80, 70}, {110, 40}, {40, 120}, {120, 100}, {150, 60}, {150, 100}};
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_FindPath(benchmark::State& state)
{
    Scene& scene = TheScene();
    Game::PathPoints points{};
    uint64_t found = 0;
    for (auto _ : state)
        for (const Point goal : scene.goals) {
            Game::PathQuery query;
            query.map = scene.map.get();
            query.mover = scene.mover.get();
            query.goal = goal;
            const Game::PathResult result = Game::FindPath(query, points);
            found += result.found;
            benchmark::DoNotOptimize(points.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations() * scene.goals.size()));
    state.counters["found"] = double(found) / double(state.iterations());
}

void BM_BreadthFirst(benchmark::State& state)
{
    Scene& scene = TheScene();
    const Terrain::TileMap& map = *scene.map;
    const int32_t width = map.Width() * Terrain::TileUnits;
    const int32_t height = map.Height() * Terrain::TileUnits;
    std::vector<uint64_t> visited(size_t(width * height + 63) / 64);
    // A cell is queued at most once per goal, so one slot per cell is enough and tail needs no
    // bounds check.
    std::vector<Point> queue(size_t(width * height));
    uint64_t found = 0;
    for (auto _ : state)
        for (const Point goal : scene.goals) {
            std::fill(visited.begin(), visited.end(), 0);
            size_t head = 0, tail = 0;
            auto visit = [&](Point p) {
                const size_t bit = size_t(p.y) * size_t(width) + size_t(p.x);
                if (visited[bit / 64] & (uint64_t(1) << (bit % 64))) return;
                // Marked before the layer test, so a blocked cell is also looked up only once. Bit
                // 130, for example, is bit 2 of word 2.
                visited[bit / 64] |= uint64_t(1) << (bit % 64);
                if (map.GetGridLayerValue(p.x, p.y, 0) < 1) return;
                queue[tail++] = p;
            };
            visit(Start);
            while (head < tail) {
                const Point p = queue[head++];
                if (p == goal) {
                    ++found;
                    break;
                }
                // The bounds are tested here because visit indexes the bitmap without checking.
                if (p.x + 1 < width) visit({p.x + 1, p.y});
                if (p.y + 1 < height) visit({p.x, p.y + 1});
                if (p.x > 0) visit({p.x - 1, p.y});
                if (p.y > 0) visit({p.x, p.y - 1});
            }
            benchmark::DoNotOptimize(head);
        }
    state.SetItemsProcessed(int64_t(state.iterations() * scene.goals.size()));
    state.counters["found"] = double(found) / double(state.iterations());
}

BENCHMARK(BM_FindPath);
BENCHMARK(BM_BreadthFirst);

}  // namespace

int main(int argc, char** argv)
{
    return Bench::RunComparing(argc, argv,
                               {
                                   {"BM_FindPath", "BM_BreadthFirst", "8 path searches", 2.0}
                               });
}
