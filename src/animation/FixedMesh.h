// The unskinned meshes of an animated object: the type's list of fixed mesh files and,
// per object, one visibility flag per mesh.
#pragma once

#include "Mesh/FixedMesh.h"
#include "animation/MeshListType.h"

#include <vector>

namespace Animation {

// "fixed_mesh" (may repeat; each mesh is read when the device exists); nothing is
// written without meshes.
class FixedMeshType : public MeshListType<Mesh::FixedMeshData> {
public:
    static constexpr const char* ComponentName = ComponentNames::FixedMesh;

    explicit FixedMeshType(Game::ObjectType& owner);
    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
};

class FixedMesh : public Game::AnimatedComponent {
public:
    FixedMesh(Game::ObjectInstance& owner, FixedMeshType& type);

    // Shows or hides the first mesh; a change redraws the object when it is in a scene,
    // the same value does nothing. Ignored without meshes.
    void SetVisible(bool visible);
    bool IsVisible(size_t mesh) const { return mesh < visible_.size() && visible_[mesh]; }
    const FixedMeshType& Type() const { return *type_; }

private:
    FixedMeshType* type_;
    std::vector<bool> visible_;
};

}  // namespace Animation
