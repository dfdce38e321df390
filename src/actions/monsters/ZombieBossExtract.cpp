// ZombieBossExtract.
#include "actions/monsters/ZombieBossExtract.h"

#include "actions/NameIds.h"
#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/RepeatingAction.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"

namespace Actions {

// The skill is accepted for the common constructor form and dropped: the base gets null. Begin
// plays the throw, a contact event reaches OnContact, and the end of the animation sets the stance
// and completes the action.
ZombieBossExtract::ZombieBossExtract(Game::Actor& actor_, Skill*)
    : Action(&actor_, nullptr, NameId16("ZombieBossExtract"))
{
}

void ZombieBossExtract::Begin() { actor->PlayAnimationKind(ThrowKind, 1.0f, 0); }

void ZombieBossExtract::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::Contact) OnContact();
}

void ZombieBossExtract::OnAnimationComplete()
{
    // An unknown stance or the current one changes nothing.
    actor->SetStanceByName(L"WithSword");
    // Comes after the stance change, so that whatever follows this action finds the new stance.
    actor->CompleteAction();
}

void AppendMonsterActionRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"ZombieBossExtract", 0, "ZombieBossExtract", &MakeAction<ZombieBossExtract>});
}

}  // namespace Actions
