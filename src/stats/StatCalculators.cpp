// The calculator table.
#include "stats/StatCalculators.h"

#include "stats/calculators/Registrations.h"

namespace Stats {

// Maps each indexed stat to its formula and to the derived stats that read it, with one entry per
// id made up front so that lookups are plain indexing.
StatCalculatorTable::StatCalculatorTable() : entries_(StatTableSize) {}

void StatCalculatorTable::RegisterStatCalculator(StatId statId, StatCalculator calculator, std::span<const StatId> inputs)
{
    if (!IsIndexedStat(statId)) return;
    entries_[static_cast<size_t>(statId)].calculator = calculator;
    // The link is stored on the input's side: stat 10 with inputs 3 and 4 is appended to the lists
    // of 3 and 4.
    for (const StatId input : inputs)
        if (IsIndexedStat(input)) entries_[static_cast<size_t>(input)].dependents.push_back(statId);
}

StatCalculator StatCalculatorTable::CalculatorOf(StatId statId) const
{
    return IsIndexedStat(statId) ? entries_[static_cast<size_t>(statId)].calculator : nullptr;
}

std::span<const StatId> StatCalculatorTable::DependentsOf(StatId statId) const
{
    if (!IsIndexedStat(statId)) return {};
    // The span views the stored vector, so a later registration that names this stat as an input
    // can invalidate it.
    return entries_[static_cast<size_t>(statId)].dependents;
}

const StatCalculatorTable& StatCalculatorTable::Global()
{
    // Built on first use, so no other start-up code can meet it half filled.
    static const StatCalculatorTable table = [] {
        StatCalculatorTable built;
        Calculators::RegisterStartupCalculators(built);
        return built;
    }();
    return table;
}

float PercentToFraction(int32_t percent)
{
    const float fraction = static_cast<float>(percent) * 0.01f;
    // 150 gives about 1.5, while -20 gives 0.
    return fraction > 0.0f ? fraction : 0.0f;
}

}  // namespace Stats
