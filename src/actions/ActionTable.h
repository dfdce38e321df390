// What the actor asks of its list of skills: turning a skill into an action, finding
// skills, and being told the wielded weapon kinds.
#pragma once

#include "actions/Action.h"

#include <cstdint>
#include <memory>

namespace Actions {

class ActionTable {
public:
    virtual ~ActionTable() = default;

    // A new action for the skill id acting for that actor, or null when the table has
    // no such skill or the skill cannot make one.
    virtual std::unique_ptr<Action> CreateActionForSkill(uint16_t skillId, const Game::ActorComponentCache& actor) = 0;
    // The id of the first skill whose action type matches; 0 when none.
    virtual uint16_t FindSkillByActionType(uint16_t actionType) const = 0;
    // Null when the table has no skill of that id.
    virtual Skill* FindById(uint16_t skillId) = 0;
    virtual uint32_t MainHandKind() const = 0;
    virtual uint32_t OffHandKind() const = 0;
    virtual void SetWeaponKinds(uint32_t mainHand, uint32_t offHand) = 0;
    // Whether the registry holds the same factory for both weapon sides of the type.
    virtual bool HasSameFactoryOnBothSides(uint16_t actionType) const = 0;
};

}  // namespace Actions
