// The experience tables: the character level thresholds and the levels of items that
// gain experience (skill gems).
#pragma once

#include <array>
#include <cstdint>

#include "data/BaseItemTypes.h"
#include "data/Tables.h"

namespace Data {

#define DKR_EXPERIENCE_LEVELS_COLUMNS(C)                                                             \
    C(0, String, Id)                                                                                \
    C(4, I32, Level)                                                                                \
    C(8, U32, Experience)
DKR_DECLARE_ROW(ExperienceLevels, 12, DKR_EXPERIENCE_LEVELS_COLUMNS);
DKR_TABLE_KEYS(ExperienceLevels, IdKey<&ExperienceLevels_Row::Id>)

#define DKR_ITEM_EXPERIENCE_PER_LEVEL_COLUMNS(C)                                                     \
    C(0, Ref<BaseItemTypes_Row>, BaseItemType)                                                      \
    C(8, U32, ItemLevel)                                                                            \
    C(12, U32, Experience)
DKR_DECLARE_ROW(ItemExperiencePerLevel, 16, DKR_ITEM_EXPERIENCE_PER_LEVEL_COLUMNS);
DKR_TABLE_KEYS(ItemExperiencePerLevel,
               RowRefAndNumberKey<&ItemExperiencePerLevel_Row::BaseItemType, &ItemExperiencePerLevel_Row::ItemLevel>)

inline constexpr uint32_t MaxCharacterLevel = 100;

// The experience total of each character level: entry Level - 1 receives Experience,
// rows in file order (a later row for a level wins); a row whose Level is outside 1 to
// 100 is skipped. Levels without a row stay 0.
using ExperienceThresholds = std::array<uint32_t, MaxCharacterLevel>;
ExperienceThresholds BuildExperienceThresholds(const DataTable<ExperienceLevels_Row>& table);

// The highest level that a table keyed by (row, level) holds for the row: the last L,
// counting 2, 3, ..., with a row (key, L); 1 when there is none for level 2.
template <class Row, class Target> uint32_t HighestLevel(const DataTable<Row>& table, const RowRef<Target>& key)
{
    uint32_t highest = 1;
    // Each level needs a row of its own, so the walk ends within the row count.
    for (uint32_t level = 2; level <= table.RowCount() + 1; ++level) {
        if (!table.FindByRowAndNumber(key, level)) break;
        highest = level;
    }
    return highest;
}

// The highest level of a gem's item type: the last L, counting 2, 3, ..., with a row
// (type, L); 1 when there is none for level 2.
uint32_t MaxItemLevel(const DataTable<ItemExperiencePerLevel_Row>& table, const RowRef<BaseItemTypes_Row>& type);

}  // namespace Data
