// Interaction, thrown and town portal actions.
#include "actions/monsters/ObjectActions.h"

#include "actions/NameIds.h"
#include "actions/ActionFactories.h"
#include "actions/ActionRegistration.h"
#include "actions/RepeatingAction.h"
#include "actions/monsters/MonsterAnimations.h"
#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/Chest.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/types/ComponentLookup.h"

#include <cmath>
#include <stdexcept>

namespace Actions {

namespace {

// Runs three actions that end by telling the actor to complete, each on a different trigger. An
// interaction completes inside Begin unless a chest must be stomped, in which case the contact
// event interacts and the end of the animation completes. A throw matches its movement to the
// landing event of the clip it has just started, so the animation must start before the speed is
// worked out. A portal cast ends on the actor's signal or the end of its animation, and must leave
// the signal list when destroyed.
const Game::Chest* ChestOf(const Game::GameObject* object)
{
    return object ? Game::FindComponentAs<Game::Chest>(*object, Game::ChestComponentType::ComponentName) : nullptr;
}

}  // namespace

Interaction::Interaction(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("Interaction")) {}

void Interaction::Begin()
{
    FaceTarget();
    const Game::Chest* chest = ChestOf(target);
    // Returning early leaves the interaction to the contact event; falling through as well would
    // interact twice and complete before the stomp had played.
    if (chest != nullptr && chest->Type().stompable) {
        actor->PlayAnimationKind(MonsterKind::Stomp, 1.0f, 0);
        return;
    }
    OnInteract();
    actor->CompleteAction();
}

bool Interaction::CanStart()
{
    if (!Action::CanStart() || target == nullptr) return false;
    const Game::Chest* chest = ChestOf(target);
    // A target that is not a chest gives null here and passes; only an open chest is refused.
    return chest == nullptr || !chest->IsOpen();
}

void Interaction::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::Contact) OnInteract();
}

void Interaction::OnAnimationComplete() { actor->CompleteAction(); }

uint32_t Interaction::GetMaximumDistance() const
{
    if (target == nullptr) return 0;
    return static_cast<uint32_t>(static_cast<Game::Positioned&>(target->GetPositioned()).SizeLessOne());
}

float ThrownLandingSeconds(float duration, float eventTime, uint32_t lengthMs)
{
    // The event's share of the clip is applied to the flight: an event at 0.4 s of a 1000 ms clip
    // in a 0.875 s flight lands after 0.35 s. A length of 0 divides by zero and gives infinity or
    // NaN, which Begin handles.
    return duration * eventTime / (static_cast<float>(lengthMs) * 0.001f);
}

BeThrown::BeThrown(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("BeThrown")) {}

void BeThrown::Begin()
{
    // Forgotten before the start, so the clip read below is not one left from an earlier
    // animation.
    actor->Body().ForgetCurrentClip();
    actor->StartAnimationKind(MonsterKind::LeapSlam, FlightSeconds, 0);
    const Game::AnimationInfo* clip = actor->Body().CurrentClipInfo();
    const Game::AnimationEvent* landing = nullptr;
    if (clip != nullptr)
        for (const Game::AnimationEvent& event : clip->events)
            if (event.id == EventId::HitGround) {
                landing = &event;
                break;
            }
    // A missing clip also ends here, since no event was found, so the clip can be dereferenced on
    // the next line.
    if (landing == nullptr) throw std::runtime_error("No hit event in thrown");
    const float landingSeconds = ThrownLandingSeconds(FlightSeconds, landing->time, clip->length);

    const Utility::Point p = actor->Body().Position();
    if (p == targetPoint || components == nullptr || components->object == nullptr) return;
    auto& place = static_cast<Game::Positioned&>(components->object->GetPositioned());
    // A landing at the clip's first moment (or a clip of no length) lands at once.
    if (!(landingSeconds > 0.0f) || !std::isfinite(landingSeconds)) {
        place.PlaceAt(targetPoint, Game::CentredDrawnPosition(targetPoint));
        return;
    }
    // Subtracted as doubles because the difference of two far-apart integer coordinates could
    // overflow.
    const double dx = double(targetPoint.x) - p.x, dy = double(targetPoint.y) - p.y;
    const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // Speed is distance over landing time: an offset of (42, 56) is 70 units, and over 0.35 s that
    // gives 200 units per second.
    place.MoveTo(targetPoint, Game::NoHeight, distance / landingSeconds, 1,
                 [](const Game::Positioned&) { return false; });
}

void BeThrown::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::HitGround) actor->CompleteAction();
}

void BeThrown::OnAnimationComplete() { actor->CompleteAction(); }

TownPortal::TownPortal(Game::Actor& actor_, Skill* skill_) : Action(&actor_, skill_, NameId16("TownPortal")) {}

TownPortal::~TownPortal()
{
    // Tests the listened actor, not the action's own, so an action that never began removes
    // nothing. Left in the list, the handler would be called on a destroyed object.
    if (listened != nullptr) listened->signalEvent.Remove(this, &TownPortal::OnSignal);
    listened = nullptr;
}

void TownPortal::Begin()
{
    listened = actor;
    actor->StartAnimationKind(MonsterKind::SpellAreaOfEffect, CastSeconds, sequenceId);
    actor->signalEvent.Add(this, &TownPortal::OnSignal);
}

void TownPortal::OnSignal() { actor->CompleteAction(); }

void TownPortal::OnAnimationComplete() { actor->CompleteAction(); }

void AppendObjectActionRegistrations(std::vector<ActionRegistration>& rows)
{
    rows.push_back({"BeThrown", 0, "BeThrown", &MakeAction<BeThrown>});
    rows.push_back({"Interaction", 0, "Interaction", &MakeAction<Interaction>});
    rows.push_back({"TownPortal", 0, "TownPortal", &MakeAction<TownPortal>});
}

}  // namespace Actions
