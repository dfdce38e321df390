// The flat sorted stat list.
#include "stats/SortedStatList.h"

#include <algorithm>

namespace Stats {

namespace {

// Keeps id and value pairs sorted, so that lookups, inserts and erasures can all start from a
// binary search for the first id not below the one asked for.
auto LowerBound(auto& pairs, StatId statId)
{
    return std::lower_bound(pairs.begin(), pairs.end(), statId,
                            [](const SortedStatList::Pair& p, StatId id) { return p.first < id; });
}

}  // namespace

int32_t SortedStatList::GetStat(StatId statId) const
{
    const auto it = LowerBound(pairs_, statId);
    return it != pairs_.end() && it->first == statId ? it->second : 0;
}

void SortedStatList::Set(StatId statId, int32_t value)
{
    const auto it = LowerBound(pairs_, statId);
    if (it != pairs_.end() && it->first == statId) {
        if (value != 0)
            it->second = value;
        else
            pairs_.erase(it);
    } else if (value != 0) {
        // Inserting at the lower bound keeps the order: with ids 3 and 7 stored, id 5 goes in
        // before 7.
        pairs_.insert(it, Pair{statId, value});
    }
}

}  // namespace Stats
