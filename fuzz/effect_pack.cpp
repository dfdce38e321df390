// Feeds arbitrary UTF-16LE text to the ".epk" reader (the particle effects and object
// types it names are not loaded): it must read or fail with its own error.
#include "animation/EffectPack.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TerrainFuzz::Run(data, size, [&](std::wistream& in) {
        Resource::Handle<Animation::EffectPackResource> pack(new Animation::EffectPackResource(L"fuzz.epk", nullptr));
        Animation::ReadEffectPack(*pack, in,
                                  {[](const std::wstring&) { return Resource::Handle<Animation::ParticleEffect>(); },
                                   [](const std::wstring&) { return Game::AnimatedObjectTypeHandle(); }});
        if (pack->order.size() != pack->effects.size() + pack->particles.size() + pack->attached.size()) __builtin_trap();
    });
    return 0;
}
