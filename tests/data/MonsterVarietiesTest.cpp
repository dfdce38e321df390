// Monster varieties written at their offsets and what a monster's object type and
// stats take from the row.
#include "data/MonsterVarieties.h"

#include <gtest/gtest.h>

#include <limits>

#include "TableFixtures.h"

namespace Data {
namespace {

using Testing::Tables;

// Two monster rows that differ in id, size, scale and blood type are loaded, and
// MonsterTypeSetupOf turns each into the values of an object type. Comparing the two shows which
// fields are copied, which are converted and what an absent reference becomes. The blood, monster
// type and effect tables are put first because the rows refer to them. The second test needs no
// tables and checks the arithmetic on its own.
TEST(MonsterVarieties, RowGivesTheObjectTypeItsValues)
{
    Tables tables;
    tables.Put<BloodTypes_Row>(Testing::IdRows(44, {L"red"}));
    tables.Put<MonsterTypes_Row>(Testing::IdRows(41, {L"type"}));
    tables.Put<GrantedEffects_Row>(Testing::IdRows(29, {L"slam"}));
    TableWriter w(228);
    for (uint32_t r = 0; r < 2; ++r) {
        w.AddRow();
        w.String(r, 0, r ? L"Metadata/Monsters/B" : L"Metadata/Monsters/A");
        w.Ref(r, 4, 0);
        w.I32(r, 12, 37);
        w.I32(r, 16, r ? 3 : 1);
        w.String(r, 28, L"Metadata/Monsters/A.act");
        w.String(r, 32, L"Metadata/Monsters/A.ao");
        w.String(r, 36, L"Metadata/Monsters/Monster");
        w.RefList(r, 40, {});
        w.I32(r, 64, r ? 150 : 100);
        w.I32(r, 68, 2);
        w.I32(r, 76, 9);
        w.I32(r, 80, 4);
        w.String(r, 84, L"Art/horns.sm~head&Art/tail.sm");
        w.U32(r, 88, 35);
        w.RefList(r, 92, {});
        w.RefList(r, 100, {});
        // The second entry refers to no row. It must stay in the list as a null reference, so code
        // that walks the effects has to test each one.
        const std::vector<uint32_t> effects = {0, NoRowIndex};
        w.RefList(r, 148, effects);
        w.RefList(r, 160, {});
        w.Ref(r, 172, r ? 0 : NoRowIndex);
        w.String(r, 180, L"Zombie");
        w.I32(r, 188, 150);
        for (uint32_t at : {196u, 204u, 212u}) w.Ref(r, at, NoRowIndex);
    }
    const auto varieties = tables.Put<MonsterVarieties_Row>(w);
    const MonsterTypeSetup a = MonsterTypeSetupOf(varieties->Rows()[0]);
    // The object size is one less than the size in the row: 1 gives 0 here and 3 gives 2 for the
    // second monster, while the actor size keeps the row's number.
    EXPECT_EQ(a.objectSize, 0);
    EXPECT_FLOAT_EQ(a.scale, 1.0f);
    EXPECT_EQ(a.baseSpeed, 37);
    EXPECT_EQ(a.actorSize, 1);
    EXPECT_EQ(a.actorTypeValue, 9);
    EXPECT_EQ(a.armourSurfaceType, 4);
    EXPECT_EQ(a.actorFile, L"Metadata/Monsters/A.act");
    EXPECT_EQ(a.animatedObjectFile, L"Metadata/Monsters/A.ao");
    EXPECT_FALSE(a.bloodType);
    const MonsterTypeSetup b = MonsterTypeSetupOf(varieties->Rows()[1]);
    EXPECT_EQ(b.objectSize, 2);
    // The row holds the scale in percent, so 150 becomes 1.5.
    EXPECT_FLOAT_EQ(b.scale, 1.5f);
    EXPECT_EQ(b.bloodType->Id, L"red");
    const MonsterVarieties_Row& row = varieties->Rows()[0];
    EXPECT_EQ(row.MonsterType->Id, L"type");
    ASSERT_EQ(row.GrantedEffects.size(), 2u);
    EXPECT_EQ(row.GrantedEffects[0]->Id, L"slam");
    EXPECT_FALSE(row.GrantedEffects[1]);
    EXPECT_EQ(row.Name, L"Zombie");
    // The random extra meshes and their chance in percent.
    EXPECT_EQ(row.ExtraMeshes, L"Art/horns.sm~head&Art/tail.sm");
    EXPECT_EQ(row.ExtraMeshChance, 35u);
    EXPECT_EQ(varieties->FindById(L"Metadata/Monsters/B").Index(), 1u);
}

// The stat is base times percent over 100, rounded towards minus infinity: 99 at 50 percent is 49,
// and -99 is -50, where plain integer division would give -49. A product too large for 32 bits
// stops at the maximum.
TEST(MonsterVarieties, Stat124AndFractions)
{
    const struct {
        int32_t base;
        int32_t percent;
        int32_t stat;
    } cases[] = {{200, 150, 300}, {99, 50, 49}, {-99, 50, -50}, {0, 1000, 0},
                 {std::numeric_limits<int32_t>::max(), 200, std::numeric_limits<int32_t>::max()}};
    for (const auto& c : cases) EXPECT_EQ(MonsterStat124(c.base, c.percent), c.stat) << c.base << " " << c.percent;
    EXPECT_FLOAT_EQ(PermilleFraction(250), 0.25f);
    // The fraction is capped at 1, although 5000 thousandths would be 5.
    EXPECT_FLOAT_EQ(PermilleFraction(5000), 1.0f);
}

}  // namespace
}  // namespace Data
