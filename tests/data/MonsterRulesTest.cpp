// Monster level lookups and blood hit visuals.
#include "data/MonsterRules.h"

#include <gtest/gtest.h>

#include <limits>

#include "LoadHelpers.h"

namespace Data {
namespace {

using namespace EngineTesting;
using MonsterRulesTest = TableTest;

// Damage, evasion and accuracy are looked up by level in a small loaded table, where level n is
// row n - 1, and a level without a row gives 0 for each of them. This test runs on the TableTest
// fixture, whose TearDown fails if a table outlives the test, so the handle stays local. The other
// tests fill row structs directly and load no table.
TEST_F(MonsterRulesTest, LevelLookupsReadRowLevelMinusOne)
{
    TableWriter w(32);
    for (uint32_t i = 0; i < 3; ++i) {
        w.AddRow();
        w.String(i, 0, std::to_wstring(i + 1));
        // Damage is 11 and 21 in the first two rows. The lookup gives one and a half times that,
        // rounded down: 33 / 2 is 16 and 63 / 2 is 31.
        w.I32(i, 4, 10 * static_cast<int32_t>(i) + 11);
        w.I32(i, 8, 100 + static_cast<int32_t>(i));
        w.I32(i, 12, 200 + static_cast<int32_t>(i));
    }
    // Replaces the 31 written by the loop, so that multiplying by 3 would overflow 32 bits.
    w.I32(2, 4, std::numeric_limits<int32_t>::max());
    const TableHandle<DefaultMonsterStats_Row> table = Load<DefaultMonsterStats_Row>(w);
    const struct {
        int32_t level;
        int32_t damage, evasion, accuracy;
    } cases[] = {
        {1, 16, 100, 200},  // 11 * 3 / 2
        {2, 31, 101, 201},
        {3, std::numeric_limits<int32_t>::max(), 102, 202},  // saturates instead of overflowing
        {0, 0, 0, 0},
        {101, 0, 0, 0},
        {4, 0, 0, 0},  // a level the table lacks
        {-5, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultMonsterDamageAtLevel(*table, c.level), c.damage) << c.level;
        EXPECT_EQ(DefaultMonsterEvasionAtLevel(*table, c.level), c.evasion) << c.level;
        EXPECT_EQ(DefaultMonsterAccuracyAtLevel(*table, c.level), c.accuracy) << c.level;
    }
}

// A suite name apart from the fixture's, since GoogleTest does not allow TEST and TEST_F in one
// suite.
TEST(MonsterRules, AlternateBaseFollowsTheTypesByte)
{
    DefaultMonsterStats_Row level;
    level.Stat124Base = 10;
    level.Stat124BaseAlternate = 20;
    MonsterTypes_Row type;
    type.UseAlternateBase = false;
    EXPECT_EQ(Stat124BaseFor(type, level), 10);
    type.UseAlternateBase = true;
    EXPECT_EQ(Stat124BaseFor(type, level), 20);
}

TEST(MonsterRules, BloodEffectsBySizeAndSet)
{
    BloodTypes_Row blood;
    blood.SmallHitEffect = L"s";
    blood.MediumHitEffect = L"m";
    blood.LargeHitEffect = L"l";
    blood.CriticalHitEffect = L"c";
    blood.SmallHitEffect2 = L"s2";
    blood.MediumHitEffect2 = L"m2";
    blood.LargeHitEffect2 = L"l2";
    blood.CriticalHitEffect2 = L"c2";
    const struct {
        // Small runs up to 55, medium from 56 to 88 and large from 89, with no upper limit: 300 is
        // still large.
        int32_t share;
        bool second;
        const wchar_t* effect;
    } cases[] = {{0, false, L"s"},   {55, false, L"s"},  {56, false, L"m"},  {88, false, L"m"},
                 {89, false, L"l"},  {55, true, L"s2"},  {88, true, L"m2"},  {300, true, L"l2"}};
    for (const auto& c : cases) EXPECT_EQ(BloodHitEffect(blood, c.second, c.share), c.effect) << c.share;
    EXPECT_EQ(BloodCriticalEffect(blood, true), L"c2");
    // Without a critical sound the group is empty, not the bare folder path.
    EXPECT_EQ(BloodCriticalSoundGroup(blood), L"");
    blood.CriticalSound = L"Flesh";
    EXPECT_EQ(BloodCriticalSoundGroup(blood), L"Audio/Sound Effects/WeaponImpacts/Critical/Flesh");
}

}  // namespace
}  // namespace Data
