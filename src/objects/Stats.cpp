// The Stats component type and its components.
#include "objects/Stats.h"

#include "data/ModTables.h"
#include "objects/GameObject.h"
#include "platform/System.h"
#include "app/Strings.h"
#include "stats/HitChance.h"

#include <algorithm>

namespace Game {

namespace {

constexpr char SetPrefix[] = "set_";
constexpr uint32_t RollReseedMs = 3000;

}  // namespace

StatsType::StatsType(ObjectType& owner) : owner_(&owner) {}

void StatsType::Unregister(uint32_t value)
{
    const auto found = std::find(registered_.begin(), registered_.end(), value);
    if (found != registered_.end()) registered_.erase(found);
}

std::unique_ptr<Component> StatsType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<StatsComponent>(owner, *this);
}

bool StatsType::SetInt(const std::string& key, int32_t value)
{
    const auto table = Data::GetStatsTable(Resource::GetDefaultResourceManager());
    const bool replaces = key.starts_with(SetPrefix);
    // sizeof counts the terminating zero, hence the minus one: four characters are cut.
    const std::string name = replaces ? key.substr(sizeof(SetPrefix) - 1) : key;
    const auto row = table->FindById(Utility::WidenString(name));
    // The old contributions must go before the new one is added, or the new value would be removed
    // with them. With 10 and 5 already present, the prefixed key with 3 leaves just the 3, while
    // the plain key adds 3 beside them. An unknown name changes nothing, prefixed or not.
    if (replaces && row) baseStats_.RemoveContributions(Stats::BaseStatSource, static_cast<Stats::StatId>(Data::StatIdFromRowRef(row)));
    if (!row) return false;
    baseStats_.AddContribution(static_cast<Stats::StatId>(Data::StatIdFromRowRef(row)), Stats::BaseStatSource, value);
    return true;
}

StatsComponent::StatsComponent(ObjectInstance& owner, StatsType& type)
    : StatsComponent(owner, type, type.BaseStats())
{
}

StatsComponent::StatsComponent(ObjectInstance& owner, StatsType& type, const Stats::StatLookup& stats)
    : NetworkedComponent(owner), type_(&type), stats_(&stats)
{
}

void StatsComponent::AddListener(Stats::StatChangeListener* listener)
{
    // The set belongs to the type, so components made from the same type share these listeners.
    type_->BaseStats().AddFlaggedStatListener(listener);
}

void StatsComponent::RemoveListener(Stats::StatChangeListener* listener)
{
    type_->BaseStats().RemoveFlaggedStatListener(listener);
}

bool StatsComponent::RollEntropy(uint32_t percent, uint16_t sequenceId)
{
    return RollEntropy(percent, sequenceId, Platform::TickCount());
}

bool RollAccumulated(RollState& state, uint32_t chance, uint16_t seed, uint32_t ownerId, uint32_t nowMs)
{
    // The unsigned difference stays right when the tick count wraps. A gap of exactly 3000 ms
    // keeps the accumulator.
    if (nowMs - state.lastRollTime > RollReseedMs) {
        const uint32_t start = uint32_t{seed} + 436u * ownerId;
        state.accumulator = Stats::PMStep(static_cast<int32_t>(start)) % 100;
    }
    // From an accumulator of 40, rolls at 35 percent give 75 (fail), 110 (pass, 10 kept) and 45
    // (fail). Carrying the remainder over keeps the share of passes close to the chance across a
    // run of rolls.
    state.accumulator += chance;
    state.lastRollTime = nowMs;
    if (state.accumulator < 100) return false;
    state.accumulator -= 100;
    return true;
}

bool StatsComponent::RollEntropy(uint32_t percent, uint16_t sequenceId, uint32_t nowMs)
{
    // An owner that is not a GameObject counts as id 0, so its seed comes from the sequence id
    // alone.
    const auto* object = dynamic_cast<const GameObject*>(&Owner());
    return RollAccumulated(roll_, percent, sequenceId, object != nullptr ? object->Id() : 0, nowMs);
}

void StatsComponent::SetRollState(uint32_t accumulator, uint32_t lastRollMs)
{
    roll_ = {accumulator, lastRollMs};
}

std::unique_ptr<Component> ClientStatsType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<ClientStats>(owner, *this);
}

// The base class is built before statList_, so it receives a reference to a member that does not
// exist yet. That works because the StatsComponent constructor only stores the address; reading a
// stat there would use an unconstructed list.
ClientStats::ClientStats(ObjectInstance& owner, ClientStatsType& type)
    : StatsComponent(owner, type, statList_), statList_(&type.BaseStats(), Network::LayeredStatList::Detached{})
{
}

StatsComponent* GetStatsComponent(const ObjectInstance& object)
{
    return dynamic_cast<StatsComponent*>(object.GetComponent(StatsType::ComponentName));
}

}  // namespace Game
