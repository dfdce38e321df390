/*
 * Decodes a skeleton's bytes in one forward pass, started by the constructor: header, bones,
 * lights, then animations with their tracks. Each section relies on the one before it, since bone
 * links are checked against the header's count and a track takes its target name from the bones or
 * lights already read. The bind pose is worked out between bones and lights, once the links are
 * resolved to pointers. Both versions share this path and differ in the width of key times and
 * counts and in the playback letters accepted. Bad data is raised as an exception out of the
 * constructor, so no partly read skeleton is left behind.
 */
#include "Mesh/AnimatedSkeleton.h"

#include "Mesh/MeshFiles.h"
#include "Resource/D3DError.h"
#include "platform/Bytes.h"

#include <array>

namespace Mesh {

using namespace Platform;

namespace {

const wchar_t* const SourceFile = L"Mesh\\AnimatedSkeleton";

template <class... Parts> [[noreturn]] void Fail(const std::wstring& path, const Parts&... parts)
{
    Resource::Exception error(path);
    (error << ... << parts);
    throw error;
}

void Check(HRESULT result, int line, const std::wstring& path)
{
    if (result != D3D_OK) throw Resource::MakeD3DError(result, SourceFile, line, path);
}

// Names carry a length and no terminator. The bytes are copied, so the name does not depend on the
// file's buffer.
std::string ReadName(ByteReader& in, uint64_t length)
{
    const std::span<const uint8_t> bytes = in.Bytes(length);
    return std::string(bytes.begin(), bytes.end());
}

D3DXVECTOR3 ReadVector(ByteReader& in)
{
    D3DXVECTOR3 v;
    v.x = in.F32();
    v.y = in.F32();
    v.z = in.F32();
    return v;
}

// Key counts of one track: scale, rotation, translation, then their auxiliary forms.
using KeyCounts = std::array<uint32_t, 6>;

// Holds the reader by reference, so key reads and the direct reads in Read advance the same
// position.
struct KeyReader {
    ByteReader& in;
    bool shortForm;  // version 2: 16-bit times

    float Time() { return shortForm ? static_cast<float>(in.U16()) : in.F32(); }
    // Time plus three floats: 2 + 12 = 14 bytes in the short form, 4 + 12 = 16 otherwise. A
    // rotation has four floats, giving 18 or 20. These sizes must match what the loops below
    // consume.
    uint64_t VectorKeySize() const { return shortForm ? 14 : 16; }
    uint64_t RotationKeySize() const { return shortForm ? 18 : 20; }

