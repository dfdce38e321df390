// The start-up registrations of the derived stats: every output with the inputs it
// reads, in the order they are registered (which is the order of every stat's
// dependents), paired with its formula from the family lists.
#pragma once

#include "stats/StatCalculators.h"

#include <cstddef>
#include <span>
#include <vector>

namespace Stats::Calculators {

struct Registration {
    StatId output = 0;
    std::span<const StatId> inputs;
};

// The registrations in start-up order as one constant array of words: output, number
// of inputs, inputs. Generated from the registration table by
// tools/stat_registrations/transcribe.py.
std::span<const StatId> RegistrationWords();
// The same, one element per registration.
const std::vector<Registration>& Registrations();

// The formula of an output from the family lists, or null when no family gives one.
StatCalculator FormulaOf(StatId output);

// Where the family lists and the registrations disagree: registered outputs without a
// formula, outputs that more than one row gives a formula, and rows whose output is
// not registered. All empty once every family is written.
struct FormulaGaps {
    std::vector<StatId> missing;
    std::vector<StatId> repeated;
    std::vector<StatId> unregistered;
};
FormulaGaps FindFormulaGaps();

// Registers every output with its formula, in start-up order. An output without a
// formula yet is registered without a calculator: its inputs still list it as a
// dependent, and recalculation passes it by.
void RegisterStartupCalculators(StatCalculatorTable& table);

// Figures of the registrations' dependency graph.
struct GraphFigures {
    size_t registrations = 0;
    size_t inputs = 0;
    // Distinct stat ids, outputs and inputs together.
    size_t stats = 0;
    // Stats on the longest chain of dependents, 0 when the graph has a cycle.
    size_t longestChain = 0;
    bool cycle = false;
};
GraphFigures MeasureGraph(const StatCalculatorTable& table);

}  // namespace Stats::Calculators
