// Rules read from the skill tables: gem attribute requirements, icon colours, weapon
// restrictions and the level row a monster takes.
#include "data/SkillTables.h"

#include "app/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace Data {

int32_t GemAttributeRequirement(uint32_t sharePercent, uint32_t attributeLevel, bool requirementFlag)
{
    // Single precision throughout, as the server computes it; a negative share has no
    // real power and gives NaN, which the checked conversion turns into 0.
    const float share = std::pow(static_cast<float>(static_cast<int32_t>(sharePercent)) * 0.01f, 0.9f);
    const float factor = requirementFlag ? 0.5f : 0.7f;
    const float span = static_cast<float>(3u * attributeLevel + 11u);
    const float value = share * span * factor + 0.5f;
    const int32_t requirement = Utility::CheckedFloatToInt<int32_t>(value);
    return requirement < 14 ? 0 : requirement;
}

uint32_t SkillIconFillColour(const GrantedEffectsPerLevel_Row& level)
{
    if (level.ActiveSkill || !level.GrantedEffect) return 0;
    const GrantedEffects_Row& effect = *level.GrantedEffect;
    if (effect.Text13.empty()) return 0;
    return effect.Colour >= 1 && effect.Colour <= 4 ? static_cast<uint32_t>(effect.Colour) : 0;
}

bool SkillAllowsWeapons(const ActiveSkills_Row& skill, std::span<const int32_t> wieldedKinds)
{
    if (skill.WeaponRestrictions.empty()) return true;
    return std::any_of(wieldedKinds.begin(), wieldedKinds.end(), [&](int32_t kind) {
        return std::find(skill.WeaponRestrictions.begin(), skill.WeaponRestrictions.end(), kind) !=
               skill.WeaponRestrictions.end();
    });
}

RowRef<GrantedEffectsPerLevel_Row> NearestLevelForMonster(const DataTable<GrantedEffectsPerLevel_Row>& table,
                                                          const RowRef<GrantedEffects_Row>& effect,
                                                          uint32_t monsterLevel)
{
    RowRef<GrantedEffectsPerLevel_Row> best;
    uint64_t bestDistance = 0;
    // Level numbers are u32; the walk cannot pass the row count without a repeat key.
    for (uint32_t n = 1; n != 0 && n <= table.RowCount(); ++n) {
        RowRef<GrantedEffectsPerLevel_Row> row = table.FindByRowAndNumber(effect, n);
        if (!row) break;
        const int64_t difference = int64_t{row->MonsterLevel} - int64_t{monsterLevel};
        const uint64_t distance = static_cast<uint64_t>(difference < 0 ? -difference : difference);
        if (best && distance >= bestDistance) break;
        best = std::move(row);
        bestDistance = distance;
    }
    return best;
}

// The loaders of the tables declared in SkillTables.h.
DKR_INSTANTIATE_TABLE(GrantedEffects)
DKR_INSTANTIATE_TABLE(ActiveSkills)
DKR_INSTANTIATE_TABLE(GrantedEffectsPerLevel)
DKR_INSTANTIATE_TABLE(GemTags)

}  // namespace Data
