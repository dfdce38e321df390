// The draw-call types, one per kind of geometry: each passes its vertex layout (a
// static fragment set) to the base and adds the parameter slots its geometry needs;
// the owners of the geometry bind parameters to those slots. And the grass
// disturbance feature that ground drawing attaches to grass tiles.
// A material bound to a type's BASIC_MATERIAL slot is detached (its effect features
// leave the draw call) when the draw call goes away.
#pragma once

#include "renderer/DrawCall.h"
#include "renderer/Material.h"
#include "shaders/StaticFragmentSets.h"

#include <memory>

namespace Renderer::DrawCalls {

constexpr ShaderParameterId FADE_TIME = 111;
constexpr ShaderParameterId BASIC_TEXTURE_MAP = 1;
constexpr ShaderParameterId ANIMATION_PALETTE = 92;
constexpr ShaderParameterId SMALL_ANIMATION_PALETTE = 93;
constexpr ShaderParameterId UV_ALPHA_PALETTE = 94;
constexpr ShaderParameterId FLIP_TANGENT = 100;
constexpr ShaderParameterId PARTICLE_OFFSET = 141;

class TrailDrawCall : public DrawCall {
public:
    TrailDrawCall();
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    // Differs per instance but adds no instance bytes.
    ParameterSlot fadeTime{FADE_TIME, SlotInstance::Plain, true};
    ParameterSlot colour{OBJECT_COLOUR, SlotInstance::Colour};
    ParameterSlot texture{BASIC_TEXTURE_MAP};
};

// The slots of skinned meshes.
class MeshDrawCall : public DrawCall {
public:
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    Materials::MaterialSlot material{BASIC_MATERIAL};
    ParameterSlot renderState{RENDER_STATE_CHANGE};
    ParameterSlot flipTangent{FLIP_TANGENT};

    ~MeshDrawCall() override;

protected:
    explicit MeshDrawCall(const FragmentSet& layout);
};

class SkinnedMeshDrawCall : public MeshDrawCall {
public:
    SkinnedMeshDrawCall();
    // The skin's bone-palette matrix array.
    ParameterSlot palette{ANIMATION_PALETTE};
};

class SkinnedUvAlphaMeshDrawCall : public MeshDrawCall {
public:
    SkinnedUvAlphaMeshDrawCall();
    // The skin's matrix array and its uv-alpha vector array.
    ParameterSlot palette{SMALL_ANIMATION_PALETTE};
    ParameterSlot uvAlphaPalette{UV_ALPHA_PALETTE};
};

// Fixed meshes of animated objects ("fixed") and doodads ("doodad").
class StaticMeshDrawCall : public DrawCall {
public:
    explicit StaticMeshDrawCall(const FragmentSet& layout);
    ~StaticMeshDrawCall() override;
    // Starts bound to the shared cull-mode CCW state.
    ParameterSlot renderState{RENDER_STATE_CHANGE};
    ParameterSlot flipTangent{FLIP_TANGENT};
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    Materials::MaterialSlot material{BASIC_MATERIAL};
};

// The base of the twelve ground layouts. Its declaration slot has no layout resource
// until the ground drawing gives it one.
class GroundDrawCall : public DrawCall {
public:
    EmbeddedSlot<VertexDeclarationParameter> declaration{VERTEX_DECLARATION};
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    ParameterSlot renderState{RENDER_STATE_CHANGE};

protected:
    explicit GroundDrawCall(const FragmentSet& layout);
};

namespace Terrain {

constexpr ShaderParameterId SECOND_GROUND_MATERIAL = 22;
constexpr ShaderParameterId THIRD_GROUND_MATERIAL = 33;
constexpr ShaderParameterId FOURTH_GROUND_MATERIAL = 44;
constexpr ShaderParameterId BLEND1_UV_TRANSFORM_A = 86;
constexpr ShaderParameterId BLEND1_UV_TRANSFORM_B = 87;
constexpr ShaderParameterId BLEND2_UV_TRANSFORM_A = 88;
constexpr ShaderParameterId BLEND2_UV_TRANSFORM_B = 89;
constexpr ShaderParameterId USER_BLEND_TEXTURE = 101;
constexpr ShaderParameterId INVERT_G_MASK = 102;

// The ground of one layout (0 "1a" .. 11 "3a1c"): its fragment set, and of the slots
// below only those the layout reads are linked: its materials, its blend transform
// pairs, the user blend texture (all but "1a") and the mask inversion ("2a1b", "3a1b",
// "1a1b1c", "3a1c").
class GroundLayoutDrawCall : public GroundDrawCall {
public:
    int Layout() const { return layout_; }
    // Ground materials 0-3.
    Materials::MaterialSlot& GroundMaterial(int k);

