#include "stats/calculators/CalculatorFamilies.h"

namespace Stats::Calculators {

// Not written yet: this family registers no formula.
std::span<const CalculatorRow> BlockCalculators() { return {}; }

}  // namespace Stats::Calculators
