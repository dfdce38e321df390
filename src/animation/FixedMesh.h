// The unskinned meshes of an animated object: the type's list of fixed mesh files and,
// per object, one visibility flag per mesh.
#pragma once

#include "Mesh/FixedMesh.h"
#include "animation/ClientComponentTypes.h"

#include <vector>

namespace Animation {

class FixedMeshType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::FixedMesh;

    explicit FixedMeshType(Game::ObjectType& owner) : owner_(&owner) {}

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // "fixed_mesh": appends the mesh of the path (read when the device exists).
    bool SetString(const std::string& key, const std::wstring& value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;
    // Nothing without meshes, else one "fixed_mesh" line per mesh.
    void WriteSettings(std::wostream& out, std::string_view name) const override;
    // A path table's entry: the only mesh from now on (the others are let go).
    void ReplaceFromTable(const std::wstring& path);

    const std::vector<Resource::Handle<Mesh::FixedMeshData>>& Meshes() const { return meshes_; }
    int32_t RenderIndex() const { return renderIndex_; }

private:
    Game::ObjectType* owner_;
    std::vector<Resource::Handle<Mesh::FixedMeshData>> meshes_;
    int32_t renderIndex_ = -1;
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
