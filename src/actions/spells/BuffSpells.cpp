// The cries, the life-for-rage buffs and the spawn summoning.
#include "actions/spells/BuffSpells.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"

namespace Actions {

// Three thin spell classes hand their type id to SpellAction and are registered under five names,
// two of the classes serving two names each.
EnduringCry::EnduringCry(Game::Actor& actor_, Skill* skill_, uint16_t typeId_) : SpellAction(actor_, skill_, typeId_) {}

ImmortalCall::ImmortalCall(Game::Actor& actor_, Skill* skill_, uint16_t typeId_) : SpellAction(actor_, skill_, typeId_)
{
}

SummonSpawn::SummonSpawn(Game::Actor& actor_, Skill* skill_) : SpellAction(actor_, skill_, NameId16("SummonSpawn")) {}

namespace {

// Named arrays are needed because a string literal cannot be a template argument.
constexpr char EnduringCryName[] = "EnduringCry", TotemTauntName[] = "TotemTaunt", ImmortalCallName[] = "ImmortalCall",
               BloodRageName[] = "BloodRage";

}  // namespace

void AppendBuffSpellRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"EnduringCry", 0, "EnduringCry", &MakeNamedAction<EnduringCry, EnduringCryName>});
    rows.push_back({"ImmortalCall", 0, "ImmortalCall", &MakeNamedAction<ImmortalCall, ImmortalCallName>});
    // The class is shared, but the factory's name argument differs, so the action is made as
    // BloodRage and not as ImmortalCall. The TotemTaunt row does the same with EnduringCry.
    rows.push_back({"BloodRage", 0, "ImmortalCall", &MakeNamedAction<ImmortalCall, BloodRageName>});
    rows.push_back({"TotemTaunt", 0, "EnduringCry", &MakeNamedAction<EnduringCry, TotemTauntName>});
    rows.push_back({"SummonSpawn", 0, "SummonSpawn", &MakeAction<SummonSpawn>});
}

}  // namespace Actions
