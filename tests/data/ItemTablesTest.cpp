// Experience, item component and item visual tables written at their offsets, and what
// their rows give the item components.
#include "data/ExperienceTables.h"
#include "data/ItemComponentTables.h"
#include "data/ItemVisualTables.h"

#include <gtest/gtest.h>

#include "TableFixtures.h"

namespace Data {
namespace {

using Testing::Tables;

// Rows are composed in a TableWriter at fixed byte offsets, loaded through Tables::Put and then
// queried through the typed rows and the functions that read them. A table that others refer to is
// put first, so that the row indices written into the later table have rows to point at. The base
// types loaded here serve the gem, component and flask tests, which name a type by its position in
// the id list. Several tests write duplicate keys on purpose, because some lookups keep the first
// row and others the last.
TableHandle<BaseItemTypes_Row> LoadBaseTypes(Tables& tables, std::initializer_list<const wchar_t*> ids)
{
    TableWriter w(128);
    for (const wchar_t* id : ids) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, id);
        // Index 0 is a real row, so an absent reference has to be written as NoRowIndex.
        for (uint32_t at : {28u, 56u, 64u, 116u}) w.Ref(r, at, NoRowIndex);
    }
    return tables.Put<BaseItemTypes_Row>(w);
}

// Level n is stored in element n - 1, so level 1 fills element 0 and level 100 fills element 99.
// Levels 0, 101 and -5 have no element and must be skipped without disturbing their neighbours.
TEST(ExperienceLevels, ThresholdsSkipLevelsOutsideTheArray)
{
  {
    Tables tables;
    TableWriter w(12);
    const struct {
        int32_t level;
        // Unsigned because the top threshold used here, 4000000000, does not fit in a signed
        // 32-bit number.
        uint32_t experience;
    } rows[] = {{1, 0}, {2, 525}, {100, 4000000000u}, {0, 7}, {101, 8}, {-5, 9}, {2, 600}};
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, L"L" + std::to_wstring(r));
        w.I32(r, 4, row.level);
        w.U32(r, 8, row.experience);
    }
    const auto table = tables.Put<ExperienceLevels_Row>(w);
    const ExperienceThresholds thresholds = BuildExperienceThresholds(*table);
    EXPECT_EQ(thresholds[0], 0u);
    EXPECT_EQ(thresholds[1], 600u);  // the later row of a level wins
    // No row has level 3, so its element stays 0.
    EXPECT_EQ(thresholds[2], 0u);
    EXPECT_EQ(thresholds[99], 4000000000u);
  }
    // With one row for each of the 100 levels, an index shifted by one would show at once: level
    // 10 must give 100 in element 9. The rows share one id, which does not matter because
    // thresholds are placed by level.
    TableWriter full(12);
    for (uint32_t level = 1; level <= 100; ++level) {
        const uint32_t r = full.AddRow();
        full.String(r, 0, L"L");
        full.I32(r, 4, static_cast<int32_t>(level));
        full.U32(r, 8, level * level);
    }
    Tables other;
    const ExperienceThresholds all = BuildExperienceThresholds(*other.Put<ExperienceLevels_Row>(full));
    for (uint32_t level = 1; level <= 100; ++level) EXPECT_EQ(all[level - 1], level * level);
}

// The key is the pair of base type and level. The maximum level is found by stepping up from 1
// while the next level has a row, so a gap ends the climb whatever lies above it.
TEST(ItemExperiencePerLevel, FirstKeyWinsNullTypesAreUnreachableAndMaxLevelCounts)
{
    Tables tables;
    const auto types = LoadBaseTypes(tables, {L"gemA", L"gemB", L"gemC"});
    TableWriter w(16);
    const struct {
        uint32_t type;
        uint32_t level;
        uint32_t experience;
    } rows[] = {{0, 1, 0}, {0, 2, 100}, {0, 3, 300}, {0, 2, 999}, {0, 5, 500},
                {1, 1, 0}, {NoRowIndex, 2, 1}, {2, 3, 7}};
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.Ref(r, 0, row.type);
        w.U32(r, 8, row.level);
        w.U32(r, 12, row.experience);
    }
    const auto table = tables.Put<ItemExperiencePerLevel_Row>(w);
    // Two rows have gemA at level 2, with 100 and 999 experience; the lookup must return the
    // earlier one.
    EXPECT_EQ(table->FindByRowAndNumber(types->RowAt(0), 2)->Experience, 100u);
    // Levels 2 and 3 follow on from 1, but the row for level 5 is cut off by the gap.
    EXPECT_EQ(MaxItemLevel(*table, types->RowAt(0)), 3u);  // 4 is missing
    EXPECT_EQ(MaxItemLevel(*table, types->RowAt(1)), 1u);  // no level 2; the null-type row is nobody's
    // The single gemC row is for level 3. Level 2 has no row, so the result is 1, which is also
    // the lowest answer when a type has no level 1 row.
    EXPECT_EQ(MaxItemLevel(*table, types->RowAt(2)), 1u);
}

