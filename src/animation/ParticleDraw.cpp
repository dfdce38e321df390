// The shared particle buffers, the vertex fill and the emitter draw call.
#include "animation/ParticleDraw.h"

#include "Resource/Exception.h"
#include "renderer/DrawCall.h"
#include "shaders/StaticFragmentSets.h"

#include <cstring>

namespace Animation {

using namespace Platform;

namespace {

// Draws emitters as textured quads streamed through vertex buffers that they share. CreateDrawCall
// points a draw call at the parameters kept in the emitter's draw state. No vertices are written
// at that time: applying the stream parameter calls FillParticleStream, which sorts if asked,
// writes the living particles at the shared write position and reports where they went. The index
// buffer holds one fixed pattern for every batch, so a batch needs only its byte offset in the
// vertex stream and the counts set by UpdateRange.
constexpr uint32_t kQuads = kMaxParticles;

float DistanceSquared(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Dot(&d, &d);
}

void Put(uint8_t*& out, const void* value, size_t size)
{
    std::memcpy(out, value, size);
    out += size;
}

}  // namespace

// The layout is read from Name(), not from the parameter, because the base class has already taken
// the string by then.
ParticleBuffers::ParticleBuffers(std::wstring name, Resource::ResourceManager* manager)
    : LoadedResource(std::move(name), manager), wide_(!Name().empty() && Name()[0] == L'v')
{
}

void ParticleBuffers::CreateIndexBuffer(Device& device)
{
    IDirect3DIndexBuffer9* made = nullptr;
    const uint32_t bytes = kQuads * 6 * 2;
    if (device.CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &made) != D3D_OK)
        throw Resource::Exception(Name()) << L"Failed to create the particle index buffer";
    ComPtr<IDirect3DIndexBuffer9> buffer(made);
    void* data = nullptr;
    if (buffer->Lock(0, bytes, &data, 0) != D3D_OK)
        throw Resource::Exception(Name()) << L"Failed to lock the particle index buffer";
    auto* indices = static_cast<uint16_t*>(data);
    for (uint32_t q = 0; q < kQuads; ++q) {
        const uint16_t a = uint16_t(q * 4);
        // Two triangles share the edge between the second and third corners: quad 1 gives 4, 5, 6
        // and 5, 7, 6. The last of 1,024 quads ends at vertex 4,095, well within 16 bits.
        const uint16_t quad[6] = {a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2)};
        std::memcpy(indices + q * 6, quad, sizeof quad);
    }
    buffer->Unlock();
    // Stored only once it is filled, so a failed lock throws without replacing the buffer already
    // held.
    indexBuffer_ = std::move(buffer);
}

void ParticleBuffers::CreateVertexBuffer(Device& device)
{
    IDirect3DVertexBuffer9* made = nullptr;
    if (device.CreateVertexBuffer(kQuads * 4 * VertexSize(), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                  D3DPOOL_DEFAULT, &made) != D3D_OK)
        throw Resource::Exception(Name()) << L"Failed to create the particle vertex buffer";
    vertexBuffer_ = ComPtr<IDirect3DVertexBuffer9>(made);
    // A new buffer has no earlier batches to preserve, and position 0 makes the first fill lock
    // with a discard.
    writePosition = 0;
}

// Direct3D 9 needs default-pool resources released before a device reset, so the vertex buffer
// goes on Lost and returns on Reset. The managed index buffer survives a reset and follows only
// Created and Destroyed.
bool ParticleBuffersDeviceEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Device* device)
{
    auto* buffers = static_cast<ParticleBuffers*>(resource);
    switch (event) {
    case Resource::DeviceEventKind::Created:
        if (device) buffers->CreateIndexBuffer(*device);
        return true;
    case Resource::DeviceEventKind::Reset:
        if (device) buffers->CreateVertexBuffer(*device);
        return true;
    case Resource::DeviceEventKind::Lost:
        buffers->ReleaseVertexBuffer();
        return true;
    case Resource::DeviceEventKind::Destroyed:
        buffers->ReleaseIndexBuffer();
        return true;
    case Resource::DeviceEventKind::ReloadQuery:
        return false;
    }
    return false;
}

Resource::Handle<ParticleBuffers> GetParticleBuffers(const std::wstring& name)
{
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    if (ParticleBuffers* found = manager.FindAs<ParticleBuffers>(name)) return Resource::Handle<ParticleBuffers>(found);
    return Resource::Handle<ParticleBuffers>(
        manager.Register(std::make_unique<ParticleBuffers>(name, &manager), ParticleBuffersDeviceEvent));
}

