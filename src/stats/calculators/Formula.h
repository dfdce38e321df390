// The vocabulary the derived-stat formulas are written in: stat reads, the percent factor,
// conditional terms, left-folded single-precision products, the one rounding, and the
// weapon-class tables. Integer sums and products wrap as 32-bit; every float operation
// is single precision in the written order (the build turns off contraction into fused
// multiply-adds, which would change the last bit).
#pragma once

#include "app/Wrapping.h"
#include "stats/StatCalculators.h"
#include "stats/StatSet.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace Stats::Calculators {

// The integer converted to single precision (round to nearest).
constexpr float f(int32_t x) { return static_cast<float>(x); }

// The percent factor: x times the single-precision 0.01, or 0 unless that is above 0.
inline float P(int32_t percent) { return PercentToFraction(percent); }

// Wrapping 32-bit integer arithmetic, summed left to right.
template <std::same_as<int32_t>... Rest>
constexpr int32_t Sum(int32_t first, Rest... rest)
{
    int32_t total = first;
    ((total = Utility::WrappingAdd(total, rest)), ...);
    return total;
}
constexpr int32_t Sub(int32_t a, int32_t b) { return Utility::WrappingSub(a, b); }
constexpr int32_t Mul(int32_t a, int32_t b) { return Utility::WrappingMul(a, b); }

// A conditional term of a sum: the value when the condition holds, else 0.
constexpr int32_t Cond(bool condition, int32_t term) { return condition ? term : 0; }
// A conditional factor of a product: the factor when the condition holds, else 1.
constexpr float CondFactor(bool condition, float factor) { return condition ? factor : 1.0f; }

// A single-precision product evaluated strictly left to right: ((a x b) x c) x ...
template <std::same_as<float>... Rest>
constexpr float Chain(float first, Rest... rest)
{
    return (first * ... * rest);
}

// Rounds half away from zero: the float widened to double, plus 0.5 when it is not
// negative (-0.0 included) or minus 0.5 otherwise, truncated toward zero. Values beyond
// 32 bits saturate (an infinity too) and NaN gives 0, so a division by zero or an
// overflowing product yields a defined value rather than an undefined conversion.
int32_t RoundHalfAway(float x);

// Reads the set being recomputed, in the formulas' notation: S(29) is stat 29's value,
// S.On(593) whether it is not 0, S.m(649) the multiplier P(100 + S649).
class StatReader {
public:
    explicit StatReader(const StatSet& set) : set_(set) {}
    int32_t operator()(StatId statId) const { return set_.GetStatValue(statId); }
    bool On(StatId statId) const { return (*this)(statId) != 0; }
    float m(StatId statId) const { return P(Sum(100, (*this)(statId))); }

private:
    const StatSet& set_;
};

// Weapon classes as stats 3 and 4 hold them (not the item-class weapon kinds).
namespace WeaponClass {
inline constexpr int32_t OneHandSword = 0;
inline constexpr int32_t OneHandMace = 3;
inline constexpr int32_t Sceptre = 5;
inline constexpr int32_t Wand = 6;
inline constexpr int32_t Bow = 9;
inline constexpr int32_t Dagger = 10;
inline constexpr int32_t Staff = 11;
inline constexpr int32_t Claw = 12;
inline constexpr int32_t Shield = 13;
inline constexpr int32_t Unarmed = 14;
inline constexpr int32_t NotWeapon = 15;
}  // namespace WeaponClass

// Where every weapon-class table is read: a value outside 0 to 15 reads as NotWeapon.
constexpr size_t WeaponClassIndex(int32_t weaponClass)
{
    return static_cast<size_t>(weaponClass >= 0 && weaponClass <= WeaponClass::NotWeapon ? weaponClass
                                                                                          : WeaponClass::NotWeapon);
}

// Whether the class is a weapon, two-handed, one-handed or melee, and the stat that
// increases its damage (0 for none). A value outside 0 to 15 names no weapon: it reads
// as NotWeapon (not a weapon, not melee, no increase stat).
bool WeaponClassIsWeapon(int32_t weaponClass);
bool WeaponClassIsTwoHanded(int32_t weaponClass);
bool WeaponClassIsOneHanded(int32_t weaponClass);
bool WeaponClassIsMelee(int32_t weaponClass);
StatId WeaponClassIncreaseStat(int32_t weaponClass);

}  // namespace Stats::Calculators
