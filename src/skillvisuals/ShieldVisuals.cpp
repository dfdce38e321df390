// The looks of the shields and buffs while their buff lasts.
#include "skillvisuals/ShieldVisuals.h"

#include "Mesh/AnimatedSkeleton.h"
#include "actions/ChildActions.h"
#include "animation/ClientAnimationController.h"
#include "animation/EffectPack.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/Buff.h"
#include "objects/GameObject.h"
#include "objects/types/ComponentLookup.h"
#include "platform/gfx/D3DXMath.h"
#include "scripting/Render.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/SkillVisualHelpers.h"

namespace Skills {

namespace {

// Hangs looks on a caster for as long as a buff lasts and plays an ending when the buff goes. For
// the three LastingLook classes, Watch or OnBuffAdded in the header calls the class's own
// AttachLook(), which picks a row and hands it to the four-argument LastingLook::AttachLook. The
// shared look pointer then tells later steps whether there is anything to animate or detach.
// OnOwnBuffRemoved starts the ending, and Update takes a copy off the actor once ended is set. The
// lightning shield and blood rage keep packApplied and registered instead, so their destructors
// undo just what was done.
Game::AnimatedObject* CasterShown(const Actions::Action& action) { return ShownAnimated(CasterOf(action)); }

Game::AttachedAnimatedObject* AttachmentsOfObject(Game::AnimatedObject* shown)
{
    return shown != nullptr ? AttachmentsOfAnimated(*shown) : nullptr;
}

Game::AnimationController* ControllerOf(Game::AnimatedObject& object)
{
    return Game::FindComponentAs<Game::AnimationController>(object, Game::AnimationControllerType::ComponentName);
}

// The caster's off-hand visual; empty without a Render or one.
std::shared_ptr<Game::AnimatedObject> OffHandVisual(const Actions::Action& action)
{
    const Game::Render* render = Game::GetRenderComponent(CasterOf(action));
    return render != nullptr ? Game::SharedRefList::At(render->Equipment(), 1) : nullptr;
}

Animation::EffectPack* PackOf(Game::AnimatedObject& object)
{
    return Animation::GetEffectPackComponent(object);
}

// The off-hand visuals are the slot kind 1 (hand 1).
constexpr uint32_t OffHandSlot = 1;

}  // namespace

Game::AttachedAnimatedObject* AttachmentsOfAnimated(Game::AnimatedObject& object)
{
    return Game::FindComponentAs<Game::AttachedAnimatedObject>(object, Game::AttachedAnimatedObjectType::ComponentName);
}

Game::AttachedAnimatedObject* CasterAttachmentsOf(const Game::GameObject& object)
{
    return AttachmentsOfObject(ShownAnimated(object));
}

Game::AttachedAnimatedObject* CasterAttachments(const Actions::Action& action)
{
    return AttachmentsOfObject(CasterShown(action));
}

// With an area increase of 25 the radius is 10 x 125 / 100 = 12 in integers, so an effect of size
// 10 is scaled by 1.2. A size of zero or less gives 0, which keeps the division defined.
float RighteousFireAuraScale(int32_t areaIncrease, int32_t effectSize)
{
    if (effectSize <= 0) return 0.0f;
    return static_cast<float>(AreaRadiusOf(10, areaIncrease)) / static_cast<float>(effectSize);
}

// False also covers a caster without a Life, in which case Watch starts the wait instead of
// attaching. Entries with an empty buff pointer are skipped before IsOwnBuff dereferences them.
template <class Self, class Shared> bool LastingLook<Self, Shared>::HasBuff() const
{
    const Game::Life* life = Game::GetLifeComponent(CasterOf(*this));
    if (life == nullptr) return false;
    for (const Game::BuffEntry& entry : life->Buffs())
        if (entry.buff && this->IsOwnBuff(*entry.buff)) return true;
    return false;
}

// Without attachments on the caster this returns before look is touched, so callers test look
// before they use it.
template <class Self, class Shared>
void LastingLook<Self, Shared>::AttachLook(uint32_t row, int32_t point, const float* transform, bool copyTransform)
{
    Game::AttachedAnimatedObject* attachments = CasterAttachments(*this);
    if (attachments == nullptr) return;
    // The previous look comes off first, because look is the sole handle DetachLook has and
    // overwriting it would leave the old object hanging on the caster.
    DetachLook();
    look = std::make_shared<Game::AnimatedObject>(Game::AsObjectType(Game::GetMiscAnimatedObjectType(row)));
    attachments->Attach(look, point, transform, copyTransform, 0);
}

// Can be called repeatedly: once look is empty it does nothing. The destructor relies on this
// after an ending has already released the look.
template <class Self, class Shared> void LastingLook<Self, Shared>::DetachLook()
{
    if (look == nullptr) return;
    // A caster on its way out keeps its attachments as they are.
    Game::GameObject* caster = this->actor != nullptr ? this->actor->Components().object : nullptr;
    if (caster != nullptr && !caster->PendingRemoval())
        if (Game::AttachedAnimatedObject* attachments = CasterAttachments(*this);
            attachments != nullptr && attachments->IsAttached(look))
            attachments->Detach(look);
    // Runs on every path past the first check, so this copy's reference is dropped even when the
    // caster is leaving or the look is no longer attached.
    look.reset();
}

// HasBuff, AttachLook and DetachLook are defined in this source file but called from inline code
// in the header, so each LastingLook needs its explicit instantiation here or other sources fail
// to link.
template class LastingLook<ClientFireShield, Actions::FireShield>;
template class LastingLook<ClientIceShield, Actions::IceShield>;
template class LastingLook<ClientRighteousFire, Actions::RighteousFire>;

// Runs before the base destructor lets go of the look that carries the burst, so the controller is
// still reachable through burst_. Leaving the listener in place would have the controller call a
// destroyed object.
ClientFireShield::~ClientFireShield()
{
    if (burst_ != nullptr && look != nullptr) burst_->RemoveListener(this);
}

void ClientFireShield::OnCast(const Game::AnimationEventBase& event)
{
    FireShield::OnCast(event);
    PlaceAtCaster(SpawnEffectObject(*this, 79), *this);
}

// The LastingLook:: qualifier is needed because this parameterless AttachLook hides the inherited
// one.
void ClientFireShield::AttachLook()
{
    LastingLook::AttachLook(Stat(LookVariantStat) == 1 ? 117 : 69, -2, nullptr, false);
    if (look == nullptr) return;
    if (Game::AnimationController* controller = ControllerOf(*look)) PlayNamedAnimation(*controller, "spinsheild");
}

// The bursting objects are attachments of the look itself, one level below the caster's. The look
// stays on the caster while they play and comes off in the base destructor.
void ClientFireShield::OnOwnBuffRemoved(const Game::Buff&)
{
    Game::AttachedAnimatedObject* parts = look != nullptr ? AttachmentsOfObject(look.get()) : nullptr;
    if (parts != nullptr)
        for (const auto& [object, attachment] : parts->Attachments()) {
            Game::AnimationController* controller = ControllerOf(*object);
            if (controller == nullptr) continue;
            PlayNamedAnimation(*controller, "spinner_spinsheildexplode");
            // Every burst is started but just the first controller is heard, so the copy ends with
            // that one whatever the others are still playing.
            if (burst_ == nullptr) {
                burst_ = controller;
                controller->AddListener(this);
            }
        }
    // Without anything to burst nothing would ever end the copy: it ends now.
    if (burst_ == nullptr) ended = 1;
    FinishStrike();
}

// Sets the flag alone, so the copy is not removed from inside the controller's callback; the next
// Update does that.
void ClientFireShield::OnAnimationComplete(Game::AnimationController& controller, int32_t)
{
    if (&controller == burst_) ended = 1;
}

void ClientIceShield::AttachLook()
{
    if (Stat(LookVariantStat) == 1) {
        // The value -2 stays in use when the caster shows no object or no client skeleton;
        // otherwise the index of the "root" bone replaces it.
        int32_t root = -2;
        if (Game::AnimatedObject* shown = CasterShown(*this))
            if (const auto* controller = Animation::GetClientAnimationControllerComponent(shown))
                root = static_cast<int32_t>(controller->Skeleton().FindBone("root"));
        LastingLook::AttachLook(108, root, nullptr, true);
        return;
    }
    LastingLook::AttachLook(107, -2, nullptr, true);
    if (look == nullptr) return;
    if (Game::AnimationController* controller = ControllerOf(*look)) PlayNamedAnimation(*controller, "frozen_barrier");
}

// The look is touched only while it still hangs on the caster. Variant 1 has no ending animation,
// and without a controller none could play, so both cases detach at once.
void ClientIceShield::OnOwnBuffRemoved(const Game::Buff& buff)
{
    Game::AttachedAnimatedObject* attachments = CasterAttachments(*this);
    if (look != nullptr && attachments != nullptr && attachments->IsAttached(look)) {
        Game::AnimationController* controller = ControllerOf(*look);
        if (Stat(LookVariantStat) == 1 || controller == nullptr) {
            attachments->Detach(look);
        } else {
            PlayNamedAnimation(*controller, "frozen_barrierend");
            attachments->DetachWhenAnimationEnds(look);
        }
    }
    // Emptying look here keeps the destructor's DetachLook from cutting off an ending that is
    // still playing.
    look.reset();
    IceShield::OnOwnBuffRemoved(buff);
}

void ClientRighteousFire::AttachLook()
{
    if (Stat(LookVariantStat) != 0) return;
    const float scale = RighteousFireAuraScale(Stat(AreaIncreaseStat), effectSize);
    Platform::D3DXMATRIX scaling;
    Platform::D3DXMatrixScaling(&scaling, scale, scale, 1.0f);
    // The matrix is a local, while the attachment is made with copyTransform false, so its 16
    // floats go into a member that outlives this call.
    std::copy_n(&scaling.m[0][0], 16, auraTransform);
    LastingLook::AttachLook(84, -2, auraTransform, false);
}

// packApplied is true only in a copy whose Watch put the pack on, so the object that merely cast
// the skill removes nothing.
ClientLightningShield::~ClientLightningShield()
{
    Game::GameObject* caster = actor != nullptr ? actor->Components().object : nullptr;
    if (!packApplied || caster == nullptr || caster->PendingRemoval()) return;
    if (const auto offHand = OffHandVisual(*this))
        if (Animation::EffectPack* pack = PackOf(*offHand))
            Animation::EffectPack::Remove(*pack, Animation::GetEffectPack(LightningShieldPack));
    packApplied = false;
}

void ClientLightningShield::Watch(uint16_t castSequenceId)
{
    const auto offHand = OffHandVisual(*this);
    if (offHand == nullptr) {
        // Nothing registered would ever end the copy: it leaves on its next update.
        ended = 1;
        return;
    }
    // An off-hand visual without a pack component still gets the shared watch; packApplied then
    // stays false and the destructor leaves the visual alone.
    if (Animation::EffectPack* pack = PackOf(*offHand)) {
        Animation::EffectPack::Apply(*pack, Animation::GetEffectPack(LightningShieldPack));
        packApplied = true;
    }
    LightningShield::Watch(castSequenceId);
}

void ClientLightningShield::OnSlotSet(const Game::VisibleEquipmentSlot& slot)
{
    LightningShield::OnSlotSet(slot);
    // The destructor looks up the off-hand visual afresh, so after a swap it would find one this
    // copy never applied the pack to. Clearing the flag prevents that removal.
    if (slot.slotIndex == OffHandSlot) packApplied = false;
}

void ClientLightningShield::OnSlotCleared(const Game::VisibleEquipmentSlot& old)
{
    LightningShield::OnSlotCleared(old);
    if (old.slotIndex == OffHandSlot) packApplied = false;
}

// The listener base starts fresh and registered is left false, because the copy has not been added
// to any Life. Copying the flag would make its destructor undo a watch it never made.
ClientBloodRage::ClientBloodRage(const ClientBloodRage& other)
    : Presentation(*other.actor, other.skill.get(), other.typeId), Game::LifeListener()
{
    CopyRepeatingFrom(other);
    ended = other.ended;
    castSequence = other.castSequence;
}

ClientBloodRage::~ClientBloodRage()
{
    // A caster on its way out takes its Life and listeners along.
    const Game::GameObject* caster = actor != nullptr ? actor->Components().object : nullptr;
    if (registered && caster != nullptr && !caster->PendingRemoval()) Actions::StopWatchingOwnerLife(*actor, *this);
}

std::unique_ptr<ClientBloodRage> ClientBloodRage::Clone() const
{
    return std::unique_ptr<ClientBloodRage>(new ClientBloodRage(*this));
}

void ClientBloodRage::OnCast(const Game::AnimationEventBase& event)
{
    PlaceAtCaster(SpawnPlaying(*this, 8, "bloodfrenzy_cast"), *this);
    ImmortalCall::OnCast(event);
    // The cast's sequence id goes to the child, which later compares it with the removed buff's
    // value3.
    Actions::SpawnChild(*this).Watch(sequenceId);
}

void ClientBloodRage::Watch(uint16_t castSequenceId)
{
    castSequence = castSequenceId;
    // The result is kept so that the destructor stops only a watch that was really started.
    registered = Actions::WatchOwnerLife(*actor, *this);
}

// The lasting child skips the shared update altogether and just waits for ended. Its removal is
// the last statement, so no member is read after it.
void ClientBloodRage::Update(float elapsed)
{
    if (!isChild) {
        ImmortalCall::Update(elapsed);
        return;
    }
    if (ended) actor->RemoveBackgroundAction(*this);
}

// Any "blood_rage" buff that goes ends the copy, but the exit plays only for its own cast: with
// castSequence 7, a buff whose value3 is 7 shows it and one with 8 does not. Removal is left to
// Update, outside the Life's notification.
void ClientBloodRage::OnBuffRemoved(Game::Life&, const Game::BuffEntry& entry)
{
    if (!entry.buff || !entry.buff->definition || entry.buff->definition->Id != L"blood_rage") return;
    if (entry.buff->value3 == castSequence) PlaceAtCaster(SpawnPlaying(*this, 8, "bloodfrenzy_exit"), *this);
    ended = true;
}

void ClientPhaseRun::OnCast(const Game::AnimationEventBase& event)
{
    PhaseRun::OnCast(event);
    PlaceAtCaster(SpawnPlaying(*this, 23, "start"), *this);
}

void ClientPhaseRun::OnPhaseRunEnded(bool fromThisCast)
{
    PhaseRun::OnPhaseRunEnded(fromThisCast);
    if (fromThisCast) PlaceAtCaster(SpawnPlaying(*this, 23, "end"), *this);
}

}  // namespace Skills
