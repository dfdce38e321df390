/*
 * Gives named groups of points on an object, taken either from the bones of its skeleton or from
 * the point groups of its first fixed mesh. The type reads and writes the bone groups, resolving
 * bone names to indices while reading, and finds a group's index by name. The component turns such
 * an index into positions: GetPoints picks the source, and GetWorldPoints moves the result by the
 * world transform of the object's AnimatedRender. An object has exactly one of the two sources,
 * and the lookups branch on which it is.
 */
#include "animation/BoneGroups.h"

#include "Resource/Exception.h"
#include "animation/AnimatedRender.h"
#include "animation/ClientAnimationController.h"
#include "animation/FixedMesh.h"
#include "app/Strings.h"

#include <sstream>

namespace Animation {

// The value is a name, "true" or "false", then any number of bone names, so "hand true a b" gives
// a group of two bones. An error throws before the group is returned, so the caller never gets
// half a group.
BoneGroup ReadBoneGroup(const std::wstring& value, const Mesh::AnimatedSkeleton* skeleton)
{
    std::wistringstream in(value);
    std::wstring name, flag;
    if (!Utility::ReadToken(in, name) || !Utility::ReadToken(in, flag) || (flag != L"true" && flag != L"false"))
        throw Resource::Exception() << L"Couldn't read bone group";
    BoneGroup group{Utility::NarrowString(name), flag == L"true", {}};
    std::wstring bone;
    while (Utility::ReadToken(in, bone)) {
        const std::string narrow = Utility::NarrowString(bone);
        const uint32_t index = skeleton ? skeleton->FindBone(narrow) : 0;
        // An index at or past the bone count means that the name was not found. Without a skeleton
        // any bone name fails, but a group without bones is still read.
        if (!skeleton || index >= skeleton->Bones().size()) throw Resource::Exception() << bone << L" does not exist";
        group.bones.push_back(index);
    }
    return group;
}

std::vector<std::pair<std::string, std::wstring>> BoneGroupSettings(const std::vector<BoneGroup>& groups,
                                                                    const Mesh::AnimatedSkeleton* skeleton)
{
    std::vector<std::pair<std::string, std::wstring>> settings;
    for (const BoneGroup& group : groups) {
        // Without a name the flag would be read back as the name, so such a group is not written.
        if (group.name.empty()) continue;
        std::wstring value = Utility::WidenString(group.name) + (group.flag ? L" true " : L" false ");
        for (uint32_t bone : group.bones)
            if (skeleton && bone < skeleton->Bones().size())
                value += Utility::WidenString(skeleton->Bones()[bone].name) + L" ";
        settings.emplace_back("bone_group", std::move(value));
    }
    return settings;
}

}  // namespace Animation

