/*
 * Maps a 16-bit id made from an action's name, together with a weapon side, to the function that
 * builds the action, and creates actions by looking up the side of the wielded main-hand kind.
 */
#include "actions/ActionFactoryRegistry.h"

#include "actions/WieldedWeapons.h"

namespace Actions {

ActionFactoryRegistry& ActionFactoryRegistry::Instance()
{
    static ActionFactoryRegistry registry;
    return registry;
}

// Kind 0 fills both sides, 1 side 0 and 2 side 1; a larger kind is dropped silently. A later
// registration wins: kind 0 followed by kind 2 replaces the factory of side 1 and leaves side 0.
void ActionFactoryRegistry::Register(std::string_view name, ActionFactory factory, uint32_t kind)
{
    if (kind > 2) return;
    const uint16_t id = NameId16(name);
    if (kind == 0 || kind == 1) factories_[Key(id, 0)] = factory;
    if (kind == 0 || kind == 2) factories_[Key(id, 1)] = factory;
}

ActionFactory ActionFactoryRegistry::Find(uint16_t typeId, uint32_t mainHandKind) const
{
    const auto found = factories_.find(Key(typeId, SideFor(mainHandKind)));
    return found == factories_.end() ? nullptr : found->second;
}

bool ActionFactoryRegistry::HasSameFactoryOnBothSides(uint16_t typeId) const
{
    const auto ordinary = factories_.find(Key(typeId, 0));
    const auto ranged = factories_.find(Key(typeId, 1));
    return ordinary != factories_.end() && ranged != factories_.end() && ordinary->second == ranged->second;
}

std::unique_ptr<Action> CreateActionFromRegistry(uint16_t typeId, Game::Actor& actor, Skill* skill)
{
    const ActionFactory factory =
        ActionFactoryRegistry::Instance().Find(typeId, GetWieldedWeaponKinds(skill, actor).first);
    if (!factory) return nullptr;
    return factory(actor, skill);
}

}  // namespace Actions
