// Particle effect files: a ".pet" file lists emitters, each read into a template that
// running effects share and never change.
#pragma once

#include "Resource/ResourceManager.h"
#include "Resource/TextureResource.h"

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace Animation {

enum class EmitterType : uint32_t {
    PointEmitter = 0,
    LineEmitter = 1,
    SphereEmitter = 2,
    CircleEmitter = 3,
    AxisAlignedBoxEmitter = 4,
    CylinderEmitter = 5,
    CameraFrustumPlaneEmitter = 6,
};
enum class BlendType : uint32_t { AlphaTest = 0, AlphaBlend = 1, AdditiveBlend = 2, Multiplicitive = 3, Subtractive = 4 };
enum class FaceType : uint32_t { FaceCamera = 0, XYLock = 1, ZLock = 2 };

// The file spellings; null for a value outside the table.
const char* EmitterTypeName(EmitterType type);
const char* BlendTypeName(BlendType type);

// Values at seven equally spaced points of a normalised span, first at its start.
using Curve = std::array<float, 7>;
// Seven 0xAARRGGBB words; the alpha byte is never used.
using ColourCurve = std::array<uint32_t, 7>;

struct ParticleTemplate {
    EmitterType emitterType = EmitterType::PointEmitter;
    BlendType blendType = BlendType::AlphaTest;
    std::wstring texturePath;
    Resource::Handle<Resource::TextureResource> texture;
    float scatterConeSize = 0;
    float particleDuration = 0;
    Curve particlesPerSecond{};
    Curve opacity{};
    Curve velocityAlong{};
    float velocityAlongVariance = 0;
    Curve velocityUp{};
    float velocityUpVariance = 0;
    Curve scale{};
    float scaleVariance = 0;
    Curve rotationSpeed{};
    float rotationSpeedVariance = 0;
    Curve stretch{};
    float stretchVariance = 0;
    float emitterDuration = 0;
    std::array<float, 2> particleOffset{};
    bool isInfinite = false;
    bool isLockedToParent = false;
    bool rotationLocked = false;
    FaceType faceType = FaceType::FaceCamera;
    ColourCurve colour{};
};

// Gives the texture of a non-empty texture path.
using ParticleTextureGetter = std::function<Resource::Handle<Resource::TextureResource>(const std::wstring&)>;

// Reads one emitter's keys (everything between its braces). Errors are unnamed
// Resource::Exceptions with the reader's messages.
void ReadParticleTemplate(std::wistream& in, ParticleTemplate& out, const ParticleTextureGetter& getTexture);

// Reads a whole file's templates in file order; errors carry the path as their name and
// " While loading emitter I" when they arose inside emitter I.
std::vector<ParticleTemplate> ReadParticleEffect(std::wistream& in, const std::wstring& path,
                                                 const ParticleTextureGetter& getTexture);

class ParticleEffect : public Resource::LoadedResource {
public:
    ParticleEffect(std::wstring path, Resource::ResourceManager* manager, std::vector<ParticleTemplate> templates);
    const std::vector<ParticleTemplate>& Templates() const { return templates_; }

private:
    std::vector<ParticleTemplate> templates_;
};

// Reads the file from the content path (textures from the graphics resource manager).
std::unique_ptr<ParticleEffect> LoadParticleEffect(const std::wstring& path, Resource::ResourceManager* manager);
// The same from a stream opened already (a file a person named), named `path`.
std::unique_ptr<ParticleEffect> LoadParticleEffect(std::wistream& in, const std::wstring& path,
                                                   Resource::ResourceManager* manager);

// The effect of that path in the default manager, read when first asked for. A missing
// file (File::FileNotFound) or a bad one is reported through the error callback and
// raised again; nothing is kept after a failure.
Resource::Handle<ParticleEffect> GetParticleEffect(const std::wstring& path);

}  // namespace Animation
