// Critical strike chances, attack and cast times and the rates from them, chances
// against a monster of the character's own level, and the damage summary.
//
// Units: critical chances in hundredths of a percent, times in milliseconds, rates per
// second x 100, chances against a monster in percent.
#include "stats/HitChance.h"
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Formula.h"
#include "stats/calculators/GameDataReads.h"

#include <algorithm>
#include <array>

namespace Stats::Calculators {

namespace {

constexpr int32_t Certain = 10000;

int32_t ClampCritical(int32_t chance) { return std::min(std::max(500, chance), 9500); }

struct HandCritical {
    StatId weaponClass;
    StatId base;       // added to S580
    StatId multiplier;
    bool staffTerm;    // S1176 for a Staff
};

template <HandCritical H> int32_t WeaponCriticalChance(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(710)) return 0;
    const int32_t base = Sum(S(H.base), S(580));
    if (base <= 0) return 0;
    if (S.On(357)) return Certain;
    const int32_t w = S(H.weaponClass);
    const bool melee = WeaponClassIsMelee(w);
    int32_t classTerm = 0;
    if (w == WeaponClass::Dagger) classTerm = S(570);
    else if (w == WeaponClass::Bow) classTerm = S(571);
    else if (w == WeaponClass::Claw) classTerm = S(572);
    else if (H.staffTerm && w == WeaponClass::Staff) classTerm = S(1176);
    int32_t handedness = 0;
    if (melee && WeaponClassIsTwoHanded(w)) handedness = S(636);
    else if (melee && WeaponClassIsOneHanded(w)) handedness = S(626);
    const int32_t increase =
        Sum(Mul(S(567), S(7)), S(566), 100, classTerm, handedness, Cond(S.On(247), S(673)));
    const bool ranged = !melee || S.On(507);
    const float scaled = f(Sum(S(580), S(H.base))) * P(increase);
    return ClampCritical(RoundHalfAway(P(Sum(S(H.multiplier), 100)) * CondFactor(ranged, S.m(750)) * scaled));
}

template <bool With568> int32_t SpellCriticalChance(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(710)) return 0;
    const int32_t base = Sum(S(580), S(565));
    if (base <= 0) return 0;
    if (S.On(357)) return Certain;
    const int32_t increase = Sum(S(566), With568 ? S(568) : 0, Cond(S(3) == WeaponClass::Staff, S(1176)),
                                 Mul(S(567), S(7)), 100);
    return ClampCritical(RoundHalfAway(CondFactor(S.On(507), S.m(750)) * (f(base) * P(increase))));
}

// The base time: S694 when S1142 says so, else the given stat.
int32_t BaseTime(const StatReader& S, StatId ownBase) { return S.On(1142) ? S(694) : S(ownBase); }

// A speed of -100 percent or less makes these divisions meet zero or a negative
// factor; the rounding then saturates (or gives 0 for 0 / 0).
int32_t AttackTime(const StatSet& set)
{
    const StatReader S(set);
    return RoundHalfAway(f(BaseTime(S, 329)) * (1.0f / (f(S(297)) * 0.01f + 1.0f)));
}

int32_t OffHandAttackTime(const StatSet& set)
{
    const StatReader S(set);
    return RoundHalfAway(f(BaseTime(S, 330)) / P(Sum(S(298), 100)));
}

int32_t CastTime(const StatSet& set)
{
    const StatReader S(set);
    return RoundHalfAway(f(S(694)) / P(Sum(S(299), 100)));
}

int32_t AttackRate(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(443)) return 0;
    const float rate = !S.On(247) ? 1000.0f / f(S(1139)) : ((1000.0f / f(S(1140))) + (1000.0f / f(S(1139)))) * 0.5f;
    return RoundHalfAway(rate * 100.0f);
}

int32_t CastRate(const StatSet& set)
{
    const StatReader S(set);
    return S.On(443) ? RoundHalfAway((1000.0f / f(S(1141))) * 100.0f) : 0;
}