// A path is first resolved to a base type, and the component row is then found by its reference to
// that type. Where two rows refer to one type the later is returned, the opposite of the
// experience table's rule.
TEST(ItemComponents, RowsFoundByPathOrBaseTypeLaterRowWins)
{
    Tables tables;
    const auto types = LoadBaseTypes(tables, {L"Metadata/Items/Sword", L"Metadata/Items/Orb", L"Metadata/Items/Map"});
    TableWriter weapons(36);
    // Both rows refer to the sword, so the critical value tells them apart: 650 means the second
    // was found.
    for (int32_t critical : {500, 650}) {
        const uint32_t r = weapons.AddRow();
        weapons.Ref(r, 0, 0);
        weapons.I32(r, 8, critical);
        weapons.I32(r, 32, 40);
    }
    const auto weaponTable = tables.Put<WeaponTypes_Row>(weapons);
    EXPECT_EQ(RowForItemType(*weaponTable, *types, L"Metadata/Items/Sword")->Critical, 650);
    // A known type without a weapon row and a path that is no base type both give a null
    // reference, so callers must test the result before reading through it.
    EXPECT_FALSE(RowForItemType(*weaponTable, *types, L"Metadata/Items/Orb"));
    EXPECT_FALSE(RowForItemType(*weaponTable, *types, L"Metadata/Items/Unknown"));

    TableWriter currency(36);
    // Usage 1, 2 and 3 go to rows 0, 1 and 2, each with its own base type. Of these, 2 reads as
    // Appliable, while 1 and 3 both read as Usable.
    for (int32_t usage : {1, 2, 3}) {
        const uint32_t r = currency.AddRow();
        currency.Ref(r, 0, static_cast<uint32_t>(usage - 1));
        currency.I32(r, 12, usage);
        currency.String(r, 16, L"action");
        currency.String(r, 20, L"Right click");
        currency.Ref(r, 24, NoRowIndex);
        currency.String(r, 32, L"");
    }
    const auto currencyTable = tables.Put<CurrencyItems_Row>(currency);
    EXPECT_EQ(CurrencyUseType(currencyTable->Rows()[0]), L"Usable");
    EXPECT_EQ(CurrencyUseType(currencyTable->Rows()[1]), L"Appliable");
    EXPECT_EQ(CurrencyUseType(currencyTable->Rows()[2]), L"Usable");

    TableWriter armour(20);
    // Armour rows hold the item path itself as their id, so they are found without going through
    // the base types. AddRow returns 0 here, the row index the next line uses.
    armour.String(armour.AddRow(), 0, L"Metadata/Items/Helmet");
    armour.I32(0, 4, 33);
    const auto armourTable = tables.Put<ComponentArmour_Row>(armour);
    EXPECT_EQ(armourTable->FindById(L"Metadata/Items/Helmet")->Armour, 33);
    EXPECT_FALSE(armourTable->FindById(L"Metadata/Items/Sword"));

    tables.Put<WorldAreas_Row>(Testing::IdRows(128, {L"area"}));
    TableWriter maps(32);
    // Two rows for the same map type: the first has no area, the second has area row 0. Reading
    // WorldArea through the lookup below works because the later row is the one found.
    for (uint32_t area : {NoRowIndex, 0u}) {
        const uint32_t r = maps.AddRow();
        maps.Ref(r, 0, 2);
        maps.Ref(r, 8, area);
        maps.Ref(r, 16, NoRowIndex);
        maps.Ref(r, 24, NoRowIndex);
    }
    const auto mapTable = tables.Put<Maps_Row>(maps);
    EXPECT_FALSE(mapTable->Rows()[0].WorldArea);
    EXPECT_FALSE(mapTable->Rows()[0].WorldArea2);
    EXPECT_EQ(RowForItemType(*mapTable, *types, L"Metadata/Items/Map")->WorldArea->Id, L"area");
}

