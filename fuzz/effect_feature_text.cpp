// Reads arbitrary parameter text into an effect feature (the first byte picks the
// class): each input must end in the reader's error or in values whose written text
// reads back into the same text.
#include "shaders/EffectFeatureParameters.h"
#include "shaders/EffectFeatureRegistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view name = Renderer::kEffectFeatureNames[data[0] % Renderer::kEffectFeatureNames.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto& registry = Renderer::GetEffectFeatureRegistry();
    const auto feature = Renderer::FindEffectFeature(registry, name);
    try {
        Renderer::ReadEffectFeatureParameters(*feature, text);
    } catch (const std::exception&) {
        return 0;
    }
    const std::string written = Renderer::WriteEffectFeatureParameters(*feature);
    const auto again = Renderer::FindEffectFeature(registry, name);
    try {
        Renderer::ReadEffectFeatureParameters(*again, written);
    } catch (const std::exception&) {
        std::abort();
    }
    if (Renderer::WriteEffectFeatureParameters(*again) != written) std::abort();
    return 0;
}
