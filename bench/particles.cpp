// Particles: one update of 10,000 living particles (ten emitters of 1,000, every curve
// changing over the particle's life) against a plain array update of the same positions
// and ages (goal: at most 4 times as long); the vertex fill of 1,024 particles against a
// copy of the same bytes (goal: at most 6 times as long). Prints both ratios; exit 1 when
// either misses its goal.
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "BenchRatio.h"
#include "animation/ParticleDraw.h"
#include "animation/ParticleEmitter.h"
#include "platform/Device.h"

namespace {

using namespace Animation;

// The text is the emitter count on a line of its own, then that many identical blocks. Each curve
// has seven values, so the rate must be passed as seven numbers too. The life serves as both
// particle and emitter duration.
std::wstring EffectText(int emitters, const wchar_t* rate, const wchar_t* life)
{
    std::wstring one = std::wstring(L"{ SphereEmitter \"a.dds\" blend_type AdditiveBlend scatter_cone_size 0.3 "
                                     L"particle_duration ") + life + L" is_infinite 0 particles_per_second " + rate +
                       L" opacity 0 1 0.8 0.6 0.4 0.2 0 velocity_along 5 4 3 2 1 0 -1 velocity_along_variance 1 "
                       L"velocity_up 1 2 3 4 3 2 1 velocity_up_variance 0.5 scale 1 2 3 3 2 1 0 scale_variance 0.2 "
                       L"rotation_speed 1 2 1 2 1 2 1 rotation_speed_variance 0.3 emitter_duration " + life +
                       L" colour ffff0000 ff00ff00 ff0000ff ffffffff ff808080 ff102030 00000000 }\n";
    std::wstring text = std::to_wstring(emitters) + L"\n";
    for (int i = 0; i < emitters; ++i) text += one;
    return text;
}

// Every emitter filled to `live` particles, then stopped so that the count stays.
std::unique_ptr<ParticleEffectInstance> Filled(int emitters, const wchar_t* rate, const wchar_t* life, float step,
                                               int steps)
{
    std::wistringstream in(EffectText(emitters, rate, life));
    Resource::Handle<ParticleEffect> effect(
        new ParticleEffect(L"bench.pet", nullptr, ReadParticleEffect(in, L"bench.pet", nullptr)));
    const std::vector<D3DXVECTOR3> points{{0, 0, 0}, {0, 0, 3}};
    auto instance = CreateParticleEffectInstance(effect, points, nullptr);
    D3DXMATRIX identity;
    Platform::D3DXMatrixIdentity(&identity);
    // The steps together must stay shorter than the life, or the first particles die before the
    // filling ends: 1,000 × 0.001 is 1 s of 1.2 s, and 1,024 / 2,048 is 0.5 s of 0.6 s.
    for (int i = 0; i < steps; ++i) UpdateParticleEffect(*instance, points, identity, step);
    StopParticleEffect(*instance);
    return instance;
}

ParticleEffectInstance& TenThousand()
{
    // 1,000 per second for 1 s of a 1.2 s life: 1,000 living particles per emitter.
    static auto instance = Filled(10, L"1000 1000 1000 1000 1000 1000 1000", L"1.2", 0.001f, 1000);
    return *instance;
}

void UpdateParticles(benchmark::State& state)
{
    ParticleEffectInstance& instance = TenThousand();
    for (auto _ : state) {
        // The instance is shared and never refilled, so ages add up over all iterations. The
        // oldest particles have about 0.2 s left, which at this step lasts for roughly two million
        // updates; a larger step would let them die during the measurement.
        for (auto& emitter : instance.emitters) emitter->Update(1e-7f);
        benchmark::DoNotOptimize(instance.emitters[0]->Particles().data());
    }
}
BENCHMARK(UpdateParticles);

void UpdatePlainArrays(benchmark::State& state)
{
    // Must equal the ten emitters times 1,000 particles of the measured case, or the ratio
    // compares unequal work.
    const size_t n = 10000;
    std::vector<D3DXVECTOR3> positions(n), velocities(n, D3DXVECTOR3{1, 2, 3});
    std::vector<float> ages(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            ages[i] += 1e-7f;
            positions[i] = positions[i] + velocities[i] * 1e-7f;
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(ages.data());
    }
}
BENCHMARK(UpdatePlainArrays);

// The device is declared first, so it is built before the buffers and destroyed after them.
struct FillSetup {
    Platform::Device device;
    ParticleBuffers buffers{L"pvg", nullptr};
    // At 2,048 particles per second one is due in each step, so 1,024 steps give 1,024 particles.
    // The step is a power of two and exact in a float, so the summed time does not drift.
    std::unique_ptr<ParticleEffectInstance> instance =
        Filled(1, L"2048 2048 2048 2048 2048 2048 2048", L"0.6", 1.0f / 2048.0f, 1024);
    FillSetup()
    {
        buffers.CreateIndexBuffer(device);
        buffers.CreateVertexBuffer(device);
    }
};

FillSetup& Fill()
{
    static FillSetup setup;
    return setup;
}

void FillVertices(benchmark::State& state)
{
    FillSetup& s = Fill();
    for (auto _ : state) {
        // Each fill starts again at the front of the buffer, so every iteration writes the same
        // stretch.
        s.buffers.writePosition = 0;
        const ParticleFill fill = FillParticleStream(s.buffers, *s.instance->emitters[0], false, {0, 0, 0});
        benchmark::DoNotOptimize(fill);
    }
    // The baseline copies the bytes of exactly 1,024 particles, so with any other count the ratio
    // would mean nothing and the run is marked as an error.
    if (s.instance->emitters[0]->LiveCount() != 1024) state.SkipWithError("not 1,024 living particles");
}
BENCHMARK(FillVertices);

void CopyVertexBytes(benchmark::State& state)
{
    // Four vertices for each of the 1,024 particles, in the vertex size the fill uses.
    const std::vector<uint8_t> from(1024 * 4 * kParticleVertexSize, 7);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyVertexBytes);

}  // namespace

int main(int argc, char** argv)
{
    Bench::TimeReporter reporter;
    if (!Bench::RunKeepingTimes(argc, argv, reporter)) return 1;
    // Both results are stored before they are combined, so the second ratio is printed even when
    // the first misses its goal.
    const bool update = Bench::CompareRuns(reporter, "UpdateParticles", "UpdatePlainArrays",
                                           "Updating 10,000 living particles", 4);
    const bool fill = Bench::CompareRuns(reporter, "FillVertices", "CopyVertexBytes",
                                         "Filling the vertices of 1,024 particles", 6);
    return update && fill ? 0 : 1;
}
