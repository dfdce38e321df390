// Bone groups: named, ordered sets of skeleton bones where effects are emitted and
// what trails follow, read from and written to "bone_group" settings.
#pragma once

#include "Mesh/AnimatedSkeleton.h"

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

}  // namespace Animation
