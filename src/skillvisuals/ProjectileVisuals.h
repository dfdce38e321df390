// What the projectile skills show beyond the shared flight: the ice shot's explosion and
// the lightning arrow's burst.
#pragma once

#include "actions/projectiles/ArrowVariants.h"
#include "actions/projectiles/ProjectileSpells.h"
#include "actions/projectiles/SpellProjectile.h"
#include "app/MathHelpers.h"
#include "skillvisuals/Presentation.h"

#include <cstdint>

namespace Skills {

// The ice shot explosion's art size in world units (300 render units, truncated).
inline constexpr int32_t IceShotEffectBaseSize = 27;
// The explosion's MiscAnimated row.
inline constexpr uint32_t IceShotExplosionRow = 106;
// The explosion's scale: ((s216 x 22 + 2200) / 100, integer division) / 27.
float IceShotExplosionScale(int32_t areaIncrease);
// 3 pi - atan2(launch x - hit x, launch y - hit y), reduced below 2 pi: the explosion
// faces along the shot.
float IceShotExplosionFacing(Utility::Point launch, Utility::Point hit);

class ClientIceShot : public Presentation<ClientIceShot, Actions::IceShot> {
public:
    static constexpr const char* ClassName = "ClientIceShot";
    using Presentation::Presentation;

    // The hits first, then the explosion where the projectile is; nothing to show once
    // the projectile object is gone.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

// The lightning arrow burst's MiscAnimated row.
inline constexpr uint32_t LightningArrowBurstRow = 80;
// The burst's scale: ((s216 + 100) x 16 / 100, integer division) / 29; an increase below
// -100 gives no size rather than a wrapped one.
float LightningArrowBurstScale(int32_t areaIncrease);

class ClientLightningArrow : public Presentation<ClientLightningArrow, Actions::LightningArrow> {
public:
    static constexpr const char* ClassName = "ClientLightningArrow";
    using Presentation::Presentation;

    // The hits first, then a burst at the object hit, else where the projectile is; on
    // every hit, whether the arrow flies on or not.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

// The dragon fireball's blast: MiscAnimated row 116, shown only for look variant 2.
inline constexpr uint32_t FireballBlastRow = 116;
inline constexpr int32_t DragonFireballVariant = 2;
// The blast's scale r / base, r = base x (s216 + 100) / 100 (integer division); none for a
// base or a radius of 0 or less.
float FireballBlastScale(int32_t baseRadius, int32_t areaIncrease);

class ClientFireball : public Presentation<ClientFireball, Actions::Fireball> {
public:
    static constexpr const char* ClassName = "ClientFireball";
    using Presentation::Presentation;

    // The hits first; the dragon variant then leaves a blast at the object hit, else at the
    // projectile, at the projectile's height.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

// The arctic breath's frost at the end of a flight: MiscAnimated row 109, Positioned scale
// r / 14 with r = 2 x (s216 x 7 + 700) / 100 (integer arithmetic, none below 0).
inline constexpr uint32_t ArcticBreathFrostRow = 109;
float ArcticBreathFrostScale(int32_t areaIncrease);
inline constexpr const wchar_t* ArcticBreathSound = L"Audio/Sound Effects/Skills/Arctic_Breath/Start_$(#).oggSG";

class ClientArcticBreath : public Presentation<ClientArcticBreath, Actions::ArcticBreath> {
public:
    static constexpr const char* ClassName = "ClientArcticBreath";
    using Presentation::Presentation;

    // The shared volley, then the breath's sound at the caster.
    void Fire(const Game::AnimationEventBase& event) override;
    // Where the projectile stops (it does not fly on), the frost; then the hits.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

}  // namespace Skills
