// Materials: the ".mat" reader, device data, slots and how a material applies itself.
#include "renderer/Material.h"

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "file/Exceptions.h"

#include <algorithm>

namespace Materials {

namespace {

// Loads ".mat" text into a Material and ties materials to the slots of draw calls. ReadMaterial
// fills paths, modes and effect features; CreateDeviceData later turns the paths into texture
// parameters, which Apply writes to the context. Slots and materials point at each other:
// MaterialSlot::Set is the one place that calls AttachTo and DetachFrom, and these also add and
// remove the features' fragment sets on the slot's owner. The shared effect finder must be
// installed before a material that names an effect is read.
EffectFeatureFinder& Finder()
{
    static EffectFeatureFinder finder;
    return finder;
}

// Only these materials draw the minimap's markers.
constexpr std::wstring_view kMapMarkers[] = {
    L"Art/Textures/Misc/mapc.mat",
    L"Art/Textures/Misc/map_areatransitionc.mat",
    L"Art/Textures/Misc/map_waypointc.mat",
    L"Art/Textures/Misc/map_questc.mat",
};

// The parts are streamed into the exception in order, so text and numbers can be mixed. Because it
// never returns, callers can use a value straight after the check that guards it.
template <class... Parts> [[noreturn]] void Fail(const std::wstring& path, const Parts&... parts)
{
    Resource::Exception error(path);
    (error << ... << parts);
    throw error;
}

// Version 2 files list their source textures with "Art/" before every entry.
std::wstring StripSourcePrefixes(std::wstring text)
{
    // The first four characters go without being looked at, so the text must begin with the
    // prefix. "Art/a.tga;Art/b.tga" becomes "a.tga;Art/b.tga" here, and the loop then finds the
    // ";" at 5 and erases four characters from 6, giving "a.tga;b.tga".
    text.erase(0, std::min<size_t>(4, text.size()));
    for (size_t at = text.find(L";Art/"); at != std::wstring::npos; at = text.find(L";Art/", at + 1))
        text.erase(at + 1, 4);
    return text;
}

Renderer::TextureParameter MakeTexture(const Material& material, const std::wstring& path,
                                       const TextureGetter& getTexture, bool colour)
{
    Renderer::TextureParameter parameter;
    parameter.texture = getTexture(path);
    // The sampler is a snapshot of the material's modes: changing them later has no effect on this
    // parameter until CreateDeviceData runs again.
    parameter.sampler.addressU = static_cast<uint32_t>(material.addressU);
    parameter.sampler.addressV = static_cast<uint32_t>(material.addressV);
    parameter.sampler.filter = static_cast<uint32_t>(material.filter);
    // Only colour textures are decoded from sRGB; normal and gloss texels are plain numbers that
    // the decoding would bend.
    parameter.sampler.srgb = colour;
    return parameter;
}

}  // namespace

void SetEffectFeatureFinder(EffectFeatureFinder finder) { Finder() = std::move(finder); }
const EffectFeatureFinder& GetEffectFeatureFinder() { return Finder(); }

// The exponent set here holds for a file without a SpecularExponent line.
Material::Material(std::wstring path_) : path(std::move(path_)) { specularExponent.value = 5.0f; }

// Walks a copy of the list because each Set(nullptr) comes back through DetachFrom, which shrinks
// and reorders users. The effect features are still alive at this point, so their fragment sets
// can be taken off the owners.
Material::~Material()
{
    // A slot outliving its material must not point at it.
    for (MaterialSlot* slot : std::vector<MaterialSlot*>(users)) slot->Set(nullptr);
}

void Material::Apply(Renderer::DrawContext& context, Renderer::ShaderParameterId id) const
{
    // Up to three textures of each kind, interleaved; further entries are never bound.
    for (size_t i = 0; i < 3; ++i) {
        // Colour textures take id + 1 to id + 3 and normal or gloss textures id + 6 to id + 8, so
        // entry 1 of each goes to id + 2 and id + 7. Nothing is written for an entry that isn't
        // there.
        if (i < colourTextures.size()) colourTextures[i].Apply(context, id + 1 + int32_t(i));
        if (i < normalGlossTextures.size()) normalGlossTextures[i].Apply(context, id + 6 + int32_t(i));
    }
    glossMapEnabled.Apply(context, id + 5);
    normalMappingEnabled.Apply(context, id + 4);
    specularExponent.Apply(context, id + 9);
    tiled.Apply(context, id + 10);
}

void Material::AttachTo(MaterialSlot& slot)
{
    // Taken before the push, so the size is the index the slot is about to get; DetachFrom relies
    // on it.
    slot.userIndex_ = users.size();
    users.push_back(&slot);
    // A slot without an owner is still listed, so the destructor can clear it, but it has nowhere
    // to put fragment sets. The owner and the feature list must stay the same until the slot
    // detaches, or the sets added and removed won't match.
    if (slot.owner == nullptr) return;
    for (const auto& feature : effectFeatures) slot.owner->AddFragmentSet(*feature);
}

void Material::DetachFrom(MaterialSlot& slot)
{
    if (slot.owner != nullptr)
        for (const auto& feature : effectFeatures) slot.owner->RemoveFragmentSet(*feature);
    // The last user takes the leaving one's place: nothing reads the users in order, and an
    // area's thousands of slots detaching one by one would otherwise move the rest each time.
    const size_t at = slot.userIndex_;
    // Guards against an index that doesn't lead back to this slot, which would otherwise throw out
    // another one.
    if (at >= users.size() || users[at] != &slot) return;
    // With users A, B, C and A leaving, C moves to place 0, has its index set to 0, and the old
    // end is dropped. If the slot is itself the last one, it is copied onto itself and then
    // popped.
    users[at] = users.back();
    users[at]->userIndex_ = at;
    users.pop_back();
}

int Material::EffectiveBlendMode() const
{
    // Features stand in the order of the file's Effect lines, so the earlier line wins when two
    // force a mode.
    for (const auto& feature : effectFeatures)
        if (feature->GetFragmentSet().hasForcedBlend) return feature->GetFragmentSet().forcedBlendMode;
    return blendMode;
}

void Material::CreateDeviceData(const TextureGetter& getTexture)
{
    // Emptied first so that a second call, such as after ReleaseDeviceData, replaces the entries
    // and doesn't add to them.
    colourTextures.clear();
    normalGlossTextures.clear();
    for (const std::wstring& texture : colourTexturePaths)
        colourTextures.push_back(MakeTexture(*this, texture, getTexture, true));
    // One kind of texture fills the normal and gloss places: the combined one, else specular, else
    // normal. ReadMaterial rejects files that mix them, so the order only matters for a material
    // filled some other way.
    if (!normalSpecularTexturePaths.empty()) {
        for (const std::wstring& texture : normalSpecularTexturePaths)
            normalGlossTextures.push_back(MakeTexture(*this, texture, getTexture, false));
        normalMappingEnabled.value = 1;
        glossMapEnabled.value = 1;
    } else if (!specularTexturePaths.empty()) {
        // A specular texture alone is bound but enables neither flag, as materials have
        // always been drawn.
        for (const std::wstring& texture : specularTexturePaths)
            normalGlossTextures.push_back(MakeTexture(*this, texture, getTexture, false));
    } else if (!normalTexturePaths.empty()) {
        for (const std::wstring& texture : normalTexturePaths) {
            normalGlossTextures.push_back(MakeTexture(*this, texture, getTexture, false));
            // The third normal texture wraps along V whatever the material says. With AddressV
            // Clamp the first two clamp and the third wraps; its U mode is left alone.
            if (normalGlossTextures.size() == 3) normalGlossTextures.back().sampler.addressV = Platform::D3DTADDRESS_WRAP;
        }
        normalMappingEnabled.value = 1;
        // Plain normal textures carry no gloss, so only normal mapping is switched on.
        glossMapEnabled.value = 0;
    } else {
        normalMappingEnabled.value = 0;
        glossMapEnabled.value = 0;
    }
}

void Material::ReleaseDeviceData()
{
    // The entries keep their samplers and their number, so Apply still visits them with an empty
    // texture until CreateDeviceData rebuilds the lists.
    for (Renderer::TextureParameter& texture : colourTextures) texture.texture = {};
    for (Renderer::TextureParameter& texture : normalGlossTextures) texture.texture = {};
}

void ReadMaterial(const std::wstring& path, Material& material)
{
    std::unique_ptr<File::FileStream> stream;
    // A missing file is caught only to be reported by the check below, with the same message as a
    // stream that can't be read. Other exceptions pass through.
    try {
        stream = File::OpenFileStream(path);
    } catch (const File::FileNotFound&) {
    }
    if (!stream || !stream->good())
        Fail(path, L"Error: Unexpected End of File or file \"", path, L"\" wasn't found. Expected texture type tag.");
    ReadMaterial(*stream, path, material);
}

void ReadMaterial(std::wistream& in, const std::wstring& path, Material& material)
{
    std::wstring word;
    if (!(in >> word) || word != L"Version") Fail(path, L"Expected version");
    unsigned version = 0;
    in >> version;
    // A version that isn't a number fails the stream and leaves 0, so the message then says "but
    // got 0".
    if (!in || (version != 2 && version != 3)) Fail(path, L"Expected version 2 or 3 but got ", version);

    // Checks that the file exists while reading, so a bad path is reported with the material's
    // name and not later when textures load. A repeated key adds another entry, in file order.
    const auto readTexture = [&](std::vector<std::wstring>& into) {
        std::wstring texture;
        Utility::ReadQuotedString(in, texture);
        if (!File::FileExists(texture, File::ProcessPack())) Fail(path, L"Error: File does not exist: ", texture);
        into.push_back(texture);
    };

    std::wstring key;
    // Keys may come in any order. AlphaBlend and BlendMode write the same field, so the later line
    // wins.
    while (in >> key) {
        if (key == L"AlphaBlend") {
            material.blendMode = 5;
        } else if (key == L"BlendMode") {
            std::wstring name;
            in >> name;
            // Stays -1 when no mode has the name, which is how an unknown one is noticed.
            int mode = -1;
            for (int m = 0; m < Renderer::kBlendModes; ++m)
                if (Utility::WidenString(Renderer::BlendModeFileName(m)) == name) mode = m;
            if (mode < 0) Fail(path, L"Error: Invalid blend mode");
            material.blendMode = mode;
        } else if (key == L"ShaderType") {
            if (!Utility::ReadQuotedString(in, material.shaderType)) Fail(path, L"Error: Couldn't extract shader type");
        } else if (key == L"Tiled") {
            material.tiled.value = 1;
        } else if (key == L"ColourTexture") {
            readTexture(material.colourTexturePaths);
        } else if (key == L"NormalTexture") {
            readTexture(material.normalTexturePaths);
        } else if (key == L"SpecularTexture") {
            readTexture(material.specularTexturePaths);
        } else if (key == L"NormalSpecularTexture") {
            readTexture(material.normalSpecularTexturePaths);
        } else if (key == L"SpecularExponent") {
            in >> material.specularExponent.value;
        } else if (key == L"FormatOverride") {
            in >> material.formatOverride;
        } else if (key == L"MinimapColour") {
            if (!(in >> material.minimapColour >> material.minimapColourFactor))
                Fail(path, L"Error: Unable to read MinimapColour line");
        } else if (key == L"SourceTextures") {
            Utility::ReadQuotedString(in, material.sourceTextures);
            // Only version 2 text carries the prefixes; version 3 text is kept as read.
            if (version == 2 && !material.sourceTextures.empty())
                material.sourceTextures = StripSourcePrefixes(material.sourceTextures);
        } else if (key == L"Effect") {
            std::string name;
            std::string parameters;
            Utility::ReadQuotedString(in, name);
            Utility::ReadQuotedString(in, parameters);
            std::unique_ptr<EffectFeature> feature;
            // With no finder installed the feature stays null, so the file fails with the same
            // message as for an unknown effect name.
            if (Finder()) feature = Finder()(name, parameters);
            if (!feature) Fail(path, L"Error: ", Utility::WidenString(name), L" effect does not exist.");
            material.effectFeatures.push_back(std::move(feature));
        } else if (key.starts_with(L"Address")) {
            std::wstring name;
            in >> name;
            const auto found = std::find(kAddressModeNames.begin(), kAddressModeNames.end(), name);
            if (found == kAddressModeNames.end()) Fail(path, L"Error: Unrecognised address mode: ", name);
            // The position in the name table is the Direct3D value: "Clamp" is at 3, which is
            // D3DTADDRESS_CLAMP. Reordering the table would change how textures are sampled.
            const auto mode = static_cast<int32_t>(found - kAddressModeNames.begin());
            // The axis is the key's last letter, so "AddressW" gets past the prefix test and fails
            // here.
            if (key.back() == L'U')
                material.addressU = mode;
            else if (key.back() == L'V')
                material.addressV = mode;
            else
                Fail(path, L"Error: Unrecognised addressing axis. ", key);
        } else if (key.starts_with(L"RoofSection")) {
            material.roofSection = true;
        } else {
            // Flag keys take no value: in "Tiled 1" the "1" is read as the next key and ends up
            // here.
            Fail(path, L"Error: Unexpected token ", key, L".");
        }
    }

    // Checked after the loop because the keys can come in any order. Afterwards at most one of the
    // three lists has entries.
    if (!material.normalTexturePaths.empty() && !material.specularTexturePaths.empty())
        Fail(path, L"Error SpecularTexture and NormalTexture specified seperately");
    if (!material.normalSpecularTexturePaths.empty() &&
        (!material.normalTexturePaths.empty() || !material.specularTexturePaths.empty()))
        Fail(path, L"Error NormalSpecularTexture specified at the same time as SpecularTexture or NormalTexture");
    // An exact comparison with the material's own path, so different case or slashes make it an
    // ordinary material.
    material.mapMarker = std::find(std::begin(kMapMarkers), std::end(kMapMarkers), material.path) != std::end(kMapMarkers);
}

MaterialSlot::~MaterialSlot() { Set(nullptr); }

void MaterialSlot::Set(Material* material)
{
    // Setting the same material again must not remove and re-add its fragment sets or move the
    // slot in the user list.
    if (material_ == material) return;
    // The old material goes first, while userIndex_ still refers to its list; AttachTo overwrites
    // that index.
    if (material_ != nullptr) material_->DetachFrom(*this);
    material_ = material;
    parameter = material;
    if (material_ != nullptr) material_->AttachTo(*this);
}

Material* MaterialOf(const Resource::ResourceHandle& handle)
{
    // A null resource or one of another type gives null. The pointer isn't counted, so it is good
    // only while the resource lives.
    auto* resource = dynamic_cast<MaterialResource*>(handle.Get());
    return resource != nullptr ? &resource->material : nullptr;
}

// The path is copied to the base and the material because the body still needs it. A read error
// leaves the constructor, so no half-read resource exists. Textures aren't loaded here; that takes
// a call to CreateDeviceData.
MaterialResource::MaterialResource(std::wstring path, Resource::ResourceManager* manager)
    : LoadedResource(path, manager), material(path)
{
    ReadMaterial(path, material);
}

}  // namespace Materials
