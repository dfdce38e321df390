// Feeds arbitrary UTF-16LE text to the environment settings reader, with loaders that
// accept every path and an effect finder that knows one name: it must read or fail with
// its own error, never crash, hang or read out of bounds.
#include "renderer/EnvironmentSettings.h"
#include "renderer/Material.h"

#include "TerrainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Materials::SetEffectFeatureFinder([](const std::string& name, const std::string&) {
        return name == "Glow" ? std::make_unique<Renderer::EffectFeature>(Renderer::FragmentSet("Glow")) : nullptr;
    });
    const auto texture = [](const std::wstring&) { return Resource::Handle<Resource::TextureResource>(); };
    const auto other = [](const std::wstring&) { return Resource::ResourceHandle(); };
    const Renderer::EnvironmentLoaders loaders{texture, texture, other, other};
    TerrainFuzz::Run(data, size, [&](std::wistream& in) {
        Renderer::EnvironmentSettings settings;
        Renderer::EnvironmentSettingsReader(settings, in, L"Art/Fuzz/f.env", loaders);
    });
    return 0;
}
