// The FixedMesh component and its type.
#include "animation/FixedMesh.h"

#include "animation/AnimatedRender.h"
#include "animation/GraphicsResources.h"

namespace Animation {

std::unique_ptr<Game::Component> FixedMeshType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<FixedMesh>(owner, *this);
}

bool FixedMeshType::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "fixed_mesh") return false;
    meshes_.push_back(GetFixedMeshData(value));
    return true;
}

void FixedMeshType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(ComponentNames::AnimatedRender);
}

void FixedMeshType::Finalise() { renderIndex_ = owner_->FindComponent(ComponentNames::AnimatedRender); }

void FixedMeshType::WriteSettings(std::wostream& out, std::string_view name) const
{
    if (meshes_.empty()) return;
    std::vector<std::pair<std::string, std::wstring>> lines;
    for (const auto& mesh : meshes_) lines.emplace_back("fixed_mesh", mesh->Name());
    Game::WriteSettingsBlock(out, name, lines);
}

void FixedMeshType::ReplaceFromTable(const std::wstring& path)
{
    meshes_.clear();
    meshes_.push_back(GetFixedMeshData(path));
}

FixedMesh::FixedMesh(Game::ObjectInstance& owner, FixedMeshType& type)
    : AnimatedComponent(owner), type_(&type), visible_(type.Meshes().size(), true)
{
}

void FixedMesh::SetVisible(bool visible)
{
    if (visible_.empty() || visible_.front() == visible) return;
    visible_.front() = visible;
    if (AnimatedRender* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex()))
        render->ApplyChange([] {});
}

}  // namespace Animation
