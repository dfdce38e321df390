// The derived-stat calculator table: for every stat id its formula (if it is derived)
// and the derived stats that read it, in registration order.
#pragma once

#include "stats/StatLookup.h"

#include <array>
#include <span>
#include <vector>

namespace Stats {

class StatSet;

// Computes a derived stat's new value from the set being updated, reading its inputs
// only through GetStatValue.
using StatCalculator = int32_t (*)(const StatSet& set);

class StatCalculatorTable {
public:
    struct Entry {
        StatCalculator calculator = nullptr;
        std::vector<StatId> dependents;
    };

    StatCalculatorTable();

    // Stores the calculator for the stat (a later registration of the same stat
    // replaces it) and appends the stat to the dependents of each input, in order.
    // Ids outside the table are ignored: nothing indexes past its 1235 entries.
    void RegisterStatCalculator(StatId statId, StatCalculator calculator, std::span<const StatId> inputs);

    StatCalculator CalculatorOf(StatId statId) const;
    // Empty for an id outside the table.
    std::span<const StatId> DependentsOf(StatId statId) const;

    // The process-wide table that every StatSet uses unless it is given another: every
    // derived stat registered, in start-up order, before the first use returns.
    static const StatCalculatorTable& Global();

private:
    std::vector<Entry> entries_;
};

// A percentage as a single-precision factor: percent x 0.01, or 0 when that is not
// above 0.
float PercentToFraction(int32_t percent);

}  // namespace Stats
