// The Life component: the life, mana and energy shield pools of an object that can be
// hurt, their regeneration and degeneration between server updates, the buffs on the
// object, death and revival, and the server's full and delta states.
#pragma once

#include "objects/Buff.h"
#include "objects/types/ObjectType.h"
#include "objects/VorkScript.h"
#include "stats/StatLookup.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Game {

class GameObject;
class Life;
class StatsComponent;

// Stat ids that the pools read.
namespace LifeStats {
inline constexpr uint32_t MaximumLife = 248, MaximumMana = 249, MaximumEnergyShield = 250;
inline constexpr uint32_t LifeRegeneration = 251, ManaRegeneration = 252, EnergyShieldRecharge = 253;
inline constexpr uint32_t RechargeFaster = 140, NoEnergyShieldDamage = 141, CannotDie = 406;
inline constexpr uint32_t LifeCostsInsteadOfMana = 869;
}  // namespace LifeStats

struct BuffEntry {
    enum State : uint8_t { Active = 0, SuppressedLongest = 1, SuppressedSum = 2 };
    uint32_t id;
    std::unique_ptr<Buff> buff;
    State state = Active;
};

class LifeListener {
public:
    virtual void OnDeath(Life& life, uint32_t killer) { (void)life, (void)killer; }
    virtual void OnRevive(Life& life) { (void)life; }
    virtual void OnPoolsChanged(Life& life) { (void)life; }
    virtual ~LifeListener() = default;
    virtual void OnBuffAdded(Life& life, const BuffEntry& entry) { (void)life, (void)entry; }
    virtual void OnBuffRemoved(Life& life, const BuffEntry& entry) { (void)life, (void)entry; }
    virtual void OnBuffReplaced(Life& life, const BuffEntry& entry) { (void)life, (void)entry; }
};

class LifePool {
public:
    enum class Kind { Life, Mana, EnergyShield };

    LifePool(Kind kind, Life& owner, uint32_t maximumStat, uint32_t regenerationStat)
        : kind_(kind), maximumStat_(maximumStat), regenerationStat_(regenerationStat), owner_(&owner)
    {
    }

    // max(0, maximum - ceil(maximum x reserved percent / 100) - reserved flat).
    int32_t Unreserved() const;
    int32_t GetPercent() const;
    bool IsUsable() const;
    // Clamped to [0, unreserved]; a change marks the pools changed.
    void SetCurrent(int32_t value);
    void Change(int32_t delta, uint32_t killer);
    // `amount` is the damage as a negative number; gives what went past 0.
    float ApplyDamage(float amount, bool nonLethal);
    void AddFraction(float amount);
    void OnMaximumChanged(bool keepPercent);

    uint32_t MaximumStat() const { return maximumStat_; }
    int32_t Maximum() const { return maximum_; }
    int32_t Current() const { return current_; }
    float Fraction() const { return fraction_; }
    int32_t ReservedFlat() const { return reservedFlat_; }
    uint8_t ReservedPercent() const { return reservedPercent_; }
    float RechargeDelay() const { return rechargeDelay_; }
    void ResetRechargeDelay();
    void ReduceRechargeDelay(float elapsed);
    // The server's word: taken as sent.
    void SetFromServer(int32_t current, int32_t reservedFlat, uint8_t reservedPercent);
    void SetRechargeDelay(float delay) { rechargeDelay_ = delay; }
    // Gives back a buff's reservation: only when the pool still holds at least both
    // amounts; then both are reduced and the pools are marked changed.
    bool ReleaseReservation(int32_t flat, int32_t percent);
    // Adds to the reservations (a local buff taking its share).
    void Reserve(int32_t flat, int32_t percent);

private:
    float ApplyGeneric(float amount);

    Kind kind_;
    uint32_t maximumStat_;
    uint32_t regenerationStat_;
    Life* owner_;
    int32_t maximum_ = 0;
    int32_t current_ = 0;
    float fraction_ = 0.0f;
    int32_t reservedFlat_ = 0;
    uint8_t reservedPercent_ = 0;
    float rechargeDelay_ = 0.0f;
};

