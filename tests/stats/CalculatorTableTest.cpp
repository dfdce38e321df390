// The process-wide calculator table as start-up fills it: the registrations' figures,
// the order of dependents, and what the family lists give for each output.
#include "stats/StatCalculators.h"
#include "stats/StatSet.h"
#include "stats/calculators/CalculatorFamilies.h"
#include "stats/calculators/Registrations.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

using Stats::StatCalculatorTable;
using Stats::StatId;
using Stats::StatSet;

// Contributions are entered under this one source, and RemoveContributions needs the same source
// to withdraw them.
constexpr Stats::StatSource Item{1, 3};

// Records which stats a set announces to its child listeners, in order.
class Announcements : public Stats::StatChangeListener {
public:
    // Listening starts here, so a test constructs the object after any setup whose announcements
    // it does not want to see.
    explicit Announcements(StatSet& set) : set_(set) { set_.AddChildStatListener(this); }
    // The set was given a pointer to this object, so the pointer must be withdrawn before the
    // object dies. Each test declares its set first, which makes the set outlive the reference
    // kept here.
    ~Announcements() override { set_.RemoveChildStatListener(this); }
    void StatChanged(const Stats::StatLookup&, StatId statId) override { heard.push_back(statId); }
    std::vector<StatId> heard;

private:
    StatSet& set_;
};

// Copies the list so that it can be compared with an expected vector; order and repeats are kept.
std::vector<StatId> DependentsOf(StatId id)
{
    const auto dependents = StatCalculatorTable::Global().DependentsOf(id);
    return {dependents.begin(), dependents.end()};
}

// Counts repeats: an output stands in an input's list as often as its registration names that
// input, so 628 gives 3 for 291 but 1 for 290.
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
    // The filled table and the list of registrations are counted separately, so one lost or
    // doubled on the way into the table shows up as a difference.
    EXPECT_EQ(Stats::Calculators::Registrations().size(), 219u);
    EXPECT_EQ(figures.inputs, 2967u);
    EXPECT_EQ(figures.stats, 720u);
    EXPECT_FALSE(figures.cycle);
    // The length counts stats, not the steps between them: 1 -> 2 -> 3 measures 3 in the cycle
    // test below, so 6 means five steps.
    EXPECT_EQ(figures.longestChain, 6u);

    // Stat 593 is left out because it has the longest list; the strict comparison below also fails
    // if another stat reaches its 60.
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

