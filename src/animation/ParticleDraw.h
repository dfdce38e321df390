// Drawing particles: the two shared vertex buffers ("pvg" 36-byte vertices, "vpvg"
// 48-byte rotation-locked vertices) with their index buffer of 1,024 quads, the vertex
// fill that the renderer runs when it applies an emitter's stream, and the emitter's
// draw call.
#pragma once

#include "Resource/ResourceManager.h"
#include "Resource/GraphicsResourceManager.h"
#include "animation/ParticleEmitter.h"
#include "platform/DeviceResources.h"
#include "renderer/DrawCalls.h"
#include "renderer/Material.h"
#include "renderer/ShaderParameter.h"

#include <memory>

namespace Animation {

constexpr uint32_t kParticleVertexSize = 36;
constexpr uint32_t kLockedParticleVertexSize = 48;

class ParticleBuffers : public Resource::LoadedResource {
public:
    ParticleBuffers(std::wstring name, Resource::ResourceManager* manager);
    // A name beginning with "v" holds the 48-byte rotation-locked layout.
    bool Wide() const { return wide_; }
    uint32_t VertexSize() const { return wide_ ? kLockedParticleVertexSize : kParticleVertexSize; }

    // 1,024 quads of 16-bit indices a, a+1, a+2, a+1, a+3, a+2 (managed pool).
    void CreateIndexBuffer(Platform::Device& device);
    // 4,096 vertices, dynamic and write-only (default pool).
    void CreateVertexBuffer(Platform::Device& device);
    void ReleaseIndexBuffer() { indexBuffer_.Reset(); }
    void ReleaseVertexBuffer() { vertexBuffer_.Reset(); }
    Platform::IDirect3DIndexBuffer9* IndexBuffer() const { return indexBuffer_.Get(); }
    Platform::IDirect3DVertexBuffer9* VertexBuffer() const { return vertexBuffer_.Get(); }

    // In particles, 0..1024; persists across frames and only wraps.
    uint32_t writePosition = 0;

private:
    bool wide_;
    Platform::ComPtr<Platform::IDirect3DIndexBuffer9> indexBuffer_;
    Platform::ComPtr<Platform::IDirect3DVertexBuffer9> vertexBuffer_;
};

// Created: the index buffer; reset: the vertex buffer; lost: the vertex buffer goes;
// destroyed: the index buffer goes.
bool ParticleBuffersDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device);
// "pvg" or "vpvg" from the graphics resource manager, made on first use.
Resource::Handle<ParticleBuffers> GetParticleBuffers(const std::wstring& name);

// Bubble sort of the living entries of `order`, farthest from the camera first; dead
// entries keep their places.
void SortFarthestFirst(const std::vector<Particle>& particles, std::vector<uint16_t>& order,
                       const Platform::D3DXVECTOR3& camera);
// Four vertices per living particle of `order`, in order, in the layout of `wide`.
void WriteParticleVertices(uint8_t* out, bool wide, const std::vector<Particle>& particles,
                           const std::vector<uint16_t>& order, const D3DXMATRIX& drawWorld);

struct ParticleFill {
    uint32_t vertexCount = 0;  // 0: nothing drawn
    uint32_t byteOffset = 0;
    uint32_t lockFlags = 0;
};
// Sorts when asked, locks the next free part of the shared vertex buffer (from the start
// with a discard when the batch does not fit or the position is 0, else without
// overwriting), writes the vertices and advances the write position. A buffer that does
// not exist or does not lock draws nothing.
ParticleFill FillParticleStream(ParticleBuffers& buffers, ParticleEmitterBase& emitter, bool sortByDepth,
                                const Platform::D3DXVECTOR3& camera);

// The emitter's vertex stream: fills the shared buffer when applied and makes it the
// stream source at the batch's offset.
class ParticleStreamParameter : public Renderer::ShaderParameter {
public:
    void Apply(Renderer::DrawContext& context, Renderer::ShaderParameterId id) const override;
    ParticleEmitterBase* emitter = nullptr;
    ParticleBuffers* buffers = nullptr;
    bool sortByDepth = false;
    mutable ParticleFill last;
};

// What an emitter keeps for drawing. The particle texture is held by a material of its
// own, bound to the draw call's material slot.
struct ParticleDrawState {
    explicit ParticleDrawState(ParticleEmitterBase& emitter);
    Resource::Handle<ParticleBuffers> buffers;
    Renderer::MatrixParameter worldParameter;
    Renderer::VectorParameter offsetParameter;
    ParticleStreamParameter streamParameter;
    Renderer::IdentityIndexBufferParameter rangeParameter;
    std::unique_ptr<Materials::Material> textureMaterial;
    // The draw range for the current live count.
    void UpdateRange(const ParticleEmitterBase& emitter);
};

// The renderer's blend mode of a blend type (3, 5, 7, 6, 8).
int ParticleBlendMode(BlendType type);

// The six particle fragment sets, [face type][rotation lock], built once at start-up by
// the shader system.
using ParticleFragmentSets = std::array<std::array<Renderer::FragmentSet, 2>, 3>;

// Null without a texture. The fragment set follows the face type and rotation lock; the
// blend mode the blend type; alpha-blended particles are sorted farthest first. Makes
// the emitter's draw state on first use.
std::unique_ptr<Renderer::DrawCalls::EmitterDrawCall> CreateDrawCall(ParticleEmitterBase& emitter,
                                                          const ParticleFragmentSets& sets);

// The draw calls of every emitter of the effect that has a texture (with the shader
// system's particle sets), each given the owner's bounds (minimum x, y, z, maximum x, y, z)
// as its culling box, put into the tree and appended to `out`.
void CreateParticleDrawCalls(ParticleEffectInstance& effect, Renderer::CullingQuadtree& tree,
                             const std::array<float, 6>& bounds, std::vector<std::unique_ptr<Renderer::DrawCall>>& out);

}  // namespace Animation
