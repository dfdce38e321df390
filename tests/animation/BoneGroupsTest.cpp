// "bone_group" settings read against a skeleton and written back.
#include "animation/BoneGroups.h"

#include "animation/SkeletonWriter.h"

#include <gtest/gtest.h>

using namespace Animation;

namespace {

// Gives the exception's details, or an empty string when the value is accepted; an exception of
// another type passes through and fails the calling test.
std::wstring ErrorOf(const std::wstring& value, const Mesh::AnimatedSkeleton* skeleton)
{
    try {
        ReadBoneGroup(value, skeleton);
    } catch (const Resource::Exception& error) {
        EXPECT_EQ(error.Name(), L"");
        return error.Details();
    }
    return L"";
}

}  // namespace

TEST(BoneGroups, ReadAndWrittenBackWithATrailingBlank)
{
    const Mesh::AnimatedSkeleton skeleton(L"a.ast", nullptr, TestSupport::Rig().Write());
    const BoneGroup tip = ReadBoneGroup(L"tip true R_Weapon root R_Weapon", &skeleton);
    EXPECT_EQ(tip.name, "tip");
    EXPECT_TRUE(tip.flag);
    // Bones become skeleton indices in the order written, repeats kept: R_Weapon is 1 and root is
    // 0, hence 1, 0, 1.
    EXPECT_EQ(tip.bones, (std::vector<uint32_t>{1, 0, 1}));
    // Leading blanks and a tab separator are accepted, and a group may list no bones.
    const BoneGroup empty = ReadBoneGroup(L"  none\tfalse ", &skeleton);
    EXPECT_FALSE(empty.flag);
    EXPECT_TRUE(empty.bones.empty());

    // Three groups go in and two settings come out: the one with the empty name is dropped, though
    // it has a bone.
    const auto settings = BoneGroupSettings({tip, empty, BoneGroup{"", true, {0}}}, &skeleton);
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].first, "bone_group");
    EXPECT_EQ(settings[0].second, L"tip true R_Weapon root R_Weapon ");
    EXPECT_EQ(settings[1].second, L"none false ");
    EXPECT_EQ(ReadBoneGroup(settings[0].second, &skeleton).bones, tip.bones);
}

TEST(BoneGroups, BadValuesAreRefused)
{
    const Mesh::AnimatedSkeleton skeleton(L"a.ast", nullptr, TestSupport::Rig().Write());
    // The flag must be present and exactly "true" or "false"; bone names match case, so "Root" is
    // not "root".
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"tip 1 root", L"Couldn't read bone group"},
        {L"tip TRUE root", L"Couldn't read bone group"},
        {L"tip", L"Couldn't read bone group"},
        {L"", L"Couldn't read bone group"},
        {L"tip true Root", L"Root does not exist"},
        {L"tip true root hand", L"hand does not exist"},
    };
    for (const auto& [value, message] : cases) EXPECT_EQ(ErrorOf(value, &skeleton), message) << value;
    // Without a skeleton even "root", which the rig has, cannot be resolved.
    EXPECT_EQ(ErrorOf(L"tip true root", nullptr), L"root does not exist");
}
