// The fixed vocabularies and their lookups.
#include "data/FixedNames.h"

#include <gtest/gtest.h>

namespace Data {
namespace {

TEST(FixedNames, ItemClassLookupIsExactAndCaseSensitive)
{
    // 38 is the answer for no match. "Rin" and "Rings" show that neither a prefix nor a longer
    // name passes for "Ring".
    const struct {
        const wchar_t* name;
        uint32_t id;
    } cases[] = {
        {L"Ring", 6},       {L"ring", 38},         {L"", 38},        {L"Active_Skill_Gem", 19}, {L"Wand", 9},
        {L"Unarmed", 37},   {L"Rings", 38},        {L"Rin", 38},     {L"UtilityFlaskCritical", 35},
        {L"Map", 36},       {L"Zzz", 38},          {L"Aaa", 38},
    };
    for (const auto& c : cases) EXPECT_EQ(ItemClassFromName(c.name), c.id) << std::wstring(c.name).size();
}

TEST(FixedNames, EveryListedItemClassAndSurfaceIsFound)
{
    // The slots run from 0 to 38, so the no-match number could also be used as an index. Only 1 to
    // 37 are required below.
    std::array<bool, 39> seen{};
    for (const NamedId& entry : ItemClasses) {
        // Two entries with the same name but different ids would fail here, since the lookup can
        // return only one of them.
        EXPECT_EQ(ItemClassFromName(entry.name), entry.id);
        seen[entry.id] = true;
    }
    for (uint32_t id = 1; id <= 37; ++id) EXPECT_TRUE(seen[id]) << id;
    for (const NamedId& entry : ArmourSurfaceTypes) EXPECT_EQ(ArmourSurfaceTypeFromName(entry.name), entry.id);
}

TEST(FixedNames, ArmourSurfaceLookup)
{
    // 8 is the no-match answer here, and case counts: "Plate" gives 5 but "plate" gives 8.
    EXPECT_EQ(ArmourSurfaceTypeFromName(L"Plate"), 5u);
    EXPECT_EQ(ArmourSurfaceTypeFromName(L"Energy"), 7u);
    EXPECT_EQ(ArmourSurfaceTypeFromName(L"plate"), 8u);
    EXPECT_EQ(ArmourSurfaceTypeFromName(L"Wood"), 8u);
}

TEST(FixedNames, WeaponClassOfAValue)
{
    EXPECT_EQ(WeaponClassFromId(L"Sceptre"), 5u);
    // The result is an index into WeaponClasses, whose display name can differ from the value
    // looked up.
    EXPECT_EQ(WeaponClasses[WeaponClassFromId(L"Sceptre")].displayName, L"One Handed Mace");
    // 0 is a real class, so callers must compare with NotWeaponClass and not test for zero.
    EXPECT_EQ(WeaponClassFromId(L"OneHandSword"), 0u);
    EXPECT_EQ(WeaponClassFromId(L"Unarmed"), 14u);
    // "NotWeapon" itself is refused like an unknown value.
    EXPECT_EQ(WeaponClassFromId(L"NotWeapon"), NotWeaponClass);
    EXPECT_EQ(WeaponClassFromId(L"Spoon"), NotWeaponClass);
}

TEST(FixedNames, ClassesAndAttributesByNumber)
{
    // The position in the array is the class number, so reordering the entries breaks these
    // checks.
    EXPECT_EQ(CharacterClasses[0].metadataPath, L"Metadata/Characters/StrDexInt/StrDexInt");
    EXPECT_EQ(CharacterClasses[5].name, L"StrInt");
    EXPECT_EQ(CharacterClasses[6].metadataPath, L"Metadata/Characters/DexInt/DexInt");
    EXPECT_EQ(Attributes[1].name, L"Dexterity");
    EXPECT_EQ(Attributes[2].shortName, L"Int");
}

}  // namespace
}  // namespace Data
