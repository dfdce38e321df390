// The rounding and the weapon-class tables of the derived-stat formulas.
#include "stats/calculators/Formula.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Stats::Calculators {

int32_t RoundHalfAway(float x)
{
    // NaN compares false against both limits below, so without this test it would reach the cast,
    // which is undefined for it.
    if (std::isnan(x)) return 0;
    // In single precision 0.49999997 + 0.5 rounds up to 1; in double the sum stays below 1 and
    // truncates to 0.
    const double widened = static_cast<double>(x);
    const double shifted = widened >= 0.0 ? widened + 0.5 : widened - 0.5;
    if (shifted >= 2147483648.0) return INT32_MAX;
    // The limits differ by one because the cast truncates toward zero: -2147483648.5 still becomes
    // INT32_MIN, while 2147483648.0 no longer fits.
    if (shifted <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(shifted);
}

namespace {

constexpr size_t ClassCount = 16;

constexpr size_t ClassIndex(int32_t weaponClass) { return WeaponClassIndex(weaponClass); }

//                                                        0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15
constexpr std::array<bool, ClassCount> IsWeaponTable{     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
constexpr std::array<bool, ClassCount> IsTwoHandedTable{  0, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0};
// Classes 0 to 12 are each set in exactly one of this table and the two-handed one; 13 to 15 are
// in neither.
constexpr std::array<bool, ClassCount> IsOneHandedTable{  1, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0};
// Melee does not imply weapon: 13 and 14 are set here but not in IsWeaponTable.
constexpr std::array<bool, ClassCount> IsMeleeTable{      1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0};
constexpr std::array<StatId, ClassCount> IncreaseStatTable{
    41, 41, 41, 39, 39, 39, 42, 35, 35, 40, 38, 36, 37, 0, 0, 0};

}  // namespace

bool WeaponClassIsWeapon(int32_t weaponClass) { return IsWeaponTable[ClassIndex(weaponClass)]; }
bool WeaponClassIsTwoHanded(int32_t weaponClass) { return IsTwoHandedTable[ClassIndex(weaponClass)]; }
bool WeaponClassIsOneHanded(int32_t weaponClass) { return IsOneHandedTable[ClassIndex(weaponClass)]; }
bool WeaponClassIsMelee(int32_t weaponClass) { return IsMeleeTable[ClassIndex(weaponClass)]; }
StatId WeaponClassIncreaseStat(int32_t weaponClass) { return IncreaseStatTable[ClassIndex(weaponClass)]; }

}  // namespace Stats::Calculators
