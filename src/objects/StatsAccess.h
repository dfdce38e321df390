// How the object model's component types write base stats into the type's "Stats"
// component type while the type is assembled.
#pragma once

#include "objects/ComponentLookup.h"
#include "objects/ObjectType.h"
#include "objects/Stats.h"

#include <cstdint>

namespace Game {

// The type's "Stats" component type, or null.
inline StatsType* FindStatsType(const ObjectType& type)
{
    return FindComponentTypeAs<StatsType>(type, StatsType::ComponentName);
}

// Adds the amount to the stat of the type's base set, as base contributions add up
// (32-bit, wrapping the way the unsigned sums of the content do).
inline void AddBaseStat(StatsType& stats, uint32_t statId, uint32_t amount)
{
    const uint32_t sum = static_cast<uint32_t>(stats.Base().GetStat(statId)) + amount;
    stats.Base().SetStat(statId, static_cast<int32_t>(sum));
}

}  // namespace Game
