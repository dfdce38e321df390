// Ratings and scaled values: a base amount with per-level and per-count terms and
// percentage increases, in single precision in the written order, rounded half away
// from zero. The defence ratings, each hand's accuracy, attack speed and critical
// multiplier increase, the critical multipliers, and base x (100 + increases) percent.
#include "stats/calculators/FormulaRow.h"

#include <algorithm>

namespace Stats::Calculators {

namespace {

// Stats that a weapon class adds to a hand's figures (0: none).
//                                                        0    1    2    3    4    5    6    7    8    9   10   11   12 13 14 15
constexpr WeaponClassTable<StatId> AccuracyStat{{       509, 509, 509, 515, 515, 515, 516, 512, 512, 510, 511, 514, 513, 0, 0, 0}};
constexpr WeaponClassTable<StatId> AccuracyIncreaseStat{{93,  93,  93,  91,  91,  91,  94,  87,  87,  92,  90,  88,  89, 0, 0, 0}};
constexpr WeaponClassTable<StatId> AttackSpeedStat{{     81,  81,  81,  79,  79,  79,  82,  75,  75,  80,  78,  76,  77, 0, 0, 0}};
constexpr WeaponClassTable<StatId> CriticalMultiplierStat{{628, 628, 628, 675, 675, 675, 0, 627, 627, 629,  97,   0,   0, 0, 0, 0}};

// Base x (100 + increases) percent, never negative through P.
int32_t Scaled(int32_t base, int32_t percent) { return RoundHalfAway(f(base) * P(percent)); }

// A fifth of the value, rounded.
int32_t Fifth(int32_t value) { return RoundHalfAway(f(value) * 0.2f); }

// The defence ratings' evasion-like part: per-level amount, flat amount and the
// monster-only amount, summed left to right.
float LevelledBase(const StatReader& S)
{
    return f(S(582)) * 0.01f * f(Sub(S(1), 1)) + f(S(120)) + f(Cond(S.On(593), S(771)));
}

int32_t Rating287(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(709)) return 0;
    const int32_t increases = Sum(Mul(S(123), S(6)), S(1103), S(121), Fifth(S(590)));
    return RoundHalfAway((LevelledBase(S) + f(Cond(S.On(594), S(1172)))) * P(Sum(increases, 100)) +
                         f(S(502)) * P(Sum(S(24), increases, S(501), 100)));
}

// 244 and 1095: the same rating with another per-source increase (1103 or 1098), the
// first with a final increase by 1158. When 709 is set the evasion-like part joins in,
// summed once in double precision. The 502 amount is taken as signed.
template <StatId Increase, bool FinalIncrease> int32_t Rating(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(707)) return 0;
    const int32_t n = Sum(S(Increase), S(118));
    const int32_t u = Sum(Mul(S(123), S(6)), S(121), Fifth(S(590)));
    float x = 0.0f;
    if (S.On(709))
        x = static_cast<float>(static_cast<double>(S(502)) * static_cast<double>(P(Sum(u, S(501), S(500), S(24), n, 100))) +
                               static_cast<double>(P(Sum(u, n, 100))) * static_cast<double>(LevelledBase(S)));
    float rating = f(S(503)) * P(Sum(S(500), S(24), n, 100)) + f(S(117)) * P(Sum(n, 100)) + x;
    if constexpr (FinalIncrease) rating = rating * P(Sum(S(1158), 100));
    return RoundHalfAway(rating);
}

// 295 and 296: a hand's accuracy; the hand's class in stat Hand, its own flat amount
// and increase in Flat and More.
template <StatId Hand, StatId Flat, StatId More> int32_t Accuracy(const StatSet& set)
{
    const StatReader S(set);
    const int32_t weaponClass = S(Hand);
    const int32_t flat = Sum(Mul(Sub(S(1), 1), S(581)), WeaponClassStat(S, AccuracyStat, weaponClass), S(Flat), S(84));
    const int32_t increase =
        Sum(S(85), Cond(WeaponClassIsMeleeOneHanded(weaponClass), S(349)),
            Cond(WeaponClassIsMeleeTwoHanded(weaponClass), S(345)),
            WeaponClassStat(S, AccuracyIncreaseStat, weaponClass), Cond(S.On(247), S(86)), 100);
    return RoundHalfAway(Chain(f(flat) + f(S(590)) * 2.0f, P(increase), P(Sum(S(More), 100))));
}

