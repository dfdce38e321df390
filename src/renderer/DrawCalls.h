// The draw-call types, one per kind of geometry: each passes its vertex layout (a
// static fragment set) to the base and adds the parameter slots its geometry needs;
// the owners of the geometry bind parameters to those slots. And the grass
// disturbance feature that ground drawing attaches to grass tiles.
//
// Not done yet on destruction: detaching a material bound to the BASIC_MATERIAL slot
// (the base leaves the culling tree).
#pragma once

#include "renderer/DrawCall.h"
#include "shaders/StaticFragmentSets.h"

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
    ParameterSlot material{BASIC_MATERIAL};
    ParameterSlot renderState{RENDER_STATE_CHANGE};
    ParameterSlot flipTangent{FLIP_TANGENT};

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
    // Starts bound to the shared cull-mode CCW state.
    ParameterSlot renderState{RENDER_STATE_CHANGE};
    ParameterSlot flipTangent{FLIP_TANGENT};
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    ParameterSlot material{BASIC_MATERIAL};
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

class WaterDrawCall : public DrawCall {
public:
    enum class Kind : uint8_t { Ocean, DeepOcean };
    explicit WaterDrawCall(Kind kind);
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    ParameterSlot renderState{RENDER_STATE_CHANGE};
    ParameterSlot material{BASIC_MATERIAL};
};

class TerrainMeshDrawCall : public DrawCall {
public:
    TerrainMeshDrawCall();
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    ParameterSlot renderState{RENDER_STATE_CHANGE};
    ParameterSlot flipTangent{FLIP_TANGENT};
    ParameterSlot material{BASIC_MATERIAL};
};

// Particle emitters pass one of the six particle orientation sets.
class EmitterDrawCall : public DrawCall {
public:
    explicit EmitterDrawCall(const FragmentSet& layout);
    ParameterSlot worldTransform{WORLD_TRANSFORM, SlotInstance::Matrix};
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    ParameterSlot material{BASIC_MATERIAL};
    ParameterSlot offset{PARTICLE_OFFSET, SlotInstance::Vector};
};

class DecalDrawCall : public DrawCall {
public:
    DecalDrawCall();
    ParameterSlot indexBuffer{INDEX_BUFFER};
    ParameterSlot vertexBuffer{VERTEX_BUFFER};
    ParameterSlot material{BASIC_MATERIAL};
};

// The "grass" set with four disturbance vectors (zero at first), in id order:
// locations a and b, times, force. They are the same for every instance.
class GrassDisturbanceFeature : public EffectFeature {
public:
    GrassDisturbanceFeature();
    EmbeddedSlot<VectorParameter> locationA{129, SlotInstance::Vector, false};
    EmbeddedSlot<VectorParameter> locationB{130, SlotInstance::Vector, false};
    EmbeddedSlot<VectorParameter> force{132, SlotInstance::Vector, false};
    EmbeddedSlot<VectorParameter> times{131, SlotInstance::Vector, false};
};

}  // namespace Renderer::DrawCalls
