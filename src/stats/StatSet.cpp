// Stat values and their listeners.
#include "stats/StatSet.h"

#include <algorithm>

namespace Stats {

int32_t StatSet::GetStat(uint32_t statId) const
{
    const auto found = values_.find(statId);
    if (found != values_.end()) return found->second;
    return parent_ != nullptr ? parent_->GetStat(statId) : 0;
}

void StatSet::SetStat(uint32_t statId, int32_t value)
{
    const int32_t old = GetStat(statId);
    values_[statId] = value;
    if (old == value) return;
    // A listener may add or remove listeners while it is told.
    const std::vector<StatListener*> listeners = listeners_;
    for (StatListener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->OnStatChanged(*this, statId);
}

void StatSet::AddListener(StatListener* listener)
{
    listeners_.push_back(listener);
}

void StatSet::RemoveListener(StatListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace Stats
