// Projectile spells whose flight changes on the way: the ice spear pierces for its
// first stretch and then stops passing through; the freezing pulse and the totem's fire
// spray stop hitting once their projectile's animation reaches "contact"; the shadow
// projectiles strike on that event; the spray and the shadow projectiles scatter their
// flights; the arctic breath flies without a height.
#pragma once

#include "actions/projectiles/SpellProjectile.h"

#include <cstdint>

namespace Actions {

// A scattered launch: the destination moved by up to 10 units either way and pushed
// to 150 units from the projectile, and the speed scaled by 0.6 to 1.4, drawn from an
// mt19937 seeded with sequence id + child index + repeats left.
struct SpreadLaunch {
    Utility::Point destination;
    float speedFactor;
};
SpreadLaunch RandomSpread(uint16_t sequenceId, uint8_t childIndex, int32_t repeatsLeft, Utility::Point destination,
                          Utility::Point position);
// `target` moved to exactly `reach` units from `from` along the same line (truncated);
// unchanged when the two coincide.
Utility::Point PointAtReach(Utility::Point from, Utility::Point target, float reach);

class IceSpear : public SpellProjectile {
public:
    // The spear passes through targets until it is farther than sqrt(408) from where
    // it was launched.
    static constexpr float PiercingReachSquared = 408.0f;

    IceSpear(Game::Actor& actor, Skill* skill);

    void Update(float elapsed) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override { return L"Metadata/Projectiles/IceSpear"; }
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;
    void OnProjectileFinished(bool) override { flightOver = true; }
    void OnProjectileAnimationFinished() override;
    // The spear stops passing through targets and changes its look.
    virtual void StartTransition();

    Utility::Point flightStart;
    bool dropListener = false;
    bool transitioned = false;
    bool flightOver = false;

protected:
    IceSpear(const IceSpear& other) = default;
};

class FreezingPulse : public SpellProjectile {
public:
    FreezingPulse(Game::Actor& actor, Skill* skill);

    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;
    void OnProjectileAnimationEvent(const Game::AnimationEventBase& event) override;

protected:
    FreezingPulse(const FreezingPulse& other) = default;
};

class TotemFireSpray : public SpellProjectile {
public:
    static constexpr float SprayReach = 50.0f;

    TotemFireSpray(Game::Actor& actor, Skill* skill);

    uint32_t GetRadius() const override { return 45; }
    // Aims at exactly 50 units towards the target.
    void Fire(const Game::AnimationEventBase& event) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;
    void OnProjectileAnimationEvent(const Game::AnimationEventBase& event) override;
    // A spray whose object's controller does not tell it leaves no clip running there.
    void OnProjectileFinished(bool arrived) override;

protected:
    TotemFireSpray(const TotemFireSpray& other) = default;
};

class ShadowProjectiles : public SpellProjectile {
public:
    static constexpr float ShadowReach = 60.0f;

    ShadowProjectiles(Game::Actor& actor, Skill* skill);

    // Aims at exactly 60 units towards the target.
    void Fire(const Game::AnimationEventBase& event) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override { return L"Metadata/Projectiles/ShadowProjectile"; }
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;
    void OnProjectileHit(Game::GameObject* target, bool continues) override;
    // The projectile's "contact" ends the strike; hits then no longer do.
    void OnProjectileAnimationEvent(const Game::AnimationEventBase& event) override;

    uint8_t strikePending = 1;

protected:
    ShadowProjectiles(const ShadowProjectiles& other) = default;
};

class ArcticBreath : public SpellProjectile {
public:
    ArcticBreath(Game::Actor& actor, Skill* skill);

    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override { return L"Metadata/Projectiles/ArcticBreath"; }
    bool UsesHeight() const override { return false; }
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;

protected:
    ArcticBreath(const ArcticBreath& other) = default;
};

}  // namespace Actions
