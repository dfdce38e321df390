/*
 * Checks the stat set: contributions from several sources add up to a total, a child set inherits
 * from its parent, listeners hear of changes, and derived stats are recomputed from their inputs.
 * A change goes into the stat's entry, then through the calculators that depend on it, and last to
 * the listeners of the changed stat. Recorders write what they hear into one log, so the tests can
 * compare the order as well as the content. Calculators are registered before the set that uses
 * them is built.
 */
#include "data/TableWriter.h"
#include "stats/StatSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Stats::StatId;
using Stats::StatSet;
using Stats::StatSource;

constexpr StatSource ItemSource{1, 2};
constexpr StatSource BuffSource{2, 7};

// The source is compared by address, so an expected entry also states which set sent the notice.
struct Heard {
    const Stats::StatLookup* source;
    StatId stat;
    std::string list;
    friend bool operator==(const Heard&, const Heard&) = default;
};

// Several recorders can share one log, which shows the order between listener lists. The log is
// held by pointer and has to outlive them.
class Recorder : public Stats::StatChangeListener {
public:
    Recorder(std::vector<Heard>& log, std::string name) : log_(&log), name_(std::move(name)) {}
    void StatChanged(const Stats::StatLookup& source, StatId statId) override { log_->push_back({&source, statId, name_}); }

private:
    std::vector<Heard>* log_;
    std::string name_;
};

// A Stats.dat of 20 rows in its own manager; rows of the listed stat ids are flagged.
Data::TableHandle<Data::Stats_Row> StatsTable(Resource::ResourceManager& manager, std::vector<StatId> flagged)
{
    Data::TableWriter w(28);
    // Row i describes stat i + 1, so flagging stat 3 marks row 2, and an id above 20 has no row.
    for (uint32_t i = 0; i < 20; ++i) {
        const uint32_t row = w.AddRow();
        w.String(row, 0, L"s" + std::to_wstring(i + 1));
        for (StatId id : flagged)
            if (id == static_cast<StatId>(i + 1)) w.U8(row, 4, 1);
    }
    return Data::GetTableFromBytes<Data::Stats_Row>(manager, w.Bytes());
}

// Looks through the parents too, and returns a copy that later changes to the set don't touch.
std::vector<Stats::StatContribution> Contributions(const StatSet& set, StatId id)
{
    return set.FindEntryInChain(id).contributions;
}

class StatSets : public ::testing::Test {
protected:
    // Fresh for each test, and destroyed only after the sets that are local to the test body.
    Stats::StatCalculatorTable calculators_;
};

}  // namespace

TEST_F(StatSets, EmptySetAnswersZeroForEveryId)
{
    StatSet set({}, calculators_);
    // 1235, -1 and 1 << 30 lie outside the range of known stats and must still answer 0.
    for (StatId id : {0, 1, 1234, 1235, -1, 1 << 30}) EXPECT_EQ(set.GetStatValue(id), 0) << id;
    EXPECT_TRUE(set.FindEntryInChain(1235).contributions.empty());
    // Removing from a set without parent or entry is silent and adds no entry.
    set.RemoveContributions(ItemSource, 5);
    EXPECT_TRUE(set.Entries().empty());
}

TEST_F(StatSets, ContributionsSumAndChildrenInheritTheParentsCopies)
{
    StatSet parent({}, calculators_);
    parent.AddContribution(5, Stats::BaseStatSource, 10);
    parent.AddContribution(5, ItemSource, 3);
    StatSet child({}, calculators_);
    child.SetParent(&parent);
    EXPECT_EQ(child.GetStatValue(5), 13);
    EXPECT_EQ(child.FindOwnEntry(5), nullptr);

    // The first contribution of its own gives the child an entry that starts with copies of the
    // parent's: 10 + 3 + 5 = 18. ownCount covers only the child's own ones, which stand after the
    // copies.
    child.AddContribution(5, BuffSource, 5);
    const Stats::StatEntry* own = child.FindOwnEntry(5);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->value.total, 18);
    EXPECT_EQ(own->value.ownCount, 1);
    EXPECT_EQ(Contributions(child, 5),
              (std::vector<Stats::StatContribution>{{Stats::BaseStatSource, 10}, {ItemSource, 3}, {BuffSource, 5}}));

    // A change in the parent refreshes the child's copies and keeps its own.
    parent.AddContribution(5, ItemSource, 100);
    // The parent now has 10 + 3 + 100 = 113, and the child's own 5 is added again: 118.
    EXPECT_EQ(child.GetStatValue(5), 118);
    EXPECT_EQ(child.FindOwnEntry(5)->value.ownCount, 1);
    EXPECT_EQ(Contributions(child, 5).back(), (Stats::StatContribution{BuffSource, 5}));
}

