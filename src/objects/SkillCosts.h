// A skill's cost, and its test and payment from the user's life or mana. The actor's
// actions pay through these.
#pragma once

#include "actions/Action.h"

#include <cstdint>

namespace Game {

struct ActorComponentCache;

namespace CostStat {
inline constexpr uint32_t IsTotem = 884;
inline constexpr uint32_t IsMine = 339;
inline constexpr uint32_t IsTrap = 903;
inline constexpr uint32_t CostsLife = 869;
inline constexpr uint32_t CostChange = 796;
inline constexpr uint32_t ActiveType16CostChange = 871;
}  // namespace CostStat

// What the cost of a skill depends on besides the skill: the action's stats, the
// owner's own stats (null when it has none) and the two pool maxima.
struct CostContext {
    const Stats::StatLookup* actionStats = nullptr;
    const Stats::StatLookup* ownerStats = nullptr;
    int32_t maximumLife = 0;
    int32_t maximumMana = 0;
};

// Totems, mines and traps pay nothing. Active type 17 takes the base as a percentage of
// the paying pool's maximum, rounded up; the change stat (871 for active type 16, else
// 796) lowers the cost by its negated value in percent, to nothing at -100 or below.
int32_t ComputeSkillCost(const Actions::Skill& skill, const CostContext& context);

// The two pools a cost is paid from.
class CostPools {
public:
    virtual ~CostPools() = default;
    virtual bool ChecksCosts() const = 0;
    virtual int32_t Current(bool life) const = 0;
    virtual void Add(bool life, int32_t amount) = 0;
    // The owner's own stat 869: its costs come from life.
    virtual bool OwnerCostsLife() const = 0;
};

// Always true for users whose costs are not checked.
bool CanPayCost(const CostPools& pools, int32_t amount, bool fromLife);
// Pays from the pool CanPayCost tests; false and nothing paid when it cannot.
bool PayCost(CostPools& pools, int32_t amount, bool fromLife);

class ActorBody;

// An actor's own pools, checked when its component cache says so.
class ActorCostPools : public CostPools {
public:
    ActorCostPools(const ActorComponentCache& cache, ActorBody& body) : cache_(cache), body_(body) {}

    bool ChecksCosts() const override;
    int32_t Current(bool life) const override;
    void Add(bool life, int32_t amount) override;
    bool OwnerCostsLife() const override;

private:
    const ActorComponentCache& cache_;
    ActorBody& body_;
};

}  // namespace Game
