/*
 * Works out what a skill costs and takes that amount from the owner's life or mana.
 * ComputeSkillCost turns the base cost and the stats into an amount; CanPayCost and PayCost then
 * test and charge it through the CostPools interface. The overloads that take a component cache
 * wrap it in a LifeCostPools and forward to the same rules. Pools that do not check costs accept
 * any amount and are never charged.
 */
#include "actions/Costs.h"

#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "stats/StatLookup.h"

#include <cmath>

namespace Actions {

namespace {

int32_t StatOf(const Stats::StatLookup* stats, uint32_t id)
{
    return stats == nullptr ? 0 : stats->GetStat(static_cast<Stats::StatId>(id));
}

// The pools of a Life component; an actor without one has nothing to pay from.
class LifeCostPools : public CostPools {
public:
    explicit LifeCostPools(const Game::ActorComponentCache& cache) : cache_(cache)
    {
        // A negative index means no Life component. life_ also stays null if the component is of
        // another type; the pools then read as 0 and Add does nothing.
        if (cache.object != nullptr && cache.lifeIndex >= 0)
            life_ = dynamic_cast<Game::Life*>(&cache.object->GetComponent(static_cast<uint32_t>(cache.lifeIndex)));
    }

    bool ChecksCosts() const override { return cache_.checksCosts; }
    int32_t Current(bool life) const override
    {
        if (life_ == nullptr) return 0;
        return life ? life_->LifeOf().Current() : life_->Mana().Current();
    }
    void Add(bool life, int32_t amount) override
    {
        if (life_ != nullptr) (life ? life_->LifeOf() : life_->Mana()).Change(amount, 0);
    }
    bool OwnerCostsLife() const override
    {
        return life_ != nullptr && life_->Stat(Game::LifeStats::LifeCostsInsteadOfMana) != 0;
    }

private:
    // Held by reference, so the cache must outlive this object; the overloads below use it only
    // within one call.
    const Game::ActorComponentCache& cache_;
    Game::Life* life_ = nullptr;
};

bool PaysFromLife(const CostPools& pools, bool fromLife)
{
    // The owner's stat can turn a mana cost into a life cost, never the reverse. Test and payment
    // both go through here, so they agree on the pool.
    return fromLife || pools.OwnerCostsLife();
}

}  // namespace

int32_t ComputeSkillCost(const Skill& skill, const CostContext& context)
{
    if (StatOf(context.ownerStats, CostStat::IsTotem) != 0 || StatOf(context.ownerStats, CostStat::IsMine) != 0 ||
        StatOf(context.ownerStats, CostStat::IsTrap) != 0)
        return 0;
    int32_t base = skill.baseCost;
    if (skill.HasActiveSkillType(17)) {
        const bool life = StatOf(context.actionStats, CostStat::CostsLife) != 0 ||
                          StatOf(context.ownerStats, CostStat::CostsLife) != 0;
        const int32_t maximum = life ? context.maximumLife : context.maximumMana;
        // For this skill type the base cost is a percentage of the maximum pool, rounded up: 35 of
        // 450 is 157.5, so 158. The product is formed in 64 bits because it can exceed 32.
        const float share = static_cast<float>(static_cast<int64_t>(maximum) * base) * 0.01f;
        base = static_cast<int32_t>(std::ceil(share));
    }
    const uint32_t changeStat = skill.HasActiveSkillType(16) ? CostStat::ActiveType16CostChange : CostStat::CostChange;
    // The sign is flipped so that a negative stat is a reduction. A stat of -30 on base 50 gives
    // 50 - 15 = 35, and +20 gives 60. The division truncates: base 9 with -30 takes off 2, not
    // 2.7.
    const int64_t reduction = -static_cast<int64_t>(StatOf(context.actionStats, changeStat));
    if (reduction >= 100) return 0;
    return static_cast<int32_t>(base - (reduction * base) / 100);
}

bool CanPayCost(const CostPools& pools, int32_t amount, bool fromLife)
{
    if (!pools.ChecksCosts()) return true;
    return pools.Current(PaysFromLife(pools, fromLife)) >= amount;
}

bool PayCost(CostPools& pools, int32_t amount, bool fromLife)
{
    // A zero cost succeeds without looking at the pools, so it works for an owner without Life
    // too.
    if (!pools.ChecksCosts() || amount == 0) return true;
    if (!CanPayCost(pools, amount, fromLife)) return false;
    pools.Add(PaysFromLife(pools, fromLife), -amount);
    return true;
}

bool CanPayCost(const Game::ActorComponentCache& cache, int32_t amount, bool fromLife)
{
    return CanPayCost(LifeCostPools(cache), amount, fromLife);
}

bool PayCost(const Game::ActorComponentCache& cache, int32_t amount, bool fromLife)
{
    LifeCostPools pools(cache);
    return PayCost(pools, amount, fromLife);
}

}  // namespace Actions
