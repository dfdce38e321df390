// Shader parameters: the values a draw call feeds to the current program or device
// before it is drawn, addressed by one of 147 parameter ids whose names are the
// constant names every composed program declares.
#pragma once

#include "platform/Device.h"
#include "platform/DeviceResources.h"
#include "platform/gfx/D3DXMath.h"
#include "Resource/TextureResource.h"
#include "Resource/VertexDeclarationResource.h"
#include "settings/DisplaySettings.h"
#include "shaders/ShaderParameterNames.h"
#include "shaders/ShaderProgram.h"
#include "shaders/ShaderProgramDescription.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Renderer {

// Material blocks (11 ids each) and light blocks (6 ids each): a composite applies
// its parts under base + offset.
constexpr ShaderParameterId BASIC_MATERIAL = 0;
constexpr ShaderParameterId FIRST_GROUND_MATERIAL = 11;
constexpr ShaderParameterId LIGHT0 = 55;
constexpr ShaderParameterId INDEX_BUFFER = 80;
constexpr ShaderParameterId VERTEX_BUFFER = 81;
constexpr ShaderParameterId WORLD_TRANSFORM = 82;
constexpr ShaderParameterId OBJECT_COLOUR = 84;
constexpr ShaderParameterId INSTANCING_DATA = 85;
constexpr ShaderParameterId RENDER_STATE_CHANGE = 97;
constexpr ShaderParameterId VERTEX_DECLARATION = 144;
constexpr ShaderParameterId CHANGE_DRAW_CALL_TYPE = 145;
constexpr ShaderParameterId PERFORM_DRAW = 146;

class DrawCall;
class ShaderProgramLibrary;
struct InstanceBuffer;

// The state one pass over a render-list range threads through every Apply.
class ShaderParameter;

// The scene-wide parameter list: (id, parameter) pairs that every program receives,
// in insertion order, duplicates allowed; the parameters belong to their owners.
using SceneParameterList = std::vector<std::pair<ShaderParameterId, const ShaderParameter*>>;

struct DrawContext {
    uint32_t primitiveCount = 0;
    uint32_t vertexCount = 0;
    uint32_t startIndex = 0;
    uint32_t vertexStride = 0;
    uint32_t primitiveType = 0;
    Platform::Device* device = nullptr;
    Platform::D3DXVECTOR3 cameraPosition{};
    bool shadowPass = false;
    bool programReady = false;
    const Settings::DisplaySettings* displaySettings = nullptr;  // its texture filtering is the anisotropy level
    ShaderProgramLibrary* programLibrary = nullptr;
    uint32_t drawCount = 0;
    // The scene's parameters, applied at every program binding.
    const SceneParameterList* sceneParameters = nullptr;
    const ShaderProgramDescription* description = nullptr;
    const ShaderProgram* program = nullptr;
};

// Makes the description current: leaves the current one, selects the pass's program
// (its declaration and shaders set when it is ready, else nothing draws), then applies
// the scene's parameters, the set's enter parameters and its render states.
void BindProgramDescription(DrawContext& context, const ShaderProgramDescription& description);
// Applies the current description's leave parameters and puts back the render states
// its set changed; the description stays current.
void LeaveProgramDescription(DrawContext& context);

class ShaderParameter {
public:
    virtual ~ShaderParameter() = default;
    virtual void Apply(DrawContext& context, ShaderParameterId id) const = 0;
    // Bytes this parameter adds to one instance record, and writing them (advancing
    // the cursor by that many).
    virtual uint32_t InstanceDataSize() const { return 0; }
    virtual void WriteInstanceData(uint8_t*& /*cursor*/) const {}
    // Ordering against a parameter bound under the same id, and whether applying
    // `other` after this one would change nothing. Base: object identity.
    virtual bool Less(const ShaderParameter& other) const;
    virtual bool Equal(const ShaderParameter& other) const { return this == &other; }

protected:
    ShaderParameter() = default;
    ShaderParameter(const ShaderParameter&) = default;
    ShaderParameter& operator=(const ShaderParameter&) = default;
};

class MatrixParameter : public ShaderParameter {
public:
    Platform::D3DXMATRIX value;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    // The first three columns, four floats each.
    uint32_t InstanceDataSize() const override { return 48; }
    void WriteInstanceData(uint8_t*& cursor) const override;
};

class VectorParameter : public ShaderParameter {
public:
    Platform::D3DXVECTOR4 value;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    uint32_t InstanceDataSize() const override { return 16; }
    void WriteInstanceData(uint8_t*& cursor) const override;
};

// Packed ARGB; applied as (R, G, B, A) / 255.
class ColourParameter : public ShaderParameter {
public:
    uint32_t value = 0;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    uint32_t InstanceDataSize() const override { return 4; }
    void WriteInstanceData(uint8_t*& cursor) const override;
};

