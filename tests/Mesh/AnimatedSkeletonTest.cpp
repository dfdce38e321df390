// Skeleton files: header and record checks, the bone hierarchy and bind pose, lights,
// animations with their auxiliary tracks, and bone lookups.
#include "Mesh/AnimatedSkeleton.h"

#include "Resource/D3DError.h"
#include "animation/SkeletonWriter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Mesh;
using TestSupport::Rig;
using TestSupport::SkeletonFile;

namespace {

// Checks that skeleton bytes load into the expected bones, lights and animation sets, or raise an
// error with the expected text. A test takes a file description from Rig or Chain, often changes
// one field, has Write turn it into bytes and passes those to Load. LoadError reduces the outcome
// to a string, empty for success, so good and bad files can share one table. Each test builds its
// own files, so no state passes between them.
std::unique_ptr<AnimatedSkeleton> Load(const std::vector<uint8_t>& bytes)
{
    return std::make_unique<AnimatedSkeleton>(L"Art/rig.ast", nullptr, bytes);
}

// The detail text of the error loading raises, or "" when it loads.
std::wstring LoadError(const std::vector<uint8_t>& bytes)
{
    try {
        // The skeleton is discarded at once; what counts is whether loading raises. Only
        // Resource::Exception is caught below, so an error of another type escapes and fails the
        // test.
        Load(bytes);
    } catch (const Resource::Exception& error) {
        // Checked here so that every failing load in the tests using this helper also proves that
        // the error names the file.
        EXPECT_EQ(error.Name(), L"Art/rig.ast");
        return error.Details();
    }
    return L"";
}

SkeletonFile Chain(uint8_t count, uint8_t nonSkinning)
{
    SkeletonFile file;
    file.nonSkinning = nonSkinning;
    // Each bone carries the index of the next one and the last carries 255, which stands for no
    // bone. Chain(3, 0) thus holds 1, 2 and 255.
    for (uint8_t i = 0; i < count; ++i)
        file.bones.push_back({"b" + std::to_string(i), static_cast<uint8_t>(i + 1 < count ? i + 1 : 255), 255});
    return file;
}

}  // namespace

TEST(AnimatedSkeleton, HeaderAndRecordChecks)
{
    const struct {
        const char* what;
        // A function, so each row can build its own file and alter a field or byte before handing
        // over the result.
        std::function<std::vector<uint8_t>()> bytes;
        std::wstring error;
    } cases[] = {
        {"7 bytes", [] { return std::vector<uint8_t>(7, 3); }, L"File is too small."},
        {"version 4",
         [] {
             auto b = Rig().Write();
             // The version is the first byte of the file, so it can be changed after writing.
             b[0] = 4;
             return b;
         },
         L"Wrong version. Expected 3 but got 4"},
        {"no bones", [] { return Chain(0, 0).Write(); }, L"There must be at least 1 bone"},
        {"50 skinning bones", [] { return Chain(50, 0).Write(); }, L""},
        {"51 skinning bones", [] { return Chain(51, 0).Write(); },
         L"Too many bones. There must be less than 50 bones."},
        {"60 bones, 10 not skinned", [] { return Chain(60, 10).Write(); }, L""},
        {"more non-skinning bones than bones", [] { return Chain(2, 3).Write(); },
         L"There are 3 non-skinning bones but only 2 bones"},
        {"sibling index B",
         [] {
             auto f = Rig();
             // The rig has bones 0 and 1, so 2 is the first index out of range.
             f.bones[1].sibling = 2;
             return f.Write();
         },
         L"Bone index out of range"},
        {"hierarchy loop",
         [] {
             auto f = Rig();
             // Bone 1 is the child of bone 0, so a sibling link back to 0 closes a circle. The
             // loader has to notice this instead of following the links without end.
             f.bones[1].sibling = 0;
             return f.Write();
         },
         L"Bone 0 is reached twice in the bone hierarchy"},
        {"ping-pong in version 3",
         [] {
             auto f = Rig();
             f.animations[0].playback = 'p';
             return f.Write();
         },
         L"Playback type must be \"loop\", \"loopnoint\", or \"once\""},
        {"ping-pong in version 2",
         [] {
             auto f = Rig(2);
             // The same playback byte is refused in version 3, so the set of accepted types
             // depends on the file version.
             f.animations[0].playback = 'p';
             return f.Write();
         },
         L""},
        {"unknown playback in version 2",
         [] {
             auto f = Rig(2);
             // Version 2 has its own wording for a bad playback type, so this row also tells the
             // two checks apart.
             f.animations[0].playback = 'x';
             return f.Write();
         },
         L"Playback type must be LOOP, LOOPNOINT, ONCE or PINGPONG"},
        {"bone target past the bones",
         [] {
             auto f = Rig();
             f.animations[1].tracks[0].target = 2;
             return f.Write();
         },
         L"Animation \"Attack\" targets bone 2 but there are only 2"},
        {"light target past the lights",
         [] {
             auto f = Rig();
             // Track 1 of the first animation belongs to a light. There is one light, so index 1
             // is just past the end.
             f.animations[0].tracks[1].target = 1;
             return f.Write();
         },
         L"Animation \"Idle\" targets light 1 but there are only 1"},
    };
    // The row's description is added to a failure, since all rows report from this same line.
    for (const auto& c : cases) EXPECT_EQ(LoadError(c.bytes()), c.error) << c.what;

    // 60 bones less 10 non-skinning ones leave 50, the largest skinning count that loads in the
    // table above.
    const auto skeleton = Load(Chain(60, 10).Write());
    EXPECT_EQ(skeleton->SkinningBoneCount(), 50u);
    EXPECT_EQ(skeleton->NonSkinningBoneCount(), 10u);
}

