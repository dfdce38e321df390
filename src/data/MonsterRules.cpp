// Monster level lookups and blood hit visuals.
#include "data/MonsterRules.h"

#include <algorithm>
#include <limits>

namespace Data {

namespace {

// Answers monster stat questions from table rows and picks blood effects by hit size. The three
// level lookups share this bounds check, which runs before the subtraction so that level 0 cannot
// become a huge unsigned row number; level 1 reads row 0 and level 100 row 99. They turn a null
// row into 0, so callers cannot tell a missing level from a stored zero.
const DefaultMonsterStats_Row* LevelRow(const DataTable<DefaultMonsterStats_Row>& table, int32_t level)
{
    if (level < 1 || level > 100) return nullptr;
    return table.RowPointer(static_cast<uint32_t>(level - 1));
}

}  // namespace

int32_t DefaultMonsterDamageAtLevel(const DataTable<DefaultMonsterStats_Row>& table, int32_t level)
{
    const DefaultMonsterStats_Row* row = LevelRow(table, level);
    if (!row) return 0;
    // 64-bit so that a large value from the file cannot overflow; the result saturates.
    const int64_t damage = int64_t{row->Damage} * 3 / 2;
    // Halves are dropped towards zero: 7 gives 21 / 2 = 10. A Damage of 2000000000 gives
    // 3000000000, which is cut to 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(damage, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t DefaultMonsterEvasionAtLevel(const DataTable<DefaultMonsterStats_Row>& table, int32_t level)
{
    const DefaultMonsterStats_Row* row = LevelRow(table, level);
    return row ? row->Evasion : 0;
}

int32_t DefaultMonsterAccuracyAtLevel(const DataTable<DefaultMonsterStats_Row>& table, int32_t level)
{
    const DefaultMonsterStats_Row* row = LevelRow(table, level);
    return row ? row->Accuracy : 0;
}

int32_t Stat124BaseFor(const MonsterTypes_Row& type, const DefaultMonsterStats_Row& level)
{
    return type.UseAlternateBase ? level.Stat124BaseAlternate : level.Stat124Base;
}

std::wstring_view BloodHitEffect(const BloodTypes_Row& blood, bool secondSet, int32_t sharePercent)
{
    if (sharePercent <= 55) return secondSet ? blood.SmallHitEffect2 : blood.SmallHitEffect;
    // Both limits are inclusive: 55 is still small, 56 to 88 are medium and 89 upwards is large.
    if (sharePercent <= 88) return secondSet ? blood.MediumHitEffect2 : blood.MediumHitEffect;
    return secondSet ? blood.LargeHitEffect2 : blood.LargeHitEffect;
}

std::wstring_view BloodCriticalEffect(const BloodTypes_Row& blood, bool secondSet)
{
    return secondSet ? blood.CriticalHitEffect2 : blood.CriticalHitEffect;
}

std::wstring BloodCriticalSoundGroup(const BloodTypes_Row& blood)
{
    // Without this check an empty sound would yield the bare folder prefix, which no longer reads
    // as "no sound".
    if (blood.CriticalSound.empty()) return {};
    return L"Audio/Sound Effects/WeaponImpacts/Critical/" + std::wstring(blood.CriticalSound);
}

}  // namespace Data
