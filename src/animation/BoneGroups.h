// Bone groups: named, ordered point sets of an animated object (bones of its skeleton,
// or the point groups of its first fixed mesh) where effects are emitted and what
// trails follow; the skeleton's groups are read from and written to "bone_group"
// settings.
#pragma once

#include "Mesh/AnimatedSkeleton.h"
#include "animation/ClientComponentTypes.h"
#include "platform/gfx/D3DXMath.h"

#include "Mesh/FixedMesh.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Animation {

struct BoneGroup {
    std::string name;
    bool flag = false;
    // Into the skeleton's bones.
    std::vector<uint32_t> bones;
};

// Reads "NAME true|false BONE BONE …": the bones are looked up exactly in the skeleton
// (none without one). Resource::Exception with an empty name: "Couldn't read bone group"
// without a name and boolean, "BONE does not exist" for an unknown bone.
BoneGroup ReadBoneGroup(const std::wstring& value, const Mesh::AnimatedSkeleton* skeleton);

// The "bone_group" settings of the groups that have a name, each bone name followed by
// a blank; none at all without groups.
std::vector<std::pair<std::string, std::wstring>> BoneGroupSettings(const std::vector<BoneGroup>& groups,
                                                                    const Mesh::AnimatedSkeleton* skeleton);

class BoneGroupsType : public Game::ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::BoneGroups;

    // Resource::Exception with an empty name, "Bone Group component needs client
    // animation controller component xor fixed mesh component", unless exactly one of
    // the two comes before it.
    explicit BoneGroupsType(Game::ObjectType& owner);

    std::unique_ptr<Game::Component> CreateInstance(Game::ObjectInstance& owner) override;
    // "bone_group" (ReadBoneGroup against the controller's skeleton). With a fixed mesh
    // there are no bones to name: Resource::Exception "Bone groups need a skeleton; this
    // object shows fixed meshes".
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool ListsSetting(const std::string& key) const override { return key == "bone_group"; }
    void Finalise() override;
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    // The first group of that exact name, -1 when none: of the first fixed mesh's point
    // groups when the object shows fixed meshes, else of the type's groups.
    int32_t FindBoneGroup(std::string_view name) const;
    int32_t GetCount() const;

    const std::vector<BoneGroup>& Groups() const { return groups_; }
    int32_t ControllerIndex() const { return controllerIndex_; }
    int32_t FixedMeshIndex() const { return fixedMeshIndex_; }
    int32_t RenderIndex() const { return renderIndex_; }
    const Mesh::AnimatedSkeleton* Skeleton() const;
    // The point groups of the first fixed mesh (null without one, or before it is read).
    const std::vector<Mesh::PointGroup>* PointGroups() const;

private:
    Game::ObjectType* owner_;
    int32_t controllerIndex_;
    int32_t fixedMeshIndex_;
    int32_t renderIndex_ = -1;
    std::vector<BoneGroup> groups_;
};

class BoneGroups : public Game::AnimatedComponent {
public:
    BoneGroups(Game::ObjectInstance& owner, BoneGroupsType& type) : AnimatedComponent(owner), type_(&type) {}

    int32_t GetCount() const { return type_->GetCount(); }
    // The group's points in model space: the point group's stored positions, or where
    // the group's bones are in the current pose. None for an index out of range.
    std::vector<Platform::D3DXVECTOR3> GetPoints(int32_t index) const;
    // The same placed by the object's world transform.
    std::vector<Platform::D3DXVECTOR3> GetWorldPoints(int32_t index) const;
    const BoneGroupsType& Type() const { return *type_; }

private:
    BoneGroupsType* type_;
};

}  // namespace Animation