int32_t ChanceToHitMonster(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(443)) return 0;
    const int32_t evasion = MonsterEvasionAtLevel(S(1));
    const bool quartered = S.On(997);
    const float main = S.On(701) ? 1.0f : HitChance(evasion, S(295), quartered);
    if (!S.On(247)) return RoundHalfAway(main * 100.0f);
    const float off = S.On(702) ? 1.0f : HitChance(evasion, S(296), quartered);
    return RoundHalfAway((off + main) * 0.5f * 100.0f);
}

int32_t ChanceToEvadeMonster(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(712)) return 0;
    return RoundHalfAway((1.0f - HitChance(S(287), MonsterAccuracyAtLevel(S(1)), false)) * 100.0f);
}

// The share of a monster's damage that the rating reduces, plus S453 percent, limited
// to S116 percent and to at least 0.
template <StatId Rating> int32_t MonsterDamageReduction(const StatSet& set)
{
    const StatReader S(set);
    const uint32_t damage = static_cast<uint32_t>(MonsterDamageAtLevel(S(1)));
    const int32_t rating = S(Rating);
    float share = 0.0f;
    if (Sum(rating, static_cast<int32_t>(damage)) != 0) {
        // The divisor in 32-bit unsigned arithmetic; a zero divisor gives an infinity or
        // NaN that the limits and the rounding below turn into a defined value.
        const uint32_t divisor = damage * 12u + static_cast<uint32_t>(rating);
        share = static_cast<float>(static_cast<double>(rating) / static_cast<double>(divisor));
    }
    float value = f(S(453)) * 0.01f + share;
    const float cap = f(S(116)) * 0.01f;
    if (value > cap) value = cap;
    if (value < 0.0f) value = 0.0f;
    return RoundHalfAway(value * 100.0f);
}

// Average hit damage of a hand, critical strikes counted.
float HandAverage(const StatReader& S, StatId multiplier, StatId chance, StatId low, StatId high)
{
    return (((f(S(multiplier)) * 0.01f) - 1.0f) * (f(S(chance)) * 0.0001f) + 1.0f) *
           (f(Sum(S(high), S(low))) * 0.5f);
}

int32_t DamageSummary(const StatSet& set)
{
    const StatReader S(set);
    float damage = 0.0f;
    if (!S.On(443)) {
        const float main = HandAverage(S, 620, 561, 684, 685);
        const float off = HandAverage(S, 621, 562, 686, 687);
        const float average = !S.On(247) ? main : (off + main) * 0.5f;
        damage = f(S(691)) * 0.01f * average * f(S(690));
    } else {
        damage = f(Sum(S(689), S(688))) * 0.5f * (f(S(695)) * 0.01f) *
                 (((f(S(622)) * 0.01f) - 1.0f) * (f(S(563)) * 0.0001f) + 1.0f) * 100.0f;
    }
    return RoundHalfAway(damage * f(Sum(S(1147), 1)));
}

constexpr std::array CriticalRows{
    CalculatorRow{561, WeaponCriticalChance<HandCritical{3, 831, 832, true}>},
    CalculatorRow{562, WeaponCriticalChance<HandCritical{4, 853, 854, false}>},
    CalculatorRow{563, SpellCriticalChance<true>},
    CalculatorRow{732, SpellCriticalChance<false>},
    CalculatorRow{1139, AttackTime},
    CalculatorRow{1140, OffHandAttackTime},
    CalculatorRow{1141, CastTime},
    CalculatorRow{691, AttackRate},
    CalculatorRow{695, CastRate},
    CalculatorRow{690, ChanceToHitMonster},
    CalculatorRow{693, ChanceToEvadeMonster},
    CalculatorRow{735, MonsterDamageReduction<244>},
    CalculatorRow{1101, MonsterDamageReduction<1095>},
    CalculatorRow{692, DamageSummary},
};

}  // namespace

std::span<const CalculatorRow> CriticalCalculators() { return CriticalRows; }

}  // namespace Stats::Calculators
