// Skeleton files: the bone hierarchy of an animated mesh, the lights riding on it and
// its keyframed animations, read from version 3 or version 2 files.
#pragma once

#include "Resource/ResourceManager.h"
#include "platform/Unknown.h"
#include "platform/gfx/D3DXAnimation.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Mesh {

// 255 in a sibling or child index: none.
constexpr uint8_t NoBone = 255;
// At most this many bones are skinned (their matrices go to the shader).
constexpr uint32_t MaxSkinningBones = 50;

struct Bone {
    uint8_t nextSibling = NoBone;
    uint8_t firstChild = NoBone;
    Platform::D3DXMATRIX local;
    std::string name;
    // Model space.
    Platform::D3DXMATRIX inverseBind;
    Platform::D3DXMATRIX bindPose;
    uint32_t index = 0;
    Bone* firstChildBone = nullptr;
    Bone* nextSiblingBone = nullptr;
    bool hasAuxiliaryTrack = false;
};

struct LightTemplate {
    // 0 a point light, anything else a spot light.
    uint8_t type = 0;
    // Bits 16-23 red, 8-15 green, 0-7 blue.
    uint32_t colour = 0;
    Platform::D3DXVECTOR3 position;
    Platform::D3DXVECTOR3 direction;
    // Range, then a spot light's two cone angles (radians).
    float parameters[3] = {};
    uint8_t flag = 0;
    std::string name;
};

class AnimatedSkeleton : public Resource::LoadedResource {
public:
    // Reads the file's bytes; the path names the skeleton in errors. Raises
    // Resource::Exception (Resource::D3DError for a failing D3DX call).
    AnimatedSkeleton(std::wstring path, Resource::ResourceManager* manager, std::span<const uint8_t> bytes);
    ~AnimatedSkeleton() override;

    // The first bone of exactly that name; the bone count when none matches.
    uint32_t FindBone(const std::string& name) const;

    const std::vector<Bone>& Bones() const { return bones_; }
    const std::vector<LightTemplate>& Lights() const { return lights_; }
    uint32_t NonSkinningBoneCount() const { return nonSkinningBoneCount_; }
    uint32_t SkinningBoneCount() const { return static_cast<uint32_t>(bones_.size()) - nonSkinningBoneCount_; }
    bool HasAuxiliaryTracks() const { return hasAuxiliaryTracks_; }
    uint32_t Version() const { return version_; }
    const std::vector<Platform::ComPtr<Platform::ID3DXKeyframedAnimationSet>>& AnimationSets() const
    {
        return animationSets_;
    }
    const std::unordered_map<std::string, uint32_t>& AnimationIndexByName() const { return animationIndexByName_; }
    // The tracks of each animation as the file counts them (auxiliary keys ride on them).
    const std::vector<uint32_t>& TrackCounts() const { return trackCounts_; }

private:
    void Read(std::span<const uint8_t> bytes);
    void ComputeBindPose();

    std::vector<Bone> bones_;
    std::vector<LightTemplate> lights_;
    uint32_t nonSkinningBoneCount_ = 0;
    uint32_t version_ = 3;
    bool hasAuxiliaryTracks_ = false;
    std::vector<Platform::ComPtr<Platform::ID3DXKeyframedAnimationSet>> animationSets_;
    std::unordered_map<std::string, uint32_t> animationIndexByName_;
    std::vector<uint32_t> trackCounts_;
};

}  // namespace Mesh
