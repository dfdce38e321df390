// What the projectile skills show beyond the shared flight: arrows on the bow, their
// trails and stuck arrows, and what each skill leaves where its projectile strikes.
#pragma once

#include "actions/projectiles/ArrowVariants.h"
#include "actions/projectiles/ProjectileAttack.h"
#include "actions/projectiles/ProjectileSpells.h"
#include "actions/projectiles/SpellProjectile.h"
#include "app/MathHelpers.h"
#include "skillvisuals/BowArrows.h"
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

class ClientIceShot : public BowArrowPresentation<ClientIceShot, Actions::IceShot> {
public:
    static constexpr const char* ClassName = "ClientIceShot";
    using BowArrowPresentation::BowArrowPresentation;

    // The hits first, then the explosion where the projectile is; nothing to show once
    // the projectile object is gone.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

// The lightning arrow burst's MiscAnimated row.
inline constexpr uint32_t LightningArrowBurstRow = 80;
// The burst's scale: ((s216 + 100) x 16 / 100, integer division) / 29; an increase below
// -100 gives no size rather than a wrapped one.
float LightningArrowBurstScale(int32_t areaIncrease);

class ClientLightningArrow : public BowArrowPresentation<ClientLightningArrow, Actions::LightningArrow> {
public:
    static constexpr const char* ClassName = "ClientLightningArrow";
    using BowArrowPresentation::BowArrowPresentation;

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

// Bow arrows that show nothing more.
class ClientPoisonArrow : public BowArrowPresentation<ClientPoisonArrow, Actions::PoisonArrow> {
public:
    static constexpr const char* ClassName = "ClientPoisonArrow";
    using BowArrowPresentation::BowArrowPresentation;
};

class ClientBurningArrow : public BowArrowPresentation<ClientBurningArrow, Actions::BurningArrow> {
public:
    static constexpr const char* ClassName = "ClientBurningArrow";
    using BowArrowPresentation::BowArrowPresentation;
};

// The ranged default attacks: their bow arrows stay in what they struck.
class ClientMelee : public BowArrowPresentation<ClientMelee, Actions::RangedAttack, true> {
public:
    static constexpr const char* ClassName = "ClientMelee";
    using BowArrowPresentation::BowArrowPresentation;
};

class ClientFrenzy : public BowArrowPresentation<ClientFrenzy, Actions::RangedFrenzy, true> {
public:
    static constexpr const char* ClassName = "ClientFrenzy";
    using BowArrowPresentation::BowArrowPresentation;
};

inline constexpr const wchar_t* PunctureImpactSound =
    L"Audio/Sound Effects/Skills/rupturing_strike/Start_Impact_$(#).oggSG";

class ClientPunctureProjectile : public Presentation<ClientPunctureProjectile, ClientMelee> {
public:
    static constexpr const char* ClassName = "ClientPunctureProjectile";
    using Presentation::Presentation;

    // The hits, then the impact sound at the object hit.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

inline constexpr const wchar_t* PowerShotHitParticle = L"Metadata/Particles/soul_siphon/enemy_hit.pet";

class ClientPowerShot : public Presentation<ClientPowerShot, Actions::PowerShot> {
public:
    static constexpr const char* ClassName = "ClientPowerShot";
    using Presentation::Presentation;

    // The hits, then a particle at the nearest bone of a living object hit.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

// The monster projectile kind (stat 806) of the snake spine, and its shatter.
inline constexpr int32_t SnakeSpineProjectile = 2;
inline constexpr const wchar_t* SnakeSpineHitParticle =
    L"Metadata/Particles/monster_effects/act2/snake_spine/wall_shatter.pet";

class ClientMonsterProjectileWeapon
    : public Presentation<ClientMonsterProjectileWeapon, Actions::MonsterProjectileWeapon> {
public:
    static constexpr const char* ClassName = "ClientMonsterProjectileWeapon";
    using Presentation::Presentation;

    // The hits, then for the snake spine its shatter on the object hit.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

inline constexpr const wchar_t* FrozenLanceHitParticle = L"Metadata/Particles/frozen_lance/hit_sides.pet";

class ClientIceSpear : public Presentation<ClientIceSpear, Actions::IceSpear> {
public:
    static constexpr const char* ClassName = "ClientIceSpear";
    using Presentation::Presentation;

    // A particle on an object the spear flies on through, then the hits.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

// The undying pulse's look (stat 356 = 1) rides on the projectile: MiscAnimated row 120.
inline constexpr int32_t UndyingPulseVariant = 1;
inline constexpr uint32_t UndyingPulseRow = 120;

class ClientFreezingPulse : public Presentation<ClientFreezingPulse, Actions::FreezingPulse> {
public:
    static constexpr const char* ClassName = "ClientFreezingPulse";
    using Presentation::Presentation;

    // The shared launch; the undying look attaches its art to the projectile.
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;
    // A particle on any object hit, then the hits.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

inline constexpr const wchar_t* ShadowHitParticle = L"Metadata/Particles/ninjashotgun/hit.pet";
inline constexpr const wchar_t* ShadowImpactSound = L"Audio/Sound Effects/Skills/Ninja_Shotgun/Impact_$(#).oggSG";
inline constexpr uint32_t ShadowFizzleRow = 95;

class ClientShadowProjectiles : public Presentation<ClientShadowProjectiles, Actions::ShadowProjectiles> {
public:
    static constexpr const char* ClassName = "ClientShadowProjectiles";
    using Presentation::Presentation;

    // The hits; then a particle and a sound on the object hit, or a fizzle where the
    // projectile is; then the projectile's animation runs to its last moment.
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
};

}  // namespace Skills