class LifeType : public ComponentType {
public:
    static constexpr char ComponentName[] = "Life";

    explicit LifeType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "on_death", "on_spawned_dead", "on_revive".
    bool SetString(const std::string& key, const std::wstring& value) override;
    // "corpse_usable".
    bool SetBool(const std::string& key, bool value) override;
    void GetRequiredComponents(std::vector<std::string>& names) const override;
    void Finalise() override;

    const VorkScript& OnDeath() const { return onDeath_; }
    const VorkScript& OnSpawnedDead() const { return onSpawnedDead_; }
    const VorkScript& OnRevive() const { return onRevive_; }
    bool CorpseUsable() const { return corpseUsable_; }
    int32_t StatsIndex() const { return statsIndex_; }
    int32_t PositionedIndex() const { return positionedIndex_; }
    // The recovery buff definitions of a pool (life 0, mana 1, energy shield 2).
    const std::vector<Data::RowRef<Data::BuffDefinitions_Row>>& RecoveryBuffs(uint32_t pool) const
    {
        return recoveryBuffs_[pool];
    }

private:
    ObjectType* owner_;
    VorkScript onDeath_;
    VorkScript onSpawnedDead_;
    VorkScript onRevive_;
    bool corpseUsable_ = true;
    int32_t statsIndex_ = -1;
    int32_t positionedIndex_ = -1;
    std::vector<Data::RowRef<Data::BuffDefinitions_Row>> recoveryBuffs_[3];
};

class Life : public NetworkedComponent {
public:
    Life(ObjectInstance& owner, LifeType& type);
    ~Life() override;

    void OnCreated() override;
    void Tick(float elapsed) override;
    // The client never sends this component's state.
    void WriteFull(Network::SocketStream&) const override {}
    void ReadFull(Network::SocketStream& stream) override;
    void WriteDelta(Network::SocketStream&) const override {}
    void ReadDelta(Network::SocketStream& stream) override;
    void ClearDirty() override {}

    void AddListener(LifeListener* listener);
    void RemoveListener(LifeListener* listener);

    void Kill(uint32_t killer) { Die(killer, false); }
    void Die(uint32_t killer, bool spawnedDead);
    void Revive();
    void AddBuff(uint32_t id, std::unique_ptr<Buff> buff);
    void RemoveBuff(uint32_t id);
    float CombinedBuffValue(const BuffEntry& entry) const;
    LifePool& GetCostPool();

    LifePool& LifeOf() { return life_; }
    LifePool& Mana() { return mana_; }
    LifePool& EnergyShield() { return energyShield_; }
    const std::vector<BuffEntry>& Buffs() const { return buffs_; }
    bool CorpseUsable() const { return corpseUsable_; }
    bool IsAlive() const { return life_.Current() > 0; }
    int32_t Stat(uint32_t id) const;
    void MarkPoolsChanged();
    GameObject& Object() const;
    LifeType& Type() const { return *type_; }

private:
    class StatWatch : public Stats::StatChangeListener {
    public:
        explicit StatWatch(Life& owner) : owner_(owner) {}
        void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;

    private:
        Life& owner_;
    };

    StatsComponent* FindStats() const;
    template <class Call> void Tell(Call&& call);
    void ReadPools(Network::SocketStream& stream, bool delta);
    void TellPoolsChanged();

    StatWatch statWatch_{*this};
    LifeType* type_;
    LifePool life_;
    LifePool mana_;
    LifePool energyShield_;
    std::vector<BuffEntry> buffs_;
    std::vector<LifeListener*> listeners_;
    bool corpseUsable_;
    bool poolsChanged_ = false;
    // The Stats component the stat listener is registered with.
    StatsComponent* statsRegistered_ = nullptr;
};

Life* GetLifeComponent(const ObjectInstance& object);

// The name that stat source phrases give a buff: the definition's name of the object's
// first buff with the id.
std::optional<std::wstring> BuffSourceName(const Life& life, uint32_t buffId);

}  // namespace Game
