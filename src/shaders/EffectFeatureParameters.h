// The parameter text of effect features: each class lists constant descriptors of its
// editable parameters, and the text holds their values in that order, read and
// written through the descriptors.
#pragma once

#include "Resource/TextureResource.h"
#include "renderer/Material.h"

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace Materials {
class MaterialResource;
}

namespace Renderer {

class EffectFeature;
class ParameterSlot;

enum class DescriptorKind : uint8_t { Float, Vector2, Colour, Vector4, Texture, Material };

// One editable parameter of a feature class. Labels and ranges serve interactive
// editing only: reading and writing ignore them, and values outside a range are kept.
struct ParameterDescriptor {
    DescriptorKind kind;
    // The slot the descriptor addresses in a feature of its class.
    ParameterSlot& (*slot)(EffectFeature& feature);
    std::array<const wchar_t*, 4> labels{};
    std::array<float, 4> minima{};
    std::array<float, 4> maxima{};
    // Material kind: the name of the feature's material, which the slot draws from.
    std::wstring& (*material)(EffectFeature& feature) = nullptr;
    // Material kind: looks up the material of a path and binds the feature to it.
    void (*setMaterial)(EffectFeature& feature, const std::wstring& path) = nullptr;

    ParameterSlot& Slot(EffectFeature& feature) const { return slot(feature); }
    // Numbers the kind reads and writes (0 for names).
    int ValueCount() const;
    // Throws std::runtime_error on a missing or malformed value; values read before
    // the failure stay set.
    void Read(EffectFeature& feature, std::istream& in) const;
    void Write(EffectFeature& feature, std::ostream& out) const;
};

// Reads the values of every descriptor of the feature's class, in order, from one
// stream over the text; what follows the last one is ignored.
void ReadEffectFeatureParameters(EffectFeature& feature, std::string_view text);
// The values of every descriptor, each followed by a space.
std::string WriteEffectFeatureParameters(EffectFeature& feature);

// The texture a feature's parameter text names: through the installed getter (the one
// the materials use, so that the device loads it), else shared by path in the default
// resource manager.
Resource::Handle<Resource::TextureResource> EffectFeatureTexture(const std::wstring& path);
// Installs the getter (an empty one restores the default manager).
void SetEffectFeatureTextureGetter(Materials::TextureGetter getTexture);
// The material a feature's parameter text names, shared the same way: through the
// installed getter (the material cache, whose device event loads the material's
// textures), else by path in the default resource manager; a file that fails to read
// throws its reader's error (Resource::Exception).
Resource::Handle<Materials::MaterialResource> EffectFeatureMaterial(const std::wstring& path);
// Installs the getter (an empty one restores the default manager).
void SetEffectFeatureMaterialGetter(Materials::MaterialGetter getMaterial);

}  // namespace Renderer