TEST_F(StatSets, RemovingTakesEveryContributionOfTheSourceAndAlwaysNotifies)
{
    std::vector<Heard> log;
    Recorder child(log, "child");
    StatSet set({}, calculators_);
    set.AddChildStatListener(&child);
    set.AddContribution(4, ItemSource, 2);
    set.AddContribution(4, BuffSource, 7);
    set.AddContribution(4, ItemSource, 3);
    EXPECT_EQ(set.GetStatValue(4), 12);
    set.RemoveContributions(ItemSource, 4);
    // Both item contributions go, 2 and 3, leaving 12 - 5 = 7 and a count of 1.
    EXPECT_EQ(set.GetStatValue(4), 7);
    EXPECT_EQ(set.FindOwnEntry(4)->value.ownCount, 1);
    set.RemoveContributions(StatSource{3, 1}, 4);  // never contributed
    set.AddContribution(4, BuffSource, 0);               // adds nothing
    ASSERT_TRUE(set.StatsOfSource(ItemSource));
    // Each add with a value put stat 4 into the source's index, and the removal above took nothing
    // out. A caller that walks this list can meet a stat twice, or one the source no longer
    // contributes to.
    EXPECT_EQ(*set.StatsOfSource(ItemSource), (std::vector<StatId>{4, 4}));  // the index keeps repeats
    EXPECT_EQ(log.size(), 6u);  // three adds, two removals, the add of 0
    for (const Heard& h : log) EXPECT_EQ(h.stat, 4);
}

TEST_F(StatSets, FlaggedListenersHearFlaggedStatsFirstChildListenersHearAll)
{
    Resource::ResourceManager manager;
    std::vector<Heard> log;
    Recorder flagged(log, "flagged"), child(log, "child");
    {
        StatSet set(StatsTable(manager, {3}), calculators_);
        set.AddFlaggedStatListener(&flagged);
        set.AddChildStatListener(&child);
        set.AddContribution(3, ItemSource, 0);  // 0 still notifies
        set.AddContribution(4, ItemSource, 1);
        set.AddContribution(50, ItemSource, 1);  // no row: unflagged
        set.RemoveContributions(BuffSource, 3);
        // Each change reaches the flagged list first and then the child list. The last two entries
        // come from removing a source that had contributed nothing.
        EXPECT_EQ(log, (std::vector<Heard>{{&set, 3, "flagged"},
                                           {&set, 3, "child"},
                                           {&set, 4, "child"},
                                           {&set, 50, "child"},
                                           {&set, 3, "flagged"},
                                           {&set, 3, "child"}}));
        log.clear();
        set.RemoveFlaggedStatListener(&flagged);
        set.RemoveFlaggedStatListener(&flagged);  // not there: nothing
        set.AddContribution(3, ItemSource, 1);
        EXPECT_EQ(log, (std::vector<Heard>{{&set, 3, "child"}}));
    }
    // The set held a handle to the table, so the inner block ends it before the collection, while
    // the manager is still alive.
    Resource::CollectGarbage(0);
}

TEST_F(StatSets, ChildRefreshReAddsOnlyContributionsReallyPresent)
{
    // Removing inherited contributions from a child can leave its own count below 0;
    // the refresh from the parent must then re-add nothing.
    StatSet grandparent({}, calculators_);
    grandparent.AddContribution(6, ItemSource, 4);
    grandparent.AddContribution(6, ItemSource, 4);
    StatSet parent({}, calculators_);
    parent.SetParent(&grandparent);
    parent.AddContribution(6, BuffSource, 1);
    StatSet child({}, calculators_);
    child.SetParent(&parent);
    child.RemoveContributions(ItemSource, 6);
    // The child saw 4 + 4 + 1 = 9, and taking out both item contributions leaves 1.
    EXPECT_EQ(child.GetStatValue(6), 1);
    EXPECT_EQ(child.FindOwnEntry(6)->value.ownCount, -1);

    parent.AddContribution(6, BuffSource, 2);
    // The refresh copies the parent's list anew, 4 + 4 + 1 + 2 = 11, so the child's removal
    // doesn't outlast it and the count returns to 0.
    EXPECT_EQ(child.GetStatValue(6), parent.GetStatValue(6));
    EXPECT_EQ(child.FindOwnEntry(6)->value.ownCount, 0);
}

TEST_F(StatSets, DestroyedChildLeavesItsParent)
{
    std::vector<Heard> log;
    Recorder child(log, "child");
    StatSet parent({}, calculators_);
    {
        StatSet temporary({}, calculators_);
        temporary.SetParent(&parent);
    }
    parent.AddChildStatListener(&child);
    parent.AddContribution(2, ItemSource, 1);  // would reach the destroyed set if it stayed
    EXPECT_EQ(log.size(), 1u);
}

