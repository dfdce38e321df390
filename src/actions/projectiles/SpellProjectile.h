// Spell projectiles: bolts of spells and monster abilities. They cast instead of
// attacking, start only while the caster may cast, let a target avoid them with its
// avoidance roll, and give every bolt of a volley its own hit set. Fireball is the plain
// member; BallLightning hits nothing itself but strikes the hostile objects around it.
#pragma once

#include "actions/projectiles/ProjectileAction.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Actions {

struct ActionRegistration;

// Animation kinds the spell projectiles cast with.
namespace SpellProjectileKind {
inline constexpr uint32_t Melee = 1, SpellProjectile = 15, Fire = 18, Cold = 19, Lightning = 20;
inline constexpr uint32_t ShadowProjectiles = 52;
}  // namespace SpellProjectileKind

// Stat 356 picks a monster's variant of a projectile.
inline constexpr int32_t ProjectileVariantStat = 356;
// The path of variant `variant` (1 the first after the default), else the default:
// the first of the list.
std::wstring VariantPath(int32_t variant, std::initializer_list<const wchar_t*> paths);

class SpellProjectile : public ProjectileAction {
public:
    SpellProjectile(Game::Actor& actor, Skill* skill, uint16_t typeId, uint32_t castKind);

    void DoBegin() override { PlayCastAnimation(castKind_); }
    bool DoCanStart() override;
    bool IsHitAvoided(const Game::Positioned& touched) override;
    void OnProjectileHit(Game::GameObject* target, bool continues) override;

    uint32_t CastKind() const { return castKind_; }

protected:
    SpellProjectile(const SpellProjectile& other) = default;

private:
    uint32_t castKind_;
};

class Fireball : public SpellProjectile {
public:
    Fireball(Game::Actor& actor, Skill* skill);
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;

    // Kept for the presentation's use.
    int32_t visualValue = 8;

protected:
    Fireball(const Fireball& other) = default;
};

class BallLightning : public SpellProjectile {
public:
    // Strikes at most once per this many seconds per object.
    static constexpr float ZapInterval = 0.8f;

    BallLightning(Game::Actor& actor, Skill* skill);

    void Update(float elapsed) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override { return L"Metadata/Projectiles/BallLightning"; }
    void OnProjectileHit(Game::GameObject*, bool) override {}
    void OnProjectileFinished(bool) override { finished = 1; }

    // Strikes every hostile target within radius (plus its size) of the centre that has
    // a clear line to it.
    void ZapAround(Utility::Point center, uint32_t radius, uint8_t team);
    // Strikes the object unless it was struck less than ZapInterval ago.
    void Zap(Game::GameObject& object);
    // One strike of the ball's line on the object.
    using ProjectileAction::ApplyProjectileHit;
    virtual void ApplyProjectileHit(Game::GameObject& object);

    // (object id, seconds until it may be struck again); entries stay.
    std::vector<std::pair<uint32_t, float>> zapCooldowns;
    uint8_t finished = 0;

protected:
    BallLightning(const BallLightning& other) = default;
};

// The ball's reach: (stat 216 + 100) x 30 / 100, truncating.
int32_t BallLightningRadius(int32_t areaIncrease);

// Appends a row per spell projectile to the registration table.
void AppendSpellProjectileRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
