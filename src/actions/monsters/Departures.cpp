// Dancing and escaping through a portal.
#include "actions/monsters/Departures.h"

#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"

namespace Actions {

Dance::Dance(Game::Actor& actor_, Skill* skill_) : EndsOnSecondUpdate(&actor_, skill_, NameId16("Dance")) {}

void Dance::Begin() { actor->PlayAnimationKind(MonsterKind::Dance, 1.0f, 0); }

bool Dance::CanStart() { return Action::CanStart() && (sequenceId & NonAuthoritativeSequence) != 0; }

PortalEscape::PortalEscape(Game::Actor& actor_, Skill* skill_)
    : Action(&actor_, skill_, NameId16("PortalEscape"))
{
}

void PortalEscape::Begin()
{
    const Utility::Point own = actor->Body().Position();
    if (target != nullptr && !(targetPoint == own))
        actor->Body().SetRotation(Game::ReduceRotation(Game::FacingAngle(own, targetPoint)));
    actor->PlayAnimationKind(MonsterKind::SpellBuff, 1.0f, 0);
}

void PortalEscape::OnAnimationComplete()
{
    Game::GameObject* own = components != nullptr ? components->object : nullptr;
    if (own == nullptr || own->PendingRemoval()) return;
    // The actor calling in here, and this action, belong to the object: destroying it
    // now would pull them away under the call. Held as if in a walk of the world, the
    // removal waits for the world's own sweep of removed objects.
    Game::WorldObjectManager::Iteration held(own->GetWorld().GetObjectManager());
    own->RequestRemoval();
}

void AppendDepartureRegistrations(std::vector<ActionRegistration>& rows)
{
    const ActionRegistration departures[] = {
        {"Dance", 0, "Dance", &MakeAction<Dance>},
        {"PortalEscape", 0, "PortalEscape", &MakeAction<PortalEscape>},
    };
    rows.insert(rows.end(), std::begin(departures), std::end(departures));
}

}  // namespace Actions
