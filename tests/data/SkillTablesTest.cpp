// Skill tables written at their offsets: per-level keys, icon colours, weapon
// restrictions, the level a monster takes and gem attribute requirements.
#include "data/SkillTables.h"

#include <gtest/gtest.h>

#include "TableFixtures.h"

namespace Data {
namespace {

using Testing::Tables;

// Builds small skill tables by hand and checks what the lookups and rules make of them. Each test
// creates a Tables fixture, writes rows at fixed byte offsets and reads them back through typed
// handles or passes them to functions such as SkillIconFillColour and SkillAllowsWeapons. The four
// effects loaded here are shared by the level and active skill tests, which refer to them by row
// number, so their order matters. They must be loaded before any table that refers to them,
// because Put loads missing targets as empty tables and then reports a later Put of the same
// table.
TableHandle<GrantedEffects_Row> LoadEffects(Tables& tables)
{
    TableWriter w(29);
    const struct {
        const wchar_t* id;
        bool flag;
        const wchar_t* text13;
        int32_t colour;
    } rows[] = {{L"plain", false, L"", 2}, {L"tinted", true, L"x", 3}, {L"zero", false, L"x", 0},
                {L"five", false, L"x", 5}};
    for (const auto& e : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, e.id);
        w.U8(r, 4, e.flag);
        w.U32(r, 9, 8);
        w.String(r, 13, e.text13);
        w.I32(r, 17, e.colour);
        w.U32(r, 25, 8);
    }
    return tables.Put<GrantedEffects_Row>(w);
}

// One row per skill level, tied to its effect by row number. The effect may be NoRowIndex, which
// gives a level without a granted effect.
struct LevelRow {
    uint32_t effect;
    uint32_t level;
    uint32_t monsterLevel;
    // Rows that leave this out get no active skill. Zero would not do as a default, since it names
    // the first active skill.
    uint32_t active = NoRowIndex;
};

TableHandle<GrantedEffectsPerLevel_Row> LoadLevels(Tables& tables, const std::vector<LevelRow>& rows)
{
    // Goes in before the levels, whose Put would otherwise load an empty active skill table and
    // leave row 3 of the first test with nothing to point at.
    tables.Put<ActiveSkills_Row>(Testing::IdRows(70, {L"active"}));
    TableWriter w(124);
    for (const LevelRow& l : rows) {
        const uint32_t r = w.AddRow();
        w.Ref(r, 0, l.effect);
        w.U32(r, 8, l.level);
        w.RefList(r, 12, {});
        w.Ref(r, 52, l.active);
        w.U32(r, 60, l.monsterLevel);
        w.U32(r, 72, 10);
        w.RefList(r, 76, {});
        w.U32(r, 88, 8);
        w.RefList(r, 116, {});
    }
    return tables.Put<GrantedEffectsPerLevel_Row>(w);
}

TEST(GrantedEffectsPerLevel, FirstRowOfAKeyIsFoundAndIconColoursNeedNoActiveSkill)
{
    Tables tables;
    const auto effects = LoadEffects(tables);
    // Rows 0 and 1 share the key effect 0, level 1, and differ only in monster level, 1 against
    // 99, so the lookup shows which one it took. Rows 2 and 3 share the tinted effect, but only
    // row 3 has an active skill.
    const auto levels = LoadLevels(tables, {{0, 1, 1}, {0, 1, 99}, {1, 1, 1}, {1, 2, 1, 0}, {2, 1, 1}, {3, 1, 1},
                                            {NoRowIndex, 1, 1}});
    EXPECT_EQ(levels->FindByRowAndNumber(effects->RowAt(0), 1)->MonsterLevel, 1u);
    const auto rows = levels->Rows();
    EXPECT_EQ(SkillIconFillColour(rows[0]), 0u);  // no Text13
    EXPECT_EQ(SkillIconFillColour(rows[2]), 3u);
    EXPECT_EQ(SkillIconFillColour(rows[3]), 0u);  // has an active skill
    EXPECT_EQ(SkillIconFillColour(rows[4]), 0u);  // colour 0
    EXPECT_EQ(SkillIconFillColour(rows[5]), 0u);  // colour 5
    EXPECT_EQ(SkillIconFillColour(rows[6]), 0u);  // no granted effect
    EXPECT_FALSE(rows[0].ActiveSkill);
    EXPECT_EQ(rows[3].ActiveSkill->Id, L"active");
}

TEST(GrantedEffectsPerLevel, MonstersTakeTheNearestLevelWalkingUpward)
{
    Tables tables;
    const auto effects = LoadEffects(tables);
    // Effect 0 asks for 12 at level 5, below the 20 of level 4. A monster of level 12 is still
    // expected to take level 3: the distance grows from 2 to 8 at level 4, so the exact match
    // behind it is not reached. Effect 1 has no level 3, and effect 2 has no levels.
    const auto levels = LoadLevels(tables, {{0, 1, 1}, {0, 2, 5}, {0, 3, 10}, {0, 4, 20}, {0, 5, 12}, {1, 1, 30},
                                            {1, 2, 20}, {1, 4, 30}});
    const struct {
        uint32_t effect;
        uint32_t monsterLevel;
        uint32_t level;  // 0: none
    } cases[] = {{0, 12, 3}, {0, 1, 1}, {0, 3, 1}, {0, 7, 2}, {0, 100, 4}, {1, 20, 2}, {1, 40, 1}, {2, 5, 0}};
    for (const auto& c : cases) {
        const auto row = NearestLevelForMonster(*levels, effects->RowAt(c.effect), c.monsterLevel);
        if (c.level == 0) EXPECT_FALSE(row);
        else EXPECT_EQ(row->Level, c.level) << c.effect << " at " << c.monsterLevel;
    }
}

TEST(ActiveSkills, EmptyRestrictionsAllowEveryWeapon)
{
    Tables tables;
    // The returned handle can be dropped because the fixture holds the table. The bow row needs
    // these effects to resolve its reference to row 1.
    LoadEffects(tables);
    TableWriter w(70);
    for (uint32_t r = 0; r < 2; ++r) {
        w.AddRow();
        w.String(r, 0, r ? L"bow" : L"any");
        w.I32(r, 28, 750);
        const std::vector<uint32_t> types = {1, 14};
        w.U32List(r, 32, types);
        const std::vector<uint32_t> weapons = {3, 5};
        w.U32List(r, 40, r ? std::span<const uint32_t>(weapons) : std::span<const uint32_t>{});
        w.Ref(r, 57, r ? 1 : NoRowIndex);
        w.U8(r, 65, 1);
    }
    const auto skills = tables.Put<ActiveSkills_Row>(w);
    const ActiveSkills_Row& any = skills->Rows()[0];
    const ActiveSkills_Row& bow = skills->Rows()[1];
    EXPECT_EQ(any.CastTime, 750);
    EXPECT_EQ(std::vector<int32_t>(any.SkillTypes.begin(), any.SkillTypes.end()), (std::vector<int32_t>{1, 14}));
    EXPECT_FALSE(any.GrantedEffect);
    EXPECT_EQ(bow.GrantedEffect->Id, L"tinted");
    EXPECT_TRUE(bow.Flag65);
    const std::vector<int32_t> none, sword = {1}, bowAndQuiver = {1, 5};
    EXPECT_TRUE(SkillAllowsWeapons(any, none));
    EXPECT_TRUE(SkillAllowsWeapons(any, sword));
    // The bow row lists classes 3 and 5. One match is enough, so {1, 5} passes, while {1} and an
    // empty hand fail.
    EXPECT_FALSE(SkillAllowsWeapons(bow, none));
    EXPECT_FALSE(SkillAllowsWeapons(bow, sword));
    EXPECT_TRUE(SkillAllowsWeapons(bow, bowAndQuiver));
}

TEST(SkillGems, AttributeRequirementFormula)
{
    // (share/100)^0.9 x (3L + 11) x factor + 0.5 in single precision, truncated; below
    // 14 is 0.
    const struct {
        uint32_t share;
        uint32_t level;
        // Selects the factor: 0.7 when false, 0.5 when true. With share 40 and level 1, true gives
        // about 0.438 x 14 x 0.5 + 0.5 = 3.6, which ends as 0.
        bool flag;
        int32_t requirement;
    } cases[] = {
        {100, 1, false, 0},   // 14 x 0.7 + 0.5 = 10.3: below 14
        {100, 10, false, 29},  // 41 x 0.7 + 0.5 = 29.2
        {100, 10, true, 21},   // 41 x 0.5 + 0.5 = 21
        {60, 20, false, 31},  // 0.6^0.9 x 71 x 0.7 + 0.5 = 31.88
        {0, 20, false, 0},
        {40, 1, true, 0},
        {100, 20, false, 50},  // 71 x 0.7 + 0.5 = 50.2
        {100, 5, true, 0},     // 26 x 0.5 + 0.5 = 13.5: 13 is below 14
        {100, 3, false, 14},   // 20 x 0.7 + 0.5 = 14.5: 14 stays
        {0xFFFFFFF6u, 20, false, 0},  // a negative share has no power: 0, not undefined
    };
    for (const auto& c : cases)
        EXPECT_EQ(GemAttributeRequirement(c.share, c.level, c.flag), c.requirement) << c.share << " " << c.level;
}

}  // namespace
}  // namespace Data
