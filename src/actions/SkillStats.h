// The stat ids that the skill and attack layers read of an action's stats and of
// the objects they search.
#pragma once

#include <cstdint>

namespace Actions {

// Stat ids the skill layers read.
namespace SkillStat {
inline constexpr int32_t AreaOfEffect = 216, AdditionalRepeats = 218, AttackRepeats = 224;
inline constexpr int32_t DualWielding = 247;
inline constexpr int32_t AttackSpeedMain = 297, AttackSpeedOff = 298, CastSpeed = 299;
inline constexpr int32_t AttackTimeMain = 329, AttackTimeOff = 330;
inline constexpr int32_t PlacementSpeed = 320, PlacementArea = 319, MinimumReach = 331, Reach = 333;
inline constexpr int32_t IsMine = 339, IsTotem = 884, IsTrap = 903, TotemRange = 894;
inline constexpr int32_t SpellRange = 677, CannotBeCursed = 763, CurseCastSpeed = 864, Untargetable = 889;
inline constexpr int32_t ReflectsCurses = 1175, CannotCast = 1233;
}  // namespace SkillStat

}  // namespace Actions
