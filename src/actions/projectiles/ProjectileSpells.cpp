// The ice spear, the freezing pulse, the fire spray, the shadow projectiles and the
// arctic breath.
#include "actions/projectiles/ProjectileSpells.h"

#include "actions/NameIds.h"
#include "actions/projectiles/ProjectileGeometry.h"
#include "app/Wrapping.h"
#include "objects/Actor.h"
#include "objects/GameObject.h"

#include <cmath>
#include <random>

namespace Actions {

namespace {

// The scattered launch that the fire spray and the shadow projectiles share; the
// action hears its projectile's animation from then on.
void LaunchScattered(ProjectileAction& action, Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    // Without a projectile object there is no position to scatter from, so neither the listener
    // nor the launch happens.
    if (action.projectileObject == nullptr) return;
    action.AddAnimationListener();
    const Utility::Point at = static_cast<const Game::Positioned&>(action.projectileObject->GetPositioned()).Position();
    const SpreadLaunch spread = RandomSpread(action.sequenceId, action.childIndex, action.repeatsLeft, destination, at);
    // The qualified name bypasses virtual dispatch. A plain call would reach the override that
    // called this function and recurse without end.
    action.ProjectileAction::LaunchProjectile(spread.destination, height, speed * spread.speedFactor, layer);
}

}  // namespace

// Picks a slightly displaced destination and a speed factor from one seeded generator, so the same
// inputs give the same launch.
SpreadLaunch RandomSpread(uint16_t sequenceId, uint8_t childIndex, int32_t repeatsLeft, Utility::Point destination,
                          Utility::Point position)
{
    std::mt19937 generator(uint32_t{sequenceId} + uint32_t{childIndex} + static_cast<uint32_t>(repeatsLeft));
    // The order of the draws is part of the result: the first sets the speed, the second the y
    // offset and the third the x offset. Swapping or adding draws changes the launches.
    const float u1 = Projectiles::UnitDraw(generator);
    const float u2 = Projectiles::UnitDraw(generator);
    const float u3 = Projectiles::UnitDraw(generator);
    // Ranges from 0.6 to 1.4; a draw of 0.5 gives (40 + 60) x 0.01 = 1.
    const float factor = (u1 * 100.0f * 0.8f + 60.0f) * 0.01f;
    // Each offset lies between -10 and 10; a draw of 0.75 gives 15 - 10 = 5.
    const Utility::Point offset{static_cast<int32_t>(u3 * 100.0f * 0.2f - 10.0f),
                                static_cast<int32_t>(u2 * 100.0f * 0.2f - 10.0f)};
    // 64-bit differences: far points of a corrupt target cannot overflow.
    const int64_t ex = int64_t{destination.x} + offset.x - position.x;
    const int64_t ey = int64_t{destination.y} + offset.y - position.y;
    const float fx = static_cast<float>(ex), fy = static_cast<float>(ey);
    const float length = std::sqrt(fx * fx + fy * fy);
    Utility::Point e{Utility::CheckedFloatToInt<int32_t>(fx), Utility::CheckedFloatToInt<int32_t>(fy)};
    // Makes the flight 150 units long however near or far the destination is. When the displaced
    // destination falls on the position itself, e stays zero and the projectile is sent to where
    // it already is.
    if (length >= 0.01f)
        e = {Utility::CheckedFloatToInt<int32_t>(fx * 150.0f / length),
             Utility::CheckedFloatToInt<int32_t>(fy * 150.0f / length)};
    return {{Utility::WrappingAdd(position.x, e.x), Utility::WrappingAdd(position.y, e.y)}, factor};
}

// Moves the target along its ray to the given reach, pulling far points in and pushing near ones
// out. From (0, 0), a target of (30, 40) and a reach of 100 give (60, 80).
Utility::Point PointAtReach(Utility::Point from, Utility::Point target, float reach)
{
    const float dx = static_cast<float>(int64_t{target.x} - from.x), dy = static_cast<float>(int64_t{target.y} - from.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // Target and origin coincide, so there is no ray to follow and the division below would be by
    // zero.
    if (length == 0.0f) return target;
    return {Utility::WrappingAdd(from.x, Utility::CheckedFloatToInt<int32_t>(dx * (reach / length))),
            Utility::WrappingAdd(from.y, Utility::CheckedFloatToInt<int32_t>(dy * (reach / length)))};
}

IceSpear::IceSpear(Game::Actor& actor_, Skill* skill_)
    : SpellProjectile(actor_, skill_, NameId16("IceSpear"), SpellProjectileKind::Cold)
{
    // The spear starts out passing through what it hits; StartTransition takes PassThrough away
    // once it has flown far enough.
    hitFlags = HitFlag::Hostile | HitFlag::PassThrough;
}

std::unique_ptr<ProjectileAction> IceSpear::Clone() const { return std::unique_ptr<ProjectileAction>(new IceSpear(*this)); }

void IceSpear::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    // Cleared before the base launch, so Update begins this flight in its first phase.
    dropListener = transitioned = flightOver = false;
    // Taken before the launch because Update measures the distance flown from this point.
    if (const Game::Positioned* place = ProjectilePositioned()) flightStart = place->Position();
    SpellProjectile::LaunchProjectile(destination, height, speed, layer);
}

void IceSpear::Update(float)
{
    const Game::Positioned* place = ProjectilePositioned();
    if (place == nullptr || flightOver) return;
    if (!transitioned) {
        const float dx = static_cast<float>(int64_t{place->Position().x} - flightStart.x);
        const float dy = static_cast<float>(int64_t{place->Position().y} - flightStart.y);
        // Compares squares, which spares a square root; the constant is a squared distance too.
        if (dx * dx + dy * dy > PiercingReachSquared) StartTransition();
    }
    // Carries out the removal that OnProjectileAnimationFinished asked for, now outside the
    // controller's callback.
    if (!flightOver && dropListener) {
        RemoveAnimationListener();
        dropListener = false;
    }
}

void IceSpear::StartTransition()
{
    // Set at once so that later updates do not start the transition again during the same flight.
    transitioned = true;
    hitFlags = HitFlag::Hostile;
    // Listening has to begin before the animation plays, because its end is what switches the
    // spear to its second idle animation.
    AddAnimationListener();
    PlayFlightAnimation("frozenspear_ntransition");
}

void IceSpear::OnProjectileAnimationFinished()
{
    // Once the flight is over, a finished animation is the base class's business. Before that, it
    // means the transition has played out and the next animation is due.
    if (flightOver) {
        SpellProjectile::OnProjectileAnimationFinished();
        return;
    }
    PlayFlightAnimation("frozenspear_idlesecond");
    // Left at the next update: the controller is telling this listener now.
    dropListener = true;
}

FreezingPulse::FreezingPulse(Game::Actor& actor_, Skill* skill_)
    : SpellProjectile(actor_, skill_, NameId16("FreezingPulse"), SpellProjectileKind::Cold)
{
}

std::unique_ptr<ProjectileAction> FreezingPulse::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new FreezingPulse(*this));
}

