// The draw-call types and the grass disturbance feature.
#include "renderer/DrawCalls.h"

#include "renderer/GroundLayout.h"

#include <algorithm>
#include <stdexcept>

namespace Renderer::DrawCalls {

namespace {

// Builds, for each kind of geometry, the slot list that the draw call's slot walk reads, and keeps
// the state of up to four grass disturbances. A constructor hands a static fragment set to
// DrawCall as the vertex layout, then links its own slot members, so the list points into the
// object itself. Ground goes through a factory that turns a layout number into a concrete type,
// whose base links just the slots that layout needs. Types with material slots clear them in their
// destructors. The grass feature changes its embedded vectors in place, so the walk sees new
// values without rebinding.
const StaticFragmentSets& Sets() { return GetStaticFragmentSets(); }

}  // namespace

TrailDrawCall::TrailDrawCall() : DrawCall(Sets().trail)
{
    // LinkSlot sorts by id, so the order written here does not matter for distinct ids: the
    // texture (1) ends up ahead of the fade time (111).
    for (ParameterSlot* slot : {&indexBuffer, &vertexBuffer, &fadeTime, &colour, &texture}) LinkSlot(*slot);
}

MeshDrawCall::MeshDrawCall(const FragmentSet& layout) : DrawCall(layout)
{
    // The material slot has a derived type, and the braced list needs one common pointer type,
    // hence its cast.
    for (ParameterSlot* slot : {static_cast<ParameterSlot*>(&worldTransform), &indexBuffer, &vertexBuffer,
                                static_cast<ParameterSlot*>(&material), &renderState, &flipTangent})
        LinkSlot(*slot);
}

// The material's features leave while every slot is still alive.
MeshDrawCall::~MeshDrawCall() { material.Set(nullptr); }

// The palette is linked here and not in the base constructor because it is constructed only after
// MeshDrawCall is complete; the sort by id still puts it in its place among the base's slots.
SkinnedMeshDrawCall::SkinnedMeshDrawCall() : MeshDrawCall(Sets().animated) { LinkSlot(palette); }

SkinnedUvAlphaMeshDrawCall::SkinnedUvAlphaMeshDrawCall() : MeshDrawCall(Sets().animatedUvAlpha)
{
    LinkSlot(palette);
    LinkSlot(uvAlphaPalette);
}

StaticMeshDrawCall::StaticMeshDrawCall(const FragmentSet& layout) : DrawCall(layout)
{
    // The slot only points at the shared state and does not own it. Mesh, ground, water and
    // terrain mesh draw calls start with this slot empty instead.
    renderState.parameter = &CounterClockwiseCullMode();
    for (ParameterSlot* slot : {&renderState, &flipTangent, &worldTransform, &indexBuffer, &vertexBuffer,
                                static_cast<ParameterSlot*>(&material)})
        LinkSlot(*slot);
}

StaticMeshDrawCall::~StaticMeshDrawCall() { material.Set(nullptr); }

GroundDrawCall::GroundDrawCall(const FragmentSet& layout) : DrawCall(layout)
{
    for (ParameterSlot* slot : {static_cast<ParameterSlot*>(&declaration), &worldTransform, &indexBuffer,
                                &vertexBuffer, &renderState})
        LinkSlot(*slot);
}

namespace Terrain {

namespace {

// The static sets are kept in their own name order.
const FragmentSet& LayoutSet(int layout)
{
    // Runs while the base constructor's argument is worked out, so a bad layout throws before any
    // part of the draw call exists.
    if (layout < 0 || layout >= kGroundLayouts) throw std::out_of_range("Ground layout out of range");
    const std::string_view name = GroundLayoutName(layout);
    // The position i serves both tables, so kGroundLayoutNames and groundLayouts must stay in the
    // same order. The layout number is never used as an index into the sets.
    for (size_t i = 0; i < kGroundLayoutNames.size(); ++i)
        if (kGroundLayoutNames[i] == name) return Sets().groundLayouts[i];
    throw std::out_of_range("Ground layout without a fragment set");
}

// These are layout numbers, not positions in the fragment sets: 5 is "2a1b", 7 is "3a1b", 8 is
// "1a1b1c" and 11 is "3a1c".
bool InvertsMask(int layout) { return layout == 5 || layout == 7 || layout == 8 || layout == 11; }

}  // namespace

GroundLayoutDrawCall::GroundLayoutDrawCall(int layout) : GroundDrawCall(LayoutSet(layout)), layout_(layout)
{
    // The count must not exceed 4, or GroundMaterial throws. Slots left unlinked still exist as
    // members, but the slot walk does not reach them.
    for (int k = 0; k < GroundLayoutMaterials(layout); ++k) LinkSlot(GroundMaterial(k));
    const int transforms = GroundLayoutTransforms(layout);
    if (transforms >= 1) {
        LinkSlot(blend1a);
        LinkSlot(blend1b);
    }
    // The tests are cumulative: a layout with two transforms links both the first and the second
    // pair.
    if (transforms >= 2) {
        LinkSlot(blend2a);
        LinkSlot(blend2b);
    }
    if (layout != 0) LinkSlot(userBlendTexture);
    if (InvertsMask(layout)) LinkSlot(invertMask);
}

GroundLayoutDrawCall::~GroundLayoutDrawCall()
{
    // Clears all four without asking the layout, so slots that were never linked get the call too.
    for (int k = 0; k < 4; ++k) GroundMaterial(k).Set(nullptr);
}

Materials::MaterialSlot& GroundLayoutDrawCall::GroundMaterial(int k)
{
    switch (k) {
    case 0: return firstMaterial;
    case 1: return secondMaterial;
    case 2: return thirdMaterial;
    case 3: return fourthMaterial;
    default: throw std::out_of_range("Ground material slot out of range");
    }
}

// Turns a run-time number into a template argument, so each case must name the alias declared with
// the same number. The caller owns the result.
std::unique_ptr<GroundLayoutDrawCall> CreateGroundDrawCall(int layout)
{
    switch (layout) {
    case 0: return std::make_unique<Ground1aDrawCall>();
    case 1: return std::make_unique<Ground2aDrawCall>();
    case 2: return std::make_unique<Ground3aDrawCall>();
    case 3: return std::make_unique<Ground4aDrawCall>();
    case 4: return std::make_unique<Ground1a1bDrawCall>();
    case 5: return std::make_unique<Ground2a1bDrawCall>();
    case 6: return std::make_unique<Ground2a2bDrawCall>();
    case 7: return std::make_unique<Ground3a1bDrawCall>();
    case 8: return std::make_unique<Ground1a1b1cDrawCall>();
    case 9: return std::make_unique<Ground1a1cDrawCall>();
    case 10: return std::make_unique<Ground2a1cDrawCall>();
    case 11: return std::make_unique<Ground3a1cDrawCall>();
    default: throw std::out_of_range("Ground layout out of range");
    }
}

}  // namespace Terrain

WaterDrawCall::WaterDrawCall(Kind kind)
    : DrawCall(kind == Kind::Ocean ? Sets().waterOcean : Sets().waterDeepOcean)
{
    for (ParameterSlot* slot : {&worldTransform, &indexBuffer, &vertexBuffer, &renderState,
                                static_cast<ParameterSlot*>(&material)})
        LinkSlot(*slot);
}

WaterDrawCall::~WaterDrawCall() { material.Set(nullptr); }

TerrainMeshDrawCall::TerrainMeshDrawCall() : DrawCall(Sets().terrain)
{
    for (ParameterSlot* slot : {&worldTransform, &indexBuffer, &vertexBuffer, &renderState, &flipTangent,
                                static_cast<ParameterSlot*>(&material)})
        LinkSlot(*slot);
}

TerrainMeshDrawCall::~TerrainMeshDrawCall() { material.Set(nullptr); }

// The world matrix and the offset vector are both per-instance slots, so emitters sharing a batch
// can differ in either.
EmitterDrawCall::EmitterDrawCall(const FragmentSet& layout) : DrawCall(layout)
{
    for (ParameterSlot* slot : {&worldTransform, &indexBuffer, &vertexBuffer, static_cast<ParameterSlot*>(&material),
                                &offset})
        LinkSlot(*slot);
}

EmitterDrawCall::~EmitterDrawCall() { material.Set(nullptr); }

DecalDrawCall::DecalDrawCall() : DrawCall(Sets().decal)
{
    for (ParameterSlot* slot : {&indexBuffer, &vertexBuffer, static_cast<ParameterSlot*>(&material)}) LinkSlot(*slot);
}

DecalDrawCall::~DecalDrawCall() { material.Set(nullptr); }

GrassDisturbanceFeature::GrassDisturbanceFeature() : EffectFeature(Sets().grass)
{
    for (ParameterSlot* slot : {static_cast<ParameterSlot*>(&locationA), static_cast<ParameterSlot*>(&locationB),
                                static_cast<ParameterSlot*>(&force), static_cast<ParameterSlot*>(&times)})
        LinkSlot(*slot);
}

namespace {

// Gives write access by index; any k other than 0 to 2 means w.
float& Component(Platform::D3DXVECTOR4& v, int k)
{
    switch (k) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
    }
}

float Component(const Platform::D3DXVECTOR4& v, int k)
{
    return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w;
}

}  // namespace