// Applying a row overwrites its stats and keeps unrelated ones, while buff values are added at the
// end. The two rows are applied to the same setup in turn, so the second call also shows what
// survives from the first.
TEST(Flasks, RowSetsStatsTakesTheBuffAndAppendsValues)
{
    Tables tables;
    tables.Put<BuffDefinitions_Row>(Testing::IdRows(75, {L"buff"}));
    LoadBaseTypes(tables, {L"flask"});
    TableWriter w(44);
    for (uint32_t r = 0; r < 2; ++r) {
        w.AddRow();
        w.Ref(r, 0, 0);
        w.String(r, 8, L"");
        // Row 0 sets stat 13 to 70; row 1 writes 0, which must remove the stat and not store a
        // zero.
        w.I32(r, 16, r ? 0 : 70);
        w.I32(r, 20, 3);
        w.I32(r, 24, -2);
        w.Ref(r, 28, r ? 0 : NoRowIndex);
        // The list writer takes unsigned numbers, so -6 is written as its 32-bit pattern and must
        // come back as -6 in the signed buff values.
        const std::vector<uint32_t> values = {5, static_cast<uint32_t>(-6)};
        // Row 1 has an empty list, so applying it must leave the buff values as they were.
        w.U32List(r, 36, r ? std::span<const uint32_t>{} : std::span<const uint32_t>(values));
    }
    const auto flasks = tables.Put<Flasks_Row>(w);
    FlaskSetup flask;
    // Stat 13 is there to be replaced, 14 to be left alone and 18 to show that a row sets and does
    // not add: 4 becomes -2, not 2. Stat 15 is absent and must be inserted in sorted position.
    flask.stats = {{13, 1}, {14, 9}, {18, 4}};
    flask.buffValues = {1};
    ApplyFlaskRow(flasks->Rows()[0], flask);
    EXPECT_EQ(flask.stats, (SortedStats{{13, 70}, {14, 9}, {15, 3}, {18, -2}}));
    EXPECT_FALSE(flask.buff);
    EXPECT_EQ(flask.buffValues, (std::vector<int32_t>{1, 5, -6}));
    ApplyFlaskRow(flasks->Rows()[1], flask);
    EXPECT_EQ(flask.stats, (SortedStats{{14, 9}, {15, 3}, {18, -2}}));  // 0 removes stat 13
    EXPECT_EQ(flask.buff->Id, L"buff");
    EXPECT_EQ(flask.buffValues, (std::vector<int32_t>{1, 5, -6}));
}

// Both gem rows refer to the same base type but to different granted effects, so the effect's name
// shows which row the lookup chose.
TEST(SkillGems, LaterRowWinsAndRequirementsUseTheEffectsFlag)
{
    Tables tables;
    TableWriter effects(29);
    // Effect row 0 has the flag clear and row 1 has it set; gem row r refers to effect row r.
    for (uint8_t flag : {0, 1}) {
        const uint32_t r = effects.AddRow();
        effects.String(r, 0, flag ? L"half" : L"full");
        effects.U8(r, 4, flag);
    }
    tables.Put<GrantedEffects_Row>(effects);
    const auto types = LoadBaseTypes(tables, {L"gem"});
    tables.Put<GemTags_Row>(Testing::IdRows(8, {L"fire", L"spell"}));
    TableWriter w(36);
    for (uint32_t r = 0; r < 2; ++r) {
        w.AddRow();
        w.Ref(r, 0, 0);
        w.Ref(r, 8, r);
        w.U32(r, 16, 100);
        w.U32(r, 20, 0);
        w.U32(r, 24, 60);
        // Tag indices are written in reverse to show that the list keeps the order of the row: its
        // first entry is row 1, spell.
        const std::vector<uint32_t> tags = {1, 0};
        w.RefList(r, 28, tags);
    }
    const auto gems = tables.Put<SkillGems_Row>(w);
    const RowRef<SkillGems_Row> gem = gems->FindByRowRef(types->RowAt(0));
    ASSERT_TRUE(gem);
    EXPECT_EQ(gem.Index(), 1u);
    EXPECT_EQ(gem->GrantedEffect->Id, L"half");
    EXPECT_EQ(gem->GemTags[0]->Id, L"spell");
    GrantedEffectsPerLevel_Row level{};
    level.AttributeLevel = 10;
    // Both gems have the weights 100, 0 and 60 and get the same level row. The flag alone changes
    // the result, from 29, 0, 18 to 21, 0, 0, so it has to be read from each gem's own effect.
    EXPECT_EQ(GemAttributeRequirements(*gem, level), (std::array<int32_t, 3>{21, 0, 0}));
    EXPECT_EQ(GemAttributeRequirements(gems->Rows()[0], level), (std::array<int32_t, 3>{29, 0, 18}));
}

// Keys may repeat, and a lookup returns the earliest row with the key. The key 0x10007 has the
// same low sixteen bits as 7, yet asking for 7 must still give row a.
TEST(ItemVisualIdentity, SixteenBitNumbersFindTheFirstRowAndNoneSoundIsNull)
{
    Tables tables;
    tables.Put<SoundEffects_Row>(Testing::IdRows(8, {L"clink"}));
    TableWriter w(84);
    const struct {
        const wchar_t* id;
        uint32_t key;
        uint32_t sound;
    } rows[] = {{L"a", 7, NoRowIndex}, {L"b", 7, 0}, {L"c", 0x10007, 0}};
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, row.id);
        w.Ref(r, 12, row.sound);
        w.U32(r, 20, row.key);
    }
    const auto identities = tables.Put<ItemVisualIdentity_Row>(w);
    EXPECT_EQ(VisualIdentityOf(*identities, 7)->Id, L"a");
    EXPECT_FALSE(identities->Rows()[0].SoundEffect);
    EXPECT_EQ(identities->Rows()[1].SoundEffect->Id, L"clink");
    // A number that no row carries gives a null reference, not an error.
    EXPECT_FALSE(VisualIdentityOf(*identities, 8));
}

}  // namespace
}  // namespace Data
