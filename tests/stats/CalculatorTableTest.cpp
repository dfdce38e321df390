// The process-wide calculator table as start-up fills it: the registrations' figures,
// the order of dependents, and what the family lists give for each output.
#include "stats/StatCalculators.h"
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Registrations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Stats::StatCalculatorTable;
using Stats::StatId;

std::vector<StatId> DependentsOf(StatId id)
{
    const auto dependents = StatCalculatorTable::Global().DependentsOf(id);
    return {dependents.begin(), dependents.end()};
}

size_t Times(StatId input, StatId output)
{
    const auto dependents = StatCalculatorTable::Global().DependentsOf(input);
    return static_cast<size_t>(std::count(dependents.begin(), dependents.end(), output));
}

std::string Listed(const std::vector<StatId>& ids)
{
    std::string text;
    for (const StatId id : ids) text += std::to_string(id) + " ";
    return text;
}

}  // namespace

TEST(CalculatorTable, RegistrationFigures)
{
    const auto figures = Stats::Calculators::MeasureGraph(StatCalculatorTable::Global());
    EXPECT_EQ(figures.registrations, 219u);
    EXPECT_EQ(Stats::Calculators::Registrations().size(), 219u);
    EXPECT_EQ(figures.inputs, 2967u);
    EXPECT_EQ(figures.stats, 720u);
    EXPECT_FALSE(figures.cycle);
    EXPECT_EQ(figures.longestChain, 6u);

    size_t most = 0;
    for (StatId id = 0; id < Stats::StatTableSize; ++id)
        if (id != 593) most = std::max(most, DependentsOf(id).size());
    EXPECT_EQ(DependentsOf(593).size(), 60u);
    EXPECT_LT(most, 60u);

    // Inputs named more than once by one registration list the output as often.
    for (const auto& [input, output, times] : std::vector<std::tuple<StatId, StatId, size_t>>{
             {628, 291, 3}, {675, 291, 3}, {627, 291, 2}, {628, 290, 1},
             {91, 296, 3}, {93, 296, 3}, {509, 296, 3}, {515, 296, 3}, {87, 296, 2}, {512, 296, 2}, {91, 295, 1}})
        EXPECT_EQ(Times(input, output), times) << input << " -> " << output;
}

TEST(CalculatorTable, DependentsFollowRegistrationOrder)
{
    const std::vector<StatId> ofWeaponClass = DependentsOf(3);
    ASSERT_EQ(ofWeaponClass.size(), 31u);
    EXPECT_EQ(std::vector<StatId>(ofWeaponClass.begin(), ofWeaponClass.begin() + 10),
              (std::vector<StatId>{243, 247, 254, 282, 283, 270, 271, 266, 267, 274}));
    EXPECT_EQ(DependentsOf(627), (std::vector<StatId>{290, 291, 291}));
    EXPECT_TRUE(DependentsOf(1234).empty());
    EXPECT_TRUE(DependentsOf(1235).empty());
}

TEST(CalculatorTable, MeasuringFindsACycle)
{
    StatCalculatorTable table;
    const StatId toTwo[] = {1}, toThree[] = {2}, backToOne[] = {3};
    table.RegisterStatCalculator(2, nullptr, toTwo);
    table.RegisterStatCalculator(3, nullptr, toThree);
    EXPECT_EQ(Stats::Calculators::MeasureGraph(table).longestChain, 3u);
    table.RegisterStatCalculator(1, nullptr, backToOne);
    const auto figures = Stats::Calculators::MeasureGraph(table);
    EXPECT_TRUE(figures.cycle);
    EXPECT_EQ(figures.longestChain, 0u);
}

TEST(CalculatorTable, NoOutputHasTwoFormulasAndEveryFormulaIsRegistered)
{
    const auto gaps = Stats::Calculators::FindFormulaGaps();
    EXPECT_TRUE(gaps.repeated.empty()) << "outputs with more than one formula: " << Listed(gaps.repeated);
    EXPECT_TRUE(gaps.unregistered.empty()) << "formulas of outputs nobody registers: " << Listed(gaps.unregistered);
}