namespace Animation {

BoneGroupsType::BoneGroupsType(Game::ObjectType& owner)
    : owner_(&owner),
      controllerIndex_(owner.FindComponent(ClientAnimationControllerType::ComponentName)),
      fixedMeshIndex_(owner.FindComponent(ComponentNames::FixedMesh))
{
    // Equal answers mean both components or neither, and both cases throw. The siblings are looked
    // up during construction, so they must be on the object type before this one.
    if ((controllerIndex_ >= 0) == (fixedMeshIndex_ >= 0))
        throw Resource::Exception()
            << L"Bone Group component needs client animation controller component xor fixed mesh component";
}

std::unique_ptr<Game::Component> BoneGroupsType::CreateInstance(Game::ObjectInstance& owner)
{
    return std::make_unique<BoneGroups>(owner, *this);
}

bool BoneGroupsType::SetString(const std::string& key, const std::wstring& value)
{
    if (key != "bone_group") return false;
    // Groups of a fixed mesh come from the mesh itself, so the key is an error here rather than an
    // unknown one.
    if (fixedMeshIndex_ >= 0)
        throw Resource::Exception() << L"Bone groups need a skeleton; this object shows fixed meshes";
    groups_.push_back(ReadBoneGroup(value, Skeleton()));
    return true;
}

void BoneGroupsType::Finalise() { renderIndex_ = owner_->FindComponent(ComponentNames::AnimatedRender); }

void BoneGroupsType::WriteSettings(std::wostream& out, std::string_view name) const
{
    const auto settings = BoneGroupSettings(groups_, Skeleton());
    if (!settings.empty()) Game::WriteSettingsBlock(out, name, settings);
}

const Mesh::AnimatedSkeleton* BoneGroupsType::Skeleton() const
{
    if (controllerIndex_ < 0) return nullptr;
    const auto& controller = static_cast<const ClientAnimationControllerType&>(
        owner_->GetComponentType(static_cast<uint32_t>(controllerIndex_)));
    return controller.Skeleton().Get();
}

const std::vector<Mesh::PointGroup>* BoneGroupsType::PointGroups() const
{
    if (fixedMeshIndex_ < 0) return nullptr;
    const auto& fixed =
        static_cast<const FixedMeshType&>(owner_->GetComponentType(static_cast<uint32_t>(fixedMeshIndex_)));
    // Null when there is no first mesh; later meshes are not consulted. The pointer refers into
    // the mesh and holds only as long as that does.
    if (fixed.Meshes().empty() || !fixed.Meshes().front()) return nullptr;
    return &fixed.Meshes().front()->pointGroups;
}

// Returns -1 for an unknown name and the first match for duplicates. The index is the one
// GetPoints takes.
int32_t BoneGroupsType::FindBoneGroup(std::string_view name) const
{
    if (fixedMeshIndex_ >= 0) {
        const auto* groups = PointGroups();
        if (groups == nullptr) return -1;
        for (size_t i = 0; i < groups->size(); ++i)
            if ((*groups)[i].name == name) return static_cast<int32_t>(i);
        return -1;
    }
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t BoneGroupsType::GetCount() const
{
    if (fixedMeshIndex_ >= 0) {
        const auto* groups = PointGroups();
        return groups != nullptr ? static_cast<int32_t>(groups->size()) : 0;
    }
    return static_cast<int32_t>(groups_.size());
}

std::vector<Platform::D3DXVECTOR3> BoneGroups::GetPoints(int32_t index) const
{
    // GetCount is 0 when the fixed mesh has no point groups to give, so this check also keeps the
    // next line from following a null pointer.
    if (index < 0 || index >= GetCount()) return {};
    if (type_->FixedMeshIndex() >= 0) return (*type_->PointGroups())[static_cast<size_t>(index)].points;
    const auto* controller = SiblingComponent<ClientAnimationController>(Owner(), type_->ControllerIndex());
    if (controller == nullptr) return {};
    std::vector<Platform::D3DXVECTOR3> points;
    for (uint32_t bone : type_->Groups()[static_cast<size_t>(index)].bones) {
        // Bones without a transform are left out, so the result can be shorter than the group and
        // its positions need not match the bone list.
        if (bone >= controller->BoneTransforms().size()) continue;
        const Platform::D3DXMATRIX m = controller->GetBoneTransform(bone);
        // Direct3D matrices here carry the translation in their fourth row, which is the bone's
        // position.
        points.push_back({m.m[3][0], m.m[3][1], m.m[3][2]});
    }
    return points;
}

std::vector<Platform::D3DXVECTOR3> BoneGroups::GetWorldPoints(int32_t index) const
{
    std::vector<Platform::D3DXVECTOR3> points = GetPoints(index);
    // Without an AnimatedRender the points are returned untransformed.
    if (const auto* render = SiblingComponent<AnimatedRender>(Owner(), type_->RenderIndex()))
        for (Platform::D3DXVECTOR3& point : points)
            Platform::D3DXVec3TransformCoord(&point, &point, &render->GetWorldTransform());
    return points;
}

}  // namespace Animation