TEST(AnimatedSkeleton, EveryTruncationIsAnErrorNamingTheFile)
{
    for (const uint8_t version : {uint8_t{3}, uint8_t{2}}) {
        const auto whole = Rig(version).Write();
        // The uncut file must load first, or the errors of the cut ones would prove nothing about
        // the cutting.
        ASSERT_EQ(LoadError(whole), L"");
        // Starts at 8 because the table of header checks covers 7 bytes, and stops one short of
        // the whole file, so each size between is tried.
        for (size_t size = 8; size < whole.size(); ++size) {
            const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_NE(LoadError(cut), L"") << "version " << int(version) << " cut to " << size;
        }
    }
    auto huge = Rig().Write();
    // These four bytes hold the animation count. The loader must answer with its own error: a
    // failed allocation escaping as another exception type would not be caught by LoadError.
    huge[3] = 0xFF, huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF;  // four billion animations
    EXPECT_NE(LoadError(huge), L"");
}

TEST(AnimatedSkeleton, TooFewAuxiliarySlotsIsADeviceError)
{
    auto f = Rig();
    f.animations[0].auxiliaryTracks = 1;  // two tracks carry auxiliary keys
    try {
        Load(f.Write());
        // Reached only if loading raises nothing. The catch names D3DError, so an error outside
        // that type fails the test as well.
        FAIL() << "loaded";
    } catch (const Resource::D3DError& error) {
        EXPECT_EQ(error.Name(), L"Art/rig.ast");
        EXPECT_NE(error.Details().find(L"Mesh\\AnimatedSkeleton"), std::wstring::npos) << error.what();
    }
}

TEST(AnimatedSkeleton, RigLoadsInBothVersions)
{
    for (const uint8_t version : {uint8_t{3}, uint8_t{2}}) {
        const auto skeleton = Load(Rig(version).Write());
        EXPECT_EQ(skeleton->Version(), version);
        const auto& bones = skeleton->Bones();
        ASSERT_EQ(bones.size(), 2u);
        // The links are pointers into the same bone list, so addresses are compared and not
        // contents.
        EXPECT_EQ(bones[0].firstChildBone, &bones[1]);
        EXPECT_EQ(bones[1].nextSiblingBone, nullptr);
        // In D3DX matrices row 3 holds the translation. The bone sits 1 along x, so its inverse
        // must move by -1.
        EXPECT_FLOAT_EQ(bones[1].bindPose.m[3][0], 1);
        EXPECT_FLOAT_EQ(bones[1].inverseBind.m[3][0], -1);
        // The lamp's auxiliary keys set no bone's flag; the weapon's set its own.
        EXPECT_FALSE(bones[0].hasAuxiliaryTrack);
        EXPECT_TRUE(bones[1].hasAuxiliaryTrack);
        EXPECT_TRUE(skeleton->HasAuxiliaryTracks());
        ASSERT_EQ(skeleton->Lights().size(), 1u);
        EXPECT_EQ(skeleton->Lights()[0].name, "lamp");
        EXPECT_EQ(skeleton->Lights()[0].colour, 0x00FF8000u);
        EXPECT_FLOAT_EQ(skeleton->Lights()[0].parameters[2], 8);

        ASSERT_EQ(skeleton->AnimationSets().size(), 2u);
        const auto& idle = skeleton->AnimationSets()[0];
        EXPECT_EQ(idle->GetPlaybackType(), Platform::D3DXPLAY_LOOP);
        EXPECT_EQ(skeleton->AnimationSets()[1]->GetPlaybackType(), Platform::D3DXPLAY_ONCE);
        // Auxiliary keys show up as animations of their own, named after the target with "_aux"
        // added.
        for (const char* name : {"R_Weapon", "R_Weapon_aux", "lamp_aux"})
            EXPECT_EQ(idle->GetAnimationIndexByName(name, nullptr), Platform::D3D_OK) << name;
        Platform::D3DXVECTOR3 t;
        // Only the translation is asked for; the null pointers skip scale and rotation.
        ASSERT_EQ(idle->GetSRT(0.5, 0, nullptr, nullptr, &t), Platform::D3D_OK);
        EXPECT_FLOAT_EQ(t.y, 5);
    }

    const auto noAux = [] {
        auto f = Rig();
        // Track 0 is the bone's, so clearing its keys leaves those of the light in track 1. They
        // alone must not turn the skeleton's flag on.
        f.animations[0].tracks[0].auxTranslations.clear();
        return Load(f.Write());
    }();
    EXPECT_FALSE(noAux->HasAuxiliaryTracks()) << "a light's auxiliary keys alone";
}

TEST(AnimatedSkeleton, SameNamedAnimationsKeepBothSetsAndMapTheLater)
{
    auto f = Rig();
    f.animations[1].name = "Idle";
    const auto skeleton = Load(f.Write());
    ASSERT_EQ(skeleton->AnimationSets().size(), 2u);
    // Both sets stay in the list, but the shared name has one entry, which leads to index 1. Set 0
    // can then be reached only by its index.
    EXPECT_EQ(skeleton->AnimationIndexByName().size(), 1u);
    EXPECT_EQ(skeleton->AnimationIndexByName().at("Idle"), 1u);
}

TEST(AnimatedSkeleton, FindBoneMatchesNamesExactly)
{
    const auto skeleton = Load(Rig().Write());
    // The rig has two bones, so 2, one past the last index, is the answer for a name not found.
    // Different case, a shortened name and an empty one all count as not found.
    const struct {
        const char* name;
        uint32_t index;
    } cases[] = {{"root", 0}, {"R_Weapon", 1}, {"r_weapon", 2}, {"R_Weapo", 2}, {"missing", 2}, {"", 2}};
    for (const auto& c : cases) EXPECT_EQ(skeleton->FindBone(c.name), c.index) << c.name;
}
