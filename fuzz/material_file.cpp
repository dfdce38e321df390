// Feeds arbitrary UTF-16LE text to the material reader, with an effect finder that
// knows one name: it must read or fail with its own error, never crash, hang or read
// out of bounds.
#include "renderer/Material.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Materials::SetEffectFeatureFinder([](const std::string& name, const std::string&) {
        return name == "Glow" ? std::make_unique<Renderer::EffectFeature>(Renderer::FragmentSet("Glow")) : nullptr;
    });
    TerrainFuzz::Run(data, size, [](std::wistream& in) {
        Materials::Material material(L"Art/Fuzz/f.mat");
        Materials::ReadMaterial(in, material.path, material);
    });
    return 0;
}
