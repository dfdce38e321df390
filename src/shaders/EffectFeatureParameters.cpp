// Reading and writing effect feature parameter text.
#include "shaders/EffectFeatureParameters.h"

#include "renderer/DrawCall.h"
#include "renderer/Material.h"
#include "shaders/EffectFeature.h"

#include "Resource/Exception.h"

#include <algorithm>
#include <sstream>
#include <vector>
#include <stdexcept>

namespace Renderer {

namespace {

// Reads an apostrophe-quoted name: white space before the opening apostrophe is
// skipped, everything up to the closing one is kept; a text that ends before the
// closing apostrophe gives what was read.
std::string ReadQuotedName(std::istream& in, const char* what)
{
    // The extraction skips white space, including the space Write leaves after the previous value.
    char quote = 0;
    if (!(in >> quote) || quote != '\'')
        throw std::runtime_error(std::string("Expected single quote at start of ") + what + " name string.");
    std::string name;
    // getline fails only if it extracts nothing: '' still yields its closing apostrophe and so
    // gives an empty name, while a text ending right after the opening apostrophe throws.
    if (!std::getline(in, name, '\''))
        throw std::runtime_error(std::string("Unable to get ") + what + " name string.");
    return name;
}

// Paths are plain ASCII in content; other characters widen and narrow byte by byte.
std::wstring WidenPath(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Undoes WidenPath: the cast keeps the low byte, so each widened byte comes back unchanged even
// where char is signed. A character that needs more than a byte loses its upper bits.
std::string NarrowPath(const std::wstring& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) narrow.push_back(static_cast<char>(c));
    return narrow;
}

constexpr float Platform::D3DXVECTOR4::*kComponents[] = {&Platform::D3DXVECTOR4::x, &Platform::D3DXVECTOR4::y,
                                                         &Platform::D3DXVECTOR4::z, &Platform::D3DXVECTOR4::w};

// Component i of the float or vector the slot holds.
float& ValueComponent(ParameterSlot& slot, DescriptorKind kind, int i)
{
    // The casts are unchecked, so a descriptor's kind must match the slot it addresses: Float
    // needs a FloatParameter slot, and Vector2, Colour and Vector4 all need a VectorParameter
    // slot.
    if (kind == DescriptorKind::Float) return static_cast<EmbeddedSlot<FloatParameter>&>(slot).value.value;
    return static_cast<EmbeddedSlot<VectorParameter>&>(slot).value.value.*kComponents[i];
}

}  // namespace

// Vector2 covers x and y, and Colour x, y and z; the components beyond the count are neither read
// nor written, so they keep the value the feature already had.
int ParameterDescriptor::ValueCount() const
{
    switch (kind) {
    case DescriptorKind::Float: return 1;
    case DescriptorKind::Vector2: return 2;
    case DescriptorKind::Colour: return 3;
    case DescriptorKind::Vector4: return 4;
    default: return 0;
    }
}

void ParameterDescriptor::Read(EffectFeature& feature, std::istream& in) const
{
    ParameterSlot& target = Slot(feature);
    if (kind == DescriptorKind::Texture) {
        const std::string name = ReadQuotedName(in, "texture");
        auto& texture = static_cast<EmbeddedSlot<TextureParameter>&>(target).value.texture;
        // An empty name leaves the parameter without a texture, as a new one is.
        texture = name.empty() ? Resource::Handle<Resource::TextureResource>() : EffectFeatureTexture(WidenPath(name));
        return;
    }
    if (kind == DescriptorKind::Material) {
        const std::string name = ReadQuotedName(in, "material");
        // Unlike an empty texture name, an empty material name changes nothing: the feature keeps
        // the material it has.
        if (!name.empty()) setMaterial(feature, WidenPath(name));
        return;
    }
    const int count = ValueCount();
    // Values are collected here first, so a failure leaves this slot whole: for a Vector4, "1 2 x"
    // throws with none of the four components changed. Once one extraction fails the later ones do
    // nothing, so a single check after the loop is enough.
    float values[4] = {};
    for (int i = 0; i < count; ++i) in >> values[i];
    if (in.fail()) throw std::runtime_error("Failed to read float draw data");
    for (int i = 0; i < count; ++i) ValueComponent(target, kind, i) = values[i];
}

void ParameterDescriptor::Write(EffectFeature& feature, std::ostream& out) const
{
    ParameterSlot& target = Slot(feature);
    if (kind == DescriptorKind::Texture) {
        const auto& texture = static_cast<EmbeddedSlot<TextureParameter>&>(target).value.texture;
        // The apostrophes are written even without a texture, because Read demands a quoted name;
        // '' reads back as no texture.
        out << '\'' << (texture ? NarrowPath(texture->Path()) : std::string()) << "' ";
        return;
    }
    if (kind == DescriptorKind::Material) {
        out << '\'' << NarrowPath(material(feature)) << "' ";
        return;
    }
    // The stream's default precision applies, six significant digits: a Vector2 of 0.5 and 2 gives
    // "0.5 2 ", and 0.1234567 is written as 0.123457.
    for (int i = 0; i < ValueCount(); ++i) out << ValueComponent(target, kind, i) << ' ';
}

void ReadEffectFeatureParameters(EffectFeature& feature, std::string_view text)
{
    // The stream position carries over between descriptors: with a texture and then a float, "'a'
    // 0.5" is read up to the second apostrophe by the first and from the space on by the second.
    std::istringstream in{std::string(text)};
    for (const ParameterDescriptor* d = feature.ParameterDescriptorsBegin(); d != feature.ParameterDescriptorsEnd(); ++d)
        d->Read(feature, in);
}

std::string WriteEffectFeatureParameters(EffectFeature& feature)
{
    std::ostringstream out;
    for (const ParameterDescriptor* d = feature.ParameterDescriptorsBegin(); d != feature.ParameterDescriptorsEnd(); ++d)
        d->Write(feature, out);
    return out.str();
}

namespace {

// A function-local static is built on first call, so the getter can be installed or used during
// static initialisation too.
Materials::TextureGetter& InstalledTextureGetter()
{
    static Materials::TextureGetter getter;
    return getter;
}

Materials::MaterialGetter& InstalledMaterialGetter()
{
    static Materials::MaterialGetter getter;
    return getter;
}

}  // namespace

void SetEffectFeatureTextureGetter(Materials::TextureGetter getTexture)
{
    InstalledTextureGetter() = std::move(getTexture);
}

Resource::Handle<Resource::TextureResource> EffectFeatureTexture(const std::wstring& path)
{
    if (const Materials::TextureGetter& getter = InstalledTextureGetter()) return getter(path);
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    return Resource::GetOrLoad<Resource::TextureResource>(
        manager, path, [&] { return std::make_unique<Resource::TextureResource>(path, &manager); });
}

void SetEffectFeatureMaterialGetter(Materials::MaterialGetter getMaterial)
{
    InstalledMaterialGetter() = std::move(getMaterial);
}

Resource::Handle<Materials::MaterialResource> EffectFeatureMaterial(const std::wstring& path)
{
    // A material is registered once read, so one that changes (through others) to itself
    // would be read again without end.
    thread_local std::vector<std::wstring> reading;
    // The list holds the paths being read on this thread, outermost first. If A changes to B and B
    // to A, it holds A and B when A is asked for again, and the request fails here. Paths are
    // compared exactly as spelled.
    if (std::find(reading.begin(), reading.end(), path) != reading.end())
        Resource::FailFile(path, L"Error: the material changes to itself.");
    reading.push_back(path);
    // Pops on return and on a throw alike, so a failed read does not block later tries of the same
    // path. Nested calls have removed their own entries by then, so the last one is this call's.
    struct Done {
        std::vector<std::wstring>& list;
        ~Done() { list.pop_back(); }
    } done{reading};
    if (const Materials::MaterialGetter& getter = InstalledMaterialGetter()) return getter(path);
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    return Resource::GetOrLoad<Materials::MaterialResource>(
        manager, path, [&] { return std::make_unique<Materials::MaterialResource>(path, &manager); });
}

}  // namespace Renderer
