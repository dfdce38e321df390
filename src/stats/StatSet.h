// The stat values of one object: stat id (row number of "Data/Stats.dat" plus one) to
// a 32-bit value, a parent set that absent stats fall back on, and the listeners told
// after a value changed.
//
// Only plain values so far: no contributions by source, no stat formulas and no
// description texts.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Stats {

class StatSet;

class StatListener {
public:
    virtual ~StatListener() = default;
    virtual void OnStatChanged(StatSet& set, uint32_t statId) = 0;
};

class StatSet {
public:
    StatSet() = default;
    explicit StatSet(const StatSet* parent) : parent_(parent) {}
    StatSet(const StatSet&) = delete;
    StatSet& operator=(const StatSet&) = delete;

    // The stat's value; the parent's when this set has none; 0 when neither has it.
    int32_t GetStat(uint32_t statId) const;
    // Sets the value and, when it changed, tells every listener in the order added.
    void SetStat(uint32_t statId, int32_t value);

    void AddListener(StatListener* listener);
    void RemoveListener(StatListener* listener);

private:
    const StatSet* parent_ = nullptr;
    std::map<uint32_t, int32_t> values_;
    std::vector<StatListener*> listeners_;
};

}  // namespace Stats
