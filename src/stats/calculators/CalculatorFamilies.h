// The derived-stat formulas, grouped by family. Each family lists its calculators by
// output stat; the start-up registrations pair every registered output with its
// formula from these lists, so a formula is written once and registered once.
#pragma once

#include "stats/StatCalculators.h"

#include <span>

namespace Stats::Calculators {

struct CalculatorRow {
    StatId output;
    StatCalculator calculate;
};

// Dual wielding, weapon damage increase and base damage of each hand.
std::span<const CalculatorRow> WeaponHandCalculators();
// Block chances.
std::span<const CalculatorRow> BlockCalculators();
// Pools, regeneration and movement speed.
std::span<const CalculatorRow> PoolCalculators();
// Weaponless, reduced weaponless and per-hand hit damage.
std::span<const CalculatorRow> DamageCalculators();
// Sums, copies, flags, caps and selections.
std::span<const CalculatorRow> AdditiveCalculators();
// Ratings and scaled values.
std::span<const CalculatorRow> RatingCalculators();
// Critical chance, rates, chances against monsters and summaries.
std::span<const CalculatorRow> CriticalCalculators();
// Damage conversion shares and raised minions.
std::span<const CalculatorRow> ConversionCalculators();

}  // namespace Stats::Calculators
