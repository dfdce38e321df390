// What the projectile skills show beyond the shared flight.
#include "skillvisuals/ProjectileVisuals.h"

#include "animation/SoundEvents.h"
#include "objects/Animated.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/GameObject.h"
#include "objects/Life.h"
#include "objects/Positioned.h"
#include "objects/pathing/LineWalk.h"
#include "objects/types/ComponentLookup.h"
#include "scripting/Render.h"
#include "skillvisuals/SkillVisualHelpers.h"
#include "skillvisuals/SkillVisualRegistration.h"

#include <algorithm>
#include <cmath>

namespace Skills {

namespace {

// Adds bursts, particles, sounds and attached art to the shared projectile actions. Each override
// calls its shared handler and, before or after it, reads projectileObject and the object hit to
// decide where an effect goes. The order matters: what is read after the shared handler reflects
// the state that handler left behind. The scale functions work out a whole-number radius in 64
// bits from the area increase and then divide it by the size of the art. A missing object or
// component drops the effect that needs it, while the shared behaviour still runs, so every
// pointer from PositionedOf has to be tested.
const Game::Positioned* PositionedOf(const Game::GameObject* object)
{
    return object != nullptr ? dynamic_cast<const Game::Positioned*>(&object->GetPositioned()) : nullptr;
}

// The integer height of a projectile: its own, else the terrain's under it.
int32_t IntegerHeight(const Game::Positioned& projectile)
{
    // NoHeight marks a projectile without a height of its own. Z runs opposite to the integer
    // height, hence the negative factor.
    if (projectile.Height() != Game::NoHeight) return projectile.Height();
    return Utility::CheckedFloatToInt<int32_t>(projectile.GetZ() * -Game::HeightUnitsPerSpaceUnit);
}

// An effect object of the row at the point, its Render scaled on both axes.
Game::GameObject& ShowBurst(const Actions::Action& action, uint32_t row, Utility::Point at, float scale)
{
    Game::GameObject& burst = SpawnEffectObject(action, row);
    PlaceAtWorldPoint(burst, at);
    // An object without a Render component is still placed and returned, just unscaled.
    if (Game::Render* render = Game::GetRenderComponent(burst)) render->scaleX = render->scaleY = scale;
    return burst;
}

}  // namespace

float IceShotExplosionScale(int32_t areaIncrease)
{
    // The division drops the fraction before the scale is formed, so sizes move in whole steps: an
    // increase of 10 gives 2420 / 100 = 24 and a scale of 24 / 27, about 0.89. Widening first
    // keeps the product from overflowing 32 bits.
    const int64_t radius = (int64_t{areaIncrease} * 22 + 2200) / 100;
    return static_cast<float>(radius) / static_cast<float>(IceShotEffectBaseSize);
}

float IceShotExplosionFacing(Utility::Point launch, Utility::Point hit)
{
    // Subtracting in 64 bits keeps points far apart from overflowing before the conversion to
    // float.
    const float dx = static_cast<float>(int64_t{launch.x} - hit.x);
    const float dy = static_cast<float>(int64_t{launch.y} - hit.y);
    // The first term is 3 pi. As atan2 stays within pi of zero, the angle is at least 2 pi before
    // it is reduced, never negative. A launch straight along +x from the hit gives atan2 = pi / 2,
    // so 5 pi / 2, which reduces to pi / 2.
    return Game::ReduceRotation(3.0f * Game::TwoPi * 0.5f - std::atan2(dx, dy));
}

void ClientIceShot::OnProjectileHit(Game::GameObject* target, bool continues)
{
    IceShot::OnProjectileHit(target, continues);
    // Looked up only after the shared hits, since projectileObject may be null by then.
    const Game::Positioned* projectile = PositionedOf(projectileObject);
    if (projectile == nullptr) return;
    const Utility::Point at = projectile->Position();
    // The scale goes on the Render component here, whereas the fireball and the frost scale their
    // Positioned.
    Game::GameObject& explosion =
        ShowBurst(*this, IceShotExplosionRow, at, IceShotExplosionScale(Stat(AreaIncreaseStat)));
    if (auto* place = dynamic_cast<Game::Positioned*>(&explosion.GetPositioned()))
        place->SetRotation(IceShotExplosionFacing(launchPosition, at));
}

float LightningArrowBurstScale(int32_t areaIncrease)
{
    // An increase of 10 gives 110 x 16 / 100 = 17, a scale of about 0.59. At -150 the quotient is
    // -8 and the clamp makes it 0.
    const int64_t radius = std::max<int64_t>((int64_t{areaIncrease} + 100) * 16 / 100, 0);
    return static_cast<float>(radius) / static_cast<float>(LightningArrowEffectBaseSize);
}

void ClientLightningArrow::OnProjectileHit(Game::GameObject* target, bool continues)
{
    LightningArrow::OnProjectileHit(target, continues);
    const Game::Positioned* at = PositionedOf(target);
    // A hit without a target, or on one whose place is not a Positioned, falls back to the
    // projectile.
    if (at == nullptr) at = PositionedOf(projectileObject);
    if (at == nullptr) return;
    ShowBurst(*this, LightningArrowBurstRow, at->Position(), LightningArrowBurstScale(Stat(AreaIncreaseStat)));
}

float FireballBlastScale(int32_t baseRadius, int32_t areaIncrease)
{
    // The base is also the divisor below, so zero has to leave here.
    if (baseRadius <= 0) return 0.0f;
    // The truncation happens before the base is divided out again: base 9 with an increase of 50
    // gives 9 x 150 / 100 = 13 and a scale of 13 / 9, about 1.44, not 1.5.
    const int64_t radius = std::max<int64_t>(int64_t{baseRadius} * (int64_t{areaIncrease} + 100) / 100, 0);
    return static_cast<float>(radius) / static_cast<float>(baseRadius);
}

void ClientFireball::OnProjectileHit(Game::GameObject* target, bool continues)
{
    Fireball::OnProjectileHit(target, continues);
    if (Stat(LookVariantStat) != DragonFireballVariant) return;
    // Kept apart from the burst's position, because the height below comes from the projectile
    // even when the blast is placed at the target.
    const Game::Positioned* projectile = PositionedOf(projectileObject);
    const Game::Positioned* at = PositionedOf(target);
    if (at == nullptr) at = projectile;
    if (at == nullptr) return;
    Game::GameObject& blast = SpawnEffectObject(*this, FireballBlastRow);
    PlaceAtWorldPoint(blast, at->Position());
    auto* place = dynamic_cast<Game::Positioned*>(&blast.GetPositioned());
    if (place == nullptr) return;
    // visualValue serves as the base radius, so a value of 0 or less gives the blast a scale of 0.
    place->SetScale(FireballBlastScale(visualValue, Stat(AreaIncreaseStat)));
    if (projectile != nullptr) place->SetHeight(IntegerHeight(*projectile), projectile->GetZ());
}

float ArcticBreathFrostScale(int32_t areaIncrease)
{
    // The doubling comes before the division, so odd radii can occur: no increase gives 1400 / 100
    // = 14 and a scale of 1, while an increase of 10 gives 1540 / 100 = 15 and about 1.07.
    const int64_t radius = std::max<int64_t>(2 * (int64_t{areaIncrease} * 7 + 700) / 100, 0);
    return static_cast<float>(radius) / 14.0f;
}

void ClientArcticBreath::Fire(const Game::AnimationEventBase& event)
{
    ArcticBreath::Fire(event);
    if (Game::GameObject* caster = actor->Components().object) PlaySoundGroupAtObject(*caster, ArcticBreathSound, 1);
}

void ClientArcticBreath::OnProjectileHit(Game::GameObject* target, bool continues)
{
    // The projectile's place is read before the shared handler runs, so the frost does not depend
    // on what that handler does to the projectile.
    if (const Game::Positioned* projectile = PositionedOf(projectileObject); projectile != nullptr && !continues) {
        Game::GameObject& frost = SpawnEffectObject(*this, ArcticBreathFrostRow);
        PlaceAtWorldPoint(frost, projectile->Position());
        if (auto* place = dynamic_cast<Game::Positioned*>(&frost.GetPositioned()))
            place->SetScale(ArcticBreathFrostScale(Stat(AreaIncreaseStat)));
    }
    ArcticBreath::OnProjectileHit(target, continues);
}

void ClientPunctureProjectile::OnProjectileHit(Game::GameObject* target, bool continues)
{
    // Goes through ClientMelee and not straight to the shared ranged attack, which keeps what the
    // bow arrow presentation does on a hit.
    ClientMelee::OnProjectileHit(target, continues);
    if (target != nullptr) PlaySoundGroupAtObject(*target, PunctureImpactSound, 1);
}

void ClientPowerShot::OnProjectileHit(Game::GameObject* target, bool continues)
{
    PowerShot::OnProjectileHit(target, continues);
    // The Life test keeps the particle off struck objects that have no life, such as plain
    // scenery.
    if (target != nullptr && Game::GetLifeComponent(*target) != nullptr)
        Game::SpawnHitParticleAtNearestBone(*target, PowerShotHitParticle);
}

void ClientMonsterProjectileWeapon::OnProjectileHit(Game::GameObject* target, bool continues)
{
    MonsterProjectileWeapon::OnProjectileHit(target, continues);
    if (target != nullptr && Stat(Actions::AttackStat::MonsterProjectile) == SnakeSpineProjectile)
        Game::SpawnHitParticleAtNearestBone(*target, SnakeSpineHitParticle);
}

void ClientIceSpear::OnProjectileHit(Game::GameObject* target, bool continues)
{
    if (target != nullptr && continues) Game::SpawnHitParticleAtNearestBone(*target, FrozenLanceHitParticle);
    IceSpear::OnProjectileHit(target, continues);
}

void ClientFreezingPulse::LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer)
{
    // The launch comes first, and the art is attached to whatever projectileObject holds
    // afterwards. Each test below gives up only the extra look; the projectile is already
    // launched.
    FreezingPulse::LaunchProjectile(destination, height, speed, layer);
    if (projectileObject == nullptr || Stat(LookVariantStat) != UndyingPulseVariant) return;
    const Game::Animated* animated = Game::GetAnimatedComponent(*projectileObject);
    Game::AnimatedObject* shown = animated != nullptr ? animated->GetAnimatedObject() : nullptr;
    auto* attached = shown != nullptr ? Game::FindComponentAs<Game::AttachedAnimatedObject>(
                                            *shown, Game::AttachedAnimatedObjectType::ComponentName)
                                      : nullptr;
    if (attached == nullptr) return;
    const Game::AnimatedObjectTypeHandle look = Game::GetMiscAnimatedObjectType(UndyingPulseRow);
    attached->Attach(std::make_shared<Game::AnimatedObject>(Game::AsObjectType(look)), -1, nullptr, false, 0);
}

