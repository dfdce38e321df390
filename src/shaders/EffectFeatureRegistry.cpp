// The effect feature registry.
#include "shaders/EffectFeatureRegistry.h"

#include "shaders/EffectFeatureClasses.h"

namespace Renderer {

EffectFeatureRegistry BuildEffectFeatureRegistry()
{
    EffectFeatureRegistry registry;
    for (std::string_view name : kEffectFeatureNames) {
        const FragmentSet* set = EffectFeatureSet(name);
        registry.emplace(set->name, [name]() { return MakeEffectFeature(name); });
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
