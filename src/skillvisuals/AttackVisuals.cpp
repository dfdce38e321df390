// The melee attacks' effects.
#include "skillvisuals/AttackVisuals.h"

#include "actions/WieldedWeapons.h"
#include "app/Wrapping.h"
#include "actions/attacks/LeapSlam.h"
#include "animation/EffectPack.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/Chest.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"
#include "objects/Stats.h"
#include "objects/World.h"
#include "objects/types/ComponentLookup.h"
#include "animation/ClientAnimationController.h"
#include "scripting/Render.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/LightningVisuals.h"
#include "skillvisuals/ProjectileVisuals.h"
#include "skillvisuals/ShieldVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"

#include <cmath>

namespace Skills {

namespace {

// The object of that id in the action's world, awake or asleep; null when gone.
Game::GameObject* FindStruck(const Actions::Action& action, uint32_t id)
{
    // The lookup goes by id because a hit applied just before may have removed the object; one
    // already marked for removal counts as gone, so no effect is placed on it.
    Game::GameObject* object = CasterOf(action).GetWorld().GetObjectManager().Find(id);
    return object != nullptr && !object->PendingRemoval() ? object : nullptr;
}

Game::AnimationController* AnimationOf(Game::AnimatedObject& object)
{
    return Game::FindComponentAs<Game::AnimationController>(object, Game::AnimationControllerType::ComponentName);
}

// Whether the object is still there and still holds the attached one on its body.
bool Holds(const Game::GameObject* holder, const std::shared_ptr<Game::AnimatedObject>& held)
{
    // The null tests come first so that callers can pass a missing holder or an empty pointer; the
    // last test covers an attachment that something else has already taken off.
    if (holder == nullptr || holder->PendingRemoval() || held == nullptr) return false;
    const Game::AttachedAnimatedObject* attachments = CasterAttachmentsOf(*holder);
    return attachments != nullptr && attachments->IsAttached(held);
}

// Does nothing unless the holder still has the attachment, so the drop methods and destructors
// below can call it in any state, even twice.
void DetachFrom(const Game::GameObject* holder, const std::shared_ptr<Game::AnimatedObject>& held)
{
    if (Holds(holder, held)) CasterAttachmentsOf(*holder)->Detach(held);
}

}  // namespace

bool IsClosedChest(const Game::GameObject& object)
{
    // An object with no chest component gives false, and so does a chest that opens on damage, so
    // both still show the blow.
    const auto* chest = Game::FindComponentAs<Game::Chest>(object, Game::ChestComponentType::ComponentName);
    return chest != nullptr && !chest->Type().openOnDamage;
}

void ShowBlowEffect(const Actions::Action& action, Game::GameObject& target, uint32_t row, bool chestTest)
{
    if (chestTest && IsClosedChest(target)) return;
    PlaceAtWorldPoint(SpawnEffectObject(action, row), Game::PlaceOf(target).Position());
}

void ClientConversionStrike::OnHitTarget(Game::GameObject& target, const Game::AnimationEventBase& event)
{
    // The shared hit runs first because strikeLanded is read right after it; a landed blow still
    // shows nothing if the target is beyond the maximum distance at that moment.
    MeleeStrike::OnHitTarget(target, event);
    if (!strikeLanded || DistanceToTarget() > GetMaximumDistance()) return;
    PlaceAtWorldPoint(SpawnPlaying(*this, 53, "convhit"), Game::PlaceOf(target).Position());
}

void ClientPuncture::OnHitTarget(Game::GameObject& target, const Game::AnimationEventBase& event)
{
    MeleeStrike::OnHitTarget(target, event);
    PlaySoundGroupAtObject(target, PunctureImpactSound, 1);
}

void ClientCleave::OnHitTarget(const SwingHit& entry)
{
    // This override applies the hit itself and does not call the shared OnHitTarget, so ApplyHit
    // must stay here or the swing would deal nothing. The object is looked up after the hit, when
    // it may be gone.
    const bool landed = ApplyHit(entry.objectId);
    if (Game::GameObject* struck = landed ? FindStruck(*this, entry.objectId) : nullptr)
        ShowBlowEffect(*this, *struck, 125, true);
}

void ClientSweep::OnHitTarget(const SwingHit& entry)
{
    // Same order as the cleave: apply by id, then look the object up again, so that a target
    // removed by its own hit is skipped.
    const bool landed = ApplyHit(entry.objectId);
    if (Game::GameObject* struck = landed ? FindStruck(*this, entry.objectId) : nullptr)
        ShowBlowEffect(*this, *struck, 130, true);
}

void ClientBladeFlurry::HitEntry(const Entry& entry)
{
    const bool landed = ApplyHit(entry.objectId);
    if (Game::GameObject* struck = landed ? FindStruck(*this, entry.objectId) : nullptr)
        ShowBlowEffect(*this, *struck, 131, true);
}

ClientFlickerStrike::~ClientFlickerStrike()
{
    // The glide flag belongs to the world, not to this action, so it is cleared only if this
    // strike got as far as setting it; a strike that ended for want of a target leaves it as it
    // was.
    if (started && actor != nullptr && actor->Components().object != nullptr)
        actor->Components().object->GetWorld().cameraGlide = false;
}

void ClientFlickerStrike::Begin()
{
    if (target == nullptr) PickFlickerTarget();
    // Leaving before started is set is what keeps the destructor from touching the camera flag.
    if (target == nullptr) {
        OnActionComplete();
        return;
    }
    FlickerStrike::Begin();
    CasterOf(*this).GetWorld().cameraGlide = true;
    started = true;
}

void ClientFlickerStrike::OnHitTarget(Game::GameObject& target_, const Game::AnimationEventBase& event)
{
    FlickerStrike::OnHitTarget(target_, event);
    if (strikeLanded) ShowBlowEffect(*this, target_, 128, true);
}

void ClientFlickerStrike::TeleportToTarget()
{
    // The first flash must be placed before the shared teleport and the second after it: both use
    // the caster's place at the time of the call, so swapping the order would put both flashes at
    // one end of the jump.
    PlaceAtCaster(SpawnPlaying(*this, 12, "blinkstrike_out"), *this);
    FlickerStrike::TeleportToTarget();
    PlaceAtCaster(SpawnPlaying(*this, 12, "blinkstrike_in"), *this);
}

void ClientLeapSlam::Land()
{
    const bool other = Stat(LookVariantStat) == 1;
    const Game::GameObjectTypeHandle type = Actions::GetMiscObjectType(other ? 3 : 2);
    Game::GameObject& landing = Game::GameObject::CreateLocal(CasterOf(*this).GetWorld(), type);
    // The object is placed before the shared landing runs, so it stands where the caster is at
    // that moment; if it has no controller it is still shown, just without a clip.
    PlaceAtCaster(landing, *this);
    if (Game::AnimationController* controller = ShownController(landing))
        PlayNamedAnimation(*controller, other ? "animate" : "leapslamnova");
    LeapSlam::Land();
}

void ClientShieldCharge::PushAside(Game::Positioned& object)
{
    Game::GameObject& pushed = object.Object();
    // The caster's hit point picks the bone, so the burst appears on the side facing the charge.
    // It is spawned before the shared push, while the object still stands where it was met.
    Game::SpawnHitParticleAtNearestBone(pushed, ShieldChargePushParticle, Game::HitPointOf(CasterOf(*this)));
    PlaySoundGroupAtObject(pushed, ShieldChargePushSound, 1);
    ShieldCharge::PushAside(object);
}

void ClientShieldCharge::HitTargetOnContact()
{
    // The shared step applies the server's waiting hit when the target is within reach:
    // the hit landed when it left the actor's waiting hits.
    const size_t waiting = actor->PendingHits().size();
    ShieldCharge::HitTargetOnContact();
    // With 2 hits waiting before the shared step and 1 after, the hit was applied and row 129
    // shows; 2 before and 2 after means the target was out of reach and nothing shows.
    if (target != nullptr && actor->PendingHits().size() < waiting) ShowBlowEffect(*this, *target, 129, true);
}

ClientDeruruHook::~ClientDeruruHook()
{
    Game::GameObject* caster = actor != nullptr ? actor->Components().object : nullptr;
    // The stats component holds a plain pointer to this action, so it has to be unregistered
    // before the action is destroyed; otherwise the next stat change would call into freed memory.
    if (listeningToStats && caster != nullptr)
        if (Game::StatsComponent* stats = Game::GetStatsComponent(*caster)) stats->RemoveListener(this);
    listeningToStats = false;
    DropChain();
    DropPull();
}

Game::AnimationController* ClientDeruruHook::ChainController() const
{
    return chain != nullptr ? AnimationOf(*chain) : nullptr;
}

void ClientDeruruHook::DropChain()
{
    if (chain == nullptr) return;
    Game::GameObject* caster = actor != nullptr ? actor->Components().object : nullptr;
    DetachFrom(caster, chain);
    // Passing 0 hides no segments, which brings the whole body back. This happens even if the
    // chain was already detached by something else, but not on a caster that is being removed.
    if (caster != nullptr && !caster->PendingRemoval())
        if (Game::Render* render = Game::GetRenderComponent(*caster)) render->HideLastSegments(0);
    chain.reset();
}

void ClientDeruruHook::DropPull()
{
    // Looks for the pull on the current target; if that is gone or no longer holds it, only this
    // action's reference is dropped.
    DetachFrom(target, pull);
    pull.reset();
}

void ClientDeruruHook::Begin()
{
    DeruruHook::Begin();
    Game::GameObject& caster = CasterOf(*this);
    // A chain left from an earlier Begin is taken off first, or it would stay on the caster with
    // nothing left pointing to it.
    DropChain();
    chain = std::make_shared<Game::AnimatedObject>(Game::AsObjectType(Game::GetMiscAnimatedObjectType(ChainRow)));
    if (Game::AttachedAnimatedObject* attachments = CasterAttachmentsOf(caster))
        attachments->Attach(chain, -1, nullptr, false, 0);
    if (Game::AnimationController* controller = ChainController()) {
        // Each throw makes a new object with a new controller, so the slow factor last seen by
        // StatChanged has to be set on it again.
        controller->SetRate(chainSpeed);
        PlayNamedAnimation(*controller, "spellcast_chain_out", 1.0f / GetAttackDurationFactor());
    }
    // The first pose of the throw shows at once.
    if (Animation::ClientAnimationController* skeleton = Animation::GetClientAnimationControllerComponent(chain.get()))
        skeleton->Advance(0.0f);
    if (Game::Render* render = Game::GetRenderComponent(caster)) render->HideLastSegments(HiddenBodySegments);
    // Guards against registering twice when Begin runs again; the flag is set only once a stats
    // component was really found, so the destructor undoes exactly what was done here.
    if (!listeningToStats)
        if (Game::StatsComponent* stats = Game::GetStatsComponent(caster)) {
            stats->AddListener(this);
            listeningToStats = true;
        }
}

void ClientDeruruHook::StartPullIn()
{
    // The clip is switched before the shared pull starts, so times set through SetPullInTime from
    // then on apply to the pull-in clip and not to the throw.
    if (Game::AnimationController* controller = ChainController()) {
        controller->ForgetCurrent();
        PlayNamedAnimation(*controller, "spellcast_chain_in", 1.0f / GetAttackDurationFactor());
    }
    DeruruHook::StartPullIn();
}

void ClientDeruruHook::SetPullInTime(float seconds)
{
    DeruruHook::SetPullInTime(seconds);
    // A controller with no current clip (index -1) is left alone, since there is no clip whose
    // time could be set.
    if (Game::AnimationController* controller = ChainController(); controller != nullptr && controller->CurrentIndex() != -1)
        controller->SetTime(seconds);
}

void ClientDeruruHook::OnHookTarget(Game::GameObject& object)
{
    DeruruHook::OnHookTarget(object);
    // The target is read after the shared step, and the flash and the pull go by it rather than by
    // the object passed in; without a target neither is shown.
    if (target == nullptr) return;
    PlaceAtWorldPoint(SpawnEffectObject(*this, CaughtRow), Game::PlaceOf(*target).Position());
    DropPull();
    Game::AttachedAnimatedObject* attachments = CasterAttachmentsOf(*target);
    if (attachments == nullptr) return;
    pull = std::make_shared<Game::AnimatedObject>(Game::AsObjectType(Game::GetMiscAnimatedObjectType(PullRow)));
    attachments->Attach(pull, -1, nullptr, false, 0);
}

void ClientDeruruHook::OnHookBack()
{
    DeruruHook::OnHookBack();
    // This test also protects the dereference of pull below, because it fails for an empty
    // pointer.
    if (!Holds(target, pull)) return;
    if (Game::AnimationController* controller = AnimationOf(*pull)) PlayNamedAnimation(*controller, "playerpull_end");
}

void ClientDeruruHook::StatChanged(const Stats::StatLookup& source, Stats::StatId statId)
{
    if (statId != static_cast<Stats::StatId>(SlowStat)) return;
    // The factor is stored even when no chain is out, so that the next throw starts at the right
    // speed.
    chainSpeed = SlowFactor(source.GetStat(statId));
    if (Game::AnimationController* controller = ChainController()) {
        controller->SetRate(chainSpeed);
        controller->NotifySpeedRestored();
    }
}

Utility::Point LightningFlashPoint(Utility::Point caster, Utility::Point aim)
{
    // Widening to 64 bits before subtracting keeps points at opposite ends of the int32 range from
    // overflowing.
    const double dx = static_cast<double>(int64_t{aim.x} - caster.x);
    const double dy = static_cast<double>(int64_t{aim.y} - caster.y);
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) return caster;
    // From (100, 100) towards (103, 104) the length is 5, so the offsets 4.8 and 6.4 are cut to 4
    // and 6 and the flash stands at (104, 106). The distance stays about 8 even when the aim is
    // nearer than that.
    return {Utility::WrappingAdd(caster.x, static_cast<int32_t>(dx * 8.0 / length)),
            Utility::WrappingAdd(caster.y, static_cast<int32_t>(dy * 8.0 / length))};
}

