// Stat sets: contributions, parents, recalculation and listeners.
#include "stats/StatSet.h"

#include "app/Wrapping.h"

#include <algorithm>

namespace Stats {

namespace {

const StatValue EmptyStatValue{};

template <class Entries> auto EntryBound(Entries& entries, StatId statId)
{
    return std::lower_bound(entries.begin(), entries.end(), statId,
                            [](const StatEntry& e, StatId id) { return e.statId < id; });
}

int32_t SumOf(const std::vector<StatContribution>& contributions)
{
    int32_t total = 0;
    for (const StatContribution& c : contributions) total = Utility::WrappingAdd(total, c.amount);
    return total;
}

// Walks by position and re-checks the size, so a listener that changes the list
// cannot make the walk read past it.
void Tell(const std::vector<StatChangeListener*>& listeners, const StatSet& set, StatId statId)
{
    for (size_t i = 0; i < listeners.size(); ++i) listeners[i]->StatChanged(set, statId);
}

void RemoveFirst(std::vector<StatChangeListener*>& listeners, StatChangeListener* listener)
{
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) listeners.erase(it);
}

}  // namespace

StatSet::StatSet() : StatSet(Data::GetStatsTable(Resource::GetDefaultResourceManager())) {}

StatSet::StatSet(Data::TableHandle<Data::Stats_Row> statsTable, const StatCalculatorTable& calculators)
    : statsTable_(std::move(statsTable)), calculators_(&calculators)
{
}

StatSet::~StatSet()
{
    if (parent_ != nullptr) parent_->RemoveChildStatListener(this);
}

int32_t StatSet::GetStatValue(StatId statId) const
{
    for (const StatSet* set = this; set != nullptr; set = set->parent_) {
        const auto it = EntryBound(set->entries_, statId);
        if (it != set->entries_.end() && it->statId == statId) return it->value.total;
    }
    return 0;
}

const StatValue& StatSet::FindEntryInChain(StatId statId) const
{
    for (const StatSet* set = this; set != nullptr; set = set->parent_)
        if (const StatEntry* entry = set->FindOwnEntry(statId)) return entry->value;
    return EmptyStatValue;
}

const StatEntry* StatSet::FindOwnEntry(StatId statId) const
{
    const auto it = EntryBound(entries_, statId);
    return it != entries_.end() && it->statId == statId ? &*it : nullptr;
}

StatEntry* StatSet::FindEntry(StatId statId)
{
    return const_cast<StatEntry*>(FindOwnEntry(statId));
}

StatEntry& StatSet::InsertEntry(StatId statId, StatValue value)
{
    const auto it = EntryBound(entries_, statId);
    return *entries_.insert(it, StatEntry{statId, std::move(value)});
}

void StatSet::AddContribution(StatId statId, StatSource source, int32_t amount)
{
    StatEntry* entry = FindEntry(statId);
    if (entry == nullptr) {
        StatValue seed;
        if (parent_ != nullptr) {
            seed = parent_->FindEntryInChain(statId);
            seed.ownCount = 0;
        }
        entry = &InsertEntry(statId, std::move(seed));
    }
    entry->value.contributions.push_back({source, amount});
    entry->value.total = Utility::WrappingAdd(entry->value.total, amount);
    ++entry->value.ownCount;

    const auto it = std::lower_bound(sourceIndex_.begin(), sourceIndex_.end(), source,
                                     [](const SourceStats& s, const StatSource& key) { return s.source < key; });
    if (it != sourceIndex_.end() && it->source == source)
        it->stats.push_back(statId);
    else
        sourceIndex_.insert(it, SourceStats{source, {statId}});

    RecalculateDependents(statId);
    OnStatChanged(statId);
}

