// The ".pet" reader: a count of emitters, then each emitter's keys between braces, its
// optional groups recognised by their first token in one fixed order.
#include "animation/ParticleEffect.h"

#include "Resource/Exception.h"
#include "animation/GraphicsResources.h"
#include "app/Strings.h"
#include "file/FileAccess.h"

#include <cstring>
#include <ios>

namespace Animation {

namespace {

// Parses particle effect text into templates and wraps them in a shared resource.
// ReadParticleEffect reads the count and calls ReadParticleTemplate for each emitter, which works
// with one token of look-ahead: an optional group that matches consumes its values and fetches the
// next token, and one that does not match leaves the token for the next test. The small readers
// throw as soon as something does not fit. Those errors carry no file name, and ReadParticleEffect
// adds the path and emitter number on the way out.
constexpr const char* kEmitterNames[] = {"PointEmitter",          "LineEmitter",     "SphereEmitter",
                                         "CircleEmitter",         "AxisAlignedBoxEmitter", "CylinderEmitter",
                                         "CameraFrustumPlaneEmitter"};
constexpr const char* kBlendNames[] = {"AlphaTest", "AlphaBlend", "AdditiveBlend", "Multiplicitive", "Subtractive"};
constexpr const char* kFaceNames[] = {"FaceCamera", "XYLock", "ZLock"};

// The exception is left without a name on purpose of the catch in ReadParticleEffect, which takes
// an empty name as the sign that the path still has to be added.
[[noreturn]] void Fail(std::wstring_view text)
{
    Resource::Exception error;
    error << text;
    throw error;
}

[[noreturn]] void Unreadable()
{
    Fail(L"Unable to load particle template.");
}

// The match is exact, including case. Callers cast the index straight to an enum, so each table
// must keep the order of its enum's values.
template <size_t N> int Lookup(const char* const (&names)[N], const std::wstring& token)
{
    for (size_t i = 0; i < N; ++i) {
        const char* name = names[i];
        if (token.size() == std::strlen(name) && std::equal(token.begin(), token.end(), name)) return int(i);
    }
    return -1;
}

std::wstring Token(std::wistream& in)
{
    std::wstring token;
    if (!Utility::ReadToken(in, token)) Unreadable();
    return token;
}

void Key(std::wistream& in, std::wstring_view key)
{
    if (Token(in) != key) Unreadable();
}

float Float(std::wistream& in)
{
    float value = 0;
    if (!(in >> value)) Unreadable();
    return value;
}

bool Bool(std::wistream& in)
{
    bool value = false;
    if (!(in >> value)) Unreadable();
    return value;
}

Curve ReadCurve(std::wistream& in)
{
    Curve curve{};
    for (float& value : curve) value = Float(in);
    return curve;
}

ColourCurve ReadColours(std::wistream& in)
{
    ColourCurve colours{};
    for (uint32_t& value : colours) {
        in >> std::hex >> value >> std::dec;
        if (!in) Unreadable();
    }
    return colours;
}

}  // namespace

// The unsigned comparison also catches negative values, so anything outside the table gives null.
const char* EmitterTypeName(EmitterType type)
{
    return uint32_t(type) < std::size(kEmitterNames) ? kEmitterNames[uint32_t(type)] : nullptr;
}

const char* BlendTypeName(BlendType type)
{
    return uint32_t(type) < std::size(kBlendNames) ? kBlendNames[uint32_t(type)] : nullptr;
}

// Expects the stream just past the opening brace and leaves it before the closing one. A throw can
// leave `out` partly filled, so the caller reads into a fresh template and keeps it only on
// success.
void ReadParticleTemplate(std::wistream& in, ParticleTemplate& out, const ParticleTextureGetter& getTexture)
{
    std::wstring token;
    if (!Utility::ReadToken(in, token)) Fail(L"Emitter type incorrect. Found ");
    const int type = Lookup(kEmitterNames, token);
    if (type < 0) Fail(L"Emitter type incorrect. Found " + token);
    out.emitterType = EmitterType(type);

    // The texture path, quoted, spaces included.
    Utility::SkipToToken(in);
    if (!in || in.get() != L'"') Unreadable();
    std::wstring path;
    for (;;) {
        const std::wistream::int_type c = in.get();
        // Without this test an unclosed quote would keep appending characters forever.
        if (c == std::wistream::traits_type::eof()) Unreadable();
        if (c == L'"') break;
        path.push_back(wchar_t(c));
    }
    out.texturePath = path;

    token = Token(in);
    out.blendType = BlendType::AlphaBlend;
    if (token == L"blend_type") {
        const std::wstring name = Token(in);
        const int blend = Lookup(kBlendNames, name);
        if (blend < 0) Fail(L"Blend type incorrect. Found " + name);
        out.blendType = BlendType(blend);
        token = Token(in);
    }
    // The values of this group are dropped, and the token after it is tested again below. A second
    // rotation_locked group can therefore still set the real values; otherwise the defaults apply.
    if (token == L"lock_flat") {
        // An older layout: read and let go.
        Bool(in);
        Key(in, L"rotation_locked");
        Bool(in);
        Key(in, L"stretch");
        ReadCurve(in);
        Key(in, L"stretch_variance");
        Float(in);
        token = Token(in);
    }
    if (token == L"rotation_locked") {
        out.rotationLocked = Bool(in);
        Key(in, L"stretch");
        out.stretch = ReadCurve(in);
        Key(in, L"stretch_variance");
        out.stretchVariance = Float(in);
        token = Token(in);
    } else {
        out.rotationLocked = false;
        // A stretch of 1 at every point with no variance is what a template gets when it has no
        // such group.
        out.stretch.fill(1.0f);
        out.stretchVariance = 0;
    }
    out.faceType = FaceType::FaceCamera;
    if (token == L"face_type") {
        const int face = Lookup(kFaceNames, Token(in));
        if (face < 0) Fail(L"Face type incorrect");
        out.faceType = FaceType(face);
        token = Token(in);
    }
    out.particleOffset = {0, 0};
    if (token == L"particle_offset") {
        out.particleOffset[0] = Float(in);
        out.particleOffset[1] = Float(in);
        token = Token(in);
    }
    out.isLockedToParent = false;
    if (token == L"is_locked_to_parent") {
        out.isLockedToParent = Bool(in);
        token = Token(in);
    }
    // The first required key, and the place where a misplaced optional group fails: a face_type
    // written after particle_offset matches none of the later tests and ends here.
    if (token != L"scatter_cone_size") Unreadable();
    out.scatterConeSize = Float(in);
    Key(in, L"particle_duration");
    out.particleDuration = Float(in);
    token = Token(in);
    // The token was read without checking it, so when it is not is_infinite it counts as the key
    // of a single rate. A rate of 20 then fills every point of the curve, and isInfinite keeps the
    // value it had.
    if (token == L"is_infinite") {
        out.isInfinite = Bool(in);
        Key(in, L"particles_per_second");
        out.particlesPerSecond = ReadCurve(in);
    } else {
        // A single rate under any key.
        out.particlesPerSecond.fill(Float(in));
    }
    Key(in, L"opacity");
    out.opacity = ReadCurve(in);
    Key(in, L"velocity_along");
    out.velocityAlong = ReadCurve(in);
    Key(in, L"velocity_along_variance");
    out.velocityAlongVariance = Float(in);
    Key(in, L"velocity_up");
    out.velocityUp = ReadCurve(in);
    Key(in, L"velocity_up_variance");
    out.velocityUpVariance = Float(in);
    Key(in, L"scale");
    out.scale = ReadCurve(in);
    Key(in, L"scale_variance");
    out.scaleVariance = Float(in);
    Key(in, L"rotation_speed");
    out.rotationSpeed = ReadCurve(in);
    Key(in, L"rotation_speed_variance");
    out.rotationSpeedVariance = Float(in);
    Key(in, L"emitter_duration");
    out.emitterDuration = Float(in);
    Key(in, L"colour");
    out.colour = ReadColours(in);

    // A duration of zero stands for an endless emitter and overrides what was read above:
    // is_infinite 0 with emitter_duration 0 gives an infinite emitter of duration 1.
    if (out.emitterDuration == 0.0f) {
        out.isInfinite = true;
        out.emitterDuration = 1.0f;
    }
    // Fetched last, so a template that fails to parse does not ask for its texture.
    if (!out.texturePath.empty() && getTexture) out.texture = getTexture(out.texturePath);
}

std::vector<ParticleTemplate> ReadParticleEffect(std::wistream& in, const std::wstring& path,
                                                 const ParticleTextureGetter& getTexture)
{
    uint32_t count = 0;
    if (!(in >> count)) Resource::FailFile(path, L"Couldn't read number of emitters");
    // Grown as the emitters read, so a huge count in a short file costs nothing.
    std::vector<ParticleTemplate> templates;
    for (uint32_t i = 0; i < count; ++i) {
        try {
            std::wstring brace;
            Utility::ReadToken(in, brace);
            ParticleTemplate read;
            ReadParticleTemplate(in, read, getTexture);
            Utility::ReadToken(in, brace);
            templates.push_back(std::move(read));
        } catch (Resource::Exception& error) {
            // An error that already has a name, such as one raised while getting a texture, keeps
            // it and only gains the emitter number. Numbers start at 0, so a fault in the third
            // emitter is reported as emitter 2.
            if (error.Name().empty()) {
                Resource::Exception named(path);
                named << error.Details() << L" While loading emitter " << i;
                throw named;
            }
            error << L" While loading emitter " << i;
            throw;
        }
    }
    return templates;
}

ParticleEffect::ParticleEffect(std::wstring path, Resource::ResourceManager* manager,
                               std::vector<ParticleTemplate> templates)
    : LoadedResource(std::move(path), manager), templates_(std::move(templates))
{
}

std::unique_ptr<ParticleEffect> LoadParticleEffect(const std::wstring& path, Resource::ResourceManager* manager)
{
    // The temporary stream lives until the end of this statement, which covers the whole load.
    return LoadParticleEffect(*File::OpenFileStream(path), path, manager);
}

std::unique_ptr<ParticleEffect> LoadParticleEffect(std::wistream& in, const std::wstring& path,
                                                   Resource::ResourceManager* manager)
{
    auto templates = ReadParticleEffect(in, path, [](const std::wstring& texture) { return GetTexture(texture); });
    return std::make_unique<ParticleEffect>(path, manager, std::move(templates));
}

Resource::Handle<ParticleEffect> GetParticleEffect(const std::wstring& path)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    // The loader captures its variables by reference, so it is valid only while this call runs.
    return Resource::GetOrLoad<ParticleEffect>(manager, path, [&] { return LoadParticleEffect(path, &manager); });
}

}  // namespace Animation