// ---- recalculation -----------------------------------------------------------

namespace {

// Shared by all tests of the process and raised by each calculator below, so a test sets it to 0
// right before the change it wants to count.
int calls = 0;
int32_t SumOfOneAndTwo(const StatSet& set)
{
    ++calls;
    return set.GetStatValue(1) + set.GetStatValue(2);
}
int32_t TwiceHundred(const StatSet& set)
{
    ++calls;
    return set.GetStatValue(100) * 2;
}
// Returns what a stat without an entry already has, so that recomputing it is seen to change
// nothing.
int32_t Fixed(const StatSet&)
{
    ++calls;
    return 0;
}

}  // namespace

TEST_F(StatSets, DerivedStatsFollowTheirInputsDepthFirst)
{
    const StatId sumInputs[] = {1, 2};
    const StatId twiceInputs[] = {100};
    calculators_.RegisterStatCalculator(100, SumOfOneAndTwo, sumInputs);
    calculators_.RegisterStatCalculator(101, TwiceHundred, twiceInputs);
    std::vector<Heard> log;
    Recorder child(log, "child");
    StatSet set({}, calculators_);
    set.AddChildStatListener(&child);

    // The change runs from 1 to 100 to 101: 5 + 0 = 5, then 5 x 2 = 10. A derived stat is
    // announced only after those that depend on it.
    set.AddContribution(1, ItemSource, 5);
    EXPECT_EQ(set.GetStatValue(100), 5);
    EXPECT_EQ(set.GetStatValue(101), 10);
    // 101 is announced before 100 (depth first), and both before the input.
    EXPECT_EQ(log, (std::vector<Heard>{{&set, 101, "child"}, {&set, 100, "child"}, {&set, 1, "child"}}));
    // A derived stat keeps no contributions.
    EXPECT_TRUE(set.FindOwnEntry(100)->value.contributions.empty());

    log.clear();
    calls = 0;
    set.AddContribution(2, ItemSource, 0);  // 100 unchanged: nothing stored below it
    // Only the sum ran. It gave 5 again, so the walk stopped there and the calculator of 101
    // wasn't called.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, (std::vector<Heard>{{&set, 2, "child"}}));
}

TEST_F(StatSets, InputNamedTwiceListsTheOutputTwiceAndTheSecondFindsNoChange)
{
    const StatId inputs[] = {7, 7};
    const StatId fixedInputs[] = {8};
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer like
    // the named calculators.
    calculators_.RegisterStatCalculator(9, +[](const StatSet& set) { return set.GetStatValue(7) + 1; }, inputs);
    calculators_.RegisterStatCalculator(10, Fixed, fixedInputs);
    EXPECT_EQ(calculators_.DependentsOf(7).size(), 2u);

    std::vector<Heard> log;
    Recorder child(log, "child");
    StatSet set({}, calculators_);
    set.AddChildStatListener(&child);
    set.AddContribution(7, ItemSource, 4);
    EXPECT_EQ(set.GetStatValue(9), 5);
    // Stat 9 is computed twice, as 4 + 1 = 5 each time. The second result equals the stored one,
    // so 9 is heard once.
    EXPECT_EQ(log, (std::vector<Heard>{{&set, 9, "child"}, {&set, 7, "child"}}));

    // A calculator giving the value the stat already has (the default 0) stores nothing.
    calls = 0;
    set.AddContribution(8, ItemSource, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(set.FindOwnEntry(10), nullptr);
}

TEST_F(StatSets, IdsOutsideTheTableAreNeverIndexed)
{
    const StatId inputs[] = {1235, -4, 3};
    calculators_.RegisterStatCalculator(1235, Fixed, inputs);
    calculators_.RegisterStatCalculator(11, Fixed, inputs);
    EXPECT_EQ(calculators_.CalculatorOf(1235), nullptr);
    EXPECT_TRUE(calculators_.DependentsOf(1235).empty());
    EXPECT_TRUE(calculators_.DependentsOf(-4).empty());
    // Both calculators name 3 as an input, but only 11 is listed: an output outside the table
    // isn't entered under its valid inputs either.
    EXPECT_EQ(calculators_.DependentsOf(3).size(), 1u);
    StatSet set({}, calculators_);
    set.AddContribution(5000, ItemSource, 3);  // an entry, no table lookups
    EXPECT_EQ(set.GetStatValue(5000), 3);
}

TEST(StatCalculatorTables, PercentToFraction)
{
    EXPECT_EQ(Stats::PercentToFraction(50), 0.5f);
    // A negative percentage gives 0 and not a negative factor: -5 becomes 0, not -0.05.
    EXPECT_EQ(Stats::PercentToFraction(-5), 0.0f);
}
