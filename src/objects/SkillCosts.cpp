/*
 * Works out what a skill costs and takes that cost from the user's life or mana. ComputeSkillCost
 * only calculates, from the skill and a CostContext; CanPayCost and PayCost then work on a
 * finished amount and reach the user through the CostPools interface, which ActorCostPools
 * implements over an actor's body. Test and payment both choose the pool through PaysFromLife, so
 * they agree on it.
 */
#include "objects/SkillCosts.h"

#include "objects/Actor.h"
#include "stats/StatLookup.h"

#include <cmath>

namespace Game {

namespace {

int32_t StatOf(const Stats::StatLookup* stats, uint32_t id)
{
    return stats == nullptr ? 0 : stats->GetStat(static_cast<Stats::StatId>(id));
}

bool PaysFromLife(const CostPools& pools, bool fromLife)
{
    return fromLife || pools.OwnerCostsLife();
}

}  // namespace

int32_t ComputeSkillCost(const Actions::Skill& skill, const CostContext& context)
{
    if (StatOf(context.ownerStats, CostStat::IsTotem) != 0 || StatOf(context.ownerStats, CostStat::IsMine) != 0 ||
        StatOf(context.ownerStats, CostStat::IsTrap) != 0)
        return 0;
    int32_t base = skill.manaCost;
    if (skill.HasActiveSkillType17()) {
        const bool life = StatOf(context.actionStats, CostStat::CostsLife) != 0 ||
                          StatOf(context.ownerStats, CostStat::CostsLife) != 0;
        const int32_t maximum = life ? context.maximumLife : context.maximumMana;
        // The product is formed in 64 bits so that a large maximum cannot overflow it. A maximum
        // of 333 with a base of 15 gives 4995, a share of 49.95 and a cost of 50.
        const float share = static_cast<float>(static_cast<int64_t>(maximum) * base) * 0.01f;
        base = static_cast<int32_t>(std::ceil(share));
    }
    const uint32_t changeStat = skill.HasActiveSkillType16() ? CostStat::ActiveType16CostChange : CostStat::CostChange;
    const int64_t reduction = -static_cast<int64_t>(StatOf(context.actionStats, changeStat));
    if (reduction >= 100) return 0;
    // The division drops the fraction: a base of 15 with a stat of -10 loses 150 / 100 = 1 and
    // costs 14. A positive stat makes the reduction negative and raises the cost, so 50 with +20
    // becomes 60.
    return static_cast<int32_t>(base - (reduction * base) / 100);
}

bool CanPayCost(const CostPools& pools, int32_t amount, bool fromLife)
{
    if (!pools.ChecksCosts()) return true;
    return pools.Current(PaysFromLife(pools, fromLife)) >= amount;
}

bool PayCost(CostPools& pools, int32_t amount, bool fromLife)
{
    // Users whose costs are not checked leave here, so nothing is deducted from them either.
    if (!pools.ChecksCosts() || amount == 0) return true;
    if (!CanPayCost(pools, amount, fromLife)) return false;
    pools.Add(PaysFromLife(pools, fromLife), -amount);
    return true;
}

bool ActorCostPools::ChecksCosts() const { return cache_.checksCosts; }
int32_t ActorCostPools::Current(bool life) const { return body_.PoolCurrent(life); }
void ActorCostPools::Add(bool life, int32_t amount) { body_.AddToPool(life, amount); }
bool ActorCostPools::OwnerCostsLife() const { return body_.Stat(CostStat::CostsLife) != 0; }

}  // namespace Game
