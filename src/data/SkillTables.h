// The skill tables: granted effects, their per-level rows, the active skills behind
// them and the tags of skill gems; with the rules other subsystems read from them.
#pragma once

#include <cstdint>

#include "data/Tables.h"

namespace Data {

#define DKR_GRANTED_EFFECTS_COLUMNS(C)                                                               \
    C(0, String, Id)                                                                                \
    C(4, Bool, RequirementFlag)                                                                     \
    C(5, U32, Value5)                                                                               \
    C(9, Offset, Offset9)                                                                           \
    C(13, String, Text13)                                                                           \
    C(17, I32, Colour)                                                                              \
    C(21, U32, Value21)                                                                             \
    C(25, Offset, Offset25)
DKR_DECLARE_ROW(GrantedEffects, 29, DKR_GRANTED_EFFECTS_COLUMNS);
DKR_TABLE_KEYS(GrantedEffects, IdKey<&GrantedEffects_Row::Id>)

#define DKR_ACTIVE_SKILLS_COLUMNS(C)                                                                 \
    C(0, String, Id)                                                                                \
    C(4, String, DisplayedName)                                                                     \
    C(8, String, Text8)                                                                             \
    C(12, String, ActionName)                                                                       \
    C(16, String, Text16)                                                                           \
    C(20, U32, Value20)                                                                             \
    C(24, Offset, Offset24)                                                                         \
    C(28, I32, CastTime)                                                                            \
    C(32, List<Col::I32>, SkillTypes)                                                               \
    C(40, List<Col::I32>, WeaponRestrictions)                                                       \
    C(48, String, Text48)                                                                           \
    C(52, String, Text52)                                                                           \
    C(56, U8, Value56)                                                                              \
    C(57, Ref<GrantedEffects_Row>, GrantedEffect)                                                   \
    C(65, Bool, Flag65)                                                                             \
    C(66, String, Text66)
DKR_DECLARE_ROW(ActiveSkills, 70, DKR_ACTIVE_SKILLS_COLUMNS);
DKR_TABLE_KEYS(ActiveSkills, IdKey<&ActiveSkills_Row::Id>)

// Columns 92 to 112 (mana multiplier and cost, stored uses, cooldown, critical chance,
// damage effectiveness) are placed where the row's layout leaves six 32-bit values
// unnamed, in the order the skill and its gem description use them; this is the one
// place that decides them. Likewise the stats: `Stats` pairs in order with the eight
// values from column 20, `QualityStats` with the list `QualityValues` (per 1000 of a
// quality point), and `StaticStats` are set to 1.
#define DKR_GRANTED_EFFECTS_PER_LEVEL_COLUMNS(C)                                                     \
    C(0, Ref<GrantedEffects_Row>, GrantedEffect)                                                    \
    C(8, U32, Level)                                                                                \
    C(12, List<Col::Ref<Stats_Row>>, Stats)                                                         \
    C(20, U32, Value20)                                                                             \
    C(24, U32, Value24)                                                                             \
    C(28, U32, Value28)                                                                             \
    C(32, U32, Value32)                                                                             \
    C(36, U32, Value36)                                                                             \
    C(40, U32, Value40)                                                                             \
    C(44, U32, Value44)                                                                             \
    C(48, U32, Value48)                                                                             \
    C(52, Ref<ActiveSkills_Row>, ActiveSkill)                                                       \
    C(60, U32, MonsterLevel)                                                                        \
    C(64, U32, Value64)                                                                             \
    C(68, U32, LevelRequirement)                                                                    \
    C(72, U32, AttributeLevel)                                                                      \
    C(76, List<Col::Ref<Stats_Row>>, QualityStats)                                                  \
    C(84, List<Col::I32>, QualityValues)                                                            \
    C(92, I32, ManaMultiplier)                                                                      \
    C(96, I32, ManaCost)                                                                            \
    C(100, I32, StoredUses)                                                                         \
    C(104, I32, Cooldown)                                                                           \
    C(108, I32, CriticalChance)                                                                     \
    C(112, I32, DamageEffectiveness)                                                                \
    C(116, List<Col::Ref<Stats_Row>>, StaticStats)
DKR_DECLARE_ROW(GrantedEffectsPerLevel, 124, DKR_GRANTED_EFFECTS_PER_LEVEL_COLUMNS);
DKR_TABLE_KEYS(GrantedEffectsPerLevel,
               RowRefAndNumberKey<&GrantedEffectsPerLevel_Row::GrantedEffect, &GrantedEffectsPerLevel_Row::Level>)

#define DKR_GEM_TAGS_COLUMNS(C)                                                                      \
    C(0, String, Id)                                                                                \
    C(4, String, Text4)
DKR_DECLARE_ROW(GemTags, 8, DKR_GEM_TAGS_COLUMNS);
DKR_TABLE_KEYS(GemTags, IdKey<&GemTags_Row::Id>)

// The attribute a skill gem's requirement is asked for.
enum class Attribute : uint32_t { Strength = 0, Dexterity = 1, Intelligence = 2 };

// A skill gem's requirement of one attribute: the integer part of
// (share / 100)^0.9 x (3 x attributeLevel + 11) x (0.5 or 0.7) + 0.5; below 14 it is 0.
int32_t GemAttributeRequirement(uint32_t sharePercent, uint32_t attributeLevel, bool requirementFlag);

// The HUD colour (1 to 4) that fills the icon of a skill whose level row has no active
// skill; 0 keeps the icon's default colour (no Text13, or a colour outside 1 to 4).
uint32_t SkillIconFillColour(const GrantedEffectsPerLevel_Row& level);

// True when a skill may be used with the wielded weapon kinds: an empty restriction list
// allows any weapon; otherwise one of the wielded kinds must be listed.
bool SkillAllowsWeapons(const ActiveSkills_Row& skill, std::span<const int32_t> wieldedKinds);

// The level row of a granted effect that a monster of the level takes: levels 1, 2, ...
// are walked while each comes nearer to the monster's level than the best so far (the
// walk ends at the first missing level or the first that is no nearer). Null when the
// effect has no level 1.
RowRef<GrantedEffectsPerLevel_Row> NearestLevelForMonster(const DataTable<GrantedEffectsPerLevel_Row>& table,
                                                          const RowRef<GrantedEffects_Row>& effect,
                                                          uint32_t monsterLevel);

}  // namespace Data
