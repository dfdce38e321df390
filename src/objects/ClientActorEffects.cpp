// What plays along with the client actor's animations: the item animation of the
// kind's equipment slot and the kind's effect, and the detached effects of the current
// action, removed when the action is cut off and let go when it ends.
#include "objects/ActorAnimationFile.h"
#include "objects/ActorStances.h"
#include "objects/Animated.h"
#include "objects/AnimationController.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/ClientActor.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"

#include <algorithm>
#include <exception>

namespace Game {

// Starting an animation on the client actor also starts what accompanies it. PlayAnimation lets
// the base play the body's clip, then uses the record of the stance and kind to play the item's
// clip and to attach or spawn an effect. A detached effect spawned during an action is kept by id
// in effects_, with OnEffectDestroyed subscribed to its destruction. Cancelling the action
// requests removal of the listed effects, while its end or the actor's destructor only drops the
// list and the subscriptions. Items are reached through the getter held here, which is null until
// one is installed.
EquipmentVisualGetter& InstalledEquipmentVisualGetter()
{
    static EquipmentVisualGetter getter = nullptr;
    return getter;
}

namespace {

AnimationController* ControllerOf(const AnimatedObject& object)
{
    return FindComponentAs<AnimationController>(object, AnimationControllerType::ComponentName);
}

}  // namespace

ClientActor::~ClientActor()
{
    // A tracked effect can outlive the actor; without this its destroyedEvent would later call
    // into a destroyed object.
    ForgetEffects();
}

bool ClientActor::PlayingKind(uint32_t kind) const
{
    const ActorStances* stances = Type().stances.get();
    if (!stances || Stance() >= stances->StanceCount() || !Body().HasController()) return false;
    // A kind can have several clips in a stance, so any of them playing counts as the kind
    // playing.
    const std::vector<int32_t>& clips = stances->Clips(Stance(), kind);
    return std::ranges::find(clips, Body().CurrentClip()) != clips.end();
}

void ClientActor::PlayAnimation(uint32_t kind, float speed, uint32_t position)
{
    // Asked before the base call, which may already change the current clip. Idle or Run requested
    // again while playing keeps its item animation and effect running instead of starting them
    // afresh.
    const bool kept = (kind == ActorKind::Idle || kind == ActorKind::Run) && PlayingKind(kind);
    ObjectBoundActor::PlayAnimation(kind, speed, position);
    if (kept) return;
    const StanceAnimation* record = StanceKindRecord(Type().stances.get(), Stance(), kind);
    if (record == nullptr) return;
    if (record->itemAnimationSlot >= 0 && record->itemAnimationSlot < NoItemAnimationSlot)
        PlayItemAnimation(static_cast<uint32_t>(record->itemAnimationSlot), speed);
    if (!record->effectType) return;
    // The file makes the effect list as long as the clip list; a position past it
    // (a revival list shorter than the death list) starts no effect.
    if (position >= record->effectAnimationIndices.size()) return;
    // The effect list runs parallel to the clips: position 1 takes entry 1, and with two entries
    // position 2 has already returned above.
    const int32_t animation = record->effectAnimationIndices[position];

    GameObject& object = *Components().object;
    if (!record->effectDetached) {
        const Animated* animated = GetAnimatedComponent(object);
        AnimatedObject* shown = animated ? animated->GetAnimatedObject() : nullptr;
        auto* attached = shown ? FindComponentAs<AttachedAnimatedObject>(*shown, AttachedAnimatedObjectType::ComponentName)
                               : nullptr;
        if (attached != nullptr) attached->AttachControlled(record->effectType, animation, speed);
        return;
    }
    GameObject* effect = SpawnDetachedEffect(record->effectType, animation, speed);
    // Without a current action there is nothing to cut the effect off, so it stays untracked and
    // plays on by itself.
    if (effect == nullptr || CurrentAction() == nullptr) return;
    effects_.push_back(effect->Id());
    effect->destroyedEvent.Add(this, &ClientActor::OnEffectDestroyed);
}

void ClientActor::PlayItemAnimation(uint32_t slot, float speed)
{
    const EquipmentVisualGetter getter = InstalledEquipmentVisualGetter();
    if (getter == nullptr) return;
    const std::shared_ptr<AnimatedObject> item = getter(*Components().object, slot);
    AnimationController* controller = item ? ControllerOf(*item) : nullptr;
    if (controller != nullptr) controller->Play(speed, false, 0);
}

// Null means that the effect type failed to load. An effect without an animated component or
// controller is still returned, placed but not playing.
GameObject* ClientActor::SpawnDetachedEffect(const AnimatedObjectTypeHandle& type, int32_t animation, float speed)
{
    GameObject& actorObject = *Components().object;
    GameObjectTypeHandle effectType;
    try {
        effectType = GetEffectObjectType(Resource::GetDefaultResourceManager());
    } catch (const std::exception&) {
        // Reported by the type's loader; the animation plays without its effect.
        return nullptr;
    }
    GameObject& effect = GameObject::CreateLocal(actorObject.GetWorld(), effectType);
    if (Animated* animated = GetAnimatedComponent(effect); animated != nullptr) {
        animated->SetAnimatedObject(type, false);
        AnimatedObject* shown = animated->GetAnimatedObject();
        if (AnimationController* controller = shown ? ControllerOf(*shown) : nullptr; controller != nullptr)
            controller->Play(speed, false, animation);
    }
    const auto* from = dynamic_cast<const Positioned*>(&actorObject.GetPositioned());
    auto* to = dynamic_cast<Positioned*>(&effect.GetPositioned());
    // The actor's place is copied once at the spawn; nothing here makes the effect follow it
    // afterwards.
    if (from != nullptr && to != nullptr) {
        to->SetRotation(ReduceRotation(from->Rotation()));
        to->SetPosition(from->Position(), 0, from->Drawn());
    }
    return &effect;
}

void ClientActor::OnActionCancelled()
{
    // Over a copy: a removal at once takes the effect out of the list.
    const std::vector<uint32_t> listed = effects_;
    for (const uint32_t id : listed) {
        GameObject* effect = manager_->Find(id);
        // Outside a manager walk this destroys the effect at once, and its destructor calls
        // OnEffectDestroyed, which erases the id. During a walk the effect is only flagged and its
        // id stays listed until it is destroyed or forgotten.
        if (effect != nullptr && !effect->PendingRemoval()) effect->RequestRemoval();
    }
}

void ClientActor::OnActionEnded()
{
    // No removal is requested, so the effects finish by themselves and a later cancel no longer
    // reaches them.
    ForgetEffects();
}

void ClientActor::OnEffectDestroyed(GameObject* effect)
{
    const auto found = std::ranges::find(effects_, effect->Id());
    if (found != effects_.end()) effects_.erase(found);
}

void ClientActor::ForgetEffects()
{
    for (const uint32_t id : effects_)
        if (GameObject* effect = manager_->Find(id); effect != nullptr)
            effect->destroyedEvent.Remove(this, &ClientActor::OnEffectDestroyed);
    effects_.clear();
}

}  // namespace Game
