/*
 * Finds the weapon kinds held by a skill's user and picks the hand for a strike.
 * GetWieldedWeaponKinds returns the main hand first, and ChooseStrikeHand expects the pair in that
 * order, answering true for the main hand. It asks CanHandUseWeapon about each hand separately.
 */
#include "actions/WieldedWeapons.h"

#include "actions/ActionFactoryRegistry.h"
#include "objects/Actor.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"

#include <algorithm>

namespace Actions {

std::pair<uint32_t, uint32_t> GetWieldedWeaponKinds(const Skill* skill, Game::Actor& actor)
{
    Game::Actor* user = &actor;
    if (skill != nullptr && skill->linkedObjectId != 0) {
        Game::GameObject* linked = actor.Body().FindObject(skill->linkedObjectId);
        user = linked == nullptr ? nullptr : Game::FindComponentAs<Game::Actor>(*linked, Game::ActorType::ComponentName);
        // A linked object that is missing or no actor yields empty hands, not the weapons of the
        // actor passed in.
        if (user == nullptr) return {WeaponKind::Nothing, WeaponKind::Nothing};
    }
    const ActionTable& table = user->GetActionTable();
    return {table.MainHandKind(), table.OffHandKind()};
}

bool CanHandUseWeapon(const Skill* skill, uint32_t kind)
{
    if (kind == WeaponKind::Nothing || kind == WeaponKind::Shield) return false;
    if (skill == nullptr || skill->weaponRestrictions.empty()) return true;
    return std::ranges::find(skill->weaponRestrictions, kind) != skill->weaponRestrictions.end();
}

bool ChooseStrikeHand(const Skill* skill, std::pair<uint32_t, uint32_t> kinds, uint16_t sequenceId,
                      uint8_t strikeIndex)
{
    if (skill != nullptr && skill->HasActiveSkillType(7)) return true;
    const bool main = CanHandUseWeapon(skill, kinds.first);
    const bool off = CanHandUseWeapon(skill, kinds.second);
    // With both hands usable, strikes alternate: sequence 7 uses the off hand for strike 0 and the
    // main hand for strike 1.
    if (main && off) return (uint32_t{sequenceId} + strikeIndex) % 2 == 0;
    // The off hand is chosen only when it alone is usable; with neither usable the answer is the
    // main hand.
    return !off || main;
}

}  // namespace Actions
