// The root of every action an actor performs and the skill record an action is made
// from. Only forward declarations of the object model are used here, so the actor can
// hold actions; the operations the root class shares are built in the actions library.
#pragma once

#include "actions/NameIds.h"
#include "app/MathHelpers.h"
#include "data/SkillTables.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Game {
class Actor;
class GameObject;
struct ActorComponentCache;
struct AnimationEventBase;
}  // namespace Game

namespace Network {
class LayeredStatList;
class SocketStream;
}

namespace Stats {
class StatLookup;
}

namespace Actions {

// A skill of an actor's action table. The data row's parts that the actor consults are
// copied in when the record is made.
class Skill {
public:
    virtual ~Skill() = default;

    // A use limiter's answer; granting consumes a use. Unlimited skills always grant.
    virtual bool TryUse() { return true; }
    bool HasActiveSkillType(uint32_t type) const
    {
        for (const uint32_t t : activeSkillTypes)
            if (t == type) return true;
        return false;
    }

    uint16_t id = 0;
    uint16_t actionType = 0;
    // Whether the skill has a granted-effect level row; skills without one pay nothing.
    bool hasRow = false;
    bool enabled = true;
    // The object whose skill this one mirrors (0: the actor itself) and that skill's id.
    uint32_t linkedObjectId = 0;
    uint16_t linkedSkillId = 0;
    // The cost; a percentage of the pool's maximum for active type 17.
    int32_t baseCost = 0;
    // The weapon kinds the skill's attacks may use; empty allows every kind.
    std::vector<uint32_t> weaponRestrictions;
    // The granted effect's cast time in milliseconds.
    uint32_t castTimeMs = 0;
    // The skill's own stats (its gem's and its supports'); may be null.
    const Stats::StatLookup* stats = nullptr;
    // 1 endurance, 2 frenzy, 3 charge counter; 0 none.
    uint32_t counterKind = 0;
    std::vector<uint32_t> activeSkillTypes;
    // The granted effect at the skill's level and the support gems' levels; null for an
    // innate skill.
    Data::RowRef<Data::GrantedEffectsPerLevel_Row> levelRow;
    std::vector<Data::RowRef<Data::GrantedEffectsPerLevel_Row>> supports;
    // The skill's own stat values over its source object's stats; `stats` reads it.
    std::shared_ptr<Network::LayeredStatList> statList;
    // The granted effect's flag that makes a totem's range follow the skill's maximum
    // distance instead of its radius.
    bool totemRangeFollowsDistance = false;
    // Tick count when the skill was made.
    uint32_t createdMs = 0;
};

// Bits of Action::flags.
namespace ActionFlag {
// The owner acts where it stands: it does not walk into range.
inline constexpr uint8_t StandStill = 0x01;
}  // namespace ActionFlag

class Action {
public:
    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // The actor performing the action (null for an action read only to be dropped), the
    // skill (null when it no longer exists) and the action type.
    Action(Game::Actor* actor, Skill* skill, uint16_t typeId);

    // Pays the cost from life or mana when the skill has granted-effect data, then
    // begins unless the owner has no life left.
    void Start();
    virtual void Begin() {}
    virtual void Update(float elapsed) { (void)elapsed; }
    // A player's target must lie within box distance 119; a skill with granted-effect
    // data must be payable.
    virtual bool CanStart();
    virtual void OnAnimationEvent(const Game::AnimationEventBase& event) { (void)event; }
    virtual void OnAnimationComplete() {}
    virtual uint32_t GetMinimumDistance() const { return 0; }
    virtual uint32_t GetMaximumDistance() const { return 0; }
    virtual int32_t GetLineOfSightLevel() const { return 1; }
    virtual bool IsInterruptible() const { return true; }
    virtual bool IsUninterruptible() const { return false; }
    virtual bool FacesAwayFromTarget() const { return false; }
    // The cost to pay when the action starts.
    virtual int32_t GetManaCost();
    // True when the skill has active skill type 1 (attacks).
    virtual bool IsAttackSkill() const { return skill != nullptr && skill->HasActiveSkillType(1); }
    // Replaces the target; null stops watching the old one.
    virtual void SetTargetObject(Game::GameObject* object) { target = object; }

    // The override when set, else the skill's stat set.
    const Stats::StatLookup* GetStats() const { return statsOverride != nullptr ? statsOverride : statSet; }
    // Whether the cost comes from life: stat 869 of the action's stats.
    bool CostsLife() const;
    // Applies the server's waiting hit of this action's current strike on the target;
    // false when there is none.
    bool ApplyHit(uint32_t targetId);
    // Ends the strike: the strike index goes up and every waiting hit of the strikes up
    // to the finished one is applied.
    void FinishStrike();
    // The sequence id, target object id, target point and flags, big-endian. A short
    // stream leaves the fields read so far and looks no target up; a target id that
    // names no object gives no target, 0 leaves the target as it was.
    void Read(Network::SocketStream& stream);

    Game::Actor* actor = nullptr;
    uint16_t typeId = 0;
    uint16_t sequenceId = 0;
    // The hit key's two bytes after the sequence id: which child of the action, and
    // the strike it has come to.
    uint8_t childIndex = 0;
    uint8_t strikeIndex = 0;
    // Set for a child action in the actor's list of running children.
    uint8_t isChild = 0;
    uint8_t flags = 0;
    Game::GameObject* target = nullptr;
    Utility::Point targetPoint;
    // The skill's own stat set, else the user's; may be null.
    const Stats::StatLookup* statSet = nullptr;
    // Read in place of statSet when set.
    const Stats::StatLookup* statsOverride = nullptr;
    Skill* skill = nullptr;
    const Game::ActorComponentCache* components = nullptr;
};

}  // namespace Actions
