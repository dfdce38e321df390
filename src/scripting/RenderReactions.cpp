// Render's reactions: the looks of buffs, what a dealt hit shows on its target, and
// the arrows stuck in the object.
#include "scripting/Render.h"

#include "animation/ClientAnimationController.h"
#include "animation/ParticleEffect.h"
#include "animation/ParticleEffects.h"
#include "animation/SoundEvents.h"
#include "audio/SoundResources.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/Chest.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/Stats.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "renderer/Scene.h"
#include "scripting/VisualResources.h"

#include <stdexcept>

namespace Game {

namespace {

// Stats the hit reaction reads of the attacker.
constexpr uint32_t KnockbackStat = 410;
constexpr uint32_t GoreStat = 1089;
// The impact point of a hit without one sits this far above the target's feet.
constexpr float ImpactHeight = 150.0f;
// A critical hit by a player shakes the camera.
constexpr float CriticalShakeFrequency = 35.0f, CriticalShakeAmplitude = 12.0f, CriticalShakeSeconds = 0.2f;

void PlayGroup(Animation::SoundEvents* sounds, std::wstring_view group)
{
    if (sounds == nullptr || group.empty()) return;
    Animation::PlayClassifiedSound(*sounds, Audio::GetSoundGroup(std::wstring(group), Resource::GetDefaultResourceManager()),
                                   1);
}

}  // namespace

AnimatedObject* Render::ShownObject() const
{
    return animated_ != nullptr ? animated_->GetAnimatedObject() : nullptr;
}

AttachedAnimatedObject* Render::ShownAttachments() const
{
    AnimatedObject* shown = ShownObject();
    if (shown == nullptr) return nullptr;
    return FindComponentAs<AttachedAnimatedObject>(*shown, AttachedAnimatedObjectType::ComponentName);
}

void Render::OnBuffAdded(Life&, const BuffEntry& entry)
{
    buffs_.OnAdded(entry, ShownObject());
}

void Render::OnBuffRemoved(Life&, const BuffEntry& entry)
{
    buffs_.OnRemoved(entry, ShownObject());
}

void Render::OnBuffReplaced(Life&, const BuffEntry& entry)
{
    buffs_.OnReplaced(entry, ShownObject());
}

void Render::SpawnAtHitBone(int32_t bone, Animation::ParticleEffects* effects,
                            const Resource::Handle<Animation::ParticleEffect>& effect,
                            const Platform::D3DXVECTOR3& point)
{
    if (bone == -1 || effects == nullptr || !effect) return;
    effects->SpawnAtBone(bone, effect, point);
}

void Render::OnHitDealt(const HitRecord* record, const Stats::StatLookup* statSource, const HitImpact* impact)
{
    if (record == nullptr) return;
    const std::optional<HitDetails> hit = ReadHitDetails(*record);
    if (!hit) return;
    GameObject& attacker = Object();
    GameObject* target = attacker.GetWorld().GetObjectManager().Find(hit->target);
    if (target == nullptr || target->PendingRemoval() || attacker.PendingRemoval()) return;
    if (FindComponentAs<Chest>(*target, ChestComponentType::ComponentName) != nullptr) return;
    Life* life = GetLifeComponent(*target);
    Actor* actor = FindComponentAs<Actor>(*target, ActorType::ComponentName);
    Animated* animated = GetAnimatedComponent(*target);
    if (life == nullptr || actor == nullptr || animated == nullptr) return;

    actor->hitReceivedEvent.Invoke(record);
    const auto* attackerStats = FindComponentAs<StatsComponent>(attacker, StatsType::ComponentName);
    const bool gore = attackerStats != nullptr && attackerStats->GetStat(GoreStat) != 0;
    const HitTargetState state{life->LifeOf().Maximum(), life->EnergyShield().Maximum(), life->EnergyShield().Current(),
                               actor->Type().bloodType ? actor->Type().bloodType.Get() : nullptr};
    const HitReaction reaction = PlanHitReaction(*hit, state, gore);
    const bool self = target == &attacker;

    if (reaction.stunned) {
        if (self && statSource != nullptr) throw std::runtime_error("Actor is trying to stun itself.");
        if (reaction.interrupt) actor->Interrupt(reaction.stunSeconds, ActorKind::TakeHit);
    }
    if (reaction.notifyingStun) actor->InterruptNotifying(reaction.stunSeconds, &attacker);
    if (reaction.knockback) {
        if (self) throw std::runtime_error("Actor is trying to knockback itself.");
        const Stats::StatLookup* source = statSource != nullptr         ? statSource
                                          : attackerStats != nullptr    ? &attackerStats->Lookup()
                                                                        : nullptr;
        const float push = source != nullptr ? static_cast<float>(source->GetStat(KnockbackStat)) : 0.0f;
        const Positioned* from = GetPositioned();
        actor->KnockBack(from != nullptr ? from->Position() : Utility::Point{}, (push * 0.01f + 1.0f) * 4.0f);
    }

    AnimatedObject* shown = animated->GetAnimatedObject();
    if (shown == nullptr) return;
    const HitBone at = impact != nullptr ? FindHitBone(*target, {impact->x, impact->y, impact->z}) : FindHitBone(*target);
    const int32_t bone = at.bone;
    const Platform::D3DXVECTOR3 point = at.point;
    Animation::ParticleEffects* effects = at.effects;
    auto* sounds = FindComponentAs<Animation::SoundEvents>(*shown, Animation::SoundEventsType::ComponentName);
    // Particle files are loaded only when there is somewhere to show them.
    const auto spawn = [&](std::wstring_view file) {
        if (bone != -1 && effects != nullptr && !file.empty())
            SpawnAtHitBone(bone, effects, Animation::GetParticleEffect(std::wstring(file)), point);
    };

    spawn(reaction.blood);
    if (reaction.impactSound && sounds != nullptr) {
        auto& key = sounds->Classification();
        if (actor_ != nullptr) key[static_cast<size_t>(Audio::SoundCategory::WeaponKind)] = actor_->MainHandValue() - 1;
        key[static_cast<size_t>(Audio::SoundCategory::HitResult)] = 0;
        PlayGroup(sounds, HitSoundGroupName(HitSoundGroup::WeaponImpact));
    }
    if (reaction.goreSound) PlayGroup(sounds, HitSoundGroupName(HitSoundGroup::ExtraGore));
    if (reaction.weaponHitEffect >= 0)
        SpawnAtHitBone(bone, effects, reaction.weaponHitEffect == 0 ? mainHandHit_ : offHandHit_, point);
    if (reaction.physicalParticle) spawn(PhysicalHitParticle);
    if (reaction.critical) {
        spawn(reaction.criticalParticle);
        const Animation::AnimatedRender* own = ShownRender();
        if (GetPlayerComponent(attacker) != nullptr && own != nullptr &&
            own->InScene() && own->GetScene()->GetCamera() != nullptr) {
            const Platform::D3DXVECTOR3 down{0.0f, -1.0f, 0.0f};
            Platform::D3DXVECTOR3 direction;
            Platform::D3DXVec3TransformNormal(&direction, &down, &own->GetWorldTransform());
            own->GetScene()->GetCamera()->AddScreenShake(CriticalShakeFrequency, CriticalShakeAmplitude,
                                                         CriticalShakeSeconds, direction, point.x, point.y, true, false);
        }
        PlayGroup(sounds, reaction.criticalSound);
    }
    for (const HitReaction::Element& element : reaction.elements) {
        spawn(element.particle);
        PlayGroup(sounds, element.sound);
    }
}

Platform::D3DXVECTOR3 HitPointOf(const GameObject& object)
{
    const auto* positioned = FindComponentAs<Positioned>(object, PositionedType::ComponentName);
    if (positioned == nullptr) return {0.0f, 0.0f, 0.0f};
    const Utility::PointF at = positioned->Drawn();
    return {at.x, at.y, positioned->GetZ() - ImpactHeight};
}

HitBone FindHitBone(const GameObject& target) { return FindHitBone(target, HitPointOf(target)); }

HitBone FindHitBone(const GameObject& target, const Platform::D3DXVECTOR3& from)
{
    HitBone found;
    found.point = from;
    const Animated* animated = GetAnimatedComponent(target);
    AnimatedObject* shown = animated != nullptr ? animated->GetAnimatedObject() : nullptr;
    if (shown == nullptr) return found;
    if (auto* particles =
            FindComponentAs<Animation::ParticleEffectsComponent>(*shown, Animation::ComponentNames::ParticleEffects))
        found.effects = &particles->Effects();
    const auto* render = FindComponentAs<Animation::AnimatedRender>(*shown, Animation::ComponentNames::AnimatedRender);
    const auto* skeleton = Animation::GetClientAnimationControllerComponent(shown);
    if (skeleton != nullptr && render != nullptr)
        found.bone = skeleton->FindNearestBone(found.point, render->GetWorldTransform());
    return found;
}

void SpawnHitParticleAtNearestBone(const GameObject& target, const std::wstring& path)
{
    SpawnHitParticleAtNearestBone(target, path, HitPointOf(target));
}

void SpawnHitParticleAtNearestBone(const GameObject& target, const std::wstring& path,
                                   const Platform::D3DXVECTOR3& from)
{
    const HitBone at = FindHitBone(target, from);
    if (at.bone == -1 || at.effects == nullptr) return;
    Render::SpawnAtHitBone(at.bone, at.effects, Animation::GetParticleEffect(path), at.point);
}

void Render::AttachArrow(const std::shared_ptr<AnimatedObject>& arrow)
{
    if (!arrow || !type_->allowAttachedArrows || scaleX != 1.0f) return;
    AnimatedObject* shown = ShownObject();
    const Animation::ClientAnimationController* skeleton = Animation::GetClientAnimationControllerComponent(shown);
    AttachedAnimatedObject* attachments = ShownAttachments();
    if (skeleton == nullptr || attachments == nullptr) return;
    Platform::D3DXMATRIX arrowWorld;
    Platform::D3DXMatrixIdentity(&arrowWorld);
    if (const auto* render = FindComponentAs<Animation::AnimatedRender>(*arrow, Animation::ComponentNames::AnimatedRender))
        arrowWorld = render->GetWorldTransform();
    const Platform::D3DXVECTOR3 at{arrowWorld.m[3][0], arrowWorld.m[3][1], arrowWorld.m[3][2]};
    const int32_t bone = skeleton->FindNearestBone(at, world_);
    if (bone == -1) return;
    const Platform::D3DXMATRIX local =
        ArrowLocalTransform(arrowWorld, skeleton->GetBoneTransform(static_cast<uint32_t>(bone)), world_);
    arrows_.Attach(*attachments, arrow, bone, local);
}

void Render::DetachMatchingArrows(const ObjectType& type)
{
    arrows_.DetachMatching(ShownAttachments(), &type);
}

void Render::DetachAllArrows()
{
    arrows_.DetachMatching(ShownAttachments(), nullptr);
}

}  // namespace Game
