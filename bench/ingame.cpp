// The in-game frame and the hover search.
//
// A frame of the sample dungeon (seed 1, 800 x 600, headless device, programs settled)
// drawn as `dkrrender frame` draws it, next to the same frame with the in-game state's
// own per-frame work before it: the cursor moved (input), the camera's follow step on
// the player, the ground point under the cursor against the terrain and the hover
// search of the tiles around it (picking), then the world and the scene drawn. p50/p95
// of both and their ratio (goal: the in-game frame within 1.3 times the plain frame).
//
// Picking: 5,000 objects with boxes over a 100 x 100 tile area, cursor rays straight
// down at random points; the hover search of the 3 x 3 tiles around the ground point
// against offering every box (goal: the tile search at least 3 times faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "AreaFrame.h"
#include "BenchRatio.h"
#include "ContentPack.h"
#include "SampleDungeon.h"
#include "Resource/ResourceManager.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "ingame/CameraFollow.h"
#include "ingame/ClientWorld.h"
#include "ingame/Targets.h"
#include "objects/AnimatedObjectType.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/Positioned.h"
#include "objects/registries/ClientComponentFactories.h"

namespace {

using Bench::SampleDungeon;

double g_plainP50 = 0, g_inGameP50 = 0;

// The in-game state's work of one frame before the world is drawn: the cursor moves,
// the camera follows the player, the ground point and the hovered object are found.
struct InGameWork {
    InGame::CameraFollow follow;
    int32_t cursorX = 0, cursorY = 0;
    Game::GameObject* hovered = nullptr;

    void Run(Scenes::AreaFrame& area, float seconds, uint32_t frame)
    {
        InGame::ClientTileMap& map = *area.World().GetClientTileMap();
        cursorX = int32_t(100 + (frame * 37) % 600);
        cursorY = int32_t(100 + (frame * 53) % 400);
        const Utility::PointF at = Game::CentredDrawnPosition(area.Start());
        const float ground = map.GetHeightAt(at.x, at.y);
        follow.Step(area.Camera(), at.x, at.y, ground, seconds, false);
        const auto [origin, direction] = area.Camera().ScreenToWorldRay(float(cursorX), float(cursorY));
        const InGame::CursorRay ray{origin, direction};
        const Platform::D3DXVECTOR2 point =
            InGame::PickGroundPoint(ray, ground, [&map](float x, float y) { return map.GetHeightAt(x, y); });
        InGame::HoverSearch search(ray, false, false, false, false, {});
        InGame::ForEachHoverTile(point.x, point.y, map.Width(), map.Height(), [&](int32_t x, int32_t y) {
            for (int kind = 0; kind < 2; ++kind)
                for (Terrain::TileObject* filed : map.Bucket(x, y, static_cast<Terrain::BucketKind>(kind)))
                    if (auto* placed = dynamic_cast<Game::Positioned*>(filed))
                        search.Offer(&placed->Object(), InGame::FactsOf(placed->Object()), false);
        });
        hovered = search.Best();
    }
};

void Frames(benchmark::State& state, bool inGame)
{
    const SampleDungeon sample;
    InGameWork work;
    const std::vector<double> frames =
        Bench::SampleFrames(state, sample, 1, [&](Scenes::AreaFrame& area, uint32_t frame) {
            if (inGame) work.Run(area, 1.0f / 60.0f, frame);
        });
    benchmark::DoNotOptimize(work.hovered);
    if (frames.empty()) return;
    const double p50 = Bench::Percentile(frames, 0.5);
    (inGame ? g_inGameP50 : g_plainP50) = p50;
    state.counters["frame_p50_ms"] = p50;
    state.counters["frame_p95_ms"] = Bench::Percentile(frames, 0.95);
}

void BM_PlainFrame(benchmark::State& state)
{
    Frames(state, false);
}

void BM_InGameFrame(benchmark::State& state)
{
    Frames(state, true);
}

// 5,000 objects over 100 x 100 tiles (250 render units a tile), each a box 40 across.
struct PickingField {
    static constexpr int32_t kTiles = 100;
    static constexpr int kObjects = 5000;
    std::vector<InGame::TargetFacts> facts;
    std::vector<std::vector<int>> tiles = std::vector<std::vector<int>>(kTiles * kTiles);
    std::vector<char> identities = std::vector<char>(kObjects);

    PickingField()
    {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> along(0.0f, kTiles * 250.0f);
        for (int i = 0; i < kObjects; ++i) {
            InGame::TargetFacts f;
            f.targetable = f.hasBox = f.hasLife = true;
            f.life = 10;
            f.box = {{along(random), along(random), -50}, {20, 20, 50}};
            facts.push_back(f);
            // The tile of the box's centre in world units, as the tile map files objects.
            const int32_t tx = int32_t(std::trunc(f.box.centre.x * 0.092f)) / 23;
            const int32_t ty = int32_t(std::trunc(f.box.centre.y * 0.092f)) / 23;
            tiles[size_t(std::min(ty, kTiles - 1) * kTiles + std::min(tx, kTiles - 1))].push_back(i);
        }
    }
    Game::GameObject* Object(int i) { return reinterpret_cast<Game::GameObject*>(&identities[size_t(i)]); }
};

void Picking(benchmark::State& state, bool tiled)
{
    PickingField field;
    std::mt19937 random(777);
    std::uniform_real_distribution<float> along(0.0f, PickingField::kTiles * 250.0f);
    Game::GameObject* found = nullptr;
    for (auto _ : state) {
        const float x = along(random), y = along(random);
        const InGame::CursorRay ray{{x, y, -1000}, {0, 0, 1}};
        InGame::HoverSearch search(ray, false, false, false, false, {});
        if (tiled) {
            InGame::ForEachHoverTile(x, y, PickingField::kTiles, PickingField::kTiles, [&](int32_t tx, int32_t ty) {
                for (const int i : field.tiles[size_t(ty * PickingField::kTiles + tx)])
                    search.Offer(field.Object(i), field.facts[size_t(i)], false);
            });
        } else {
            for (int i = 0; i < PickingField::kObjects; ++i) search.Offer(field.Object(i), field.facts[size_t(i)], false);
        }
        found = search.Best();
        benchmark::DoNotOptimize(found);
    }
}

void BM_PickingTiles(benchmark::State& state)
{
    Picking(state, true);
}

void BM_PickingEveryBox(benchmark::State& state)
{
    Picking(state, false);
}

}  // namespace

BENCHMARK(BM_PlainFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InGameFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickingTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickingEveryBox)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    bool met = true;
    if (g_plainP50 > 0 && g_inGameP50 > 0)
        met = Bench::PrintGoal("in-game frame p50", g_inGameP50 / g_plainP50, "the plain frame", 1.3);
    met = Bench::CompareSpeedup(reporter, "BM_PickingTiles", "BM_PickingEveryBox", "picking by the tile search", 3.0) &&
          met;
    return met ? 0 : 1;
}