void ClientFreezingPulse::OnProjectileHit(Game::GameObject* target, bool continues)
{
    if (target != nullptr) Game::SpawnHitParticleAtNearestBone(*target, FrozenLanceHitParticle);
    FreezingPulse::OnProjectileHit(target, continues);
}

void ClientShadowProjectiles::OnProjectileHit(Game::GameObject* target, bool continues)
{
    ShadowProjectiles::OnProjectileHit(target, continues);
    if (target != nullptr) {
        Game::SpawnHitParticleAtNearestBone(*target, ShadowHitParticle);
        // A struck object without sounds ends the presentation here.
        const Game::Animated* animated = Game::GetAnimatedComponent(*target);
        Game::AnimatedObject* shown = animated != nullptr ? animated->GetAnimatedObject() : nullptr;
        // This return also skips the jump to the end of the projectile's animation below.
        if (shown == nullptr || Animation::GetSoundEventsComponent(*shown) == nullptr) return;
        PlaySoundGroupAtObject(*target, ShadowImpactSound, 1);
    } else if (const Game::Positioned* projectile = PositionedOf(projectileObject)) {
        Game::GameObject& fizzle = SpawnEffectObject(*this, ShadowFizzleRow);
        PlaceAtWorldPoint(fizzle, projectile->Position());
        if (auto* place = dynamic_cast<Game::Positioned*>(&fizzle.GetPositioned())) {
            const int32_t height = IntegerHeight(*projectile);
            // Z is derived back from the integer height, so both values given to SetHeight
            // describe the same level.
            place->SetHeight(height, -Game::SpaceUnitsPerHeightUnit * static_cast<float>(height));
        }
    }
    // The flight's art plays out its last moment.
    if (Game::AnimationController* controller = ProjectileController())
        controller->SetTime(controller->GetLength() - 0.001f);
}

}  // namespace Skills