std::wstring FreezingPulse::GetProjectileObjectPath() const
{
    return VariantPath(Stat(ProjectileVariantStat),
                       {L"Metadata/Projectiles/FreezingPulse", L"Metadata/Projectiles/UndyingFreezingPulse"});
}

void FreezingPulse::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    // Registered before the launch, so a contact event during the flight reaches
    // OnProjectileAnimationEvent.
    AddAnimationListener();
    SpellProjectile::LaunchProjectile(destination, height, speed, layer);
}

void FreezingPulse::OnProjectileAnimationEvent(const Game::AnimationEventBase& event)
{
    // The contact event clears every hit flag, Hostile included; other events change nothing.
    if (EventIdOf(event) == EventId::Contact) hitFlags = 0;
}

TotemFireSpray::TotemFireSpray(Game::Actor& actor_, Skill* skill_)
    : SpellProjectile(actor_, skill_, NameId16("TotemFireSpray"), SpellProjectileKind::SpellProjectile)
{
}

void TotemFireSpray::Fire(const Game::AnimationEventBase& event)
{
    // With a target object, the spray aims at where that object stands now instead of the point
    // stored earlier.
    if (target) targetPoint = static_cast<const Game::Positioned&>(target->GetPositioned()).Position();
    // Puts the point at SprayReach from the owner whatever the target's distance. It must come
    // before the base Fire, so that the firing works with the new point.
    targetPoint = PointAtReach(OwnerPosition(), targetPoint, SprayReach);
    SpellProjectile::Fire(event);
}