ClientLightningStrike::~ClientLightningStrike() { DropBlade(); }

void ClientLightningStrike::DropBlade()
{
    // A non-null weapon means the blade's pack is on it, so the destructor's call after a normal
    // contact does nothing.
    if (weapon == nullptr) return;
    if (Animation::EffectPack* pack = Animation::GetEffectPackComponent(*weapon))
        Animation::EffectPack::Remove(*pack, Animation::GetEffectPack(LightningBladePack));
    weapon.reset();
}

void ClientLightningStrike::Begin()
{
    LightningStrike::Begin();
    const Game::Render* render = Game::GetRenderComponent(CasterOf(*this));
    // The shared pointer keeps this very weapon, so the pack comes off the item it was put on even
    // if the caster's equipment changes before the contact.
    weapon = render != nullptr ? Game::SharedRefList::At(render->Equipment(), mainHand ? 0 : 1) : nullptr;
    if (weapon == nullptr) return;
    if (Animation::EffectPack* pack = Animation::GetEffectPackComponent(*weapon))
        Animation::EffectPack::Apply(*pack, Animation::GetEffectPack(LightningBladePack));
    else
        weapon.reset();
}

void ClientLightningStrike::OnContact(const Game::AnimationEventBase& event)
{
    LightningStrike::OnContact(event);
    PlaceAtWorldPoint(SpawnEffectObject(*this, 78),
                      LightningFlashPoint(Game::PlaceOf(CasterOf(*this)).Position(), targetPoint));
    DropBlade();
}

