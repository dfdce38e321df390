// Golden values of a family's formulas: each case gives an output, the only stats the
// set holds, and the value the output's formula must return.
#pragma once

#include "stats/StatSet.h"
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Registrations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace FormulaCases {

struct Case {
    Stats::StatId output;
    std::vector<std::pair<Stats::StatId, int32_t>> stats;
    int32_t expected;
};

// Runs the output's registered formula over a set holding only the case's stats (in a
// table without calculators, so nothing is recomputed on the way), and checks that
// every row of the family has at least one case.
inline void Check(std::span<const Stats::Calculators::CalculatorRow> family, const std::vector<Case>& cases)
{
    const Stats::StatCalculatorTable noCalculators;
    for (const Case& c : cases) {
        Stats::StatSet set({}, noCalculators);
        std::string given;
        for (const auto& [id, value] : c.stats) {
            set.AddContribution(id, Stats::BaseStatSource, value);
            given += " S" + std::to_string(id) + "=" + std::to_string(value);
        }
        const Stats::StatCalculator formula = Stats::Calculators::FormulaOf(c.output);
        ASSERT_NE(formula, nullptr) << c.output;
        EXPECT_EQ(formula(set), c.expected) << c.output << " with" << given;
    }
    for (const auto& row : family)
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.output == row.output; }))
            << "no case for " << row.output;
}

}  // namespace FormulaCases
