// What the actor needs of the actions it owns: the action object with the fields the
// actor reads and writes, the skill record an action is made from, and the 16-bit
// name ids that action types are compared by. The action classes themselves derive
// from these; only forward declarations of the object model are used here, so the
// actor can hold actions without linking the actions library.
#pragma once

#include "app/MathHelpers.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Game {
class GameObject;
struct ActorComponentCache;
struct AnimationEventBase;
}  // namespace Game

namespace Stats {
class StatLookup;
}

namespace Actions {

// 32-bit FNV-1 (start value 0) over the name's bytes, folded to 16 bits. Animation
// event ids are the same fold with bit 15 set.
constexpr uint16_t NameId16(std::string_view name)
{
    uint32_t h = 0;
    for (const char c : name) h = (h * 16777619u) ^ static_cast<uint8_t>(c);
    return static_cast<uint16_t>(h ^ (h >> 16));
}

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

    // Pays the skill's cost and begins; the actions subsystem decides the cost.
    virtual void Start() { Begin(); }
    virtual void Begin() {}
    virtual void Update(float elapsed) { (void)elapsed; }
    virtual bool CanStart() { return true; }
    virtual void OnAnimationEvent(const Game::AnimationEventBase& event) { (void)event; }
    virtual void OnAnimationComplete() {}
    virtual uint32_t GetMinimumDistance() const { return 0; }
    virtual uint32_t GetMaximumDistance() const { return 0; }
    virtual int32_t GetLineOfSightLevel() const { return 0; }
    virtual bool IsInterruptible() const { return true; }
    virtual bool IsUninterruptible() const { return false; }
    // True when the skill has active skill type 1 (attacks).
    virtual bool IsAttackSkill() const { return skill != nullptr && skill->HasActiveSkillType(1); }
    // Replaces the target; null stops watching the old one.
    virtual void SetTargetObject(Game::GameObject* object) { target = object; }

    uint16_t typeId = 0;
    uint16_t sequenceId = 0;
    // The hit key's two bytes after the sequence id: which child of the action, and
    // the strike it has come to.
    uint8_t childIndex = 0;
    uint8_t strikeIndex = 0;
    uint8_t flags = 0;
    Game::GameObject* target = nullptr;
    Utility::Point targetPoint;
    // The skill's own stat set, else the user's; may be null.
    const Stats::StatLookup* statSet = nullptr;
    Skill* skill = nullptr;
    const Game::ActorComponentCache* components = nullptr;
};

}  // namespace Actions
