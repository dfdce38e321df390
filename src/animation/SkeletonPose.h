// The pose of one skeleton: a three-track keyframe controller over the skeleton's
// animations, the bone matrices it writes, the skin palette computed from them, and the
// lights and auxiliary outputs that ride on the skeleton.
#pragma once

#include "Mesh/AnimatedSkeleton.h"
#include "platform/gfx/D3DXAnimation.h"
#include "renderer/ShaderParameter.h"

#include <cstdint>
#include <vector>

namespace Animation {

// A skeleton light as animated: its main track moves and turns it, its "_aux" track
// animates the colour (the scale channel) and the three parameters (the translation).
struct LightState {
    Platform::D3DXVECTOR3 position;
    Platform::D3DXVECTOR3 direction;
    // Red, green, blue in 0..1.
    Platform::D3DXVECTOR3 colour;
    Platform::D3DXVECTOR3 parameters;
    Platform::D3DXMATRIX output;
    Platform::D3DXMATRIX auxiliaryOutput;
    uint8_t type = 0;
    uint8_t flag = 0;
};

class SkeletonPose {
public:
    static constexpr uint32_t TrackCount = 3;
    static constexpr double BlendSeconds = 0.1;

    // The skeleton must outlive the pose. D3DX failures raise Resource::D3DError named
    // after the skeleton. Bones start at their file transforms; the palette is zero
    // until the first advance.
    explicit SkeletonPose(const Mesh::AnimatedSkeleton& skeleton);
    SkeletonPose(const SkeletonPose&) = delete;
    SkeletonPose& operator=(const SkeletonPose&) = delete;

    // Plays the skeleton's animation `index` from its start at `speed`. With blend the
    // current track fades out over BlendSeconds while the next of the three fades in;
    // without, the current track switches at once. An index the skeleton has no
    // animation for changes nothing.
    void Start(int32_t index, float speed, bool blend);
    void SetSpeed(float speed);
    void SetPosition(double seconds);
    // Advances the animation and recomputes the skin palette.
    void AdvancePose(float elapsed);

    // The bone's model-space matrix in the current pose.
    Platform::D3DXMATRIX GetBoneTransform(uint32_t bone) const;
    // The bone nearest to a world point, given the object's world transform; -1 for a
    // skeleton without bones or a transform without an inverse. Of equal distances the
    // lower index wins.
    int32_t FindNearestBone(const Platform::D3DXVECTOR3& worldPoint, const Platform::D3DXMATRIX& objectWorld) const;

    const Mesh::AnimatedSkeleton& Skeleton() const { return *skeleton_; }
    const std::vector<Platform::D3DXMATRIX>& BoneTransforms() const { return boneTransforms_; }
    const std::vector<Platform::D3DXMATRIX>& SkinPalette() const { return skinPalette_; }
    const std::vector<Platform::D3DXVECTOR4>& AuxiliaryVectors() const { return auxiliaryVectors_; }
    const std::vector<LightState>& LightStates() const { return lightStates_; }
    const Renderer::MatrixArrayParameter& PaletteParameter() const { return paletteParameter_; }
    // Null when the skeleton has no auxiliary tracks.
    const Renderer::VectorArrayParameter* AuxiliaryParameter() const
    {
        return auxiliaryVectors_.empty() ? nullptr : &auxiliaryParameter_;
    }
    uint32_t CurrentTrack() const { return currentTrack_; }
    const Platform::ID3DXAnimationController& Controller() const { return *controller_; }

private:
    void Check(Platform::HRESULT result, int line) const;
    void Pose();

    const Mesh::AnimatedSkeleton* skeleton_;
    std::vector<Platform::D3DXMATRIX> boneTransforms_;
    std::vector<Platform::D3DXMATRIX> skinPalette_;
    std::vector<Platform::D3DXMATRIX> auxiliaryMatrices_;
    std::vector<Platform::D3DXVECTOR4> auxiliaryVectors_;
    // What the "_aux" outputs write; the first three floats of each auxiliary vector.
    std::vector<Platform::D3DXVECTOR3> auxiliaryTranslations_;
    std::vector<LightState> lightStates_;
    Renderer::MatrixArrayParameter paletteParameter_;
    Renderer::VectorArrayParameter auxiliaryParameter_;
    Platform::ComPtr<Platform::ID3DXAnimationController> controller_;
    uint32_t currentTrack_ = 0;
};

}  // namespace Animation
