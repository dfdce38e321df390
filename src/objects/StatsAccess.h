// How the object model's component types write base stats into the type's "Stats"
// component type while the type is assembled.
#pragma once

#include "objects/types/ComponentLookup.h"
#include "objects/types/ObjectType.h"
#include "objects/Stats.h"

#include <cstdint>

namespace Game {

// The type's "Stats" component type, or null.
inline StatsType* FindStatsType(const ObjectType& type)
{
    return FindComponentTypeAs<StatsType>(type, StatsType::ComponentName);
}

// Adds the amount to the stat as a base contribution of the type's base set.
inline void AddBaseStat(StatsType& stats, Stats::StatId statId, int32_t amount)
{
    stats.BaseStats().AddContribution(statId, Stats::BaseStatSource, amount);
}

}  // namespace Game
