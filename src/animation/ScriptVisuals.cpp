// Mesh segments and particle effects as object scripts change them.
#include "animation/ScriptVisuals.h"

#include "animation/AnimatedRender.h"
#include "animation/ParticleEffects.h"
#include "animation/SkinMesh.h"

#include <algorithm>

namespace Animation {

namespace {

bool HoldsSkin(const Game::ComponentType& type)
{
    const auto* skinType = dynamic_cast<const SkinMeshType*>(&type);
    return skinType != nullptr && !skinType->Skins().empty();
}

// The segments of a mesh, as its raw data names them (none before that is read).
const std::vector<Mesh::SkinnedSegment>& Segments(const SkinMesh::MeshState& state)
{
    static const std::vector<Mesh::SkinnedSegment> none;
    const Mesh::AnimatedMeshRawData* raw = state.mesh->rawData.Get();
    return raw != nullptr ? raw->segments : none;
}

// The first mesh's visibility bits, covering every segment it has; null when the
// component shows no mesh.
const SkinMesh::MeshState* FirstMesh(SkinMesh& skin, std::vector<bool>& bits)
{
    if (skin.States().empty()) return nullptr;
    const SkinMesh::MeshState& state = skin.States().front();
    if (!state.mesh) return nullptr;
    bits = state.visibleSegments;
    if (bits.size() < Segments(state).size()) bits.resize(Segments(state).size(), true);
    return &state;
}

bool SetSegment(Game::Component& component, std::wstring_view name, bool visible)
{
    auto* skin = dynamic_cast<SkinMesh*>(&component);
    std::vector<bool> bits;
    const SkinMesh::MeshState* state = skin ? FirstMesh(*skin, bits) : nullptr;
    if (state == nullptr) return false;
    const std::vector<Mesh::SkinnedSegment>& segments = Segments(*state);
    const size_t segment = Mesh::FindSegmentByName(segments, std::wstring(name));
    if (segment >= segments.size()) return false;
    bits[segment] = visible;
    skin->SetVisibleSegments(state->mesh, bits);
    return true;
}

void SetAllSegments(Game::Component& component, bool visible)
{
    auto* skin = dynamic_cast<SkinMesh*>(&component);
    std::vector<bool> bits;
    const SkinMesh::MeshState* state = skin ? FirstMesh(*skin, bits) : nullptr;
    if (state == nullptr) return;
    std::fill(bits.begin(), bits.end(), visible);
    skin->SetVisibleSegments(state->mesh, bits);
}

// The renderer forgets every running effect; the continuous ones end. Effects of events,
// packs and bones stay listed and end as they would.
void RemoveEffects(Game::AnimatedObject& object)
{
    auto* effects = dynamic_cast<ParticleEffectsComponent*>(object.GetComponent(ComponentNames::ParticleEffects));
    if (effects == nullptr) return;
    if (auto* render = dynamic_cast<AnimatedRender*>(object.GetComponent(ComponentNames::AnimatedRender)))
        render->ClearParticleEffects();
    effects->Effects().EndContinuousEffects();
}

}  // namespace

Game::AnimatedVisualHooks ScriptVisualHooks()
{
    return {HoldsSkin, SetSegment, SetAllSegments, RemoveEffects};
}

}  // namespace Animation
