// Materials: how one surface is shaded (its textures and their sampling, blend mode,
// specular exponent, effect features) and the facts other code reads of it (minimap
// colour, roof section, map marker), read from wide-text ".mat" files and bound to
// draw calls through material slots.
#pragma once

#include "Resource/ResourceManager.h"
#include "Resource/TextureResource.h"
#include "renderer/DrawCall.h"
#include "renderer/ShaderParameter.h"
#include "shaders/EffectFeature.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Materials {

using Renderer::EffectFeature;

// The texture address modes by their file names; the value is the position.
constexpr std::array<std::wstring_view, 6> kAddressModeNames = {L"invalid", L"Wrap",   L"Mirror",
                                                                 L"Clamp",   L"Border", L"MirrorOnce"};

// Makes a feature of a registered name configured from its parameter text, or null when
// no feature has that name. The caller owns the feature.
using EffectFeatureFinder =
    std::function<std::unique_ptr<EffectFeature>(const std::string& name, const std::string& parameters)>;
// The effect finder ReadMaterial uses: a material naming an effect fails while none is
// installed. The shader system installs the registry's lookup at start-up.
void SetEffectFeatureFinder(EffectFeatureFinder finder);
const EffectFeatureFinder& GetEffectFeatureFinder();

// A counted texture of the graphics resource manager by path.
using TextureGetter = std::function<Resource::Handle<Resource::TextureResource>(const std::wstring& path)>;

class MaterialSlot;

// A shader parameter that also knows the slots that refer to it.
class MaterialBase : public Renderer::ShaderParameter {
public:
    std::vector<MaterialSlot*> users;
};

class Material : public MaterialBase {
public:
    explicit Material(std::wstring path);
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Writes its textures, flags, exponent and tiling at eleven ids from `id` on.
    void Apply(Renderer::DrawContext& context, Renderer::ShaderParameterId id) const override;

    void AttachTo(MaterialSlot& slot);
    void DetachFrom(MaterialSlot& slot);
    // The forced blend mode of the first feature whose set forces one, else its own.
    int EffectiveBlendMode() const;

    // Loads the textures into the parameter arrays and sets the two flags.
    void CreateDeviceData(const TextureGetter& getTexture);
    // Lets go of every texture; the parameters stay.
    void ReleaseDeviceData();

    std::wstring path;
    std::vector<Renderer::TextureParameter> colourTextures;
    std::vector<std::wstring> colourTexturePaths;
    std::vector<std::wstring> normalTexturePaths;
    std::vector<std::wstring> specularTexturePaths;
    std::vector<Renderer::TextureParameter> normalGlossTextures;
    std::vector<std::wstring> normalSpecularTexturePaths;
    Renderer::BoolParameter tiled;
    Renderer::BoolParameter normalMappingEnabled;
    Renderer::BoolParameter glossMapEnabled;
    Renderer::FloatParameter specularExponent;
    int32_t blendMode = 1;
    std::vector<std::unique_ptr<EffectFeature>> effectFeatures;
    int32_t formatOverride = 0;
    int32_t addressU = Platform::D3DTADDRESS_WRAP;
    int32_t addressV = Platform::D3DTADDRESS_WRAP;
    int32_t filter = 3;
    std::wstring sourceTextures;
    std::wstring shaderType;
    uint32_t minimapColour = 0xFFFFFFFF;
    float minimapColourFactor = 1.0f;
    bool mapMarker = false;
    bool roofSection = false;
};

// Reads the file into a material made with the defaults; every error is a
// Resource::Exception named by the path.
void ReadMaterial(const std::wstring& path, Material& material);
// The same over text already open.
void ReadMaterial(std::wistream& in, const std::wstring& path, Material& material);

// A draw call's slot holding its material (none when empty).
class MaterialSlot : public Renderer::ParameterSlot {
public:
    explicit MaterialSlot(Renderer::ShaderParameterId id) : ParameterSlot(id) {}
    ~MaterialSlot() override;
    // Detaches from the material it holds, then holds and attaches to the new one
    // (null leaves it empty).
    void Set(Material* material);
    Material* Get() const { return material_; }

private:
    friend class Material;
    Material* material_ = nullptr;
    size_t userIndex_ = 0;  // where it stands in its material's users
};

// The shared resource of a material file: the record, then the material read when it
// is made.
class MaterialResource : public Resource::LoadedResource {
public:
    MaterialResource(std::wstring path, Resource::ResourceManager* manager);
    Material material;
};

}  // namespace Materials

namespace Materials {

// The material of a handle that holds a material resource, else null.
Material* MaterialOf(const Resource::ResourceHandle& handle);

// A counted material resource of the graphics resource manager by path.
using MaterialGetter = std::function<Resource::Handle<MaterialResource>(const std::wstring& path)>;

}  // namespace Materials
