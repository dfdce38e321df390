// The item component tables: rows that overwrite an item component type's values,
// found by the item type's path or by its base item type row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "data/BaseItemTypes.h"
#include "data/SkillTables.h"
#include "data/Tables.h"
#include "data/WorldAreas.h"

namespace Data {

// Lays out nine tables of item component values and declares how their rows are found and used.
// Each column list gives a byte offset, a type and a field name, and feeds the macro that declares
// the row type. The armour, attribute requirement and charge tables are keyed by a string Id, the
// other six by a reference to a base item type row. RowForItemType serves that second group, going
// from a path to the base row and from there to the component row. The functions after it turn
// such rows into component values.
#define DKR_COMPONENT_ARMOUR_COLUMNS(C)                                                              \
    C(0, String, Id)                                                                                \
    C(4, I32, Armour)                                                                               \
    C(8, I32, Evasion)                                                                              \
    C(12, I32, EnergyShield)                                                                        \
    C(16, I32, Value16)
// The number is the row size in bytes: the last column starts at 16 and takes 4, which makes 20.
// Adding, removing or widening a column changes this size and the offsets behind it together.
DKR_DECLARE_ROW(ComponentArmour, 20, DKR_COMPONENT_ARMOUR_COLUMNS);
// With IdKey a later row replaces an earlier one that has the same Id, so the row further down the
// file is the one found.
DKR_TABLE_KEYS(ComponentArmour, IdKey<&ComponentArmour_Row::Id>)

#define DKR_COMPONENT_ATTRIBUTE_REQUIREMENTS_COLUMNS(C)                                              \
    C(0, String, Id)                                                                                \
    C(4, I32, Strength)                                                                             \
    C(8, I32, Dexterity)                                                                            \
    C(12, I32, Intelligence)
DKR_DECLARE_ROW(ComponentAttributeRequirements, 16, DKR_COMPONENT_ATTRIBUTE_REQUIREMENTS_COLUMNS);
// The key index compares Ids unit by unit, so two Ids that differ only in case are separate keys.
DKR_TABLE_KEYS(ComponentAttributeRequirements, IdKey<&ComponentAttributeRequirements_Row::Id>)

#define DKR_COMPONENT_CHARGES_COLUMNS(C)                                                             \
    C(0, String, Id)                                                                                \
    C(4, I32, MaxCharges)                                                                           \
    C(8, I32, ChargesPerUse)
DKR_DECLARE_ROW(ComponentCharges, 12, DKR_COMPONENT_CHARGES_COLUMNS);
DKR_TABLE_KEYS(ComponentCharges, IdKey<&ComponentCharges_Row::Id>)

#define DKR_CURRENCY_ITEMS_COLUMNS(C)                                                                \
    C(0, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(8, I32, StackSize)                                                                            \
    C(12, I32, UsageType)                                                                           \
    C(16, String, Action)                                                                           \
    C(20, String, Directions)                                                                       \
    C(24, Ref<BaseItemTypes_Row>, StackItemType)                                                    \
    C(32, String, Text32)
DKR_DECLARE_ROW(CurrencyItems, 36, DKR_CURRENCY_ITEMS_COLUMNS);
// The key is the address of the row that BaseItemType points at, not that row's Id. StackItemType
// also refers to a base item type but is not indexed, so a currency row cannot be looked up
// through it.
DKR_TABLE_KEYS(CurrencyItems, RowRefKey<&CurrencyItems_Row::BaseItemType>)

#define DKR_WEAPON_TYPES_COLUMNS(C)                                                                  \
    C(0, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(8, I32, Critical)                                                                             \
    C(12, I32, Speed)                                                                               \
    C(16, I32, DamageMin)                                                                           \
    C(20, I32, DamageMax)                                                                           \
    C(24, I32, RangeMax)                                                                            \
    C(28, I32, Value28)                                                                             \
    C(32, I32, Accuracy)
DKR_DECLARE_ROW(WeaponTypes, 36, DKR_WEAPON_TYPES_COLUMNS);
// When two rows refer to the same base item type, the index keeps the later one; the earlier row
// is still in the table but is not found by this key.
DKR_TABLE_KEYS(WeaponTypes, RowRefKey<&WeaponTypes_Row::BaseItemType>)

#define DKR_FLASKS_COLUMNS(C)                                                                        \
    C(0, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(8, String, Name)                                                                              \
    C(12, I32, Value12)                                                                             \
    C(16, I32, Stat13Value)                                                                         \
    C(20, I32, Stat15Value)                                                                         \
    C(24, I32, Stat18Value)                                                                         \
    C(28, Ref<BuffDefinitions_Row>, BuffDefinition)                                                 \
    C(36, List<Col::I32>, BuffStatValues)
DKR_DECLARE_ROW(Flasks, 44, DKR_FLASKS_COLUMNS);
// The number in Stat13Value, Stat15Value and Stat18Value is the stat id that ApplyFlaskRow sets,
// not the offset: Stat13Value is at offset 16. Value12, by contrast, carries its offset.
DKR_TABLE_KEYS(Flasks, RowRefKey<&Flasks_Row::BaseItemType>)

#define DKR_SHIELD_TYPES_COLUMNS(C)                                                                  \
    C(0, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(8, I32, Block)
DKR_DECLARE_ROW(ShieldTypes, 12, DKR_SHIELD_TYPES_COLUMNS);
// A reference takes 8 bytes in the row, so Block starts at 8 and the row ends at 12.
DKR_TABLE_KEYS(ShieldTypes, RowRefKey<&ShieldTypes_Row::BaseItemType>)

#define DKR_SKILL_GEMS_COLUMNS(C)                                                                    \
    C(0, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(8, Ref<GrantedEffects_Row>, GrantedEffect)                                                    \
    C(16, U32, Strength)                                                                            \
    C(20, U32, Dexterity)                                                                           \
    C(24, U32, Intelligence)                                                                        \
    C(28, List<Col::Ref<GemTags_Row>>, GemTags)
DKR_DECLARE_ROW(SkillGems, 36, DKR_SKILL_GEMS_COLUMNS);
// GrantedEffect can be null, which GemAttributeRequirements checks before reading through it. The
// list column takes 8 bytes, from 28 to the row's end at 36.
DKR_TABLE_KEYS(SkillGems, RowRefKey<&SkillGems_Row::BaseItemType>)

#define DKR_MAPS_COLUMNS(C)                                                                          \
    C(0, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(8, Ref<WorldAreas_Row>, WorldArea)                                                            \
    C(16, Ref<WorldAreas_Row>, WorldArea2)                                                          \
    C(24, Ref<BaseItemTypes_Row>, BaseItemType2)
DKR_DECLARE_ROW(Maps, 32, DKR_MAPS_COLUMNS);
// Only the first base item type is a key. A type that appears just in BaseItemType2 finds no row
// here.
DKR_TABLE_KEYS(Maps, RowRefKey<&Maps_Row::BaseItemType>)

// The row of a table keyed by base item type for the item type at `path`: through the
// BaseItemTypes row whose Id is the path; null when either is missing.
template <class Row>
RowRef<Row> RowForItemType(const DataTable<Row>& table, const DataTable<BaseItemTypes_Row>& baseTypes,
                           std::wstring_view path)
{
    // `baseTypes` must be the table that the references in `table` point into. The second lookup
    // compares row addresses, so a base row from another copy of the table would match nothing,
    // even with the same Id.
    const RowRef<BaseItemTypes_Row> base = baseTypes.FindById(path);
    // An unknown path ends here, so the second lookup is never made with a null reference.
    if (!base) return {};
    // A base type without a component row gives the same null as an unknown path; the caller
    // cannot tell the two apart from the result.
    return table.FindByRowRef(base);
}

// The Usable component's use type: "Appliable" exactly when UsageType is 2.
std::wstring_view CurrencyUseType(const CurrencyItems_Row& row);

// A sorted stat list of (stat id, value) as the Flask component type keeps it.
using SortedStats = std::vector<std::pair<uint32_t, int32_t>>;
// Sets a stat in the sorted list (a set, not an addition); a value of 0 removes it.
void SetSortedStat(SortedStats& stats, uint32_t statId, int32_t value);

// What a flask row gives the Flask component type: stats 13, 15 and 18 set from the
// row, its buff, and its buff values appended to the type's value list.
struct FlaskSetup {
    // Ascending by stat id, with each id at most once. SetSortedStat searches by halving and
    // relies on this, so entries should be added through it and not pushed at the end.
    SortedStats stats;
    // Overwritten by each row applied, also when that row's own reference is null.
    RowRef<BuffDefinitions_Row> buff;
    std::vector<int32_t> buffValues;
};
// Changes `flask` in place and leaves its other stats alone. With stats {(13, 4), (20, 1)} and a
// row holding 0, 30 and 0 for stats 13, 15 and 18, the result is {(15, 30), (20, 1)}. Applying the
// same row twice leaves the stats and the buff as they were but appends the buff values again.
void ApplyFlaskRow(const Flasks_Row& row, FlaskSetup& flask);

// A skill gem's attribute requirements (strength, dexterity, intelligence) at a level.
std::array<int32_t, 3> GemAttributeRequirements(const SkillGems_Row& gem, const GrantedEffectsPerLevel_Row& level);

}  // namespace Data