TEST(CalculatorTable, TheGeneratedArrayIsWhatTheRegistrationTextGives)
{
    // The system's interpreter when there is one: version-manager shims cost seconds.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const auto script = TestSupport::SourceDir() / "tools" / "stat_registrations" / "transcribe.py";
    // The exit status decides the result; the script's error output is attached so that a failure
    // shows its own message.
    const auto run = TestSupport::RunProgram(python, {script.string(), "--check"});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(CalculatorTable, DependentsFollowRegistrationOrder)
{
    const std::vector<StatId> ofWeaponClass = DependentsOf(3);
    // This must stop the test on a mismatch, since begin() + 10 below would run past the end of a
    // shorter list. The entries after the tenth are covered by the count alone.
    ASSERT_EQ(ofWeaponClass.size(), 31u);
    EXPECT_EQ(std::vector<StatId>(ofWeaponClass.begin(), ofWeaponClass.begin() + 10),
              (std::vector<StatId>{243, 247, 254, 282, 283, 270, 271, 266, 267, 274}));
    EXPECT_EQ(DependentsOf(627), (std::vector<StatId>{290, 291, 291}));
    EXPECT_TRUE(DependentsOf(1234).empty());
    EXPECT_TRUE(DependentsOf(1235).empty());
}

TEST(CalculatorTable, MeasuringFindsACycle)
{
    // A local table keeps the cycle out of the process-wide one that the other tests read. The
    // formulas can be null because measuring follows the links and calculates nothing.
    StatCalculatorTable table;
    // Each array holds the inputs of one output: 2 depends on 1, 3 on 2, and backToOne closes the
    // ring by making 1 depend on 3.
    const StatId toTwo[] = {1}, toThree[] = {2}, backToOne[] = {3};
    table.RegisterStatCalculator(2, nullptr, toTwo);
    table.RegisterStatCalculator(3, nullptr, toThree);
    EXPECT_EQ(Stats::Calculators::MeasureGraph(table).longestChain, 3u);
    table.RegisterStatCalculator(1, nullptr, backToOne);
    const auto figures = Stats::Calculators::MeasureGraph(table);
    EXPECT_TRUE(figures.cycle);
    // A ring has no longest chain, so the length is reported as 0 and means something only when
    // cycle is false.
    EXPECT_EQ(figures.longestChain, 0u);
}

TEST(CalculatorTable, EveryRegisteredOutputHasExactlyOneFormula)
{
    // The comparison runs both ways, so adding a registration without its formula fails, and so
    // does adding a formula without its registration.
    const auto gaps = Stats::Calculators::FindFormulaGaps();
    EXPECT_TRUE(gaps.missing.empty()) << "registered outputs without a formula: " << Listed(gaps.missing);
    EXPECT_TRUE(gaps.repeated.empty()) << "outputs with more than one formula: " << Listed(gaps.repeated);
    EXPECT_TRUE(gaps.unregistered.empty()) << "formulas of outputs nobody registers: " << Listed(gaps.unregistered);
}

// ---- recalculation through the start-up table ----------------------------------

TEST(Recalculation, AStatWithoutDependentsOnlyNotifies)
{
    // With no table argument the set uses the start-up table, so the real formulas run, unlike in
    // the calculator fixture, which passes an empty table.
    StatSet set(Data::TableHandle<Data::Stats_Row>{});
    Announcements log(set);
    set.AddContribution(8, Item, 5);
    EXPECT_EQ(log.heard, (std::vector<StatId>{8}));
    EXPECT_EQ(set.Entries().size(), 1u);
}

TEST(Recalculation, AnUnchangedResultIsNeitherStoredNorAnnounced)
{
    StatSet set(Data::TableHandle<Data::Stats_Row>{});
    Announcements log(set);
    set.AddContribution(1227, Item, 1);  // 1229 needs 1228 as well: still 0
    EXPECT_EQ(log.heard, (std::vector<StatId>{1227}));
    // Reading the value could not tell a stored 0 from no entry, so the test looks for the entry
    // itself.
    EXPECT_EQ(set.FindOwnEntry(1229), nullptr);

    set.RemoveContributions(Item, 1227);
    set.AddContribution(1228, Item, 1);
    EXPECT_EQ(set.GetStatValue(1229), 1);
    // Drops what was heard so far, including the change of 1229 from 0 to 1, so that the list
    // shows the second contribution's effect alone.
    log.heard.clear();
    set.AddContribution(1228, Item, 1);  // 1229 is 1 again
    EXPECT_EQ(log.heard, (std::vector<StatId>{1228}));
}

TEST(Recalculation, DepthFirstEachStatAnnouncedAfterItsOwnDependents)
{
    StatSet set(Data::TableHandle<Data::Stats_Row>{});
    // Without raised caps the results of 6 below could be cut off. This setup comes before the log
    // exists, so none of it is heard.
    set.AddContribution(976, Item, 100);  // 144, 146, 148 and 150, the caps of 313 to 316
    set.AddContribution(5, Item, 3);
    set.AddContribution(884, Item, 1);
    Announcements log(set);

    // 143 -> 317 -> 313, 314, 315: the three caps before 317, 317 before 143.
    set.AddContribution(143, Item, 2);
    // Dependents are recalculated before a stat is announced, so a listener told of 143 already
    // finds 317 and the capped stats up to date. Stat 316 is absent although its cap was raised
    // too.
    EXPECT_EQ(log.heard, (std::vector<StatId>{313, 314, 315, 317, 143}));
    for (const StatId capped : {313, 314, 315}) EXPECT_EQ(set.GetStatValue(capped), 6) << capped;
    // A derived stat's entry holds its value and no contribution.
    EXPECT_TRUE(set.FindOwnEntry(317)->value.contributions.empty());

    log.heard.clear();
    set.AddContribution(897, Item, 2);  // 897 -> 984 -> 1151
    EXPECT_EQ(log.heard, (std::vector<StatId>{1151, 984, 897}));
    EXPECT_EQ(set.GetStatValue(1151), 2);
}
