// What the object model's component types write into the type's "Stats" component
// type: contributions to its base stat set, and its two fixed stat lists. The stats
// subsystem's component type implements it.
#pragma once

#include <cstdint>

namespace Game {

class ObjectType;

class BaseStatsHolder {
public:
    virtual ~BaseStatsHolder() = default;
    // Adds the amount to the stat of the base set as a contribution of the base
    // stats source {kind 0, value 0}.
    virtual void AddBaseContribution(uint32_t statId, int32_t amount) = 0;
    // list 0 or 1; value 0 removes the stat from the list.
    virtual void SetFixedStat(uint32_t list, uint32_t statId, int32_t value) = 0;
};

// The type's "Stats" component type when it takes base stats, else null.
BaseStatsHolder* FindBaseStats(const ObjectType& type);

}  // namespace Game
