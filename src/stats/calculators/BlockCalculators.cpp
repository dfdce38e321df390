// Block chances, each limited from above by the cap in stat 499 (never from below).
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Formula.h"

#include <algorithm>
#include <array>

namespace Stats::Calculators {

namespace {

// The first matching case wins: a Shield in the off hand, then a Staff in the main hand, then
// S247.
int32_t BlockChance(const StatSet& set)
{
    const StatReader S(set);
    const int32_t cap = S(499);
    const int32_t base = Sum(S(1114), S(1110));
    if (S(4) == WeaponClass::Shield) return std::min(cap, Sum(base, S(765), S(20)));
    if (S(3) == WeaponClass::Staff) return std::min(cap, Sum(base, S(417)));
    if (S.On(247)) {
        const bool clawPair = S(3) == WeaponClass::Claw && S(4) == WeaponClass::Claw;
        return std::min(cap, Sum(base, S(765), S(22), Cond(clawPair, S(1092))));
    }
    // In this last case S1110 counts only beside a set S1114: 0 and 5 give 0 here, but 5 with a
    // Shield.
    if (!S.On(1114)) return 0;
    return std::min(cap, base);
}

int32_t BlockChanceWithSecond(const StatSet& set)
{
    const StatReader S(set);
    // S243 is already capped, so S1097 only fills what is left: 70 plus 10 under a cap of 75 gives
    // 75.
    return std::min(S(499), Sum(S(243), S(1097)));
}

// A percentage of a block chance, with no base of 100.
template <StatId Chance> int32_t BlockChanceShare(const StatSet& set)
{
    const StatReader S(set);
    // With S21 at 50 and S593 off, a chance of 40 gives 20; a percentage of 0 gives 0.
    const float share = f(S(Chance)) * P(Sum(S(21), Cond(S.On(593), S(876))));
    return std::min(S(499), RoundHalfAway(share));
}

template <StatId Chance> int32_t BlockChanceUnlessSwitchedOff(const StatSet& set)
{
    const StatReader S(set);
    return S.On(969) ? 0 : std::min(S(499), S(Chance));
}

constexpr std::array BlockRows{
    CalculatorRow{243, BlockChance},
    CalculatorRow{1096, BlockChanceWithSecond},
    CalculatorRow{245, BlockChanceShare<243>},
    CalculatorRow{1099, BlockChanceShare<1096>},
    CalculatorRow{970, BlockChanceUnlessSwitchedOff<243>},
    CalculatorRow{1100, BlockChanceUnlessSwitchedOff<1096>},
};

}  // namespace

std::span<const CalculatorRow> BlockCalculators() { return BlockRows; }

}  // namespace Stats::Calculators