void StatSet::RemoveContributions(StatSource source, StatId statId)
{
    StatEntry* entry = FindEntry(statId);
    if (entry == nullptr) {
        if (parent_ == nullptr) return;
        entry = &InsertEntry(statId, parent_->FindEntryInChain(statId));
    }
    auto& contributions = entry->value.contributions;
    const auto removed = std::erase_if(contributions, [&](const StatContribution& c) { return c.source == source; });
    entry->value.ownCount -= static_cast<int32_t>(removed);
    entry->value.total = SumOf(contributions);

    RecalculateDependents(statId);
    OnStatChanged(statId);
}

void StatSet::RecalculateDependents(StatId statId)
{
    // The table never changes after start-up, so the span stays valid while the walk
    // recurses and entries are inserted.
    for (const StatId dependent : calculators_->DependentsOf(statId)) {
        const StatCalculator calculator = calculators_->CalculatorOf(dependent);
        if (calculator == nullptr) continue;
        const int32_t old = GetStatValue(dependent);
        const int32_t computed = calculator(*this);
        if (computed == old) continue;
        if (StatEntry* entry = FindEntry(dependent))
            entry->value.total = computed;
        else
            InsertEntry(dependent, StatValue{computed, 0, {}});
        RecalculateDependents(dependent);
        OnStatChanged(dependent);
    }
}

const std::vector<StatId>* StatSet::StatsOfSource(StatSource source) const
{
    const auto it = std::lower_bound(sourceIndex_.begin(), sourceIndex_.end(), source,
                                     [](const SourceStats& s, const StatSource& key) { return s.source < key; });
    return it != sourceIndex_.end() && it->source == source ? &it->stats : nullptr;
}

bool StatSet::IsFlagged(StatId statId) const
{
    if (!statsTable_ || statId < 1) return false;
    const Data::Stats_Row* row = statsTable_->RowPointer(static_cast<uint32_t>(statId - 1));
    return row != nullptr && row->Flagged;
}

void StatSet::OnStatChanged(StatId statId)
{
    if (IsFlagged(statId)) Tell(flaggedListeners_, *this, statId);
    Tell(childListeners_, *this, statId);
}

void StatSet::OnParentStatChanged(const StatSet&, StatId statId)
{
    RefreshFromParent(statId);
}

void StatSet::RefreshFromParent(StatId statId)
{
    StatEntry* entry = FindEntry(statId);
    if (calculators_->CalculatorOf(statId) == nullptr && entry != nullptr) {
        std::vector<StatContribution> old = std::move(entry->value.contributions);
        // The count can be out of step with the list after inherited contributions
        // were removed: only contributions really present are re-added.
        const size_t own = static_cast<size_t>(std::clamp<int32_t>(entry->value.ownCount, 0,
                                                                   static_cast<int32_t>(old.size())));
        entry->value = parent_ != nullptr ? parent_->FindEntryInChain(statId) : StatValue{};
        entry->value.ownCount = 0;
        for (size_t i = old.size() - own; i < old.size(); ++i) {
            entry->value.total = Utility::WrappingAdd(entry->value.total, old[i].amount);
            entry->value.contributions.push_back(old[i]);
            ++entry->value.ownCount;
        }
    }
    RecalculateDependents(statId);
    OnStatChanged(statId);
}

void StatSet::StatChanged(const StatLookup&, StatId statId)
{
    RefreshFromParent(statId);
}

void StatSet::AddFlaggedStatListener(StatChangeListener* listener)
{
    flaggedListeners_.push_back(listener);
}

void StatSet::RemoveFlaggedStatListener(StatChangeListener* listener)
{
    RemoveFirst(flaggedListeners_, listener);
}

void StatSet::AddChildStatListener(StatChangeListener* listener)
{
    childListeners_.push_back(listener);
}

void StatSet::RemoveChildStatListener(StatChangeListener* listener)
{
    RemoveFirst(childListeners_, listener);
}

void StatSet::SetParent(StatSet* parent)
{
    if (parent_ != nullptr) parent_->RemoveChildStatListener(this);
    parent_ = parent;
    if (parent_ != nullptr) parent_->AddChildStatListener(this);
}

}  // namespace Stats
