#include "stats/calculators/CalculatorFamilies.h"

namespace Stats::Calculators {

// Not written yet: this family registers no formula.
std::span<const CalculatorRow> RatingCalculators() { return {}; }

}  // namespace Stats::Calculators
