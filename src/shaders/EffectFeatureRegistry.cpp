// The effect feature registry.
#include "shaders/EffectFeatureRegistry.h"

#include "Resource/Exception.h"

namespace Renderer {

EffectFeatureRegistry BuildEffectFeatureRegistry()
{
    EffectFeatureRegistry registry;
    for (std::string_view name : kEffectFeatureNames) {
        // Until the feature classes exist a registered name cannot make its feature;
        // saying so keeps content that names one from passing for content whose
        // feature is missing.
        registry.emplace(name, [name]() -> std::unique_ptr<EffectFeature> {
            Resource::Exception error;
            error << "Effect feature " << std::string(name).c_str() << " is not available yet";
            throw error;
        });
    }
    return registry;
}

const EffectFeatureRegistry& GetEffectFeatureRegistry()
{
    static const EffectFeatureRegistry registry = BuildEffectFeatureRegistry();
    return registry;
}

std::unique_ptr<EffectFeature> FindEffectFeature(const EffectFeatureRegistry& registry, std::string_view name)
{
    const auto found = registry.find(std::string(name));
    if (found == registry.end()) return nullptr;
    return found->second();
}

}  // namespace Renderer
