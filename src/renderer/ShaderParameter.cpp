// Shader parameters and the parameter id tables.
#include "renderer/ShaderParameter.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace Renderer {

namespace {

constexpr std::array<std::string_view, kShaderParameterCount> kNames = {
    "BASIC_MATERIAL", "basic_texture_map", "basic_texture_map2",
    "basic_texture_map3", "basic_normal_mapping_enabled", "basic_gloss_map_enabled",
    "normal_gloss_map", "normal_gloss_map2", "normal_gloss_map3",
    "specular_exponent", "", "FIRST_GROUND_MATERIAL",
    "first_ground_material_texture", "", "",
    "", "", "first_ground_material_normal",
    "", "", "first_ground_material_specular_exponent",
    "first_ground_material_tiled", "SECOND_GROUND_MATERIAL", "second_ground_material_texture",
    "", "", "",
    "", "second_ground_material_normal", "",
    "", "second_ground_material_specular_exponent", "second_ground_material_tiled",
    "THIRD_GROUND_MATERIAL", "third_ground_material_texture", "",
    "", "", "",
    "third_ground_material_normal", "", "",
    "third_ground_material_specular_exponent", "third_ground_material_tiled", "FOURTH_GROUND_MATERIAL",
    "fourth_ground_material_texture", "", "",
    "", "", "fourth_ground_material_normal",
    "", "", "fourth_ground_material_specular_exponent",
    "fourth_ground_material_tiled", "LIGHT0", "light_position_data_0",
    "light_direction_data_0", "light_colour_data_0", "light_matrices_0",
    "shadow_map_0", "LIGHT1", "light_position_data_1",
    "light_direction_data_1", "light_colour_data_1", "light_matrices_1",
    "shadow_map_1", "LIGHT2", "light_position_data_2",
    "light_direction_data_2", "light_colour_data_2", "light_matrices_2",
    "shadow_map_2", "LIGHT3", "light_position_data_3",
    "light_direction_data_3", "light_colour_data_3", "light_matrices_3",
    "shadow_map_3", "basic_normal_map", "INDEX_BUFFER",
    "VERTEX_BUFFER", "world_transform", "view_projection_transform",
    "object_colour", "instancing_data_INVALID", "blend1_uv_transform_a",
    "blend1_uv_transform_b", "blend2_uv_transform_a", "blend2_uv_transform_b",
    "tile_texture_mapping_index", "time", "animation_palette",
    "small_animation_palette", "uv_alpha_palette", "camera_position",
    "directional_light_enabled", "RENDER_STATE_CHANGE", "shadow_map_view_projection",
    "shadow_map_view", "flip_tangent", "user_blend_texture",
    "invert_g_mask", "camera_up_vector", "outline_colour",
    "diffuse_cube", "specular_cube", "diffuse_cube_enabled",
    "specular_cube_enabled", "cube_brightness", "minimap_speckle_colour",
    "fade_time", "fog_enable", "fog_vals",
    "fog_colour", "ground_scale", "beam_width",
    "expand_distance", "multiply_texture", "multiply_scalar",
    "screen_texture", "screen_scalar", "darken_scalar",
    "scale_move_uv", "muddle_vals", "height_fade",
    "surface_water_spec", "surface_water_texprops", "minimap_colour",
    "grass_disturb_location_a", "grass_disturb_location_b", "grass_disturb_times",
    "grass_disturb_force", "water_colour", "water_spec",
    "water_scale", "water_movement", "num_flipbook_textures",
    "flipbook_speed", "ambient", "fresnel_fade_scale",
    "particle_offset", "extra_spec_cube_brightness", "roof_fade",
    "VERTEX_DECLARATION", "CHANGE_DRAW_CALL_TYPE", "PERFORM_DRAW",
};

const ShaderProgram* Program(const DrawContext& context) { return context.program; }

// Runs `set` for the vertex then the pixel constant of the id, where declared.
template <class Set> void OnBothStages(const DrawContext& context, ShaderParameterId id, Set set)
{
    const ShaderProgram* program = Program(context);
    if (program == nullptr) return;
    const auto index = static_cast<size_t>(id);
    if (auto handle = program->VertexHandle(index); handle != nullptr && program->vertexConstants != nullptr)
        set(*program->vertexConstants, handle);
    if (auto handle = program->PixelHandle(index); handle != nullptr && program->pixelConstants != nullptr)
        set(*program->pixelConstants, handle);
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
    if (auto handle = program->VertexHandle(index); handle != nullptr && program->vertexConstants != nullptr) {
        const int32_t register_ = program->vertexConstants->GetSamplerIndex(handle);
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
    if (auto handle = program->PixelHandle(index); handle != nullptr && program->pixelConstants != nullptr) {
        const int32_t register_ = program->pixelConstants->GetSamplerIndex(handle);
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

std::span<const std::string_view> ShaderParameterNames() { return kNames; }

std::string_view ShaderParameterName(ShaderParameterId id)
{
    return IsShaderParameterId(id) ? kNames[static_cast<size_t>(id)] : std::string_view{};
}

std::string_view InstanceInputName(ShaderParameterId id)
{
    switch (id) {
    case 82: return "world_transform_input";
    case 84: return "colour_input";
    case 86: return "blend1_uv_input";
    case 88: return "blend2_uv_input";
    default: return {};
    }
}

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
    if (program == nullptr || program->vertexConstants == nullptr) return;
    if (auto handle = program->VertexHandle(static_cast<size_t>(id)); handle != nullptr)
        program->vertexConstants->SetMatrixArray(context.device, handle, matrices, count);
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
    if (program == nullptr || program->vertexConstants == nullptr) return;
    if (auto handle = program->VertexHandle(static_cast<size_t>(id)); handle != nullptr)
        program->vertexConstants->SetVectorArray(context.device, handle, vectors, count);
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
    const uint32_t stride = context.description != nullptr ? context.description->instanceStride : 0;
    context.device->SetStreamSource(1, instanceBuffer, byteOffset, stride);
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

}  // namespace Renderer