// 297 and 298: a hand's attack speed increase in percent.
template <StatId Hand, StatId More> int32_t AttackSpeed(const StatSet& set)
{
    const StatReader S(set);
    const int32_t weaponClass = S(Hand);
    const int32_t speed = Sum(Mul(S(6), S(372)), Cond(WeaponClassIsMeleeOneHanded(weaponClass), S(348)),
                              Cond(WeaponClassIsMeleeTwoHanded(weaponClass), S(344)), Cond(S.On(594), S(600)),
                              Cond(S.On(593), S(599)), WeaponClassStat(S, AttackSpeedStat, weaponClass),
                              Cond(S.On(247), S(74)), Cond(WeaponClassIsMelee(weaponClass), S(73)), S(71), 100);
    return RoundHalfAway(Chain(f(speed), P(Sum(S(More), 100)), P(Sum(S(887), 100)),
                               CondFactor(S.On(247), P(Sum(S(1007), 100)))) -
                         100.0f);
}

// 290 and 291: a hand's critical multiplier increase; only the main hand counts a staff.
// The sum is taken as signed and the product done once in double precision.
template <StatId Hand, StatId More, bool StaffTerm> int32_t CriticalMultiplierIncrease(const StatSet& set)
{
    const StatReader S(set);
    const int32_t weaponClass = S(Hand);
    int32_t bonus = WeaponClassStat(S, CriticalMultiplierStat, weaponClass);
    if (WeaponClassIsMeleeTwoHanded(weaponClass))
        bonus = Sum(bonus, S(637));
    else if (WeaponClassIsMeleeOneHanded(weaponClass))
        bonus = Sum(bonus, S(635));
    bonus = Sum(bonus, Cond(S.On(247), S(674)));
    if constexpr (StaffTerm) bonus = Sum(bonus, Cond(weaponClass == WeaponClass::Staff, S(1177)));
    const double v =
        static_cast<double>(Sum(S(96), bonus, 100)) * static_cast<double>(P(Sum(S(More), 100))) - 100.0;
    return RoundHalfAway(static_cast<float>(v));
}

// 620, 621, 622 and 731: a critical multiplier in percent from its increase, at least 100.
template <StatId Increase> int32_t CriticalMultiplier(const StatSet& set)
{
    const StatReader S(set);
    return std::max(Scaled(S(619), Sum(S(Increase), 100)), 100);
}

constexpr CalculatorRow RatingRows[] = {
    // Defence ratings.
    {287, Rating287},
    {244, Rating<1103, true>},
    {1095, Rating<1098, false>},

    // Each hand's accuracy, attack speed and critical multiplier.
    {295, Accuracy<3, 833, 834>},
    {296, Accuracy<4, 855, 856>},
    {297, AttackSpeed<3, 826>},
    {298, AttackSpeed<4, 848>},
    {290, CriticalMultiplierIncrease<3, 830, true>},
    {291, CriticalMultiplierIncrease<4, 852, false>},
    {620, CriticalMultiplier<290>},
    {621, CriticalMultiplier<291>},
    {622, CriticalMultiplier<338>},
    {731, CriticalMultiplier<1178>},

    // Base x (100 + increases) percent.
    {367, DKR_FORMULA(Scaled(S(366), Sum(S(219), 100)))},
    {368, DKR_FORMULA(Scaled(Sum(Mul(S(5), S(720)), S(366)), Sum(S(169), Mul(S(369), S(5)), S(219), 100)))},
    {1216, DKR_FORMULA(Scaled(S(1215), Sum(Mul(S(369), S(5)), S(219), S(169), 100)))},
    {1164, DKR_FORMULA(Scaled(S(366), Sum(S(1165), S(219), 100)))},
    {891, DKR_FORMULA(Scaled(S(890), Sum(S(438), S(219), 100)))},
    {899, DKR_FORMULA(Scaled(S(898), Sum(S(318), S(219), 100)))},
    {906, DKR_FORMULA(Scaled(S(905), Sum(S(318), S(219), 100)))},
    {894, DKR_FORMULA(Scaled(S(893), Sum(S(168), 100)))},
    {923, DKR_FORMULA(Scaled(S(922), Sum(S(219), S(206), 100)))},
    {993, DKR_FORMULA(Scaled(S(922), Sum(S(219), S(203), 100)))},
    {995, DKR_FORMULA(Scaled(S(922), Sum(S(219), 100)))},
    // S460 percent of the life pool maximum (no 100 added), plus flat amounts.
    {359, DKR_FORMULA(RoundHalfAway(f(Mul(S(523), S(521))) + (f(S(248)) * P(S(460)) + f(S(461)))))},
    {804, DKR_FORMULA(S.On(805) || (WeaponClassIsMelee(S(3)) && !S.On(507)) ? Fifth(S(584)) : 0)},
    {892, DKR_FORMULA(Cond(S.On(882), Fifth(S(584))))},
};

}  // namespace

std::span<const CalculatorRow> RatingCalculators() { return RatingRows; }

}  // namespace Stats::Calculators