    std::vector<D3DXKEY_VECTOR3> Vectors(uint32_t count)
    {
        // Asked for before the vector is sized, so that a corrupt count is checked against the
        // data before it drives an allocation. The product is 64-bit and cannot wrap for a 32-bit
        // count.
        in.Require(count * VectorKeySize());
        std::vector<D3DXKEY_VECTOR3> keys(count);
        for (D3DXKEY_VECTOR3& key : keys) {
            key.Time = Time();
            key.Value = ReadVector(in);
        }
        return keys;
    }
    std::vector<D3DXKEY_QUATERNION> Rotations(uint32_t count)
    {
        in.Require(count * RotationKeySize());
        std::vector<D3DXKEY_QUATERNION> keys(count);
        for (D3DXKEY_QUATERNION& key : keys) {
            key.Time = Time();
            key.Value.x = in.F32();
            key.Value.y = in.F32();
            key.Value.z = in.F32();
            key.Value.w = in.F32();
        }
        return keys;
    }
};

const D3DXKEY_VECTOR3* Data(const std::vector<D3DXKEY_VECTOR3>& keys) { return keys.empty() ? nullptr : keys.data(); }
const D3DXKEY_QUATERNION* Data(const std::vector<D3DXKEY_QUATERNION>& keys)
{
    return keys.empty() ? nullptr : keys.data();
}

}  // namespace

AnimatedSkeleton::AnimatedSkeleton(std::wstring path, Resource::ResourceManager* manager,
                                   std::span<const uint8_t> bytes)
    : LoadedResource(std::move(path), manager)
{
    Read(bytes);
}

AnimatedSkeleton::~AnimatedSkeleton() = default;

uint32_t AnimatedSkeleton::FindBone(const std::string& name) const
{
    for (const Bone& bone : bones_)
        if (bone.name == name) return bone.index;
    return static_cast<uint32_t>(bones_.size());
}

void AnimatedSkeleton::Read(std::span<const uint8_t> bytes)
{
    const std::wstring& path = Name();
    // The fixed header is exactly 8 bytes: five single-byte fields and the 32-bit animation count.
    if (bytes.size() < 8) Fail(path, L"File is too small.");
    ByteReader in(bytes, path, ByteOrder::Little, &ThrowTruncated);
    version_ = in.U8();
    const bool v2 = version_ == 2;
    if (!v2 && version_ != 3) Fail(path, L"Wrong version. Expected 3 but got ", version_);
    const uint32_t boneCount = in.U8();
    nonSkinningBoneCount_ = in.U8();
    const uint32_t animationCount = in.U32();
    const uint32_t lightCount = in.U8();
    if (boneCount == 0) Fail(path, L"There must be at least 1 bone");
    if (nonSkinningBoneCount_ > boneCount)
        Fail(path, L"There are ", nonSkinningBoneCount_, L" non-skinning bones but only ", boneCount, L" bones");
    // The check above keeps this unsigned subtraction from wrapping. With 60 bones, 10 of them
    // non-skinning, the difference is 50 and passes; 9 non-skinning would give 51 and fail.
    if (boneCount - nonSkinningBoneCount_ > MaxSkinningBones)
        Fail(path, L"Too many bones. There must be less than ", MaxSkinningBones, L" bones.");

    bones_.resize(boneCount);
    for (uint32_t i = 0; i < boneCount; ++i) {
        Bone& bone = bones_[i];
        bone.index = i;
        bone.nextSibling = in.U8();
        bone.firstChild = in.U8();
        for (auto& row : bone.local.m)
            for (float& value : row) value = in.F32();
        bone.name = ReadName(in, in.U8());
        // A bone count read from one byte is at most 255, so the highest index is 254 and NoBone
        // never collides with a real bone. Links may point forward to bones not read yet, hence
        // the test against the count.
        for (const uint8_t link : {bone.nextSibling, bone.firstChild})
            if (link != NoBone && link >= boneCount) Fail(path, L"Bone index out of range");
        D3DXMatrixIdentity(&bone.bindPose);
        D3DXMatrixIdentity(&bone.inverseBind);
    }
    // These pointers lead into bones_ itself, so the vector must not be resized from here on.
    for (Bone& bone : bones_) {
        if (bone.nextSibling != NoBone) bone.nextSiblingBone = &bones_[bone.nextSibling];
        if (bone.firstChild != NoBone) bone.firstChildBone = &bones_[bone.firstChild];
    }
    ComputeBindPose();

    lights_.resize(lightCount);
    for (LightTemplate& light : lights_) {
        // The length comes first in the record but the name last, so it is kept until the other
        // fields are read.
        const uint8_t nameLength = in.U8();
        light.type = in.U8();
        light.colour = in.U32();
        light.position = ReadVector(in);
        light.direction = ReadVector(in);
        for (float& parameter : light.parameters) parameter = in.F32();
        light.flag = in.U8();
        light.name = ReadName(in, nameLength);
    }

    KeyReader keys{in, v2};
    for (uint32_t a = 0; a < animationCount; ++a) {
        const uint32_t trackCount = in.U8();
        const uint32_t auxiliaryCount = in.U8();
        const uint32_t ticksPerSecond = in.U8();
        const uint8_t playbackType = in.U8();
        const std::string name = ReadName(in, in.U8());
        D3DXPLAYBACK_TYPE playback = D3DXPLAY_LOOP;
        if (playbackType == 'l' || playbackType == 'n') {
            playback = D3DXPLAY_LOOP;
        } else if (playbackType == 'o') {
            // Once only for 'o'; both 'l' and 'n' loop alike, and 'p' is accepted in version 2
            // alone.
            playback = D3DXPLAY_ONCE;
        } else if (v2 && playbackType == 'p') {
            playback = D3DXPLAY_PINGPONG;
        } else if (v2) {
            Fail(path, L"Playback type must be LOOP, LOOPNOINT, ONCE or PINGPONG");
        } else {
            Fail(path, L"Playback type must be \"loop\", \"loopnoint\", or \"once\"");
        }
        ComPtr<ID3DXKeyframedAnimationSet> set;
        Check(D3DXCreateKeyframedAnimationSet(name, ticksPerSecond, playback, trackCount + auxiliaryCount, 0, nullptr,
                                              set.Receive()),
              __LINE__, path);
        // The size before the push is the index the new set will get. If a name repeats, the map
        // keeps the later index while both sets stay in the list.
        animationIndexByName_[name] = static_cast<uint32_t>(animationSets_.size());
        // Remains valid after the move, because the vector's pointer now owns the set.
        ID3DXKeyframedAnimationSet* target = set.Get();
        animationSets_.push_back(std::move(set));
        trackCounts_.push_back(trackCount);

        for (uint32_t t = 0; t < trackCount; ++t) {
            const bool onBone = in.U8() == 0;
            const uint32_t index = in.U32();
            KeyCounts counts{};
            for (uint32_t& count : counts) count = v2 ? in.U16() : in.U32();
            const uint32_t limit = onBone ? boneCount : lightCount;
            if (index >= limit)
                Fail(path, L"Animation \"", std::wstring(name.begin(), name.end()), L"\" targets ",
                     onBone ? L"bone " : L"light ", index, L" but there are only ", limit);
            const std::string& targetName = onBone ? bones_[index].name : lights_[index].name;
            // Part 0 uses counts 0-2 and part 1 the auxiliary counts 3-5. Counts of 2, 5, 2, 0, 1,
            // 0 register two sets of keys, the second holding a single rotation under the target's
            // name with "_aux". Only an empty auxiliary part is skipped; an empty main part is
            // still registered.
            for (int part = 0; part < 2; ++part) {
                const uint32_t* c = counts.data() + part * 3;
                if (part == 1 && c[0] == 0 && c[1] == 0 && c[2] == 0) break;
                // Separate statements fix the file order of scales, rotations, translations; as
                // call arguments their order of evaluation would be unspecified.
                const auto scales = keys.Vectors(c[0]);
                const auto rotations = keys.Rotations(c[1]);
                const auto translations = keys.Vectors(c[2]);
                Check(target->RegisterAnimationSRTKeys(part == 0 ? targetName : targetName + "_aux", c[0], c[1], c[2],
                                                       Data(scales), Data(rotations), Data(translations), nullptr),
                      __LINE__, path);
                if (part == 1 && onBone) {
                    bones_[index].hasAuxiliaryTrack = true;
                    hasAuxiliaryTracks_ = true;
                }
            }
        }
    }
}

// Depth first from bone 0: world = local x parent world; siblings share the parent's
// world. A hierarchy whose links lead back to a visited bone is refused.
void AnimatedSkeleton::ComputeBindPose()
{
    std::vector<bool> visited(bones_.size(), false);
    struct Step {
        Bone* bone;
        D3DXMATRIX parent;
    };
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    std::vector<Step> pending{{&bones_[0], identity}};
    while (!pending.empty()) {
        // Copied, because the pop destroys the element and the pushes below may reallocate the
        // vector.
        const Step step = pending.back();
        pending.pop_back();
        Bone& bone = *step.bone;
        if (visited[bone.index]) Fail(Name(), L"Bone ", bone.index, L" is reached twice in the bone hierarchy");
        visited[bone.index] = true;
        D3DXMatrixMultiply(&bone.bindPose, &bone.local, &step.parent);
        // A bind pose that cannot be inverted, such as one with a zero scale, gets the identity as
        // its inverse.
        if (!D3DXMatrixInverse(&bone.inverseBind, nullptr, &bone.bindPose)) D3DXMatrixIdentity(&bone.inverseBind);
        // The child is pushed last and so popped first. If bone 0 has child 1 and bone 1 has
        // sibling 2, both 1 and 2 are multiplied by bone 0's bind pose. Bones that no link reaches
        // keep the identity set in Read.
        if (bone.nextSiblingBone) pending.push_back({bone.nextSiblingBone, step.parent});
        if (bone.firstChildBone) pending.push_back({bone.firstChildBone, bone.bindPose});
    }
}

}  // namespace Mesh
