// Projectile actions: the base of every skill that shoots something. The firing action
// plays its animation and, at each "contact" event, spawns projectile objects, each
// flown in a straight line by its Positioned component and accompanied by a copy of the
// action (a child action) that decides what the projectile touches, where it stops and
// what new projectiles a stop makes (fork, split, chain, return).
#pragma once

#include "actions/SkillAction.h"
#include "data/DataTable.h"
#include "data/Tables.h"
#include "objects/AnimationController.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>


namespace Actions {

// Stat ids the projectile actions read.
namespace ProjectileStat {
inline constexpr int32_t Chains = 173, PierceChance = 174, AdditionalProjectiles = 176, ProjectileSpeed = 178;
inline constexpr int32_t BowAdditionalProjectiles = 304, BowProjectileSpeed = 305, BowPierceChance = 306;
inline constexpr int32_t ProjectileSize = 326, PierceChanceAgainst = 551, Range = 677;
inline constexpr int32_t Fork = 1143, ReturnsToShooter = 1156, Split = 1157;
}  // namespace ProjectileStat

// Bits of ProjectileAction::hitFlags.
namespace HitFlag {
inline constexpr uint8_t Hostile = 0x01, LastingChests = 0x02, PassThrough = 0x04;
}

// The row of the projectile object path in the default resource manager's table; null
// when there is none.
Data::RowRef<Data::Projectiles_Row> FindProjectileRow(const std::wstring& path);
// The row's base speed (a signed 32-bit value in its four bytes).
int32_t BaseSpeedOf(const Data::Projectiles_Row& row);
// Marks a client-made object for removal; while the world is walking its objects the
// object is also put to sleep, so that the walk's end destroys it. Nothing for an object
// already marked.
void DiscardObject(Game::GameObject& object);

class ProjectileAction : public SkillAction, public Game::PositionListener {
public:
    ProjectileAction(Game::Actor& actor, Skill* skill, uint16_t typeId);
    ~ProjectileAction() override;

    void Update(float elapsed) override { (void)elapsed; }
    bool IsUninterruptible() const override { return false; }
    bool FacesAwayFromTarget() const override { return false; }

    void DoAnimationEvent(const Game::AnimationEventBase& event) override;
    void DoAnimationComplete() override { DoActionComplete(); }
    uint32_t DoGetMaximumDistance() const override;
    int32_t DoGetLineOfSightLevel() const override;

    // Fires one volley at the target point.
    virtual void Fire(const Game::AnimationEventBase& event);
    virtual std::unique_ptr<ProjectileAction> Clone() const = 0;
    virtual std::wstring GetProjectileObjectPath() const = 0;
    // Called for every hit and for the final stop; subclasses apply the pending hit.
    virtual void OnProjectileHit(Game::GameObject* target, bool continues) { (void)target, (void)continues; }
    virtual bool UsesHeight() const { return true; }
    virtual bool HasOwnHitSet() const { return true; }
    // Starts the projectile object's straight flight with the collision test.
    virtual void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer);
    virtual bool IsHitAvoided(const Game::Positioned& touched) = 0;
    virtual void OnProjectileFinished(bool arrived) { (void)arrived; }
    virtual bool UsesBowStats() const { return false; }
    // What the projectile object's animation controller tells a registered action.
    virtual void OnProjectileAnimationEvent(const Game::AnimationEventBase& event) { (void)event; }
    // An animation of the object's controller has finished while this action listens
    // (the impact clip, at the end): the object goes, and the action with it.
    virtual void OnProjectileAnimationFinished();

    // Creates `count` projectile objects and their child actions. Counts of 0 or less
    // fire nothing; a count too large for 8-bit child indices is capped.
    void SpawnProjectiles(int32_t count, float eventElevation, float startElevation, float aimElevation,
                          uint32_t ignoredId, Utility::PointF start, Utility::PointF aim);
    // Places the projectile object at the start and starts its flight.
    void LaunchProjectileObject(float eventElevation, Utility::PointF start, float startElevation,
                                float aimElevation, int32_t speedStat, Utility::PointF aim);
    void AttachProjectileObject(Game::GameObject& object);
    // Gives the object up without destroying it.
    Game::GameObject* ReleaseProjectileObject();

