// Two one-animation actions: a dance that frees its actor at once, and a monster's
// escape through a portal, which takes its object out of the world when the cast ends.
#pragma once

#include "actions/monsters/MonsterAnimations.h"

#include <cstdint>
#include <vector>

namespace Actions {

struct ActionRegistration;

namespace MonsterKind {
inline constexpr uint32_t SpellBuff = 17, Dance = 55;
}

// The bit of a sequence id that marks an action started in a world that is not
// authoritative.
inline constexpr uint16_t NonAuthoritativeSequence = 0x8000;

// Plays a dance of the current stance; the action ends on its second update while the
// dance plays on.
class Dance : public EndsOnSecondUpdate {
public:
    Dance(Game::Actor& actor, Skill* skill);

    void Begin() override;
    // Only an action started in a world that is not authoritative may dance.
    bool CanStart() override;
};

// Turns towards the target point (with a target object only), casts, and leaves the
// world when the cast ends.
class PortalEscape : public Action {
public:
    PortalEscape(Game::Actor& actor, Skill* skill);

    void Begin() override;
    // The object is flagged for removal and destroyed once no call into it can be
    // running; an object already leaving is left alone.
    void OnAnimationComplete() override;
};

void AppendDepartureRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
