// Pairs the registrations with the family lists' formulas and measures their graph.
#include "stats/calculators/Registrations.h"

#include "stats/calculators/CalculatorFamilies.h"

#include <algorithm>
#include <array>

namespace Stats::Calculators {

namespace {

using Family = std::span<const CalculatorRow> (*)();
constexpr Family Families[] = {WeaponHandCalculators, BlockCalculators,    PoolCalculators,     DamageCalculators,
                               AdditiveCalculators,   RatingCalculators,   CriticalCalculators, ConversionCalculators};

// Splits a flat list of records, each an output, an input count and then that many inputs. For
// example, the words 50, 2, 7, 8 give output 50 with inputs 7 and 8, and the position moves on by
// 4.
std::vector<Registration> Decode(std::span<const StatId> words)
{
    std::vector<Registration> registrations;
    for (size_t at = 0; at + 1 < words.size();) {
        const StatId output = words[at];
        const size_t count = static_cast<size_t>(words[at + 1]);
        // The loop condition leaves at least two words from here, so this subtraction cannot wrap,
        // whereas adding a huge count to the position could. A record that runs past the end stops
        // the decoding, and the records before it are kept.
        if (count > words.size() - at - 2) break;
        registrations.push_back({output, words.subspan(at + 2, count)});
        at += 2 + count;
    }
    return registrations;
}

// Formulas by output stat, with the number of family rows that name each one. Outputs that cannot
// index the arrays are kept in outside.
struct FormulaIndex {
    std::array<StatCalculator, StatTableSize> formulas{};
    std::array<int, StatTableSize> rows{};
    std::vector<StatId> outside;
};

const FormulaIndex& Index()
{
    // Built once, on the first call, so later lookups don't walk the families again.
    static const FormulaIndex index = [] {
        FormulaIndex built;
        for (const Family family : Families)
            for (const CalculatorRow& row : family()) {
                if (!IsIndexedStat(row.output)) {
                    built.outside.push_back(row.output);
                    continue;
                }
                const size_t at = static_cast<size_t>(row.output);
                // The first row for a stat supplies its formula. Later rows only raise the count,
                // which FindFormulaGaps reports as repeated.
                if (built.rows[at]++ == 0) built.formulas[at] = row.calculate;
            }
        return built;
    }();
    return index;
}

}  // namespace

const std::vector<Registration>& Registrations()
{
    static const std::vector<Registration> registrations = Decode(RegistrationWords());
    return registrations;
}

// Null both for an output outside the table and for one that no family row names.
StatCalculator FormulaOf(StatId output)
{
    return IsIndexedStat(output) ? Index().formulas[static_cast<size_t>(output)] : nullptr;
}

// Compares the two sources both ways: registrations without a formula are missing, and formulas
// without a registration are unregistered.
FormulaGaps FindFormulaGaps()
{
    const FormulaIndex& index = Index();
    FormulaGaps gaps;
    gaps.unregistered = index.outside;
    std::array<bool, StatTableSize> registered{};
    for (const Registration& r : Registrations()) {
        const size_t at = static_cast<size_t>(r.output);
        registered[at] = true;
        if (index.rows[at] == 0) gaps.missing.push_back(r.output);
    }
    for (StatId id = 0; id < StatTableSize; ++id) {
        const size_t at = static_cast<size_t>(id);
        if (index.rows[at] > 1) gaps.repeated.push_back(id);
        if (index.rows[at] > 0 && !registered[at]) gaps.unregistered.push_back(id);
    }
    return gaps;
}

// An output without a formula is still registered, with a null calculator; FindFormulaGaps lists
// such outputs as missing.
void RegisterStartupCalculators(StatCalculatorTable& table)
{
    for (const Registration& r : Registrations()) table.RegisterStatCalculator(r.output, FormulaOf(r.output), r.inputs);
}

GraphFigures MeasureGraph(const StatCalculatorTable& table)
{
    GraphFigures figures;
    std::array<bool, StatTableSize> seen{}, output{};
    for (StatId id = 1; id < StatTableSize; ++id) {
        const std::span<const StatId> dependents = table.DependentsOf(id);
        // Counts links, not distinct stats: an input with three dependents adds 3.
        figures.inputs += dependents.size();
        if (!dependents.empty()) seen[static_cast<size_t>(id)] = true;
        for (const StatId d : dependents) seen[static_cast<size_t>(d)] = output[static_cast<size_t>(d)] = true;
    }
    figures.stats = static_cast<size_t>(std::count(seen.begin(), seen.end(), true));
    // Counts distinct stats that depend on at least one other entry, so an output without inputs
    // is not included.
    figures.registrations = static_cast<size_t>(std::count(output.begin(), output.end(), true));

    // Longest chain by depth-first search with memo; a stat met again while still on
    // the path closes a cycle.
    enum class Mark : uint8_t { New, OnPath, Done };
    std::array<Mark, StatTableSize> mark{};
    std::array<size_t, StatTableSize> chain{};
    // The lambda receives itself as a parameter because it has no name to recurse by.
    auto visit = [&](auto&& self, StatId id) -> size_t {
        const size_t at = static_cast<size_t>(id);
        if (mark[at] == Mark::Done) return chain[at];
        if (mark[at] == Mark::OnPath) {
            figures.cycle = true;
            return 0;
        }
        mark[at] = Mark::OnPath;
        size_t longest = 0;
        for (const StatId d : table.DependentsOf(id)) longest = std::max(longest, self(self, d));
        mark[at] = Mark::Done;
        // Length is counted in stats, not links: a stat without dependents gives 1, and the first
        // of three in a row gives 3.
        return chain[at] = longest + 1;
    };
    for (StatId id = 1; id < StatTableSize; ++id) figures.longestChain = std::max(figures.longestChain, visit(visit, id));
    // With a cycle the lengths depend on where the search entered it, so none is reported.
    if (figures.cycle) figures.longestChain = 0;
    return figures;
}

}  // namespace Stats::Calculators
