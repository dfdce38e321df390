// The character experience thresholds and the highest level of a gem.
#include "data/ExperienceTables.h"

namespace Data {

ExperienceThresholds BuildExperienceThresholds(const DataTable<ExperienceLevels_Row>& table)
{
    ExperienceThresholds thresholds{};
    for (const ExperienceLevels_Row& row : table.Rows()) {
        // A level outside the array has no entry: it is skipped, never written past the end.
        if (row.Level < 1 || row.Level > static_cast<int32_t>(MaxCharacterLevel)) continue;
        thresholds[static_cast<size_t>(row.Level - 1)] = row.Experience;
    }
    return thresholds;
}

uint32_t MaxItemLevel(const DataTable<ItemExperiencePerLevel_Row>& table, const RowRef<BaseItemTypes_Row>& type)
{
    return HighestLevel(table, type);
}

// The loaders of the tables declared in ExperienceTables.h.
DKR_INSTANTIATE_TABLE(ExperienceLevels)
DKR_INSTANTIATE_TABLE(ItemExperiencePerLevel)

}  // namespace Data