void GrassDisturbanceFeature::Add(float x, float y)
{
    int slot = 0;
    // The strict comparison keeps the lower slot on a tie: forces 0.5, 0.2, 0.2, 0.8 pick slot 1.
    // With all four active, the weakest disturbance is overwritten.
    for (int k = 1; k < 4; ++k)
        if (Force(k) < Force(slot)) slot = k;
    Component(force.value.value, slot) = 0.8f;
    Component(times.value.value, slot) = 0.0f;
    // Two (x, y) pairs share each vector: slot 1 goes to z and w of locationA, slot 2 to x and y
    // of locationB. Location unpacks them the same way, so both must change together.
    Platform::D3DXVECTOR4& location = slot < 2 ? locationA.value.value : locationB.value.value;
    Component(location, (slot % 2) * 2) = x;
    Component(location, (slot % 2) * 2 + 1) = y;
}

bool GrassDisturbanceFeature::Decay(float dt)
{
    bool spent = true;
    for (int k = 0; k < 4; ++k) {
        float& f = Component(force.value.value, k);
        // The clamp lands on exactly 0, which makes the equality test below reliable. With dt 0.5,
        // a new force of 0.8 goes to 0.3 and then 0, while its age goes to 10 and then 20.
        f = std::max(0.0f, f - dt);
        Component(times.value.value, k) += 20.0f * dt;
        // Accumulates without leaving the loop, so every slot is updated even after one is found
        // active. A feature with no disturbance added reports true at once.
        spent = spent && f == 0.0f;
    }
    return spent;
}

float GrassDisturbanceFeature::Force(int slot) const { return Component(force.value.value, slot); }
float GrassDisturbanceFeature::Age(int slot) const { return Component(times.value.value, slot); }

// The slot must be 0 to 3. A spent slot still returns its last position, so check Force to tell
// whether it is active.
Platform::D3DXVECTOR2 GrassDisturbanceFeature::Location(int slot) const
{
    const Platform::D3DXVECTOR4& location = slot < 2 ? locationA.value.value : locationB.value.value;
    return {Component(location, (slot % 2) * 2), Component(location, (slot % 2) * 2 + 1)};
}

}  // namespace Renderer::DrawCalls
