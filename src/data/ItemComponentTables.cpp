// What the item component rows give their component types.
#include "data/ItemComponentTables.h"

#include <algorithm>

namespace Data {

// Turns item component rows into the values that component types keep: a use type for currency,
// stats and a buff for flasks, attribute requirements for gems. ApplyFlaskRow passes three stat
// columns to SetSortedStat, which keeps one entry per stat id in ascending order.
std::wstring_view CurrencyUseType(const CurrencyItems_Row& row)
{
    return row.UsageType == 2 ? L"Appliable" : L"Usable";
}

void SetSortedStat(SortedStats& stats, uint32_t statId, int32_t value)
{
    // Needs a list that is already sorted. For id 15 in {13, 18} it stops at 18, and inserting
    // there keeps the order.
    const auto at = std::lower_bound(stats.begin(), stats.end(), statId,
                                     [](const std::pair<uint32_t, int32_t>& s, uint32_t id) { return s.first < id; });
    const bool present = at != stats.end() && at->first == statId;
    if (value == 0) {
        if (present) stats.erase(at);
    } else if (present) {
        at->second = value;
    } else {
        stats.insert(at, {statId, value});
    }
}

void ApplyFlaskRow(const Flasks_Row& row, FlaskSetup& flask)
{
    SetSortedStat(flask.stats, 13, row.Stat13Value);
    SetSortedStat(flask.stats, 15, row.Stat15Value);
    SetSortedStat(flask.stats, 18, row.Stat18Value);
    flask.buff = row.BuffDefinition;
    // Appended, whereas the stats and the buff are replaced: applying a second row keeps the first
    // row's values in front.
    flask.buffValues.insert(flask.buffValues.end(), row.BuffStatValues.begin(), row.BuffStatValues.end());
}

std::array<int32_t, 3> GemAttributeRequirements(const SkillGems_Row& gem, const GrantedEffectsPerLevel_Row& level)
{
    // A gem without a granted effect counts as having the flag unset; the test has to precede the
    // read through the reference.
    const bool flag = gem.GrantedEffect && gem.GrantedEffect->RequirementFlag;
    return {GemAttributeRequirement(gem.Strength, level.AttributeLevel, flag),
            GemAttributeRequirement(gem.Dexterity, level.AttributeLevel, flag),
            GemAttributeRequirement(gem.Intelligence, level.AttributeLevel, flag)};
}

// The loaders of the tables declared in ItemComponentTables.h.
DKR_INSTANTIATE_TABLE(ComponentArmour)
DKR_INSTANTIATE_TABLE(ComponentAttributeRequirements)
DKR_INSTANTIATE_TABLE(ComponentCharges)
DKR_INSTANTIATE_TABLE(CurrencyItems)
DKR_INSTANTIATE_TABLE(WeaponTypes)
DKR_INSTANTIATE_TABLE(Flasks)
DKR_INSTANTIATE_TABLE(ShieldTypes)
DKR_INSTANTIATE_TABLE(SkillGems)
DKR_INSTANTIATE_TABLE(Maps)

}  // namespace Data