std::unique_ptr<Actions::StrikeProjectile> ClientLightningStrike::CreateStrikeProjectile()
{
    auto slash = std::make_unique<ClientLightningSlash>(*actor, skill.get(), mainHand, strikeLanded ? 1 : 0, target);
    slash->SetTargetObject(target);
    return slash;
}

uint32_t ClientGlacialHammer::HammerRow(uint32_t mainHandKind)
{
    return mainHandKind == 15 ? 18 : mainHandKind == 18 ? 17 : 16;
}

ClientGlacialHammer::~ClientGlacialHammer() { DetachHammer(); }

Game::AnimationController* ClientGlacialHammer::HammerController() const
{
    return hammer != nullptr ? AnimationOf(*hammer) : nullptr;
}

void ClientGlacialHammer::DetachHammer()
{
    if (hammer == nullptr) return;
    // The listener goes before the reference: if anything else still holds the hammer, its
    // controller would otherwise keep calling an action that may be destroyed.
    if (Game::AnimationController* controller = HammerController()) controller->RemoveListener(this);
    DetachFrom(actor != nullptr ? actor->Components().object : nullptr, hammer);
    hammer.reset();
}

void ClientGlacialHammer::Begin()
{
    MeleeStrike::Begin();
    // The hammer is made for each swing, so that a factory call never loads art.
    DetachHammer();
    const uint32_t row = HammerRow(Actions::GetWieldedWeaponKinds(skill.get(), *actor).first);
    hammer = std::make_shared<Game::AnimatedObject>(Game::AsObjectType(Game::GetMiscAnimatedObjectType(row)));
    if (Game::AnimationController* controller = HammerController()) controller->AddListener(this);
    windUp = finished = false;
    missCountdown = 0.0f;
    Game::AttachedAnimatedObject* attachments = CasterAttachmentsOf(CasterOf(*this));
    if (attachments == nullptr) return;
    // Stays -1 when the caster shows no skeleton to search; the hammer is then attached without a
    // named bone.
    int32_t bone = -1;
    if (const auto* skeleton = Animation::GetClientAnimationControllerComponent(ShownAnimated(CasterOf(*this))))
        bone = static_cast<int32_t>(skeleton->Skeleton().FindBone(mainHand ? "R_Weapon" : "L_Weapon"));
    attachments->Attach(hammer, bone, nullptr, true, 1);
    if (Game::AnimationController* controller = HammerController()) {
        PlayNamedAnimation(*controller, "hitstart", GetAttackDurationFactor());
        windUp = true;
    }
}