// Values closer than 0.0001 are equal, though they still order.
class FloatParameter : public ShaderParameter {
public:
    float value = 0.0f;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

class BoolParameter : public ShaderParameter {
public:
    uint8_t value = 0;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

// Sampler settings of the texture kinds. Filter 3 is anisotropic when the display's
// level is 2 or more, 9 always anisotropic (at least 2); other values are device filters.
struct SamplerSettings {
    bool srgb = true;
    uint32_t filter = Platform::D3DTEXF_LINEAR;
    uint32_t addressU = Platform::D3DTADDRESS_WRAP;
    uint32_t addressV = Platform::D3DTADDRESS_WRAP;
};

// A loaded texture held by a counted handle (copies take another count); without one
// nothing is set and the previous binding stays.
class TextureParameter : public ShaderParameter {
public:
    SamplerSettings sampler;
    Resource::Handle<Resource::TextureResource> texture;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    // By the texture resource, so equal textures batch.
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

// A texture the parameter does not own (render targets, generated textures), with
// its sampler settings.
class DeviceTextureParameter : public ShaderParameter {
public:
    SamplerSettings sampler;
    Platform::IDirect3DBaseTexture9* texture = nullptr;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

// Compares by value only: the id and the slot say which state it is.
class RenderStateParameter : public ShaderParameter {
public:
    RenderStateParameter(uint32_t state = 0, uint32_t value = 0) : state(state), value(value) {}
    uint32_t state;
    uint32_t value;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    // The device's value before the last Apply, for kinds that keep it.
    virtual std::optional<uint32_t> Saved() const { return std::nullopt; }
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

// Keeps the device's value before setting its own, for the program to put back.
class SavedRenderStateParameter : public RenderStateParameter {
public:
    using RenderStateParameter::RenderStateParameter;
    mutable uint32_t savedValue = 0;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    std::optional<uint32_t> Saved() const override { return savedValue; }
};

// Keeps the device's value, and sets its own only under programs that blend
// (blend mode above 3).
class TranslucentRenderStateParameter : public RenderStateParameter {
public:
    using RenderStateParameter::RenderStateParameter;
    mutable uint32_t savedValue = 0;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    std::optional<uint32_t> Saved() const override { return savedValue; }
};

class IndexBufferParameter : public ShaderParameter {
public:
    Platform::IDirect3DIndexBuffer9* indexBuffer = nullptr;
    uint32_t indexCount = 0;
    uint32_t primitiveCount = 0;
    uint32_t startIndex = 0;
    uint32_t primitiveType = Platform::D3DPT_TRIANGLELIST;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    // By buffer, then index count, then start index.
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

// Geometry rebuilt per object (trails, particles): never equal to another.
class IdentityIndexBufferParameter : public IndexBufferParameter {
public:
    bool Less(const ShaderParameter& other) const override { return ShaderParameter::Less(other); }
    bool Equal(const ShaderParameter& other) const override { return this == &other; }
};

class VertexBufferParameter : public ShaderParameter {
public:
    Platform::IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    uint32_t vertexCount = 0;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

// Arrays go to the vertex stage only; compared by the array pointer.
class MatrixArrayParameter : public ShaderParameter {
public:
    const Platform::D3DXMATRIX* matrices = nullptr;
    uint32_t count = 0;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

class VectorArrayParameter : public ShaderParameter {
public:
    const Platform::D3DXVECTOR4* vectors = nullptr;
    uint32_t count = 0;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

// Binds the layout's declaration and makes its vertex size the context's stride.
class VertexDeclarationParameter : public ShaderParameter {
public:
    Resource::Handle<Resource::VertexDeclarationResource> layout;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
    bool Less(const ShaderParameter& other) const override;
    bool Equal(const ShaderParameter& other) const override;
};

// The instance stream of a batch: stream 1 at the offset with the description's
// instance stride, stream 0 drawn that many times.
class InstanceBufferParameter : public ShaderParameter {
public:
    uint32_t instanceCount = 0;
    const InstanceBuffer* instanceBuffer = nullptr;
    uint32_t byteOffset = 0;
    void Apply(DrawContext& context, ShaderParameterId id) const override;
};

// The render-list command that starts a run of draw calls sharing one program: binds
// the description of its draw call (looked up once through the context's library).
class ProgramBindingParameter : public ShaderParameter {
public:
    explicit ProgramBindingParameter(const DrawCall& drawCall) : drawCall(&drawCall) {}
    void Apply(DrawContext& context, ShaderParameterId id) const override;

    const DrawCall* drawCall;
    mutable const ShaderProgramDescription* description = nullptr;
};

// Issues the draw from the context, only with a ready program and primitives to draw.
class PerformDrawParameter : public ShaderParameter {
public:
    void Apply(DrawContext& context, ShaderParameterId id) const override;
};

}  // namespace Renderer