    Materials::MaterialSlot firstMaterial{FIRST_GROUND_MATERIAL};
    Materials::MaterialSlot secondMaterial{SECOND_GROUND_MATERIAL};
    Materials::MaterialSlot thirdMaterial{THIRD_GROUND_MATERIAL};
    Materials::MaterialSlot fourthMaterial{FOURTH_GROUND_MATERIAL};
    ParameterSlot blend1a{BLEND1_UV_TRANSFORM_A, SlotInstance::Vector};
    ParameterSlot blend1b{BLEND1_UV_TRANSFORM_B, SlotInstance::Vector};
    ParameterSlot blend2a{BLEND2_UV_TRANSFORM_A, SlotInstance::Vector};
    ParameterSlot blend2b{BLEND2_UV_TRANSFORM_B, SlotInstance::Vector};
    ParameterSlot userBlendTexture{USER_BLEND_TEXTURE};
    ParameterSlot invertMask{INVERT_G_MASK};

    ~GroundLayoutDrawCall() override;

protected:
    explicit GroundLayoutDrawCall(int layout);

private:
    int layout_;
};

// One type per layout.
template <int L> class GroundLayout final : public GroundLayoutDrawCall {
public:
    GroundLayout() : GroundLayoutDrawCall(L) {}
};
using Ground1aDrawCall = GroundLayout<0>;
using Ground2aDrawCall = GroundLayout<1>;
using Ground3aDrawCall = GroundLayout<2>;
using Ground4aDrawCall = GroundLayout<3>;
using Ground1a1bDrawCall = GroundLayout<4>;
using Ground2a1bDrawCall = GroundLayout<5>;
using Ground2a2bDrawCall = GroundLayout<6>;
using Ground3a1bDrawCall = GroundLayout<7>;
using Ground1a1b1cDrawCall = GroundLayout<8>;
using Ground1a1cDrawCall = GroundLayout<9>;
using Ground2a1cDrawCall = GroundLayout<10>;
using Ground3a1cDrawCall = GroundLayout<11>;

// The draw call of a layout index; std::out_of_range outside 0-11.
std::unique_ptr<GroundLayoutDrawCall> CreateGroundDrawCall(int layout);

}  // namespace Terrain

class WaterDrawCall : public DrawCall {
public:
    enum class Kind : uint8_t { Ocean, DeepOcean };
    explicit WaterDrawCall(Kind kind);
    ~WaterDrawCall() override;
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    ParameterSlot renderState{RENDER_STATE_CHANGE};
    Materials::MaterialSlot material{BASIC_MATERIAL};
};

class TerrainMeshDrawCall : public DrawCall {
public:
    TerrainMeshDrawCall();
    ~TerrainMeshDrawCall() override;
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    ParameterSlot renderState{RENDER_STATE_CHANGE};
    ParameterSlot flipTangent{FLIP_TANGENT};
    Materials::MaterialSlot material{BASIC_MATERIAL};
};

// Particle emitters pass one of the six particle orientation sets.
class EmitterDrawCall : public DrawCall {
public:
    explicit EmitterDrawCall(const FragmentSet& layout);
    ~EmitterDrawCall() override;
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    Materials::MaterialSlot material{BASIC_MATERIAL};
    ParameterSlot offset{PARTICLE_OFFSET, SlotInstance::Vector};
};

class DecalDrawCall : public DrawCall {
public:
    DecalDrawCall();
    ~DecalDrawCall() override;
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    Materials::MaterialSlot material{BASIC_MATERIAL};
};

// The "grass" set with four disturbance vectors (zero at first), in id order:
// locations a and b, times, force. They are the same for every instance.
class GrassDisturbanceFeature : public EffectFeature {
public:
    GrassDisturbanceFeature();
    // A new disturbance at (x, y) takes the slot with the smallest force (the lower on a
    // tie): force 0.8, age 0.
    void Add(float x, float y);
    // Forces fall by dt (not below 0) and ages grow by 20 dt; true once every force is 0.
    bool Decay(float dt);
    float Force(int slot) const;
    float Age(int slot) const;
    Platform::D3DXVECTOR2 Location(int slot) const;
    EmbeddedSlot<VectorParameter> locationA{129, SlotInstance::Vector, false};
    EmbeddedSlot<VectorParameter> locationB{130, SlotInstance::Vector, false};
    EmbeddedSlot<VectorParameter> force{132, SlotInstance::Vector, false};
    EmbeddedSlot<VectorParameter> times{131, SlotInstance::Vector, false};
};

}  // namespace Renderer::DrawCalls