void ClientGlacialHammer::OnAnimationComplete(Game::AnimationController& controller, int32_t)
{
    // Completions of other controllers are ignored; with no hammer the right side is null, so
    // every call returns here.
    if (&controller != HammerController()) return;
    if (windUp) {
        windUp = false;
        PlayNamedAnimation(controller, "hit", GetAttackDurationFactor());
    } else {
        // The hammer is only marked here and taken off in the next Update, because detaching would
        // remove this listener while its controller is still notifying it.
        finished = true;
    }
}

void ClientGlacialHammer::OnContact(const Game::AnimationEventBase& event)
{
    // Cleared first so that a result left from an earlier contact cannot pass for this one when
    // the shared contact hits nothing.
    strikeLanded = false;
    MeleeStrike::OnContact(event);
    if (strikeLanded && target != nullptr) {
        PlaceAtWorldPoint(SpawnPlaying(*this, 63, "icehammer_explode"), Game::PlaceOf(*target).Position());
        finished = true;
        return;
    }
    const Game::AnimationController* own = ShownController(CasterOf(*this));
    const float left = own != nullptr ? own->GetLength() - own->Time() : 0.0f;
    // With 0.8 left on the caster's clip and a factor of 2 the wait is 0.8 * 0.25 / 2 = 0.1.
    // Without a controller it is 0, and Update then never plays "hitend".
    missCountdown = left * 0.25f / GetAttackDurationFactor();
}

void ClientGlacialHammer::Update(float elapsed)
{
    MeleeStrike::Update(elapsed);
    // Tested before the countdown, so a hammer that is done goes away and no "hitend" is started
    // on it.
    if (finished) {
        DetachHammer();
        finished = false;
        return;
    }
    if (missCountdown <= 0.0f) return;
    missCountdown -= elapsed;
    if (missCountdown > 0.0f) return;
    // Set back to exactly 0 so the clip starts once: a wait of 0.1 with updates of 0.06 goes to
    // 0.04, then below 0, plays, and later updates return early.
    missCountdown = 0.0f;
    if (Game::AnimationController* controller = HammerController())
        PlayNamedAnimation(*controller, "hitend", GetAttackDurationFactor());
}

}  // namespace Skills
