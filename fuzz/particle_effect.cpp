// Feeds arbitrary UTF-16LE text to the ".pet" reader and runs whatever reads for 100
// frames of steps taken from the input's bytes (zero, tiny, huge and negative among
// them): reading must succeed or fail with its own error, and the simulation must
// neither crash nor hang.
#include "animation/ParticleEmitter.h"
#include "renderer/Frustum.h"

#include "TerrainText.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [&](std::wistream& in) {
        auto templates = Animation::ReadParticleEffect(in, L"Metadata/Particles/fuzz.pet", nullptr);
        Resource::Handle<Animation::ParticleEffect> effect(
            new Animation::ParticleEffect(L"Metadata/Particles/fuzz.pet", nullptr, std::move(templates)));
        static const Renderer::Frustum camera;
        auto instance = Animation::CreateParticleEffectInstance(effect, {}, &camera);
        static const std::array<float, 8> steps = {0.0f, 1e-30f, 0.016f, 0.1f, 1.0f, 1e6f, -0.5f, 1e30f};
        std::vector<Platform::D3DXVECTOR3> points;
        Platform::D3DXMATRIX world;
        Platform::D3DXMatrixIdentity(&world);
        for (size_t frame = 0; frame < 100; ++frame) {
            const uint8_t b = size ? data[frame % size] : 0;
            if (points.size() < 4) points.push_back({float(b), float(b % 7) - 3.0f, float(frame % 5)});
            world.m[0][0] = float(b % 4);
            Animation::UpdateParticleEffect(*instance, points, world, steps[b % steps.size()]);
            Animation::IsParticleEffectFinished(*instance);
            if (b == 0xFF) Animation::StopParticleEffect(*instance);
        }
    });
    return 0;
}
