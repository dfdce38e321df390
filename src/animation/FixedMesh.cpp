// The FixedMesh component and its type.
#include "animation/FixedMesh.h"

#include "animation/AnimatedRender.h"
#include "animation/GraphicsResources.h"

namespace Animation {

namespace {

// Supplies the fixed mesh component: the type lists mesh files loaded through the shared getter,
// and each object keeps one flag per mesh, sized when it is created. This wrapper is needed
// because a function pointer cannot carry GetFixedMeshData's default argument.
Resource::Handle<Mesh::FixedMeshData> GetWriteOnlyFixedMesh(const std::wstring& path) { return GetFixedMeshData(path); }

}  // namespace

FixedMeshType::FixedMeshType(Game::ObjectType& owner)
    : MeshListType(owner, "fixed_mesh", GetWriteOnlyFixedMesh, false)
{
}

std::unique_ptr<Game::Component> FixedMeshType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<FixedMesh>(owner, *this);
}

void FixedMeshType::GetRequiredComponents(std::vector<std::string>& names) const
{
    names.emplace_back(ComponentNames::AnimatedRender);
}

FixedMesh::FixedMesh(Game::ObjectInstance& owner, FixedMeshType& type)
    : AnimatedComponent(owner), type_(&type), visible_(type.Meshes().size(), true)
{
}

void FixedMesh::SetVisible(bool visible)
{
    // Tests for no meshes first, since front() on an empty vector is undefined.
    if (visible_.empty() || visible_.front() == visible) return;
    visible_.front() = visible;
    // The flag is already set, so the change itself is empty.
    if (AnimatedRender* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex()))
        render->ApplyChange([] {});
}

}  // namespace Animation
