// The SkinMesh component and its type.
#include "animation/SkinMesh.h"

#include "animation/AnimatedRender.h"
#include "animation/ClientAnimationController.h"
#include "animation/GraphicsResources.h"

#include <optional>

namespace Animation {

std::unique_ptr<Game::Component> SkinMeshType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<SkinMesh>(owner, *this);
}

bool SkinMeshType::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "skin") return false;
    skins_.push_back(GetSkinnedMeshData(value));
    return true;
}

void SkinMeshType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(ComponentNames::AnimatedRender);
    names.emplace_back(ClientAnimationControllerType::ComponentName);
}

void SkinMeshType::Finalise() { renderIndex_ = owner_->FindComponent(ComponentNames::AnimatedRender); }

void SkinMeshType::WriteSettings(std::wostream& out, std::string_view name) const
{
    std::vector<std::pair<std::string, std::wstring>> lines;
    for (const auto& skin : skins_) lines.emplace_back("skin", skin->Name());
    Game::WriteSettingsBlock(out, name, lines);
}

void SkinMeshType::ReplaceFromTable(const std::wstring& path)
{
    auto mesh = GetSkinnedMeshData(path);
    skins_.clear();
    skins_.push_back(std::move(mesh));
}

SkinMesh::SkinMesh(Game::ObjectInstance& owner, SkinMeshType& type) : AnimatedComponent(owner), type_(&type)
{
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
    render->UpdateBounds();
}

void SkinMesh::AddMesh(Resource::Handle<Mesh::SkinnedMeshData> mesh)
{
    Change([&] { states_.emplace_back(std::move(mesh)); });
}

void SkinMesh::RemoveMesh(const MeshState& state)
{
    for (auto it = states_.begin(); it != states_.end(); ++it)
        if (&*it == &state) return Change([&] { states_.erase(it); });
}

void SkinMesh::SetVisibleSegments(const Resource::Handle<Mesh::SkinnedMeshData>& mesh, const std::vector<bool>& bits)
{
    for (MeshState& state : states_)
        if (state.mesh == mesh) return Change([&] { state.visibleSegments = bits; });
}

const std::vector<bool>* SkinMesh::FindMeshState(const Resource::Handle<Mesh::SkinnedMeshData>& mesh) const
{
    for (const MeshState& state : states_)
        if (state.mesh == mesh) return &state.visibleSegments;
    return nullptr;
}

void SkinMesh::RebuildSegmentRuns(MeshState& state)
{
    state.runs.clear();
    const Mesh::SkinnedMeshData* mesh = state.mesh.Get();
    const Mesh::AnimatedMeshRawData* raw = mesh ? mesh->rawData.Get() : nullptr;
    if (!raw || !raw->Loaded()) return;
    const std::vector<Mesh::SkinnedSegment>& segments = raw->segments;
    if (state.visibleSegments.size() < segments.size()) state.visibleSegments.resize(segments.size(), true);

    std::optional<SegmentRun> open;
    const auto close = [&] {
        if (open) state.runs.push_back(std::move(*open));
        open.reset();
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        const bool hasMaterial = i < mesh->materials.size() && mesh->materials[i].Get();
        if (!state.visibleSegments[i] || !hasMaterial) {
            close();
            continue;
        }
        if (open && open->material == mesh->materials[i]) {
            open->indices.indexCount += segments[i].indexCount;
            open->indices.primitiveCount = open->indices.indexCount / 3;
            continue;
        }
        close();
        open.emplace();
        open->indices.indexBuffer = raw->indexBuffer.indexBuffer;
        open->indices.startIndex = segments[i].firstIndex;
        open->indices.indexCount = segments[i].indexCount;
        open->indices.primitiveCount = segments[i].indexCount / 3;
        open->indices.primitiveType = Platform::D3DPT_TRIANGLELIST;
        open->material = mesh->materials[i];
    }
    close();
}

}  // namespace Animation
