// The one-shot spells' effects.
#include "skillvisuals/SpellVisuals.h"

#include "actions/RepeatingAction.h"
#include "actions/attacks/LeapSlam.h"
#include "animation/ClientAnimationController.h"
#include "animation/EffectPack.h"
#include "objects/CorpseSearch.h"
#include "objects/Animated.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "scripting/Render.h"
#include "skillvisuals/EffectSteps.h"
#include "skillvisuals/ProjectileVisuals.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/SkillVisualRegistration.h"

#include <algorithm>
#include <string>

namespace Skills {

namespace {

// An integer radius per (100 + s) / 100, computed wide and never below 0.
Game::GameObject& ShowAtTarget(const Actions::Action& action, uint32_t row, std::string_view animation = {})
{
    Game::GameObject& effect = SpawnPlaying(action, row, animation);
    PlaceAtWorldPoint(effect, action.targetPoint);
    // The effect is already playing and placed at this point; the reference lets a caller adjust
    // its scale afterwards, as the cold snap does.
    return effect;
}

Game::GameObject& ShowAtCaster(const Actions::Action& action, uint32_t row, std::string_view animation = {})
{
    Game::GameObject& effect = SpawnPlaying(action, row, animation);
    PlaceAtCaster(effect, action);
    return effect;
}

// Takes the same steps as ShowAtCaster but places through PlaceAtCasterDrawn. The ice nova, the
// totem earthquake and the ground poison rely on this variant.
Game::GameObject& ShowAtCasterDrawn(const Actions::Action& action, uint32_t row, std::string_view animation = {})
{
    Game::GameObject& effect = SpawnPlaying(action, row, animation);
    PlaceAtCasterDrawn(effect, action);
    return effect;
}

// At the caster, turned as the caster is.
Game::GameObject& ShowAtCasterFacing(const Actions::Action& action, uint32_t row)
{
    Game::GameObject& effect = ShowAtCaster(action, row);
    // Set after the placing, so the caster's rotation, brought into range by ReduceRotation, is
    // the last one written.
    Game::PlaceOf(effect).SetRotation(Game::ReduceRotation(Game::PlaceOf(CasterOf(action)).Rotation()));
    return effect;
}

}  // namespace

// DischargeSpread divides by this value, so no variant may return 0.
float DischargeScale(int32_t lookVariant) { return lookVariant == 1 ? 0.5f : 1.0f; }

// With s = 0 the radius is 30 and the spread 1.66 at scale 1.0, or 3.32 at scale 0.5. With s = 50
// the radius is 45 and the spread 2.49. The integer division truncates, so s = 3 still gives 30
// and s = 4 gives 31; s = -100 or lower gives 0.
float DischargeSpread(int32_t areaIncrease, float scale)
{
    // (15 s + 1500) x 2 / 100 is 30 x (100 + s) / 100.
    const int64_t radius = std::max<int64_t>((int64_t{areaIncrease} * 15 + 1500) * 2 / 100, 0);
    return static_cast<float>(radius) * 1.66f * 0.033333335f / scale;
}

// With s = 0 the result is 0.8 for any positive base. A base of 20 with s = 50 gives a radius of
// 30 and a scale of 1.2. The radius is cut to an integer first, so small bases grow in visible
// steps: base 3 with s = 50 gives 4, not 4.5.
float ShockNovaScale(int32_t baseRadius, int32_t areaIncrease)
{
    // Keeps the division below away from a zero base; the nova then gets scale 0.
    if (baseRadius <= 0) return 0.0f;
    return static_cast<float>(AreaRadiusOf(baseRadius, areaIncrease)) * 0.8f / static_cast<float>(baseRadius);
}

// With s = 0 the radius is 20 and the factor about 1.67; with s = 50 they are 30 and 2.5.
float TotemEarthquakeFactor(int32_t areaIncrease)
{
    return static_cast<float>(AreaRadiusOf(20, areaIncrease)) * 0.083333336f;
}

// The flags are a snapshot taken after the shared start. OnCast reads them instead of the buffs,
// so charges gained or lost in between do not change which effects appear. A caster without a Life
// component holds none and shows nothing.
void ClientDischarge::Begin()
{
    Discharge::Begin();
    const Game::Life* life = Game::GetLifeComponent(CasterOf(*this));
    hasEnduranceCharges = life != nullptr && Actions::HasCounterBuff(*life, Actions::ChargeKind::Endurance);
    hasFrenzyCharges = life != nullptr && Actions::HasCounterBuff(*life, Actions::ChargeKind::Frenzy);
    hasPowerCharges = life != nullptr && Actions::HasCounterBuff(*life, Actions::ChargeKind::Charge);
}

void ClientDischarge::OnCast(const Game::AnimationEventBase& event)
{
    Discharge::OnCast(event);
    const float scale = DischargeScale(Stat(LookVariantStat));
    const float spread = DischargeSpread(Stat(AreaIncreaseStat), scale);
    // The kinds are independent: a caster holding all three gets three effects at the same point,
    // and one holding none gets no object.
    const struct {
        bool held;
        uint32_t row;
    } kinds[] = {{hasEnduranceCharges, 60}, {hasFrenzyCharges, 61}, {hasPowerCharges, 62}};
    for (const auto& kind : kinds) {
        if (!kind.held) continue;
        Game::GameObject& effect = SpawnEffectObject(*this, kind.row);
        // The spread was already divided by the scale set next, so the two cancel out: with s = 0,
        // look variant 1 gives 3.32 x 0.5 = 1.66, the same as the plain look's 1.66 x 1.0.
        // Changing one without the other changes the area shown.
        SetRenderFactors(effect, spread, spread);
        Game::PlaceOf(effect).SetScale(scale);
        PlaceAtWorldPoint(effect, targetPoint);
    }
}

void ClientColdSnap::OnCast(const Game::AnimationEventBase& event)
{
    ColdSnap::OnCast(event);
    // This look is two layered effects with separate scales, and it returns early so that the
    // plain object is not created as well.
    if (Stat(LookVariantStat) == 1) {
        Game::PlaceOf(ShowAtTarget(*this, 136)).SetScale(1.35f);
        Game::PlaceOf(ShowAtTarget(*this, 135)).SetScale(1.3f);
        return;
    }
    // The plain look is a world object of its own, with no animated object set on it.
    const Game::GameObjectTypeHandle type = Actions::GetMiscObjectType(1);
    Game::GameObject& snap = Game::GameObject::CreateLocal(CasterOf(*this).GetWorld(), type);
    PlaceAtWorldPoint(snap, targetPoint);
}

void ClientIceNova::OnCast(const Game::AnimationEventBase& event)
{
    // The shared cast keeps its gathered objects nearest first.
    IceNova::OnCast(event);
    if (Stat(LookVariantStat) == 1)
        Game::PlaceOf(ShowAtCasterDrawn(*this, 10, "waternova")).SetScale(1.4f);
    else
        ShowAtCasterDrawn(*this, 11, "frostnova");
}

void ClientShockNova::OnCast(const Game::AnimationEventBase& event)
{
    ShockNova::OnCast(event);
    Game::GameObject& nova = SpawnPlaying(*this, 20, "lightning_nove");
    // novaRadius is read after the shared cast has run. A radius of 0 or less still spawns and
    // places the nova, but at scale 0.
    Game::PlaceOf(nova).SetScale(ShockNovaScale(novaRadius, Stat(AreaIncreaseStat)));
    PlaceAtCasterDrawn(nova, *this);
}

// Does not forward to the shared OnCast: on this class the cast event does nothing but show the
// effect. The immortal call, mine freeze and raise and revive casts below do not forward either.
void ClientEnduringCry::OnCast(const Game::AnimationEventBase&) { ShowAtCaster(*this, 9, "warcry"); }

void ClientImmortalCall::OnCast(const Game::AnimationEventBase&) { ShowAtCaster(*this, 59, "immortalcall"); }

void ClientTotemEarthquake::OnCast(const Game::AnimationEventBase& event)
{
    TotemEarthquake::OnCast(event);
    const float factor = TotemEarthquakeFactor(Stat(AreaIncreaseStat));
    SetRenderFactors(ShowAtCasterDrawn(*this, 93), factor, factor);
}

void ClientMineFreeze::OnCast(const Game::AnimationEventBase&)
{
    Game::GameObject& freeze = SpawnPlaying(*this, 90, "icetrap");
    // The same radius over the base as the fireball's blast.
    Game::PlaceOf(freeze).SetScale(FireballBlastScale(mineRadius, Stat(AreaIncreaseStat)));
    PlaceAtWorldPoint(freeze, targetPoint);
}

void ClientRaiseSpectre::OnCast(const Game::AnimationEventBase&) { ShowAtTarget(*this, 14, "raise"); }

void ClientRaiseSkeleton::OnCast(const Game::AnimationEventBase&)
{
    // The only output is this sound at the caster; no effect object is spawned.
    PlaySoundGroupAtObject(CasterOf(*this), RaiseSkeletonSound, 1);
}

void ClientReviveSkeleton::OnCast(const Game::AnimationEventBase&)
{
    ShowAtCasterFacing(*this, 94);
    // Both the target and its Render component may be absent; the effect above is shown either
    // way, and only the detaching of arrows is skipped.
    if (target != nullptr)
        if (Game::Render* render = Game::GetRenderComponent(*target)) render->DetachAllArrows();
}

void ClientSerethFireForm::OnCast(const Game::AnimationEventBase& event)
{
    SerethFireForm::OnCast(event);
    // Rows 60 and 61 are also Discharge's endurance and frenzy effects, stretched there by the
    // spread. Here and in the ice form both factors are set to 1, so editing either row affects
    // both skills.
    SetRenderFactors(ShowAtCaster(*this, 60), 1.0f, 1.0f);
}

void ClientSerethIceForm::OnCast(const Game::AnimationEventBase& event)
{
    SerethIceForm::OnCast(event);
    SetRenderFactors(ShowAtCaster(*this, 61), 1.0f, 1.0f);
}

void ClientTrapGroundFire::OnCast(const Game::AnimationEventBase& event)
{
    TrapGroundFire::OnCast(event);
    ShowAtTarget(*this, 88);
}

void ClientTrapGroundPoison::OnCast(const Game::AnimationEventBase& event)
{
    TrapGroundPoison::OnCast(event);
    // For a trap the caster is the trap object.
    ShowAtCasterDrawn(*this, 89);
}

void ClientTrapConvert::OnCast(const Game::AnimationEventBase& event)
{
    // Shown before the shared cast, unlike the other forwarding casts here, so the effect is
    // placed from the caster as it stands before the conversion runs.
    ShowAtCaster(*this, 92);
    TrapConvert::OnCast(event);
}

void ClientTotemConsumeCorpse::OnCast(const Game::AnimationEventBase& event)
{
    TotemConsumeCorpse::OnCast(event);
    // Tested after the shared cast, so it judges the target in the state that cast left it.
    if (target == nullptr || !Game::IsUsableCorpse(*target)) return;
    Utility::PointF drawn = Game::PlaceOf(*target).Drawn();
    // The drawn position is the fallback; when the corpse has a client animation controller, its
    // root bone's anchor replaces it, so the effects follow where the body really lies.
    if (const auto* controller = Animation::GetClientAnimationControllerComponent(ShownAnimated(*target))) {
        const Platform::D3DXVECTOR3 anchor = RootBoneAnchor(*target, *controller);
        drawn = {anchor.x, anchor.y};
    }
    // The same point in whole world units. SetPosition takes both forms, so the fraction lost here
    // survives in the drawn one.
    const Utility::Point at{Utility::CheckedFloatToInt<int32_t>(drawn.x * Game::WorldUnitsPerSpaceUnit),
                            Utility::CheckedFloatToInt<int32_t>(drawn.y * Game::WorldUnitsPerSpaceUnit)};
    for (const uint32_t row : {115u, 118u}) {
        Game::GameObject& effect = SpawnEffectObject(*this, row);
        RandomFacing(effect);
        if (row == 118) Game::PlaceOf(effect).SetScale(1.35f);
        Game::PlaceOf(effect).SetPosition(at, 0, drawn);
    }
}

void ClientPortalEscape::OnAnimationEvent(const Game::AnimationEventBase& event)
{
    PortalEscape::OnAnimationEvent(event);
    // The kind must be checked before the cast below: only kind 0 is treated as an AnimationEvent
    // carrying an id. The shared handler has already received the event, whatever its kind.
    if (event.kind != 0) return;
    const uint16_t id = static_cast<const Game::AnimationEvent&>(event).id;
    if (id == PortalOpenEventId)
        ShowAtCasterFacing(*this, 97);
    else if (id == PortalBlastEventId)
        ShowAtCasterFacing(*this, 98);
}

void ClientZombieBossExtract::OnContact()
{
    ZombieBossExtract::OnContact();
    static const std::string bone = "R_Weapon";
    static const std::wstring segment = ZombieSwordSegment;
    Game::Render* render = Game::GetRenderComponent(CasterOf(*this));
    // Without a Render component neither step can run; with one, the sword is attached and the
    // body's own segment hidden in the same call, so the two do not show together.
    if (render == nullptr) return;
    render->AttachToBone(ZombieSwordFile, bone);
    render->HideSegmentByName(segment);
}

void ClientFrostWall::StartSegment(Utility::Point start, float standing, Utility::Point alongCast, Utility::Point next,
                                   float delay, int32_t blocksLeft)
{
    // The shared call comes first because wallObject, the block to dress, is read right after it.
    FrostWall::StartSegment(start, standing, alongCast, next, delay, blocksLeft);
    if (wallObject == nullptr) return;
    const Game::Animated* animated = Game::GetAnimatedComponent(*wallObject);
    Game::AnimatedObject* shown = animated != nullptr ? animated->GetAnimatedObject() : nullptr;
    Animation::EffectPack* effects = shown != nullptr ? Animation::GetEffectPackComponent(*shown) : nullptr;
    // The pack goes on the animated object the block shows. A block lacking an Animated component,
    // a shown object or an EffectPack component stays as the shared code made it.
    if (effects == nullptr) return;
    Animation::EffectPack::Apply(*effects, Animation::GetEffectPack(FrostWallPack));
}

}  // namespace Skills
