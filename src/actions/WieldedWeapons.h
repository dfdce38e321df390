// Which weapons a skill's user wields, and which hand a strike of an attack uses.
#pragma once

#include "actions/Action.h"

#include <cstdint>
#include <utility>

namespace Game {
class Actor;
}

namespace Actions {

// (main hand, off hand) weapon kinds of the skill's user: the actor itself, or for a
// linked skill the actor of the linked object; (38, 38) when that object is gone or
// is no actor.
std::pair<uint32_t, uint32_t> GetWieldedWeaponKinds(const Skill* skill, Game::Actor& actor);

// Nothing wielded and a shield never strike; otherwise the skill's weapon list decides,
// an empty list allowing every kind.
bool CanHandUseWeapon(const Skill* skill, uint32_t kind);

// True for the main hand. Skills of active type 7 always use it; with both hands usable
// the hands alternate by sequence id plus strike index; else the usable one, the main
// hand when neither is.
bool ChooseStrikeHand(const Skill* skill, std::pair<uint32_t, uint32_t> kinds, uint16_t sequenceId,
                      uint8_t strikeIndex);

}  // namespace Actions
