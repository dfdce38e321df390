// Projectile attacks that keep state of their own: the fuse arrow, which sits on the
// life of what it hits and counts down a fuse; the ice shot and lightning arrow bases
// that the client shows; and the projectile a LightningStrike strike releases, which
// carries the strike's outcome.
#pragma once

#include "actions/projectiles/ProjectileAttack.h"
#include "objects/Life.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Actions {

// Stat ids the arrow variants read.
namespace ArrowStat {
inline constexpr int32_t FuseMilliseconds = 368, FuseRadiusPerOrb = 558;
}

class FuseArrow : public ProjectileAttack {
public:
    FuseArrow(Game::Actor& actor, Skill* skill);
    // Leaves the life of the object the fuse sits on.
    ~FuseArrow() override;

    // Counts the fuse down; it goes off once when it runs out.
    void Update(float elapsed) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override { return L"Metadata/Projectiles/FuseArrow"; }
    // A landed arrow keeps the pose it landed in.
    void OnProjectileFinished(bool arrived) override;

    virtual void AttachToLife(Game::Life& life);
    // The fuse sits on the object (its position is the target point), else at the
    // point; it runs for stat 368 milliseconds.
    void SetFuseTarget(Game::GameObject* object, Utility::Point point);
    // The client explodes.
    virtual void Detonate() {}
    // What the life the fuse sits on tells the arrow; the client's watcher acts on them.
    virtual void OnFuseTargetDeath() {}
    virtual void OnFuseBuffAdded(const Game::BuffEntry& entry) { (void)entry; }
    virtual void OnFuseBuffRemoved(const Game::BuffEntry& entry) { (void)entry; }

    // Puts an orb of this arrow on the target's life as a child action, unless an orb
    // of the fuse buff from another volley, or a stacked one, is there already.
    void AttachFuseOrb(Game::GameObject& target);
    // A copy of this arrow handed to the actor as a background action, its repeat index
    // formed from this arrow's and its count of copies (which goes up).
    FuseArrow& AddWatcher();
    // ((stat 216 + 100) x (stat 558 x orbs + 15)) x 0.01.
    double GetFuseExplosionRadius(int32_t orbs) const;

    int32_t orbCount = 0;
    uint8_t lifeListening = 0;
    float fuseTime = 0.0f;

protected:
    // The clone keeps the counts and the fuse; it listens to no life yet.
    FuseArrow(const FuseArrow& other);

private:
    // Registered with the life the fuse sits on; passes what it hears to the arrow.
    class LifePart : public Game::LifeListener {
    public:
        explicit LifePart(FuseArrow& owner) : owner_(owner) {}
        void OnDeath(Game::Life&, uint32_t) override { owner_.OnFuseTargetDeath(); }
        void OnBuffAdded(Game::Life&, const Game::BuffEntry& entry) override { owner_.OnFuseBuffAdded(entry); }
        void OnBuffRemoved(Game::Life&, const Game::BuffEntry& entry) override { owner_.OnFuseBuffRemoved(entry); }

    private:
        FuseArrow& owner_;
    };
    LifePart lifePart_{*this};
};

// The base of the client's ice shot: its arrow by the golden statue flag (stat 356),
// and where the projectile was launched from.
class IceShot : public ProjectileAttack {
public:
    IceShot(Game::Actor& actor, Skill* skill, uint16_t typeId);

    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;

    Utility::Point launchPosition;

protected:
    IceShot(const IceShot& other) = default;
};

// The base of the client's lightning arrow.
class LightningArrow : public ProjectileAttack {
public:
    LightningArrow(Game::Actor& actor, Skill* skill, uint16_t typeId);

    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override { return L"Metadata/Projectiles/LightningArrow"; }

protected:
    LightningArrow(const LightningArrow& other) = default;
};

// The slash a LightningStrike strike releases: flat, never hitting the strike's own
// target again, and never avoided when the strike landed.
class StrikeProjectile : public ProjectileAttack {
public:
    StrikeProjectile(Game::Actor& actor, Skill* skill);

    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override { return L"Metadata/Projectiles/LightningSlash"; }
    bool UsesHeight() const override { return false; }
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;
    bool IsHitAvoided(const Game::Positioned& touched) override;

    uint8_t strikeLanded = 0;
    // The strike's target; read only while the strike fires.
    Game::GameObject* struckTarget = nullptr;

protected:
    StrikeProjectile(const StrikeProjectile& other) = default;
};

}  // namespace Actions
