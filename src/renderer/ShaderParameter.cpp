// Shader parameters and the parameter id tables.
#include "renderer/ShaderParameter.h"

#include "renderer/DrawCall.h"
#include "shaders/InstanceBufferPool.h"
#include "shaders/ShaderProgramLibrary.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace Renderer {

namespace {


const ShaderProgram* Program(const DrawContext& context) { return context.program; }

// Runs `set` for the vertex then the pixel constant of the id, where declared.
template <class Set> void OnBothStages(const DrawContext& context, ShaderParameterId id, Set set)
{
    const ShaderProgram* program = Program(context);
    if (program == nullptr) return;
    const auto index = static_cast<size_t>(id);
    if (auto handle = program->VertexHandle(index); handle != nullptr && program->VertexConstants() != nullptr)
        set(*program->VertexConstants(), handle);
    if (auto handle = program->PixelHandle(index); handle != nullptr && program->PixelConstants() != nullptr)
        set(*program->PixelConstants(), handle);
}

template <class T> const T& Same(const ShaderParameter& other) { return static_cast<const T&>(other); }

void WriteFloats(uint8_t*& cursor, std::initializer_list<float> values)
{
    for (float v : values) {
        std::memcpy(cursor, &v, sizeof v);
        cursor += sizeof v;
    }
}

void ApplySampler(DrawContext& context, ShaderParameterId id, const SamplerSettings& settings,
                  Platform::IDirect3DBaseTexture9* texture)
{
    const ShaderProgram* program = Program(context);
    if (program == nullptr || context.device == nullptr) return;
    Platform::Device& device = *context.device;
    const auto index = static_cast<size_t>(id);
    using namespace Platform;
    if (auto handle = program->VertexHandle(index); handle != nullptr && program->VertexConstants() != nullptr) {
        const int32_t register_ = program->VertexConstants()->GetSamplerIndex(handle);
        if (register_ >= 0) {
            const uint32_t sampler = uint32_t(register_) + D3DVERTEXTEXTURESAMPLER0;
            device.SetTexture(sampler, texture);
            device.SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
            device.SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            device.SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            device.SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE, 0);
            device.SetSamplerState(sampler, D3DSAMP_ADDRESSU, settings.addressU);
            device.SetSamplerState(sampler, D3DSAMP_ADDRESSV, settings.addressV);
        }
    }
    if (auto handle = program->PixelHandle(index); handle != nullptr && program->PixelConstants() != nullptr) {
        const int32_t register_ = program->PixelConstants()->GetSamplerIndex(handle);
        if (register_ < 0) return;
        const auto sampler = uint32_t(register_);
        const int32_t level = context.displaySettings != nullptr ? context.displaySettings->textureFiltering : 0;
        device.SetTexture(sampler, texture);
        device.SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        if (settings.filter == 3) {
            device.SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            if (level >= 2) {
                device.SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, uint32_t(level));
                device.SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
            } else {
                device.SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            }
        } else if (settings.filter == 9) {
            device.SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device.SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, uint32_t(std::max(level, 2)));
            device.SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        } else {
            device.SetSamplerState(sampler, D3DSAMP_MAGFILTER, settings.filter);
            device.SetSamplerState(sampler, D3DSAMP_MINFILTER, settings.filter);
        }
        device.SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE, settings.srgb ? 1 : 0);
        device.SetSamplerState(sampler, D3DSAMP_ADDRESSU, settings.addressU);
        device.SetSamplerState(sampler, D3DSAMP_ADDRESSV, settings.addressV);
        const float bias = -0.5f;
        uint32_t bits = 0;
        std::memcpy(&bits, &bias, sizeof bits);
        device.SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, bits);
    }
}

}  // namespace

bool ShaderParameter::Less(const ShaderParameter& other) const
{
    return std::less<const ShaderParameter*>{}(this, &other);
}

void MatrixParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    OnBothStages(context, id, [&](const Platform::ID3DXConstantTable& table, Platform::D3DXHANDLE handle) {
        table.SetMatrix(context.device, handle, &value);
    });
}

void MatrixParameter::WriteInstanceData(uint8_t*& cursor) const
{
    const auto& m = value.m;
    for (int column = 0; column < 3; ++column) WriteFloats(cursor, {m[0][column], m[1][column], m[2][column], m[3][column]});
}

void VectorParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    OnBothStages(context, id, [&](const Platform::ID3DXConstantTable& table, Platform::D3DXHANDLE handle) {
        table.SetVector(context.device, handle, &value);
    });
}

void VectorParameter::WriteInstanceData(uint8_t*& cursor) const { WriteFloats(cursor, {value.x, value.y, value.z, value.w}); }

void ColourParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    constexpr float kScale = 0.003921569f;
    const Platform::D3DXVECTOR4 rgba{float((value >> 16) & 0xFF) * kScale, float((value >> 8) & 0xFF) * kScale,
                                     float(value & 0xFF) * kScale, float(value >> 24) * kScale};
    OnBothStages(context, id, [&](const Platform::ID3DXConstantTable& table, Platform::D3DXHANDLE handle) {
        table.SetVector(context.device, handle, &rgba);
    });
}

void ColourParameter::WriteInstanceData(uint8_t*& cursor) const
{
    std::memcpy(cursor, &value, sizeof value);
    cursor += sizeof value;
}

void FloatParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    OnBothStages(context, id, [&](const Platform::ID3DXConstantTable& table, Platform::D3DXHANDLE handle) {
        table.SetFloat(context.device, handle, value);
    });
}

bool FloatParameter::Less(const ShaderParameter& other) const { return value < Same<FloatParameter>(other).value; }

bool FloatParameter::Equal(const ShaderParameter& other) const
{
    return std::fabs(value - Same<FloatParameter>(other).value) < 0.0001f;
}

void BoolParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    OnBothStages(context, id, [&](const Platform::ID3DXConstantTable& table, Platform::D3DXHANDLE handle) {
        table.SetBool(context.device, handle, value != 0);
    });
}

bool BoolParameter::Less(const ShaderParameter& other) const { return value < Same<BoolParameter>(other).value; }
bool BoolParameter::Equal(const ShaderParameter& other) const { return value == Same<BoolParameter>(other).value; }

void DeviceTextureParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    ApplySampler(context, id, sampler, texture);
}

void TextureParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    if (texture) ApplySampler(context, id, sampler, texture->Texture());
}

bool TextureParameter::Less(const ShaderParameter& other) const
{
    return std::less<const void*>{}(texture.Get(), Same<TextureParameter>(other).texture.Get());
}
bool TextureParameter::Equal(const ShaderParameter& other) const
{
    return texture.Get() == Same<TextureParameter>(other).texture.Get();
}

bool DeviceTextureParameter::Less(const ShaderParameter& other) const
{
    return std::less<const void*>{}(texture, Same<DeviceTextureParameter>(other).texture);
}
bool DeviceTextureParameter::Equal(const ShaderParameter& other) const
{
    return texture == Same<DeviceTextureParameter>(other).texture;
}

void RenderStateParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (context.device != nullptr) context.device->SetRenderState(state, value);
}

bool RenderStateParameter::Less(const ShaderParameter& other) const
{
    return value < Same<RenderStateParameter>(other).value;
}
bool RenderStateParameter::Equal(const ShaderParameter& other) const
{
    return value == Same<RenderStateParameter>(other).value;
}

void SavedRenderStateParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (context.device == nullptr) return;
    context.device->GetRenderState(state, &savedValue);
    context.device->SetRenderState(state, value);
}

void TranslucentRenderStateParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (context.device == nullptr) return;
    context.device->GetRenderState(state, &savedValue);
    if (context.description != nullptr && context.description->blendMode > 3) context.device->SetRenderState(state, value);
}

void IndexBufferParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (context.device != nullptr) context.device->SetIndices(indexBuffer);
    context.primitiveCount = primitiveCount;
    context.startIndex = startIndex;
    context.primitiveType = primitiveType;
}

bool IndexBufferParameter::Less(const ShaderParameter& other) const
{
    const auto& o = Same<IndexBufferParameter>(other);
    if (indexBuffer != o.indexBuffer) return std::less<const void*>{}(indexBuffer, o.indexBuffer);
    if (indexCount != o.indexCount) return indexCount < o.indexCount;
    return startIndex < o.startIndex;
}
bool IndexBufferParameter::Equal(const ShaderParameter& other) const
{
    const auto& o = Same<IndexBufferParameter>(other);
    return indexBuffer == o.indexBuffer && indexCount == o.indexCount && startIndex == o.startIndex;
}

void VertexBufferParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (context.device != nullptr) context.device->SetStreamSource(0, vertexBuffer, 0, context.vertexStride);
    context.vertexCount = vertexCount;
}

bool VertexBufferParameter::Less(const ShaderParameter& other) const
{
    return std::less<const void*>{}(vertexBuffer, Same<VertexBufferParameter>(other).vertexBuffer);
}
bool VertexBufferParameter::Equal(const ShaderParameter& other) const
{
    return vertexBuffer == Same<VertexBufferParameter>(other).vertexBuffer;
}

void MatrixArrayParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    const ShaderProgram* program = Program(context);
    if (program == nullptr || program->VertexConstants() == nullptr) return;
    if (auto handle = program->VertexHandle(static_cast<size_t>(id)); handle != nullptr)
        program->VertexConstants()->SetMatrixArray(context.device, handle, matrices, count);
}
bool MatrixArrayParameter::Less(const ShaderParameter& other) const
{
    return std::less<const void*>{}(matrices, Same<MatrixArrayParameter>(other).matrices);
}
bool MatrixArrayParameter::Equal(const ShaderParameter& other) const
{
    return matrices == Same<MatrixArrayParameter>(other).matrices;
}

void VectorArrayParameter::Apply(DrawContext& context, ShaderParameterId id) const
{
    const ShaderProgram* program = Program(context);
    if (program == nullptr || program->VertexConstants() == nullptr) return;
    if (auto handle = program->VertexHandle(static_cast<size_t>(id)); handle != nullptr)
        program->VertexConstants()->SetVectorArray(context.device, handle, vectors, count);
}
bool VectorArrayParameter::Less(const ShaderParameter& other) const
{
    return std::less<const void*>{}(vectors, Same<VectorArrayParameter>(other).vectors);
}
bool VectorArrayParameter::Equal(const ShaderParameter& other) const
{
    return vectors == Same<VectorArrayParameter>(other).vectors;
}

void VertexDeclarationParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (!layout) return;
    if (context.device != nullptr) context.device->SetVertexDeclaration(layout->Declaration());
    context.vertexStride = layout->VertexSize();
}
bool VertexDeclarationParameter::Less(const ShaderParameter& other) const
{
    return std::less<const void*>{}(layout.Get(), Same<VertexDeclarationParameter>(other).layout.Get());
}
bool VertexDeclarationParameter::Equal(const ShaderParameter& other) const
{
    return layout.Get() == Same<VertexDeclarationParameter>(other).layout.Get();
}

void InstanceBufferParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (context.device == nullptr) return;
    const uint32_t stride = context.description != nullptr ? context.description->instanceDataSize : 0;
    context.device->SetStreamSource(1, instanceBuffer != nullptr ? instanceBuffer->buffer.Get() : nullptr, byteOffset,
                                    stride);
    context.device->SetStreamSourceFreq(0, Platform::D3DSTREAMSOURCE_INDEXEDDATA | instanceCount);
}

void PerformDrawParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (!context.programReady || context.primitiveCount == 0 || context.device == nullptr) return;
    if (context.device->DrawIndexedPrimitive(static_cast<Platform::D3DPRIMITIVETYPE>(context.primitiveType), 0, 0,
                                             context.vertexCount, context.startIndex, context.primitiveCount) ==
        Platform::S_OK)
        ++context.drawCount;
}

void ProgramBindingParameter::Apply(DrawContext& context, ShaderParameterId) const
{
    if (description == nullptr) {
        if (context.programLibrary == nullptr) return;
        description = &context.programLibrary->GetDescription(*drawCall);
    }
    BindProgramDescription(context, *description);
}

void LeaveProgramDescription(DrawContext& context)
{
    const ShaderProgramDescription* current = context.description;
    if (current == nullptr) return;
    for (const FragmentSet::ParameterEntry& entry : current->set.leaveParameters) entry.parameter->Apply(context, entry.id);
    if (context.device == nullptr) return;
    for (const RenderStateParameter* state : current->set.renderStates)
        if (const std::optional<uint32_t> saved = state->Saved()) context.device->SetRenderState(state->state, *saved);
}

void BindProgramDescription(DrawContext& context, const ShaderProgramDescription& description)
{
    LeaveProgramDescription(context);
    context.description = &description;
    const ShaderProgram* program = description.PassProgram(context.shadowPass);
    context.program = program;
    context.programReady = program != nullptr && program->Ready() && context.device != nullptr;
    if (context.programReady) {
        Platform::Device& device = *context.device;
        if (program->VertexDeclaration() != nullptr) {
            device.SetVertexDeclaration(program->VertexDeclaration());
            context.vertexStride = description.vertexSize;
        }
        device.SetVertexShader(program->VertexShader());
        device.SetPixelShader(program->PixelShader());
    }
    if (context.sceneParameters != nullptr)
        for (const auto& [id, parameter] : *context.sceneParameters) parameter->Apply(context, id);
    for (const FragmentSet::ParameterEntry& entry : description.set.enterParameters)
        entry.parameter->Apply(context, entry.id);
    for (const RenderStateParameter* state : description.set.renderStates) state->Apply(context, RENDER_STATE_CHANGE);
}

}  // namespace Renderer
