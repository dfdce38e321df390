/*
 * Reads ground types from text and compares them through resource handles. A type is a name, up to
 * five 0 or 1 flags and a quoted material name; from the first field that cannot be read, the rest
 * keep their defaults. The second test loads three types from packed files and checks the two
 * questions asked about handles, including the unset handle.
 */
#include "terrain/GroundType.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terrain/TerrainFixture.h"

using namespace Terrain;

TEST(GroundType, OptionalFlagsAndMaterialKeepTheirDefaultsAfterTheFirstFailure)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        uint8_t flags[5];
        int32_t material;
    };
    // The defaults are 1, 1, 1, 1, 0 and material 0. In "Odd 0 maybe 0 ..." the first flag is
    // taken and everything after "maybe" is ignored, and "Two 2 0" fails at the 2, so its 0 is
    // never used. An unknown, unquoted or unclosed material gives 0.
    const Case cases[] = {
        {L"Grass", L"Grass", {1, 1, 1, 1, 0}, 0},
        {L"Grass 1 1 0", L"Grass", {1, 1, 0, 1, 0}, 0},
        {L"Stone 1 1 0 1 1 \"Stone\"", L"Stone", {1, 1, 0, 1, 1}, 13},
        {L"Odd 0 maybe 0 0 0 0 \"Stone\"", L"Odd", {0, 1, 1, 1, 0}, 0},
        {L"Odd 0 0 0 0 0 \"Lava\"", L"Odd", {0, 0, 0, 0, 0}, 0},
        {L"Odd 0 0 0 0 0 Stone", L"Odd", {0, 0, 0, 0, 0}, 0},
        {L"Odd 0 0 0 0 0 \"Metal", L"Odd", {0, 0, 0, 0, 0}, 0},
        {L"Odd 1 1 1 1 1 \"HideRoof\" trailing words", L"Odd", {1, 1, 1, 1, 1}, 1},
        {L"Two 2 0", L"Two", {1, 1, 1, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        std::wistringstream in(c.text);
        const GroundType ground = GroundType::Read(in, L"g.gt");
        EXPECT_EQ(ground.name, c.name) << c.text;
        const uint8_t flags[5] = {ground.flag1, ground.flag2, ground.flag3, ground.flag4, ground.flag5};
        EXPECT_TRUE(std::equal(flags, flags + 5, c.flags)) << c.text;
        EXPECT_EQ(ground.materialKind, c.material) << c.text;
    }
    // The name is the one required field, so text of nothing but white space is an error.
    std::wistringstream empty(L"  \r\n");
    EXPECT_EQ(TerrainTest::ErrorOf([&] { GroundType::Read(empty, L"Metadata/g.gt"); }),
              "\"Metadata/g.gt\": Unable to read ground type name");
}

TEST(GroundType, ConflictsAndTheFirstFlagByIdentity)
{
    TerrainTest::PackedFiles files;
    files.Add(L"a.gt", L"A 0 1 1 1");
    // B is the only type here whose fourth flag is 0, and the conflicts below hinge on it: B
    // conflicts with a different type or an unset handle, but not with itself. A and C leave that
    // flag at 1 and conflict with nothing tested.
    files.Add(L"b.gt", L"B 1 1 1 0");
    files.Add(L"c.gt", L"C");
    const GroundTypeHandle a = GetGroundTypeResource(L"a.gt");
    const GroundTypeHandle b = GetGroundTypeResource(L"b.gt");
    const GroundTypeHandle c = GetGroundTypeResource(L"c.gt");
    const GroundTypeHandle none;
    EXPECT_TRUE(IsUnsetOrFirstFlag(none));
    EXPECT_FALSE(IsUnsetOrFirstFlag(a));
    EXPECT_TRUE(IsUnsetOrFirstFlag(b));
    EXPECT_FALSE(GroundTypesConflict(b, b));
    EXPECT_TRUE(GroundTypesConflict(a, b));
    EXPECT_TRUE(GroundTypesConflict(none, b));
    EXPECT_FALSE(GroundTypesConflict(a, c));
    EXPECT_FALSE(GroundTypesConflict(none, c));
}
