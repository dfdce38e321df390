// The process-wide character tables kept beside the skill gems: the class names by class
// index and the experience at which each character level begins.
#pragma once

#include "data/CharacterTables.h"
#include "data/ExperienceTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Items {

// Rebuilds both tables from the Characters and ExperienceLevels tables of the default
// resource manager. Class rows whose index is outside the table and experience rows
// whose level is outside 1 to 100 are skipped.
void InitCharacterTables();
// The class names by class index (empty until InitCharacterTables runs).
const std::vector<std::wstring>& CharacterClassNames();
// The experience table (InitCharacterTables runs first when it is empty).
const Data::ExperienceThresholds& CharacterExperienceTable();

// The level (1 to 100) whose range holds the experience: the first L below 100 whose
// next level starts above it, else 100.
uint32_t LevelFromExperience(const Data::ExperienceThresholds& thresholds, uint32_t experience);
// The same over the process-wide table.
uint32_t LevelFromExperience(uint32_t experience);

// The metadata path of a character class (0 to 6); empty for other indexes.
std::wstring_view CharacterClassPath(uint32_t classIndex);
// The class word of a class (0 to 6), the last part of its path: "StrDexInt", "Str", ...;
// empty for other indexes.
std::wstring_view ClassAttributeSuffix(uint32_t classIndex);
// The portrait text (byte 40) of the class's Characters row; empty when the class or
// its row is missing.
std::wstring CharacterClassText(const Data::DataTable<Data::Characters_Row>& table, uint32_t classIndex);

}  // namespace Items