    void AddToHitSet(uint32_t objectId);
    bool IsInHitSet(uint32_t objectId) const;
    // The per-object test of the flight: true stops the projectile at that object.
    bool TestCollision(const Game::Positioned& touched);
    bool RollPierce(const Game::Positioned& touched) const;
    // The flight has ended (arrived) or was blocked or stopped.
    void OnProjectileStopped(bool arrived);
    // Ends the projectile without resolving a hit: the impact clip, OnProjectileFinished
    // with the flag, then the object and the action go once the clip has played.
    // Nothing after the first end.
    void FinishProjectile(bool flag);
    // True when no new projectile took over.
    bool ResolveImpact(Game::GameObject* target, bool pierced);
    // The hostile object near the centre nearest the target point, preferring those not
    // yet hit; null when there is none.
    Game::GameObject* FindImpactTarget(Utility::Point center, std::span<Game::GameObject* const> exclusions);
    // The hit of the projectile line: the strike index goes up and the line's pending
    // hits up to the old index are applied, as landed where the projectile is.
    void ApplyProjectileHit();
    // Registers with (or leaves) the projectile object's animation controller; nothing
    // without an object, an Animated component or a controller.
    void AddAnimationListener();
    void RemoveAnimationListener();
    // Plays the named animation on the projectile object; nothing when it has no
    // controller or no such animation.
    void PlayFlightAnimation(std::string_view name);
    // At the stop: listens to the projectile object's controller and plays the row's
    // impact clip; true when that clip now plays.
    bool PlayImpactAnimation();
    Game::AnimationController* ProjectileController() const;

    // Faces the target and plays the animation kind for that long.
    void PlayActionAnimation(uint32_t kind, float duration);
    // The skill's cast time, scaled by the cast speed.
    void PlayCastAnimation(uint32_t kind);

    // Positioned listener.
    void OnWalkArrived(Game::GameObject& object) override;
    void OnWalkBlocked(Game::GameObject& object) override;
    void OnWalkStopped(Game::GameObject& object) override;

    Game::GameObject* projectileObject = nullptr;
    const Game::Positioned* stopTarget = nullptr;
    uint8_t hitFlags = HitFlag::Hostile;
    uint8_t animationListening = 0;
    Data::RowRef<Data::Projectiles_Row> projectileRow;
    ProjectileAction* sharedHitSetOwner = nullptr;
    std::vector<uint32_t> hitSet;
    Utility::Point launchStart;
    uint32_t hitSetUsers = 0;
    int32_t chainCount = 0;
    uint8_t hasForked = 0;
    uint8_t hasSplit = 0;

protected:
    // The copy that Clone makes: the skill layers' state, the flags, the row, the launch
    // point and the line's chain, fork and split state; no object, no hit set.
    ProjectileAction(const ProjectileAction& other);

    Game::Positioned* ProjectilePositioned() const;

private:
    // Hears the projectile object's controller for the action; a part of its own, since
    // the action's own animation events come from the actor.
    class AnimationListener : public Game::AnimationControllerListener {
    public:
        explicit AnimationListener(ProjectileAction& owner) : owner_(owner) {}
        void OnAnimationEvent(const Game::AnimationEventBase& event) override { owner_.OnProjectileAnimationEvent(event); }
        void OnAnimationComplete(Game::AnimationController&, int32_t) override { owner_.OnProjectileAnimationFinished(); }

    private:
        ProjectileAction& owner_;
    };

    std::vector<uint32_t>& HitSet();
    const std::vector<uint32_t>& HitSet() const;
    void OnProjectileObjectDestroyed(Game::GameObject* object);
    void OnProjectileObjectAsleep(Game::GameObject* object);
    void DetachProjectileObject();
    // The end after the stop was taken: the impact clip, OnProjectileFinished, the
    // shared hit set let go, and the flight ended unless the clip plays.
    void FinishStopped(bool flag);
    // Appends a clone to the actor's running children with the next child index.
    ProjectileAction& SpawnChild(uint8_t index);
    Game::GameObject& CreateProjectileObject(const Game::GameObjectTypeHandle& type, float scale);
    // The object and the child action go.
    void EndFlight();
    Utility::PointF ProjectileDrawn() const;
    float ElevationAt(Utility::PointF p) const;

    bool stopped_ = false;
    AnimationListener animationListener_{*this};
};

}  // namespace Actions
