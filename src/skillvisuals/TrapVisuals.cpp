// The bear trap and dance watchers.
#include "skillvisuals/TrapVisuals.h"

#include "actions/ChildActions.h"
#include "objects/Actor.h"
#include "objects/Buff.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/SkillVisualRegistration.h"

#include <climits>

namespace Skills {

// The trap is remembered by id and looked up on each call, so one that has left the world yields
// null instead of a stale pointer. Id 0 means no trap was spawned, and a trap pending removal
// counts as gone.
Game::GameObject* ClientTrapBeartrap::Trap() const
{
    if (trapId == 0 || actor == nullptr || actor->Components().object == nullptr) return nullptr;
    Game::GameObject* trap = actor->Components().object->GetWorld().GetObjectManager().Find(trapId);
    return trap != nullptr && !trap->PendingRemoval() ? trap : nullptr;
}

Game::AnimationController* ClientTrapBeartrap::TrapController() const
{
    Game::GameObject* trap = Trap();
    return trap != nullptr ? ShownController(*trap) : nullptr;
}

// Only the copy made by StartWatch has registered set, and only its listener can set held, so
// destroying the original action undoes nothing here. A trap already gone gives a null controller
// and its steps are skipped.
ClientTrapBeartrap::~ClientTrapBeartrap()
{
    Game::AnimationController* controller = TrapController();
    if (held && controller != nullptr) {
        // The trap plays on from its contact frame.
        controller->RestoreSpeed();
        held = false;
    }
    if (registered) {
        if (target != nullptr)
            if (Game::Life* life = Game::GetLifeComponent(*target)) life->RemoveListener(this);
        if (controller != nullptr) controller->RemoveListener(&trapListener_);
    }
}

void ClientTrapBeartrap::DoBegin()
{
    BeginCast();
    Game::GameObject& trap = SpawnPlaying(*this, 91, "release");
    trapId = trap.Id();
    Game::Positioned& own = Game::PlaceOf(CasterOf(*this));
    if (target != nullptr)
        own.MoveTo(Game::PlaceOf(*target).Position(), INT32_MAX, 60.0f, 0, Game::BlocksUnlessTeamPasses(own));
    // The position is read after MoveTo, so the trap is placed from the caster's updated position.
    // Without a target the caster has not moved and the trap appears where it stands.
    PlaceAtWorldPoint(trap, own.Position());
    if (target == nullptr) return;
    Game::Life* life = Game::GetLifeComponent(*target);
    // A target with no life left gets the trap effect but no watcher.
    if (life != nullptr && life->LifeOf().Current() > 0) StartWatch(*target);
}

// The watcher is a second action owned by the actor's background list. Moving the unique_ptr does
// not move the object, so the reference stays usable for adding the listeners, which must be the
// copy's own because its destructor removes them.
ClientTrapBeartrap& ClientTrapBeartrap::StartWatch(Game::GameObject& victim)
{
    auto made = std::make_unique<ClientTrapBeartrap>(*actor, skill.get());
    ClientTrapBeartrap& copy = *made;
    copy.CopyRepeatingFrom(*this);
    // Must be set before TrapController is called on the copy, which would otherwise see id 0 and
    // return null.
    copy.trapId = trapId;
    copy.childIndex = static_cast<uint8_t>(childIndex + 1);
    copy.isChild = 1;
    actor->AddBackgroundAction(std::move(made));
    if (Game::AnimationController* controller = copy.TrapController()) controller->AddListener(&copy.trapListener_);
    if (Game::Life* life = Game::GetLifeComponent(victim)) life->AddListener(&copy);
    copy.registered = true;
    return copy;
}

void ClientTrapBeartrap::OnTrapEvent(const Game::AnimationEventBase& event)
{
    if (event.kind != 0 || static_cast<const Game::AnimationEvent&>(event).id != ContactEventId) return;
    if (Game::AnimationController* controller = TrapController()) {
        controller->Pause();
        // Tells the destructor that the trap is paused and needs its speed restored.
        held = true;
    }
}

// Only marks the end; Update removes the watcher later, outside the Life's notification.
void ClientTrapBeartrap::OnDeath(Game::Life&, uint32_t) { ended = true; }

void ClientTrapBeartrap::OnBuffRemoved(Game::Life&, const Game::BuffEntry& entry)
{
    if (!entry.buff || !entry.buff->definition) return;
    // Matching value3 to the sequence id keeps the watcher alive when a different bear trap's
    // debuff leaves the same victim.
    if (entry.buff->definition->Id == L"beartrap_debuff" && entry.buff->value3 == sequenceId) ended = true;
}

void ClientTrapBeartrap::Update(float elapsed)
{
    if (!isChild) {
        TrapBeartrap::Update(elapsed);
        return;
    }
    // The removal can destroy this object, so nothing may touch its members afterwards.
    if (ended) actor->RemoveBackgroundAction(*this);
}

ClientDance::~ClientDance()
{
    // A caster on its way out takes its components and their listeners along.
    Game::GameObject* caster = actor != nullptr ? actor->Components().object : nullptr;
    if (caster == nullptr || caster->PendingRemoval()) return;
    if (registeredWithAnimated)
        if (Game::Animated* animated = Game::GetAnimatedComponent(*caster)) animated->RemoveListener(this);
    StopHearingController();
}

// Clearing the pointer makes a second call harmless: a detach followed by the destructor removes
// the listener once.
void ClientDance::StopHearingController()
{
    if (controller_ != nullptr) controller_->RemoveListener(&startListener_);
    controller_ = nullptr;
}

void ClientDance::Begin()
{
    Dance::Begin();
    auto copy = std::make_unique<ClientDance>(*actor, skill.get());
    // The copy never runs Begin itself, so it does not start another watcher; the state it needs
    // from this action is set by hand.
    copy->sequenceId = sequenceId;
    copy->updatedOnce = updatedOnce;
    ClientDance& watching = *copy;
    actor->AddBackgroundAction(std::move(copy));
    StartDanceWatch(watching);
}

// Each registration is recorded on the copy only when it succeeds, so its destructor undoes
// exactly what was done. The controller is held as a raw pointer, which is why the copy also
// listens for the animated object being detached.
void ClientDance::StartDanceWatch(ClientDance& copy)
{
    Game::GameObject& caster = CasterOf(*this);
    if (Game::Animated* animated = Game::GetAnimatedComponent(caster)) {
        animated->AddListener(&copy);
        copy.registeredWithAnimated = true;
    }
    if (Game::AnimationController* controller = ShownController(caster)) {
        controller->AddListener(&copy.startListener_);
        copy.controller_ = controller;
    }
    copy.childIndex = 1;
    copy.isChild = 1;
}

void ClientDance::OnAnimatedObjectDetached(Game::Animated&)
{
    // Only the old object's controller was heard; the new one is left alone.
    StopHearingController();
    ended = true;
}

void ClientDance::Update(float elapsed)
{
    if (!isChild) {
        Dance::Update(elapsed);
        return;
    }
    // As with the bear trap, the callback only sets the flag and the watcher leaves the list here,
    // as its last step.
    if (ended) actor->RemoveBackgroundAction(*this);
}

}  // namespace Skills
