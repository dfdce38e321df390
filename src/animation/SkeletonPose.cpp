// The pose of a skeleton under its keyframe controller.
#include "animation/SkeletonPose.h"

#include "Resource/D3DError.h"

#include <array>
#include <limits>

namespace Animation {

using namespace Platform;

// The controller is given raw addresses of elements in this object's vectors and writes through
// them on each advance. Every vector must therefore have its final size before its elements are
// registered, and must not be resized afterwards.
SkeletonPose::SkeletonPose(const Mesh::AnimatedSkeleton& skeleton) : skeleton_(&skeleton)
{
    const auto& bones = skeleton.Bones();
    const auto& lights = skeleton.Lights();
    const auto boneCount = static_cast<uint32_t>(bones.size());
    const auto lightCount = static_cast<uint32_t>(lights.size());
    const bool auxiliary = skeleton.HasAuxiliaryTracks();

    skinPalette_.resize(boneCount);
    // One output per bone, doubled when there are auxiliary tracks, and two per light for its main
    // and "_aux" outputs. With 40 bones, 3 lights and auxiliary tracks that is 2 * 40 + 2 * 3 =
    // 86; without auxiliary tracks it is 46.
    const uint32_t outputs = (auxiliary ? 2 : 1) * boneCount + 2 * lightCount;
    // The extra one keeps the requested capacity above zero for a skeleton without animations.
    const auto sets = static_cast<uint32_t>(skeleton.AnimationSets().size()) + 1;
    Check(D3DXCreateAnimationController(outputs, sets, TrackCount, 29, controller_.Receive()), __LINE__);
    for (const auto& set : skeleton.AnimationSets()) Check(controller_->RegisterAnimationSet(set.Get()), __LINE__);

    boneTransforms_.resize(boneCount);
    for (uint32_t b = 0; b < boneCount; ++b) {
        boneTransforms_[b] = bones[b].local;
        Check(controller_->RegisterAnimationOutput(bones[b].name, &boneTransforms_[b], nullptr, nullptr, nullptr),
              __LINE__);
    }

    lightStates_.resize(lightCount);
    for (uint32_t l = 0; l < lightCount; ++l) {
        const Mesh::LightTemplate& light = lights[l];
        LightState& state = lightStates_[l];
        state.position = light.position;
        state.direction = light.direction;
        // The colour is packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
        // 0xFF8000 becomes about (1, 0.5, 0). Higher bits are ignored.
        state.colour = {static_cast<float>((light.colour >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((light.colour >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(light.colour & 0xFF) / 255.0f};
        state.parameters = {light.parameters[0], light.parameters[1], light.parameters[2]};
        state.type = light.type;
        state.flag = light.flag;
        // The arguments after the matrix are scale, rotation and translation, so the direction is
        // driven by the track's scale keys and the position by its translation keys.
        Check(controller_->RegisterAnimationOutput(light.name, &state.output, &state.direction, nullptr,
                                                   &state.position),
              __LINE__);
        Check(controller_->RegisterAnimationOutput(light.name + "_aux", &state.auxiliaryOutput, &state.colour, nullptr,
                                                   &state.parameters),
              __LINE__);
    }

    if (auxiliary) {
        // A bone without an auxiliary track is not registered below and keeps (0, 0, 1, 0). The
        // translations start with the same x, y and z because AdvancePose copies them over every
        // vector.
        auxiliaryVectors_.assign(boneCount, D3DXVECTOR4{0, 0, 1, 0});
        auxiliaryTranslations_.assign(boneCount, D3DXVECTOR3{0, 0, 1});
        auxiliaryMatrices_.resize(boneCount);
        for (uint32_t b = 0; b < boneCount; ++b)
            if (bones[b].hasAuxiliaryTrack)
                Check(controller_->RegisterAnimationOutput(bones[b].name + "_aux", &auxiliaryMatrices_[b], nullptr,
                                                           nullptr, &auxiliaryTranslations_[b]),
                      __LINE__);
        auxiliaryParameter_.vectors = auxiliaryVectors_.data();
        // The vectors hold an entry for every bone, since the controller and Pose work on all of
        // them, but the shader parameters expose only the first SkinningBoneCount() entries. The
        // same holds for the palette below.
        auxiliaryParameter_.count = skeleton.SkinningBoneCount();
    }
    paletteParameter_.matrices = skinPalette_.data();
    paletteParameter_.count = skeleton.SkinningBoneCount();
}

void SkeletonPose::Check(HRESULT result, int line) const
{
    // Anything but D3D_OK throws, other success codes included. Callers pass their own __LINE__ so
    // the error points at the failing call.
    if (result != D3D_OK) throw Resource::MakeD3DError(result, L"Mesh\\AnimatedSkeleton", line, skeleton_->Name());
}

void SkeletonPose::AdvancePose(float elapsed)
{
    // The controller must run first: it writes the bone matrices, light values and auxiliary
    // translations that the rest of this method reads.
    Check(controller_->AdvanceTime(elapsed, nullptr), __LINE__);
    for (size_t b = 0; b < auxiliaryTranslations_.size(); ++b) {
        const D3DXVECTOR3& t = auxiliaryTranslations_[b];
        // Only x, y and z are animated; w keeps its value. Without auxiliary tracks the array is
        // empty and the loop does nothing.
        auxiliaryVectors_[b] = {t.x, t.y, t.z, auxiliaryVectors_[b].w};
    }
    Pose();
}

void SkeletonPose::Pose()
{
    const auto& bones = skeleton_->Bones();
    if (bones.empty()) return;
    // Depth first from bone 0: a child takes its parent's model matrix, a sibling the
    // same parent as its elder. The skeleton reader refused links that revisit a bone,
    // so the stack never holds more entries than there are bones.
    struct Step {
        const Mesh::Bone* bone;
        const D3DXMATRIX* parent;
    };
    static const D3DXMATRIX identity = [] {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        return m;
    }();
    // The model matrices are needed only during the walk: one scratch array per thread
    // serves every pose, which keeps a crowd's memory small.
    thread_local std::array<D3DXMATRIX, 256> model;
    std::array<Step, 256> stack;
    size_t depth = 0;
    stack[depth++] = {&bones[0], &identity};
    while (depth > 0) {
        const Step step = stack[--depth];
        const uint32_t b = step.bone->index;
        // With row vectors the bone's own transform comes first, then its parent's. The parent's
        // entry is complete by now, because a child is pushed only after its parent's matrix is
        // computed.
        D3DXMatrixMultiply(&model[b], &boneTransforms_[b], step.parent);
        // The inverse bind matrix takes a vertex from the bind pose into the bone's space, and the
        // model matrix carries it to the present pose.
        D3DXMatrixMultiply(&skinPalette_[b], &step.bone->inverseBind, &model[b]);
        // The sibling is pushed before the child so that the child is popped first. It gets
        // step.parent and not model[b], as it hangs from the same parent as this bone.
        if (step.bone->nextSiblingBone != nullptr) stack[depth++] = {step.bone->nextSiblingBone, step.parent};
        if (step.bone->firstChildBone != nullptr) stack[depth++] = {step.bone->firstChildBone, &model[b]};
    }
}

D3DXMATRIX SkeletonPose::GetBoneTransform(uint32_t bone) const
{
    D3DXMATRIX result;
    // The palette entry is inverseBind * model, so multiplying by the bind pose in front cancels
    // the inverse and leaves the model matrix, which Pose does not keep. An index out of range
    // throws std::out_of_range.
    D3DXMatrixMultiply(&result, &skeleton_->Bones().at(bone).bindPose, &skinPalette_.at(bone));
    return result;
}

int32_t SkeletonPose::FindNearestBone(const D3DXVECTOR3& worldPoint, const D3DXMATRIX& objectWorld) const
{
    D3DXMATRIX inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &objectWorld) == nullptr) return -1;
    D3DXVECTOR3 point;
    // The point is brought into model space once instead of every bone into world space. Distances
    // are thus model-space ones, and a non-uniform object scale does not count in the choice.
    D3DXVec3TransformCoord(&point, &worldPoint, &inverse);
    float best = std::numeric_limits<float>::max();
    int32_t nearest = -1;
    for (uint32_t b = 0; b < skinPalette_.size(); ++b) {
        const D3DXMATRIX m = GetBoneTransform(b);
        const float dx = m.m[3][0] - point.x, dy = m.m[3][1] - point.y, dz = m.m[3][2] - point.z;
        // The squared distance orders the bones just as the true one would, without a square root.
        const float distance = dx * dx + dy * dy + dz * dz;
        if (distance < best) {
            best = distance;
            nearest = static_cast<int32_t>(b);
        }
    }
    return nearest;
}

void SkeletonPose::Start(int32_t index, float speed, bool blend)
{
    const auto& sets = skeleton_->AnimationSets();
    // The object's animations come from its metadata file; one the skeleton has no set
    // for keeps the present pose rather than reading past the sets.
    if (index < 0 || static_cast<size_t>(index) >= sets.size()) return;
    ID3DXKeyframedAnimationSet* set = sets[static_cast<size_t>(index)].Get();
    if (blend) {
        const double now = controller_->GetTime();
        // Both keys are on the controller's global clock. Started at 5.0 s, the old track's weight
        // falls to 0 by 5.1 s, and the track is disabled at that moment, not before.
        Check(controller_->KeyTrackEnable(currentTrack_, false, now + BlendSeconds), __LINE__);
        Check(controller_->KeyTrackWeight(currentTrack_, 0, now, BlendSeconds, D3DXTRANSITION_LINEAR), __LINE__);
        // Tracks are used in turn, 0, 1, 2, 0, so the two most recent predecessors can still be
        // fading while the new one comes in.
        currentTrack_ = (currentTrack_ + 1) % TrackCount;
        // This track may still hold the disable and fade-out keys of its last use, which would
        // otherwise switch off the new animation during its fade-in.
        Check(controller_->UnkeyAllTrackEvents(currentTrack_), __LINE__);
        Check(controller_->SetTrackEnable(currentTrack_, true), __LINE__);
        Check(controller_->SetTrackAnimationSet(currentTrack_, set), __LINE__);
        Check(controller_->SetTrackPosition(currentTrack_, 0), __LINE__);
        Check(controller_->SetTrackSpeed(currentTrack_, speed), __LINE__);
        Check(controller_->KeyTrackWeight(currentTrack_, 1, now, BlendSeconds, D3DXTRANSITION_LINEAR), __LINE__);
    } else {
        Check(controller_->SetTrackAnimationSet(currentTrack_, set), __LINE__);
        Check(controller_->SetTrackPosition(currentTrack_, 0), __LINE__);
        Check(controller_->SetTrackSpeed(currentTrack_, speed), __LINE__);
        // Weight and enable are set as well, because this may be the first animation the track
        // plays.
        Check(controller_->SetTrackWeight(currentTrack_, 1), __LINE__);
        Check(controller_->SetTrackEnable(currentTrack_, true), __LINE__);
    }
}

void SkeletonPose::SetSpeed(float speed)
{
    // Only the current track changes; one that is fading out keeps its own speed. SetPosition is
    // limited in the same way.
    Check(controller_->SetTrackSpeed(currentTrack_, speed), __LINE__);
}

void SkeletonPose::SetPosition(double seconds)
{
    Check(controller_->SetTrackPosition(currentTrack_, seconds), __LINE__);
}

}  // namespace Animation