// The value order.size() in `previous` means that no living entry has been met yet in this pass.
// With squared distances 1, dead, 9 the first and third entries swap and the dead one stays in the
// middle. Equal distances do not swap, which lets the loop end.
void SortFarthestFirst(const std::vector<Particle>& particles, std::vector<uint16_t>& order, const D3DXVECTOR3& camera)
{
    for (bool swapped = true; swapped;) {
        swapped = false;
        size_t previous = order.size();
        for (size_t i = 0; i < order.size(); ++i) {
            if (particles[order[i]].dead) continue;
            if (previous != order.size() &&
                DistanceSquared(particles[order[previous]].position, camera) <
                    DistanceSquared(particles[order[i]].position, camera)) {
                std::swap(order[previous], order[i]);
                swapped = true;
            }
            previous = i;
        }
    }
}

// The caller provides room for four vertices per living particle. The fields add up to 12 + 8 + 4
// + 4 + 4 + 4 = 36 bytes, or 48 with the velocity, and must match VertexSize(). All four vertices
// carry the same position and differ only in the corner pair.
void WriteParticleVertices(uint8_t* out, bool wide, const std::vector<Particle>& particles,
                           const std::vector<uint16_t>& order, const D3DXMATRIX& drawWorld)
{
    static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const uint16_t index : order) {
        const Particle& p = particles[index];
        if (p.dead) continue;
        D3DXVECTOR3 velocity;
        // The velocity is turned by the draw matrix but not translated, while the position is
        // written as it stands.
        if (wide) D3DXVec3TransformNormal(&velocity, &p.velocity, &drawWorld);
        for (const auto& corner : kCorners) {
            Put(out, &p.position, 12);
            Put(out, corner, 8);
            Put(out, &p.size, 4);
            Put(out, &p.rotation, 4);
            Put(out, &p.stretch, 4);
            if (wide) Put(out, &velocity, 12);
            Put(out, &p.colour, 4);
        }
    }
}

ParticleFill FillParticleStream(ParticleBuffers& buffers, ParticleEmitterBase& emitter, bool sortByDepth,
                                const D3DXVECTOR3& camera)
{
    if (sortByDepth) SortFarthestFirst(emitter.Particles(), emitter.Order(), camera);
    ParticleFill fill;
    // The lock is sized from this count but the writer goes by the dead flags in the order list,
    // so the two must agree or the writes would leave the locked range.
    const uint32_t n = emitter.LiveCount();
    IDirect3DVertexBuffer9* vertexBuffer = buffers.VertexBuffer();
    if (n == 0 || n > kMaxParticles || vertexBuffer == nullptr) return fill;
    // A batch is never split: at position 1,000 a batch of 50 would reach 1,050, so it starts
    // again at 0, while a batch of 24 just fits.
    if (buffers.writePosition + n > kMaxParticles) buffers.writePosition = 0;
    const uint32_t size = buffers.VertexSize() * 4;
    fill.byteOffset = buffers.writePosition * size;
    // No-overwrite promises the driver that vertices of earlier draws are left alone, which holds
    // because the position only moves forward. Going back to 0 breaks that promise, so the discard
    // asks for fresh memory instead.
    fill.lockFlags = buffers.writePosition == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    void* data = nullptr;
    if (vertexBuffer->Lock(fill.byteOffset, n * size, &data, fill.lockFlags) != D3D_OK || data == nullptr) {
        fill.lockFlags = 0;
        return fill;  // nothing drawn this frame
    }
    WriteParticleVertices(static_cast<uint8_t*>(data), buffers.Wide(), emitter.Particles(), emitter.Order(),
                          emitter.DrawWorld());
    vertexBuffer->Unlock();
    fill.vertexCount = n * 4;
    // Advanced only after a successful write, so a failed lock leaves the space for the next
    // batch.
    buffers.writePosition += n;
    return fill;
}

void ParticleStreamParameter::Apply(Renderer::DrawContext& context, Renderer::ShaderParameterId) const
{
    last = ParticleFill{};
    if (emitter && buffers) last = FillParticleStream(*buffers, *emitter, sortByDepth, context.cameraPosition);
    // The batch's offset is applied to the stream, which lets the indices start at 0 wherever the
    // batch lies.
    if (context.device != nullptr && last.vertexCount != 0)
        context.device->SetStreamSource(0, buffers->VertexBuffer(), last.byteOffset, buffers->VertexSize());
    context.vertexCount = last.vertexCount;
    // A batch that was not written draws nothing.
    if (last.vertexCount == 0) context.primitiveCount = 0;
}

