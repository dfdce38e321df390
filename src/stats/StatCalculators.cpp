// The calculator table.
#include "stats/StatCalculators.h"

namespace Stats {

StatCalculatorTable::StatCalculatorTable() : entries_(StatTableSize) {}

void StatCalculatorTable::Register(StatId statId, StatCalculator calculator, std::span<const StatId> inputs)
{
    if (!IsIndexedStat(statId)) return;
    entries_[static_cast<size_t>(statId)].calculator = calculator;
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
    return entries_[static_cast<size_t>(statId)].dependents;
}

StatCalculatorTable& StatCalculatorTable::Global()
{
    static StatCalculatorTable table;
    return table;
}

void RegisterStatCalculator(StatId statId, StatCalculator calculator, std::initializer_list<StatId> inputs)
{
    StatCalculatorTable::Global().Register(statId, calculator, std::span<const StatId>(inputs.begin(), inputs.size()));
}

float PercentToFraction(int32_t percent)
{
    const float fraction = static_cast<float>(percent) * 0.01f;
    return fraction > 0.0f ? fraction : 0.0f;
}

}  // namespace Stats
