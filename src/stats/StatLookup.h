// Stat ids and the two interfaces every stat container speaks: answering a stat's
// value, and being told that a stat of another container changed.
#pragma once

#include <cstdint>

namespace Stats {

// A stat id is the row number of "Data/Stats.dat" plus one; 0 is no stat.
using StatId = int32_t;

// The number of stat ids the calculator table and the description files index
// (0 to 1234), and the id that a missing Stats reference turns into.
inline constexpr StatId StatTableSize = 1235;

// Whether the id indexes the tables of StatTableSize entries.
constexpr bool IsIndexedStat(StatId id)
{
    return id >= 0 && id < StatTableSize;
}

class StatLookup {
public:
    virtual ~StatLookup() = default;
    // The stat's value; 0 for a stat the container does not know.
    virtual int32_t GetStat(StatId statId) const = 0;
};

class StatChangeListener {
public:
    virtual ~StatChangeListener() = default;
    // Stat statId of source changed (or was set again).
    virtual void StatChanged(const StatLookup& source, StatId statId) = 0;
};

}  // namespace Stats
