#include "animation/BoneGroups.h"

#include "Resource/Exception.h"
#include "app/Strings.h"

#include <sstream>

namespace Animation {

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
