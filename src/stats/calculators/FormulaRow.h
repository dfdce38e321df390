// What the family lists share beyond the formula vocabulary: a row's formula written
// as one expression over the stat reader S, and the families' own weapon-class tables.
#pragma once

#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Formula.h"

#include <array>

// DKR_FORMULA(Sum(S(160), S(161))) is a calculator returning that sum for the set.
#define DKR_FORMULA(...)                                                                                           \
    [](const ::Stats::StatSet& set) -> int32_t {                                                                   \
        const ::Stats::Calculators::StatReader S(set);                                                             \
        return __VA_ARGS__;                                                                                        \
    }

namespace Stats::Calculators {

// One value per weapon class, 0 to 15.
template <class T> using WeaponClassTable = std::array<T, WeaponClass::NotWeapon + 1>;

template <class T> constexpr T WeaponClassEntry(const WeaponClassTable<T>& table, int32_t weaponClass)
{
    return table[WeaponClassIndex(weaponClass)];
}

// The stat a table names for the class, read; 0 when it names none.
inline int32_t WeaponClassStat(const StatReader& S, const WeaponClassTable<StatId>& table, int32_t weaponClass)
{
    const StatId stat = WeaponClassEntry(table, weaponClass);
    return stat != 0 ? S(stat) : 0;
}

inline bool WeaponClassIsMeleeTwoHanded(int32_t weaponClass)
{
    return WeaponClassIsTwoHanded(weaponClass) && WeaponClassIsMelee(weaponClass);
}
inline bool WeaponClassIsMeleeOneHanded(int32_t weaponClass)
{
    return WeaponClassIsOneHanded(weaponClass) && WeaponClassIsMelee(weaponClass);
}

}  // namespace Stats::Calculators
