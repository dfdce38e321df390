// Reading the monster tables by level, and the hit visuals of a blood type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/Tables.h"

namespace Data {

// The level lookups of the stat formulas: levels 1 to 100 read row level - 1; any
// other level, or a level whose row the table lacks, gives 0.
int32_t DefaultMonsterDamageAtLevel(const DataTable<DefaultMonsterStats_Row>& table, int32_t level);
int32_t DefaultMonsterEvasionAtLevel(const DataTable<DefaultMonsterStats_Row>& table, int32_t level);
int32_t DefaultMonsterAccuracyAtLevel(const DataTable<DefaultMonsterStats_Row>& table, int32_t level);

// The stat 124 base of a monster type at a level: the alternate base when the type says so.
int32_t Stat124BaseFor(const MonsterTypes_Row& type, const DefaultMonsterStats_Row& level);

// The effect of a hit of the given share (percent) on an object: the first column set
// when its stat 1089 is 0, the second otherwise. Empty: nothing is played.
std::wstring_view BloodHitEffect(const BloodTypes_Row& blood, bool secondSet, int32_t sharePercent);
std::wstring_view BloodCriticalEffect(const BloodTypes_Row& blood, bool secondSet);
// "Audio/Sound Effects/WeaponImpacts/Critical/" + CriticalSound; empty when it is empty.
std::wstring BloodCriticalSoundGroup(const BloodTypes_Row& blood);

}  // namespace Data
