// The stat set: every stat the sum of contributions tagged by their source, an optional
// parent set that absent stats fall back on, derived stats kept up to date through the
// calculator table, and two listener lists (flagged stats only, and every change).
#pragma once

#include "data/Tables.h"
#include "stats/StatCalculators.h"
#include "stats/StatLookup.h"
#include "stats/StatSource.h"

#include <vector>

namespace Stats {

struct StatContribution {
    StatSource source;
    int32_t amount = 0;
    friend bool operator==(const StatContribution&, const StatContribution&) = default;
};

// A stat's value in one set: inherited copies of contributions first, then the set's
// own, the last ownCount of them.
struct StatValue {
    int32_t total = 0;
    int32_t ownCount = 0;
    std::vector<StatContribution> contributions;
};

struct StatEntry {
    StatId statId = 0;
    StatValue value;
};

class StatSet : public StatLookup, public StatChangeListener {
public:
    // Over the default resource manager's "Data/Stats.dat" and the process-wide
    // calculator table.
    StatSet();
    // A null table handle reads every stat as unflagged.
    explicit StatSet(Data::TableHandle<Data::Stats_Row> statsTable,
                     const StatCalculatorTable& calculators = StatCalculatorTable::Global());
    ~StatSet() override;
    StatSet(const StatSet&) = delete;
    StatSet& operator=(const StatSet&) = delete;

    int32_t GetStat(StatId statId) const override { return GetStatValue(statId); }
    // This set's value, else the nearest ancestor's, else 0. Allocates nothing.
    int32_t GetStatValue(StatId statId) const;
    // The first entry of the chain holding the stat, else an empty value.
    const StatValue& FindEntryInChain(StatId statId) const;
    // This set's own entry, or null.
    const StatEntry* FindOwnEntry(StatId statId) const;
    const std::vector<StatEntry>& Entries() const { return entries_; }

    void AddContribution(StatId statId, StatSource source, int32_t amount);
    void RemoveContributions(StatSource source, StatId statId);
    // Recomputes the derived stats that read the stat, depth first; stores, propagates
    // and announces only values that changed.
    void RecalculateDependents(StatId statId);

    // The stat ids a source was ever added to, one per AddContribution (repeats kept).
    const std::vector<StatId>* StatsOfSource(StatSource source) const;

    // Tells the listeners that the stat changed: the flagged listeners when the stat's
    // row is flagged, then the child listeners.
    virtual void OnStatChanged(StatId statId);
    void OnParentStatChanged(const StatSet& parentSet, StatId statId);

    void AddFlaggedStatListener(StatChangeListener* listener);
    void RemoveFlaggedStatListener(StatChangeListener* listener);
    void AddChildStatListener(StatChangeListener* listener);
    void RemoveChildStatListener(StatChangeListener* listener);
    // Links this set under a parent (or none): listens to it for every change.
    void SetParent(StatSet* parent);
    const StatSet* Parent() const { return parent_; }

    bool IsFlagged(StatId statId) const;

private:
    void StatChanged(const StatLookup& source, StatId statId) override;
    void RefreshFromParent(StatId statId);
    StatEntry* FindEntry(StatId statId);
    StatEntry& InsertEntry(StatId statId, StatValue value);

    struct SourceStats {
        StatSource source;
        std::vector<StatId> stats;
    };

    Data::TableHandle<Data::Stats_Row> statsTable_;
    const StatCalculatorTable* calculators_;
    StatSet* parent_ = nullptr;
    std::vector<StatEntry> entries_;
    std::vector<SourceStats> sourceIndex_;
    std::vector<StatChangeListener*> flaggedListeners_;
    std::vector<StatChangeListener*> childListeners_;
};

}  // namespace Stats
