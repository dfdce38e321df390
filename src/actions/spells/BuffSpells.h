// The spells of the war cries, the life-for-rage buffs and the spawn summoning. The
// cry of "EnduringCry" is also the totem's taunt, and "ImmortalCall" shares its class
// with "BloodRage"; each action carries its own name's type id.
#pragma once

#include "actions/SpellAction.h"

#include <cstdint>
#include <vector>

namespace Actions {

struct ActionRegistration;

// These play the spell cast and do nothing on the cast yet: their effects (the buffs,
// the spawned monsters) arrive from the server, and what they show is the client
// presentation's.
class EnduringCry : public SpellAction {
public:
    EnduringCry(Game::Actor& actor, Skill* skill, uint16_t typeId);
};

class ImmortalCall : public SpellAction {
public:
    ImmortalCall(Game::Actor& actor, Skill* skill, uint16_t typeId);
};

class SummonSpawn : public SpellAction {
public:
    SummonSpawn(Game::Actor& actor, Skill* skill);
};

void AppendBuffSpellRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
