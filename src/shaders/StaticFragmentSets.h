// The fixed fragment sets that describe the shader side of each kind of geometry:
// lights, vertex layouts of meshes, trails and particles, terrain ground with its
// blend layouts, water, decals, and the alpha-test shadow feature of two blend modes.
// None is registered by name; the code that draws each kind reaches its set here.
#pragma once

#include "platform/D3D9Types.h"
#include "shaders/EffectFeature.h"
#include "shaders/FragmentSet.h"

#include <array>
#include <string_view>

namespace Renderer {

class RenderStateParameter;

// Vertex layouts of stream 0, each ending with the end-of-declaration element.
namespace VertexLayouts {
using Platform::D3DVERTEXELEMENT9;
inline constexpr uint8_t kFloat1 = Platform::D3DDECLTYPE_FLOAT1, kFloat2 = Platform::D3DDECLTYPE_FLOAT2,
                         kFloat3 = Platform::D3DDECLTYPE_FLOAT3, kFloat4 = Platform::D3DDECLTYPE_FLOAT4,
                         kColour = Platform::D3DDECLTYPE_D3DCOLOR, kUbyte4 = Platform::D3DDECLTYPE_UBYTE4;
inline constexpr uint8_t kPosition = Platform::D3DDECLUSAGE_POSITION, kNormal = Platform::D3DDECLUSAGE_NORMAL,
                         kTangent = Platform::D3DDECLUSAGE_TANGENT, kTexcoord = Platform::D3DDECLUSAGE_TEXCOORD,
                         kBlendIndices = Platform::D3DDECLUSAGE_BLENDINDICES,
                         kBlendWeight = Platform::D3DDECLUSAGE_BLENDWEIGHT, kColor = Platform::D3DDECLUSAGE_COLOR;

// {stream, offset, type, method, usage, usage index}
inline constexpr D3DVERTEXELEMENT9 kMesh[] = {
    {0, 0, kFloat3, 0, kPosition, 0}, {0, 12, kFloat3, 0, kNormal, 0}, {0, 24, kFloat4, 0, kTangent, 0},
    {0, 40, kFloat2, 0, kTexcoord, 0}, Platform::D3DDECL_END()};
inline constexpr D3DVERTEXELEMENT9 kDoodadMesh[] = {
    {0, 0, kFloat3, 0, kPosition, 0}, {0, 12, kFloat3, 0, kNormal, 0}, {0, 24, kFloat4, 0, kTangent, 0},
    {0, 40, kFloat2, 0, kTexcoord, 0}, {0, 48, kFloat3, 0, kTexcoord, 1}, Platform::D3DDECL_END()};
inline constexpr D3DVERTEXELEMENT9 kSkinnedMesh[] = {
    {0, 0, kFloat3, 0, kPosition, 0},      {0, 12, kFloat3, 0, kNormal, 0},      {0, 24, kFloat4, 0, kTangent, 0},
    {0, 40, kFloat2, 0, kTexcoord, 0},     {0, 48, kUbyte4, 0, kBlendIndices, 0}, {0, 52, kFloat3, 0, kBlendWeight, 0},
    Platform::D3DDECL_END()};
inline constexpr D3DVERTEXELEMENT9 kTrail[] = {
    {0, 0, kFloat3, 0, kPosition, 0}, {0, 12, kFloat2, 0, kTexcoord, 0}, {0, 20, kFloat1, 0, kTexcoord, 1},
    Platform::D3DDECL_END()};
inline constexpr D3DVERTEXELEMENT9 kParticle[] = {
    {0, 0, kFloat3, 0, kPosition, 0}, {0, 12, kFloat2, 0, kTexcoord, 0}, {0, 20, kFloat3, 0, kTexcoord, 1},
    {0, 32, kColour, 0, kColor, 0}, Platform::D3DDECL_END()};
inline constexpr D3DVERTEXELEMENT9 kRotationLockedParticle[] = {
    {0, 0, kFloat3, 0, kPosition, 0}, {0, 12, kFloat2, 0, kTexcoord, 0}, {0, 20, kFloat3, 0, kTexcoord, 1},
    {0, 32, kFloat3, 0, kTexcoord, 2}, {0, 44, kColour, 0, kColor, 0},  Platform::D3DDECL_END()};
inline constexpr D3DVERTEXELEMENT9 kDecal[] = {
    {0, 0, kFloat3, 0, kPosition, 0}, {0, 12, kFloat4, 0, kTangent, 0}, {0, 28, kFloat2, 0, kTexcoord, 0},
    {0, 36, kFloat4, 0, kTexcoord, 1}, {0, 52, kFloat2, 0, kTexcoord, 2}, Platform::D3DDECL_END()};
}  // namespace VertexLayouts

// The twelve ground blend layouts, in this order; each combined set is the base set
// of one ground draw-call type.
inline constexpr int kGroundLayouts = 12;
inline constexpr std::array<std::string_view, kGroundLayouts> kGroundLayoutNames = {
    "1a", "2a", "1a1b", "2a1b", "3a1b", "3a", "4a", "2a2b", "1a1b1c", "1a1c", "2a1c", "3a1c"};

// Particle orientations (first index of the orientation tables) and rotation lock
// (second index: 0 free, 1 locked).
enum class ParticleOrientation : uint8_t { CameraFacing = 0, XyLocked = 1, ZLocked = 2 };

// Members in the order they are built; a set used in a combination comes first.
struct StaticFragmentSets {
    StaticFragmentSets();
    StaticFragmentSets(const StaticFragmentSets&) = delete;
    StaticFragmentSets& operator=(const StaticFragmentSets&) = delete;

    // Lights: directional, directional shadowed, spot, spot shadowed, point.
    FragmentSet d, sd, s, ss, p;
    FragmentSet trail;
    FragmentSet animated, animatedUvAlpha;
    FragmentSet fixed, doodad;
    FragmentSet oneMask, twoMask;
    FragmentSet ground;
    // By the index of kGroundLayoutNames: ground_1a, ground_2a, onemask_ground_1a1b, ...
    std::array<FragmentSet, kGroundLayouts> groundLayouts;
    FragmentSet water, waterOcean, waterDeepOcean;
    FragmentSet terrain;
    FragmentSet grass, wind;
    FragmentSet normal, rotationLocked;
    FragmentSet particle;
    // [orientation][rotation lock]; both sets of an orientation carry its name.
    std::array<std::array<FragmentSet, 2>, 3> orientations;
    // [orientation][rotation lock]: normal + particle + free set, rotation_locked +
    // particle + locked set. Particle draw calls take their base set from here.
    std::array<std::array<FragmentSet, 2>, 3> particleOrientationSets;
    FragmentSet decal;
    FragmentSet alphaTestShadow;
};

// Built on first use (before any draw call or feature needs a set) and kept until
// process exit; never changed afterwards.
const StaticFragmentSets& GetStaticFragmentSets();

// The cull-mode CCW render state the sets leave behind, shared with the static mesh
// draw calls; never released.
const RenderStateParameter& CounterClockwiseCullMode();

// The feature of the "AlphaTestShadow" set: no parameters, no users.
EffectFeature& AlphaTestShadowFeature();
// The feature a draw call takes together with each blend mode 0..9: the alpha-test
// shadow feature for 0 and 2, none for the others.
const std::array<EffectFeature*, 10>& BlendModeFeatureTable();

}  // namespace Renderer
