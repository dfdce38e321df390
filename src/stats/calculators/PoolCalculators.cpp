// The three pools (life, mana, energy shield): their maximums and regenerations, a life
// maximum without some of its modifiers, and the movement speed modifier.
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Formula.h"

#include <algorithm>
#include <array>

namespace Stats::Calculators {

namespace {

// The pool at the set's level (stat 1): the level-1 value, the per-level step for every
// level above 1, plus half of the flat bonus.
float PoolBase(const StatReader& S, StatId perLevel, StatId atLevelOne, StatId flat)
{
    return f(Sum(Mul(Sub(S(1), 1), S(perLevel)), S(atLevelOne))) + f(S(flat)) * 0.5f;
}

// S587 as whole percent points: a fifth of it, rounded on its own.
int32_t FifthOf587(const StatReader& S) { return RoundHalfAway(f(S(587)) * 0.2f); }

// S134 plus S575 percent of the life maximum.
float ShieldBase(const StatReader& S) { return f(S(134)) + f(S(248)) * P(S(575)); }

// The percentage regeneration of a pool's maximum plus the flat S126; it belongs to
// life, or to energy shield when S1226 moves it there.
float PercentRegeneration(const StatReader& S, StatId maximum)
{
    const int32_t percent = Sum(S(459), Mul(S(5), S(127)), Cond(S.On(593), S(772)));
    return f(S(maximum)) * P(percent) + f(S(126));
}

int32_t LifeMaximum(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(714)) return 1;
    const float outer = P(Sum(100, S(1224))) * P(Sum(100, S(668)));
    const float inner = PoolBase(S, 375, 124, 584) * P(Sum(100, S(125), S(378)));
    return std::max(0, RoundHalfAway(outer * inner));
}

int32_t LifeMaximumUnmodified(const StatSet& set)
{
    const StatReader S(set);
    const float inner = PoolBase(S, 375, 124, 584) * P(Sum(100, S(125)));
    return std::max(0, RoundHalfAway(P(Sum(100, S(668))) * inner));
}

int32_t ManaMaximum(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(716)) return 0;
    const int32_t r587 = FifthOf587(S);
    float shieldAsMana = 0.0f;
    if (S.On(715) && !S.On(708)) {
        const float flat = f(S(504)) * P(Sum(100, S(497), S(24), r587, S(135), S(129)));
        const float fromLife = P(Sum(100, r587, S(135), S(129))) * ShieldBase(S);
        shieldAsMana = P(Sum(100, S(768))) * (flat + fromLife);
    }
    return RoundHalfAway(P(Sum(100, S(129))) * PoolBase(S, 376, 128, 587) + shieldAsMana);
}

int32_t ShieldMaximum(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(708) || S.On(715)) return 0;
    const int32_t r587 = FifthOf587(S);
    const float fromLife = ShieldBase(S) * P(Sum(100, r587, S(135)));
    const float flat = f(S(504)) * P(Sum(100, S(24), r587, S(135), S(497)));
    return RoundHalfAway((fromLife + flat) * P(Sum(100, S(747))) * P(Sum(100, S(768))));
}

int32_t LifeRegeneration(const StatSet& set)
{
    const StatReader S(set);
    if (S.On(1116)) return 0;
    const float lifePart = S.On(1030) || S.On(1226) ? 0.0f : PercentRegeneration(S, 248);
    return RoundHalfAway((f(S(573)) + lifePart) * P(Sum(100, S(1038))));
}

int32_t ManaRegeneration(const StatSet& set)
{
    const StatReader S(set);
    float manaPart = 0.0f;
    if (!S.On(1031))
        manaPart = (f(S(132)) + f(S(249)) * P(Sum(S(130), Mul(S(7), S(133))))) *
                   P(Sum(100, S(131), Mul(S(7), S(495))));
    return RoundHalfAway((f(S(574)) + manaPart) * P(Sum(100, S(1039))));
}

int32_t ShieldRegeneration(const StatSet& set)
{
    const StatReader S(set);
    return RoundHalfAway(P(Sum(100, S(139))) * (f(S(250)) * P(S(138))) * P(Sum(100, S(1040))));
}

int32_t MovedShieldRegeneration(const StatSet& set)
{
    const StatReader S(set);
    const float shieldPart = S.On(1226) && !S.On(1116) ? PercentRegeneration(S, 250) : 0.0f;
    return RoundHalfAway((f(S(1080)) + shieldPart) * P(Sum(100, S(1040))));
}

int32_t MovementSpeed(const StatSet& set)
{
    const StatReader S(set);
    const int32_t speed = Sum(100, S(181), Mul(S(6), S(182)), Cond(S.On(594), S(810)), Cond(S.On(593), S(795)),
                              Cond(!S.On(719), S(745)));
    return RoundHalfAway(f(speed) * P(Sum(100, S(1125))) - 100.0f);
}

constexpr std::array PoolRows{
    CalculatorRow{246, MovementSpeed},
    CalculatorRow{248, LifeMaximum},
    CalculatorRow{379, LifeMaximumUnmodified},
    CalculatorRow{249, ManaMaximum},
    CalculatorRow{250, ShieldMaximum},
    CalculatorRow{251, LifeRegeneration},
    CalculatorRow{252, ManaRegeneration},
    CalculatorRow{253, ShieldRegeneration},
    CalculatorRow{1082, MovedShieldRegeneration},
};

}  // namespace

std::span<const CalculatorRow> PoolCalculators() { return PoolRows; }

}  // namespace Stats::Calculators
