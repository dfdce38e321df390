// What the two hands hold: the dual-wield flag, each hand's weapon damage increase and
// each hand's weapon base damage.
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Formula.h"

#include <array>

namespace Stats::Calculators {

namespace {

int32_t DualWielding(const StatSet& set)
{
    const StatReader S(set);
    return WeaponClassIsWeapon(S(3)) && WeaponClassIsWeapon(S(4)) ? 1 : 0;
}

// The weapon damage increase (percent) of the hand whose class the stat holds.
template <StatId ClassStat> int32_t WeaponDamageIncrease(const StatSet& set)
{
    const StatReader S(set);
    const int32_t w = S(ClassStat);
    const bool melee = WeaponClassIsMelee(w);
    const bool ranged = !melee || S.On(507);
    const StatId classIncrease = WeaponClassIncreaseStat(w);
    int32_t handedness = 0;
    if (WeaponClassIsTwoHanded(w) && melee) handedness = S(342);
    else if (WeaponClassIsOneHanded(w) && melee) handedness = S(347);
    return Sum(classIncrease != 0 ? S(classIncrease) : 0, handedness, ranged ? S(505) : S(498),
               Cond(S.On(247), S(346)), Cond(w == WeaponClass::Wand, Mul(S(7), S(434))));
}

struct WeaponBase {
    StatId base;   // the weapon's own damage
    StatId local;  // the weapon's own increase
    StatId hand;   // the hand's increase
};

// Not limited below: a negative base gives a negative damage.
template <WeaponBase W> int32_t WeaponBaseDamage(const StatSet& set)
{
    const StatReader S(set);
    return RoundHalfAway(f(S(W.base)) * P(Sum(100, S(W.local), S(W.hand))));
}

constexpr std::array WeaponHandRows{
    CalculatorRow{247, DualWielding},
    CalculatorRow{254, WeaponDamageIncrease<3>},
    CalculatorRow{255, WeaponDamageIncrease<4>},
    CalculatorRow{662, WeaponBaseDamage<WeaponBase{816, 815, 335}>},
    CalculatorRow{663, WeaponBaseDamage<WeaponBase{817, 815, 335}>},
    CalculatorRow{664, WeaponBaseDamage<WeaponBase{838, 837, 336}>},
    CalculatorRow{665, WeaponBaseDamage<WeaponBase{839, 837, 336}>},
};

}  // namespace

std::span<const CalculatorRow> WeaponHandCalculators() { return WeaponHandRows; }

}  // namespace Stats::Calculators