// The buffer name follows rotationLocked, and its first letter in turn selects the vertex layout.
// The stream parameter keeps plain pointers, so the emitter must outlive this state; the handle
// beside it holds the buffers.
ParticleDrawState::ParticleDrawState(ParticleEmitterBase& emitter)
    : buffers(GetParticleBuffers(emitter.Template().rotationLocked ? L"vpvg" : L"pvg"))
{
    const ParticleTemplate& t = emitter.Template();
    worldParameter.value = emitter.DrawWorld();
    offsetParameter.value = {t.particleOffset[0], t.particleOffset[1], 0, 0};
    streamParameter.emitter = &emitter;
    streamParameter.buffers = buffers.Get();
    rangeParameter.primitiveType = D3DPT_TRIANGLELIST;
    UpdateRange(emitter);
}

// Copies the values as they are now, so it must run again when the live count, world matrix or
// index buffer changes. Ten living particles give 60 indices and 20 triangles.
void ParticleDrawState::UpdateRange(const ParticleEmitterBase& emitter)
{
    worldParameter.value = emitter.DrawWorld();
    rangeParameter.indexBuffer = buffers->IndexBuffer();
    rangeParameter.indexCount = emitter.LiveCount() * 6;
    rangeParameter.primitiveCount = emitter.LiveCount() * 2;
    rangeParameter.startIndex = 0;
}

int ParticleBlendMode(BlendType type)
{
    switch (type) {
    case BlendType::AlphaTest: return 3;
    case BlendType::AlphaBlend: return 5;
    case BlendType::AdditiveBlend: return 7;
    case BlendType::Multiplicitive: return 6;
    case BlendType::Subtractive: return 8;
    }
    return 5;
}

std::unique_ptr<Renderer::DrawCalls::EmitterDrawCall> CreateDrawCall(ParticleEmitterBase& emitter,
                                                          const ParticleFragmentSets& sets)
{
    const ParticleTemplate& t = emitter.Template();
    if (!t.texture) return nullptr;
    if (!emitter.drawState) emitter.drawState = std::make_unique<ParticleDrawState>(emitter);
    ParticleDrawState& state = *emitter.drawState;
    // The cast to unsigned makes a negative face type huge, so any value outside the table ends up
    // at the last row.
    const size_t face = std::min<size_t>(uint32_t(t.faceType), 2);
    auto call = std::make_unique<Renderer::DrawCalls::EmitterDrawCall>(sets[face][t.rotationLocked ? 1 : 0]);
    // The call points into the emitter's draw state from here on, so that state must live as long
    // as the call is used.
    call->worldTransform.parameter = &state.worldParameter;
    call->indexBuffer.parameter = &state.rangeParameter;
    call->vertexBuffer.parameter = &state.streamParameter;
    call->offset.parameter = &state.offsetParameter;
    if (!state.textureMaterial) {
        state.textureMaterial = std::make_unique<Materials::Material>(t.texturePath);
        state.textureMaterial->colourTextures.resize(1);
        state.textureMaterial->colourTextures[0].texture = t.texture;
        state.textureMaterial->colourTexturePaths = {t.texturePath};
    }
    const int mode = ParticleBlendMode(t.blendType);
    state.textureMaterial->blendMode = mode;
    call->material.Set(state.textureMaterial.get());
    call->SetBlendMode(mode);
    // Alpha blending depends on the order in which layers are drawn, so only this blend type pays
    // for the sort.
    state.streamParameter.sortByDepth = t.blendType == BlendType::AlphaBlend;
    return call;
}

void CreateParticleDrawCalls(ParticleEffectInstance& effect, Renderer::CullingQuadtree& tree,
                             const std::array<float, 6>& bounds, std::vector<std::unique_ptr<Renderer::DrawCall>>& out)
{
    const ParticleFragmentSets& sets = Renderer::GetStaticFragmentSets().particleOrientationSets;
    for (const auto& emitter : effect.emitters) {
        auto call = CreateDrawCall(*emitter, sets);
        if (!call) continue;
        call->box.values = {bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]};
        call->Attach(tree);
        out.push_back(std::move(call));
    }
}

}  // namespace Animation