std::unique_ptr<ProjectileAction> TotemFireSpray::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new TotemFireSpray(*this));
}

std::wstring TotemFireSpray::GetProjectileObjectPath() const
{
    return VariantPath(Stat(ProjectileVariantStat),
                       {L"Metadata/Projectiles/TotemFireSpray", L"Metadata/Projectiles/FlameBearerFireSpray"});
}

void TotemFireSpray::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    LaunchScattered(*this, destination, height, speed, layer);
}

void TotemFireSpray::OnProjectileAnimationEvent(const Game::AnimationEventBase& event)
{
    if (EventIdOf(event) == EventId::Contact) hitFlags = 0;
}

void TotemFireSpray::OnProjectileFinished(bool arrived)
{
    SpellProjectile::OnProjectileFinished(arrived);
    // While an animation listener is still registered, the controller keeps its current animation;
    // it is told to forget it only when nobody is listening.
    if (animationListening != 0) return;
    if (Game::AnimationController* controller = ProjectileController()) controller->ForgetCurrent();
}

ShadowProjectiles::ShadowProjectiles(Game::Actor& actor_, Skill* skill_)
    : SpellProjectile(actor_, skill_, NameId16("ShadowProjectiles"), SpellProjectileKind::ShadowProjectiles)
{
}

void ShadowProjectiles::Fire(const Game::AnimationEventBase& event)
{
    // Unlike the fire spray, this keeps the stored target point and does not look up the target's
    // present position; only its distance from the owner changes.
    targetPoint = PointAtReach(OwnerPosition(), targetPoint, ShadowReach);
    SpellProjectile::Fire(event);
}

std::unique_ptr<ProjectileAction> ShadowProjectiles::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new ShadowProjectiles(*this));
}

void ShadowProjectiles::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    LaunchScattered(*this, destination, height, speed, layer);
}

void ShadowProjectiles::OnProjectileHit(Game::GameObject*, bool)
{
    // Hits finish the strike only while one is pending. The flag is not cleared here but in the
    // contact event below.
    if (strikePending != 0) FinishStrike();
}

void ShadowProjectiles::OnProjectileAnimationEvent(const Game::AnimationEventBase& event)
{
    // Both the kind and the id must match; other events leave the strike pending.
    if (event.kind != 0 || EventIdOf(event) != EventId::Contact) return;
    FinishStrike();
    // Cleared after the strike is finished, so projectile hits reported later no longer finish it
    // again.
    strikePending = 0;
}

ArcticBreath::ArcticBreath(Game::Actor& actor_, Skill* skill_)
    : SpellProjectile(actor_, skill_, NameId16("ArcticBreath"), SpellProjectileKind::Cold)
{
}

std::unique_ptr<ProjectileAction> ArcticBreath::Clone() const
{
    return std::unique_ptr<ProjectileAction>(new ArcticBreath(*this));
}

void ArcticBreath::LaunchProjectile(Utility::Point destination, int32_t, float speed, uint32_t)
{
    // The caller's height and layer are dropped: each launch uses NoHeight and layer 0, and only
    // the destination and speed are passed on.
    SpellProjectile::LaunchProjectile(destination, Game::NoHeight, speed, 0);
}

}  // namespace Actions
