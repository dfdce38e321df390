// The SkinMesh component and its type.
#include "animation/SkinMesh.h"

#include "animation/AnimatedRender.h"
#include "animation/ClientAnimationController.h"
#include "animation/GraphicsResources.h"

namespace Animation {

SkinMeshType::SkinMeshType(Game::ObjectType& owner) : MeshListType(owner, "skin", GetSkinnedMeshData, true) {}

std::unique_ptr<Game::Component> SkinMeshType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<SkinMesh>(owner, *this);
}

void SkinMeshType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(ComponentNames::AnimatedRender);
    names.emplace_back(ClientAnimationControllerType::ComponentName);
}

SkinMesh::SkinMesh(Game::ObjectInstance& owner, SkinMeshType& type) : AnimatedComponent(owner), type_(&type)
{
    // The states start without runs; these appear only when RebuildSegmentRuns is called.
    for (const auto& skin : type.Skins()) states_.emplace_back(skin);
}

void SkinMesh::RebuildSegmentRuns()
{
    for (MeshState& state : states_) RebuildSegmentRuns(state);
}

void SkinMesh::Change(const std::function<void()>& change)
{
    AnimatedRender* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex());
    if (render == nullptr) return change();
    render->ApplyChange(change);
    // The bounds depend on the meshes shown, so they are updated after the change has been made.
    render->UpdateBounds();
}

void SkinMesh::AddMesh(Resource::Handle<Mesh::SkinnedMeshData> mesh)
{
    // The lambda captures the parameter by reference and moves from it, so it must run once only
    // and before this method returns.
    Change([&] { states_.emplace_back(std::move(mesh)); });
}

void SkinMesh::RemoveMesh(const MeshState& state)
{
    // The state is matched by address, so of two states with the same mesh only the given one
    // goes. Returning at once matters, since the erased iterator must not be advanced; the
    // caller's reference is dead afterwards.
    for (auto it = states_.begin(); it != states_.end(); ++it)
        if (&*it == &state) return Change([&] { states_.erase(it); });
}

void SkinMesh::SetVisibleSegments(const Resource::Handle<Mesh::SkinnedMeshData>& mesh, const std::vector<bool>& bits)
{
    // The bits are replaced as a whole. If there are fewer than segments, the next rebuild adds
    // the others as visible.
    for (MeshState& state : states_)
        if (state.mesh == mesh) return Change([&] { state.visibleSegments = bits; });
}

const std::vector<bool>* SkinMesh::FindMeshState(const Resource::Handle<Mesh::SkinnedMeshData>& mesh) const
{
    // The pointer stays valid until that state is removed, as list elements do not move when
    // others come or go.
    for (const MeshState& state : states_)
        if (state.mesh == mesh) return &state.visibleSegments;
    return nullptr;
}

// Take four segments of one material with 30, 60, 30 and 90 indices, the third hidden. The first
// two merge into {0, 90, 0}, the hidden one closes that run, and the last opens {120, 90, 3}.
std::vector<SkinMesh::RunSpan> SkinMesh::FindRuns(const std::vector<Mesh::SkinnedSegment>& segments,
                                                  const std::vector<bool>& visible,
                                                  const std::function<const void*(size_t)>& materialOf)
{
    std::vector<RunSpan> runs;
    const void* open = nullptr;
    for (size_t i = 0; i < segments.size(); ++i) {
        // A segment beyond the end of the bits counts as hidden, which is why RebuildSegmentRuns
        // grows them first.
        const void* material = i < visible.size() && visible[i] ? materialOf(i) : nullptr;
        if (material == nullptr) {
            open = nullptr;
            continue;
        }
        if (material == open) {
            // Only the count grows, so consecutive segments must lie back to back in the index
            // buffer.
            runs.back().indexCount += segments[i].indexCount;
            continue;
        }
        runs.push_back({segments[i].firstIndex, segments[i].indexCount, i});
        open = material;
    }
    return runs;
}

void SkinMesh::RebuildSegmentRuns(MeshState& state)
{
    // Cleared before the checks, so a mesh whose data is not loaded ends with no runs instead of
    // old ones.
    state.runs.clear();
    const Mesh::SkinnedMeshData* mesh = state.mesh.Get();
    const Mesh::AnimatedMeshRawData* raw = mesh ? mesh->rawData.Get() : nullptr;
    if (!raw || !raw->Loaded()) return;
    if (state.visibleSegments.size() < raw->segments.size()) state.visibleSegments.resize(raw->segments.size(), true);
    const auto materialOf = [&](size_t i) -> const void* {
        return i < mesh->materials.size() ? mesh->materials[i].Get() : nullptr;
    };
    for (const RunSpan& span : FindRuns(raw->segments, state.visibleSegments, materialOf)) {
        SegmentRun& run = state.runs.emplace_back();
        run.indices.indexBuffer = raw->indexBuffer.indexBuffer;
        run.indices.startIndex = span.firstIndex;
        run.indices.indexCount = span.indexCount;
        // A triangle list uses three indices per triangle: 90 indices give 30 primitives.
        run.indices.primitiveCount = span.indexCount / 3;
        run.indices.primitiveType = Platform::D3DPT_TRIANGLELIST;
        // The index is in range, because a run opens only on a segment for which materialOf found
        // a material.
        run.material = mesh->materials[span.firstSegment];
    }
}

}  // namespace Animation
