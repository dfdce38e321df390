// The sample dungeon of the content pack for the benchmarks that load or draw it: the
// pack, a quiet log, the object types the area's objects are made of (as the client
// registers them) and the area's row; and its frames drawn on the headless device.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AreaFrame.h"
#include "ContentPack.h"
#include "Resource/ResourceManager.h"
#include "data/DataTable.h"
#include "data/WorldAreas.h"
#include "objects/AnimatedObjectType.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/registries/ClientComponentFactories.h"

namespace Bench {

struct SampleDungeon {
    const ContentPack pack{DKR_CONTENT_PACK};
    const ScopedQuietLog quiet;
    const std::unique_ptr<Game::ObjectTypeRegistration> objectTypes = Game::RegisterObjectTypes();
    const std::unique_ptr<Game::ClientComponentFactories> clientComponents = Game::InstallClientComponentFactories();
    const std::unique_ptr<Game::AnimatedObjectTypeRegistration> animatedTypes = Game::RegisterAnimatedObjectTypes();
    const Data::RowRef<Data::WorldAreas_Row> area =
        Data::GetTable<Data::WorldAreas_Row>(Resource::GetDefaultResourceManager())->FindById(L"SampleDungeon");
};

// The area at `seed` drawn as `dkrrender frame` draws it, 800 x 600, once its programs
// have settled: 200 frames of 1/60 s per iteration, `before(area, frame)` run ahead of
// each inside the timing. The frame times in milliseconds; empty (the state's error set)
// when the device cannot be reset.
template <class Before>
std::vector<double> SampleFrames(benchmark::State& state, const SampleDungeon& sample, uint32_t seed, Before before)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> frames;
    Platform::Device device;
    if (Platform::Failed(device.Reset(Platform::SurfaceDescription{800, 600, Platform::D3DFMT_A8R8G8B8, 0}))) {
        state.SkipWithError("device reset failed");
        return frames;
    }
    Scenes::AreaFrame area(device, sample.area, seed);
    area.Frame().SettlePrograms();
    for (auto _ : state) {
        for (uint32_t frame = 0; frame < 200; ++frame) {
            const Clock::time_point start = Clock::now();
            before(area, frame);
            area.Frame().DrawFrame(1.0f / 60.0f);
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    benchmark::DoNotOptimize(area.Frame().Renderer().DrawsThisFrame());
    return frames;
}

}  // namespace Bench
