// The Stats component: its type holds the base stats that the object type file gives
// (a stat set of base contributions, through Stats.dat names) and two flat lists that
// other component types fill; each object reads its stats through its component.
//
// The shared component reads the type's base set itself. The client's component
// (ClientStats) holds the values the server sends, layered over that base set.
#pragma once

#include "network/LayeredStatList.h"
#include "objects/types/ObjectType.h"
#include "stats/SortedStatList.h"
#include "stats/StatSet.h"

#include <cstdint>
#include <vector>

namespace Game {

class StatsType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Stats";

    explicit StatsType(ObjectType& owner);
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // A key names a stat of "Data/Stats.dat" and adds the value as a base contribution;
    // "set_" + the name replaces whatever the type had for it. False for a key that
    // names no stat.
    bool SetInt(const std::string& key, int32_t value) override;

    Stats::StatSet& BaseStats() { return baseStats_; }
    const Stats::StatSet& BaseStats() const { return baseStats_; }
    Stats::SortedStatList& DirectStats() { return directStats_; }
    Stats::SortedStatList& SecondDirectStats() { return secondDirectStats_; }
    ObjectType& Owner() const { return *owner_; }

    // Values other component types hand the type and take back when they go.
    void Register(uint32_t value) { registered_.push_back(value); }
    // Removes the first occurrence, keeping the order of the rest; a value never added
    // changes nothing.
    void Unregister(uint32_t value);
    const std::vector<uint32_t>& Registered() const { return registered_; }

private:
    ObjectType* owner_;
    std::vector<uint32_t> registered_;
    Stats::StatSet baseStats_;
    Stats::SortedStatList directStats_;
    Stats::SortedStatList secondDirectStats_;
};

// The accumulator of the avoidance roll and the tick count of its last roll.
struct RollState {
    uint32_t accumulator = 0;
    uint32_t lastRollTime = 0;
};
// One accumulated roll for an owner's object id: more than 3000 ms after the last roll
// the accumulator is seeded again from the seed and the id; then the chance (percent) is
// added, and reaching 100 passes (taking 100 off). Sums and tick differences wrap.
bool RollAccumulated(RollState& state, uint32_t chance, uint16_t seed, uint32_t ownerId, uint32_t nowMs);

// The shared component: the object's stats are the type's base set; listeners go to
// its flagged listeners; the server's states carry no bytes for it.
class StatsComponent : public NetworkedComponent {
public:
    StatsComponent(ObjectInstance& owner, StatsType& type);

    // The server's stat state is not read yet: it sends none for this component.
    void WriteFull(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream&) override {}
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream&) override {}
    void ClearDirty() override { SetChanged(false); }

    virtual void AddListener(Stats::StatChangeListener* listener);
    virtual void RemoveListener(Stats::StatChangeListener* listener);

    // The lookup through which other code reads the object's stats.
    const Stats::StatLookup& Lookup() const { return *stats_; }
    int32_t GetStat(Stats::StatId statId) const { return stats_->GetStat(statId); }
    StatsType& Type() const { return *type_; }

    // The deterministic avoidance roll: an accumulator that grows by the percent per
    // roll and passes when it reaches 100. More than 3000 ms after the last roll it is
    // seeded again from the sequence id and the owner's object id.
    bool RollEntropy(uint32_t percent, uint16_t sequenceId);
    bool RollEntropy(uint32_t percent, uint16_t sequenceId, uint32_t nowMs);
    uint32_t RollAccumulator() const { return roll_.accumulator; }
    void SetRollState(uint32_t accumulator, uint32_t lastRollMs);

protected:
    StatsComponent(ObjectInstance& owner, StatsType& type, const Stats::StatLookup& stats);

private:
    StatsType* type_;
    const Stats::StatLookup* stats_;
    RollState roll_;
};

// The client's component type: the same type, making ClientStats.
class ClientStatsType : public StatsType {
public:
    using StatsType::StatsType;
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
};

// The server's stat values for one object over the type's base set. The list does not
// listen to the base set (it never changes after loading).
class ClientStats : public StatsComponent {
public:
    ClientStats(ObjectInstance& owner, ClientStatsType& type);

    void ReadFull(Network::SocketStream& stream) override { statList_.Read(stream); }
    void ReadDelta(Network::SocketStream& stream) override { statList_.Read(stream); }
    void AddListener(Stats::StatChangeListener* listener) override { statList_.AddListener(listener); }
    void RemoveListener(Stats::StatChangeListener* listener) override { statList_.RemoveListener(listener); }

    Network::LayeredStatList& StatList() { return statList_; }

private:
    Network::LayeredStatList statList_;
};

// The object's Stats component, or null.
StatsComponent* GetStatsComponent(const ObjectInstance& object);

}  // namespace Game
