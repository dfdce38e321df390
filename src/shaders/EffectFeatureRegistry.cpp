// The effect feature registry.
#include "shaders/EffectFeatureRegistry.h"

#include "renderer/Material.h"
#include "shaders/EffectFeatureClasses.h"
#include "shaders/EffectFeatureParameters.h"

namespace Renderer {

EffectFeatureRegistry BuildEffectFeatureRegistry()
{
    EffectFeatureRegistry registry;
    for (std::string_view name : kEffectFeatureNames) {
        // Must be non-null for every listed name, since the key is taken from the set.
        const FragmentSet* set = EffectFeatureSet(name);
        // The captured view points into a string literal, so it stays valid as long as the factory
        // does.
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
    // The map's default hash takes only its key type, hence the temporary string.
    const auto found = registry.find(std::string(name));
    if (found == registry.end()) return nullptr;
    return found->second();
}

void InstallEffectFeatureFinder(Materials::TextureGetter getTexture, Materials::MaterialGetter getMaterial)
{
    // Both getters are in place before the finder, so the first feature made already resolves its
    // paths through them.
    SetEffectFeatureTextureGetter(std::move(getTexture));
    SetEffectFeatureMaterialGetter(std::move(getMaterial));
    Materials::SetEffectFeatureFinder([](const std::string& name, const std::string& parameters) {
        std::unique_ptr<EffectFeature> feature = FindEffectFeature(GetEffectFeatureRegistry(), name);
        // An unknown name returns null with its parameters unread; if reading throws, the
        // unique_ptr frees the half-configured feature.
        if (feature) ReadEffectFeatureParameters(*feature, parameters);
        return feature;
    });
}

}  // namespace Renderer
