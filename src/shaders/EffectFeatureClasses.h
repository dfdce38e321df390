// The effect feature classes: the 36 the registry creates by name and the outline
// pair every animated object builds for itself. Each class shares one fragment set
// among its instances; a class with parameters carries them as slots of its own with
// a constant list of descriptors for its parameter text.
#pragma once

#include "renderer/DrawCall.h"
#include "renderer/Material.h"
#include "shaders/EffectFeature.h"
#include "shaders/EffectFeatureParameters.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Renderer {

// The set of the class of that name (a registered name, "Outline" or "Outlined"),
// built on first use and kept until process exit; null for any other name.
const FragmentSet* EffectFeatureSet(std::string_view name);

// A new feature of the registered class of that name; null for any other name.
std::unique_ptr<EffectFeature> MakeEffectFeature(std::string_view name);

// The base of the classes with parameters: their descriptor list.
class DescribedFeature : public EffectFeature {
public:
    const ParameterDescriptor* ParameterDescriptorsBegin() const override { return descriptors_.data(); }
    const ParameterDescriptor* ParameterDescriptorsEnd() const override
    {
        return descriptors_.data() + descriptors_.size();
    }

protected:
    DescribedFeature(std::string_view name, std::span<const ParameterDescriptor> descriptors);

private:
    std::span<const ParameterDescriptor> descriptors_;
};

// One float: "BeamGeometry", "Expand", "DarkenTex", "fesnelfade", "ExtraSpec", "RoofFade".
class FloatFeature : public DescribedFeature {
public:
    FloatFeature(std::string_view name, ShaderParameterId id, float value, bool perInstance,
                 std::span<const ParameterDescriptor> descriptors);
    // For "RoofFade" only.
    void MarkRoof() { roof_ = true; }
    EmbeddedSlot<FloatParameter> value;
};

// One per-instance vector: "ScaleUV", "ScaleMoveUV", "Muddle", "HeightFade", "ambient", "Outline".
class VectorFeature : public DescribedFeature {
public:
    VectorFeature(std::string_view name, ShaderParameterId id, Platform::D3DXVECTOR4 value,
                  std::span<const ParameterDescriptor> descriptors);
    EmbeddedSlot<VectorParameter> value;
};

// A texture and its per-instance strength: "MultiplyTex", "ScreenTex".
class TextureScalarFeature : public DescribedFeature {
public:
    TextureScalarFeature(std::string_view name, ShaderParameterId textureId, ShaderParameterId scalarId,
                         std::span<const ParameterDescriptor> descriptors);
    EmbeddedSlot<TextureParameter> texture;
    EmbeddedSlot<FloatParameter> scalar;
};

class FlipbookFeature : public DescribedFeature {
public:
    FlipbookFeature();
    EmbeddedSlot<FloatParameter> count;
    EmbeddedSlot<FloatParameter> speed;
};

class SurfaceWaterFeature : public DescribedFeature {
public:
    SurfaceWaterFeature();
    EmbeddedSlot<TextureParameter> texture;
    EmbeddedSlot<VectorParameter> specular;
    EmbeddedSlot<VectorParameter> textureProperties;
};

// Stands in for the material of the draw calls it is attached to: its set masks their
// own material slot and its slot under the same id takes the place. The material's own
// effect features go to the draw calls through the feature's users.
class ChangeMatFeature : public DescribedFeature {
public:
    ChangeMatFeature();
    ~ChangeMatFeature() override;
    // Holds the material of the path (shared by path in the default resource manager)
    // and attaches the slot to it in place of the previous one; a material that fails
    // to read throws its reader's error and leaves the feature as it was.
    void SetMaterial(const std::wstring& path);

    // Declared before the slot: the slot lets go of the material before the handle does.
    Resource::Handle<Materials::MaterialResource> materialResource;
    Materials::MaterialSlot material;
    std::wstring materialName;
};

// The colour an animated object is drawn in, multiplied into its surface colour: the
// object colour of the draw calls it is attached to (per instance, as a trail's).
class TintFeature : public EffectFeature {
public:
    TintFeature();
    // Red, green, blue and alpha, each clamped to 0..1 (NaN as 1).
    void SetColour(const std::array<float, 4>& rgba);
    EmbeddedSlot<ColourParameter> colour;
};

// The outline pair of an animated object: "Outlined" marks the object in the stencil,
// "Outline" draws the inflated model in its colour where the stencil is not marked.
std::unique_ptr<VectorFeature> MakeOutlineFeature();
std::unique_ptr<EffectFeature> MakeOutlinedFeature();

}  // namespace Renderer
