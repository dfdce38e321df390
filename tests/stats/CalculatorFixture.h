// Calls one derived-stat formula on a set holding the given values: the set has no
// calculators of its own, so nothing else is recomputed while it is filled.
#pragma once

#include "app/Wrapping.h"
#include "stats/StatSet.h"
#include "stats/calculators/CalculatorFamilies.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <utility>

namespace CalculatorTesting {

using Stats::StatId;
using Stats::Calculators::CalculatorRow;

using Values = std::initializer_list<std::pair<StatId, int32_t>>;

class Inputs {
public:
    Inputs(Values values = {}) { Set(values); }
    Inputs& Set(Values values)
    {
        for (const auto& [id, value] : values) Set(id, value);
        return *this;
    }
    Inputs& Set(StatId id, int32_t value)
    {
        set_.AddContribution(id, Stats::StatSource{0, 0}, Utility::WrappingSub(value, set_.GetStatValue(id)));
        return *this;
    }
    const Stats::StatSet& Set() const { return set_; }

private:
    Stats::StatCalculatorTable empty_;
    Stats::StatSet set_{Data::TableHandle<Data::Stats_Row>(), empty_};
};

// The family's formula for the output; fails the test when the family has none.
inline Stats::StatCalculator FormulaOf(std::span<const CalculatorRow> family, StatId output)
{
    for (const CalculatorRow& row : family)
        if (row.output == output) return row.calculate;
    ADD_FAILURE() << "no formula for stat " << output;
    return [](const Stats::StatSet&) { return INT32_MIN; };
}

// One family's formulas, called by output stat.
struct Family {
    std::span<const CalculatorRow> rows;
    int32_t operator()(StatId output, const Inputs& inputs) const { return FormulaOf(rows, output)(inputs.Set()); }
};

}  // namespace CalculatorTesting
