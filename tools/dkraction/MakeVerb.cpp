// The make verb: makes the action of a registered name through the factory registry
// for a fresh actor, and shows its class, its type and the values factories set.
#include "SkillVerbs.h"
#include "ToolWorld.h"

#include "actions/ActionRegistration.h"
#include "actions/AuraAction.h"
#include "actions/monsters/MonsterAnimations.h"
#include "actions/monsters/MonsterProjectiles.h"
#include "actions/projectiles/ProjectileAttack.h"
#include "actions/projectiles/ProjectileSpells.h"
#include "objects/ClientActor.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/World.h"
#include "support/ToolScene.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace DkrAction {

namespace {

// Looks up a name and side in the registration table, builds the action through its factory and
// prints one line about the result. The table row supplies the class name and proves that the name
// is known, while the factory itself comes from a registry filled from the same table. The values
// that factories set are then read off the finished action by testing which classes it belongs to.
int MakeUsage()
{
    return VerbUsage("make");
}

// Prints a dash for a value the action's class doesn't have, so that every field appears on the
// line.
template <class T> std::string Value(std::optional<T> value)
{
    return value ? std::to_string(*value) : std::string("-");
}

}  // namespace

int Make(const Args& args)
{
    if (args.size() != 2) return MakeUsage();
    const std::string& name = args[0];
    const auto side = Tools::ParseInteger(args[1], 0, 1);
    if (!side) return MakeUsage();
    const Actions::ActionRegistration* row = nullptr;
    // A kind of 0 fits both sides; otherwise side 0 needs kind 1 and side 1 needs kind 2. The
    // search doesn't stop at a match, so the last fitting row is the one kept.
    for (const Actions::ActionRegistration& candidate : Actions::ActionRegistrations())
        if (candidate.name == name && (candidate.kind == 0 || candidate.kind == *side + 1)) row = &candidate;
    if (row == nullptr) {
        std::cerr << "dkraction: no registration of " << name << " for side " << *side << '\n';
        return 1;
    }
    // A registry of the tool's own, filled as start-up fills the game's.
    Actions::ActionFactoryRegistry registry;
    for (const Actions::ActionRegistration& entry : Actions::ActionRegistrations())
        registry.Register(entry.name, entry.factory, entry.kind);
    const uint16_t type = Actions::NameId16(name);
    // Side 1 asks for the bow's factory, and side 0 for the one used with no weapon kind.
    const Actions::ActionFactory factory =
        registry.Find(type, *side == 1 ? Actions::WeaponKind::Bow : Actions::WeaponKind::Nothing);

    // Declared outside the block, so the action and the skill are destroyed before the world and
    // actor they were made for.
    ToolActorWorld scene("make");
    {
        Game::ClientActor& actor = scene.Actor();
        auto skill = std::make_shared<Actions::Skill>();
        // Set before the factory runs, so the factory already sees the type in the skill.
        skill->actionType = type;
        const std::unique_ptr<Actions::Action> made = factory(actor, skill.get());

        // The tests below are independent of each other: an action can fill several values, and a
        // failed cast leaves its value empty.
        std::optional<int32_t> animationKind, collisionFlags, mainHand, sideFlag, firing, baseRadius;
        if (const auto* emerge = dynamic_cast<const Actions::Emerge*>(made.get())) animationKind = emerge->animationKind;
        if (const auto* projectile = dynamic_cast<const Actions::ProjectileAction*>(made.get()))
            collisionFlags = projectile->hitFlags;
        if (const auto* attack = dynamic_cast<const Actions::ProjectileAttack*>(made.get()))
            mainHand = attack->mainHand ? 1 : 0;
        if (const auto* demon = dynamic_cast<const Actions::RangedDemonFemaleProjectile*>(made.get()))
            sideFlag = demon->sideFlag;
        if (const auto* shadows = dynamic_cast<const Actions::ShadowProjectiles*>(made.get()))
            firing = shadows->strikePending;
        if (const auto* fireball = dynamic_cast<const Actions::Fireball*>(made.get())) baseRadius = fireball->visualValue;
        char id[8];
        std::snprintf(id, sizeof id, "%04x", made->typeId);
        // The class is the table's text, while the type is read from the action that was made.
        std::cout << "class=" << row->className << " type=" << id << " animation_kind=" << Value(animationKind)
                  << " collision_flags=" << Value(collisionFlags) << " main_hand=" << Value(mainHand)
                  << " side_flag=" << Value(sideFlag) << " firing=" << Value(firing)
                  << " base_radius=" << Value(baseRadius) << '\n';
    }
    return 0;
}

}  // namespace DkrAction
