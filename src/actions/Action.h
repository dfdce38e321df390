// The root of every action an actor performs. Only forward declarations of the object
// model are used here, so the actor can hold actions; the operations the root class
// shares are built beside the actor.
#pragma once

#include "actions/NameIds.h"
#include "actions/Skill.h"
#include "app/MathHelpers.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Game {
class Actor;
class GameObject;
struct ActorComponentCache;
struct AnimationEventBase;
struct HitImpact;
}  // namespace Game

namespace Network {
class SocketStream;
}

namespace Stats {
class StatLookup;
}

namespace Actions {

// Bits of Action::flags.
namespace ActionFlag {
// The owner acts where it stands: it does not walk into range.
inline constexpr uint8_t StandStill = 0x01;
}  // namespace ActionFlag

class Action {
public:
    Action() = default;
    // A child applies its waiting hits of every strike; the target is no longer
    // watched and the skill is released with the action.
    virtual ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // The actor performing the action (null for an action read only to be dropped), the
    // skill and the action type. The action shares the skill when a shared pointer still
    // holds it, else it has none.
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
    // Whether a failed start may fall back to the default attack: the skill has
    // granted-effect data and active skill type 1, and is not that default attack itself
    // (a "Melee" action of the granted effect "melee").
    bool IsAttackSkill() const;
    // Replaces the target, moving the destruction listener from the old object to the
    // new one; null only stops watching the old one.
    void SetTargetObject(Game::GameObject* object);
    // The target is being destroyed: the action goes on with its target point.
    void OnTargetDestroyed(Game::GameObject* object);
    // Turns the owner towards the target object (unless it is the owner itself), else
    // towards the target point; half a turn further when the action faces away.
    void FaceTarget();

    // The override when set, else the skill's stat set.
    const Stats::StatLookup* GetStats() const { return statsOverride != nullptr ? statsOverride : statSet; }
    // Whether the cost comes from life: stat 869 of the action's stats.
    bool CostsLife() const;
    // Applies the server's waiting hit of this action's current strike on the target;
    // false when there is none.
    bool ApplyHit(uint32_t targetId);
    // Ends the strike: the strike index goes up and every waiting hit of the strikes up
    // to the finished one is applied (as landed at the impact, when given).
    void FinishStrike(const Game::HitImpact* impact = nullptr);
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
    // Null for an action without a skill, or whose skill was gone when it was made.
    std::shared_ptr<Skill> skill;
    const Game::ActorComponentCache* components = nullptr;

protected:
    // What a copy constructor runs: every field of `other`, a share of its skill, and
    // the copy watching the target's destruction itself.
    void CopyFrom(const Action& other);
};

}  // namespace Actions
