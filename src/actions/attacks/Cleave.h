// Swings that hit every hostile object around their owner one after the other, in the
// order the swing reaches them: Cleave across the half circle in front, Sweep around
// the owner. Each keeps a list of its targets sorted by where the swing meets them and
// applies each target's hit as the advancing swing passes it.
#pragma once

#include "actions/AttackAction.h"

#include <array>
#include <cstdint>
#include <functional>

namespace Actions {

class SwingAttack : public AttackAction {
public:
    struct SwingHit {
        uint32_t objectId = 0;
        // Where the swing meets the object; not a number when the object or the aim has
        // no direction from the owner (never reached by the swing, applied at the end).
        float key = 0.0f;
    };
    static constexpr uint32_t MaxEntries = 30;

    // `capacity` entries at most per swing (20 for Cleave, 30 for Sweep).
    SwingAttack(Game::Actor& actor, Skill* skill, uint16_t typeId, uint32_t capacity);

    // Advances the swing and hits every entry whose key its phase has passed.
    void Update(float elapsed) override;
    // Hits what the swing has not reached yet, resets the list, then repeats (the
    // strike finished) or completes.
    void OnActionComplete() override;
    virtual void OnHitTarget(const SwingHit& entry);

    // 20 world units scaled by the area increase of stat 216.
    uint32_t Radius() const;

    uint32_t hitCount = 0;
    uint32_t nextHit = 0;
    float swingTime = 0.0f;
    std::array<SwingHit, MaxEntries> hits{};

protected:
    // Appends unless the list is full.
    void AddEntry(uint32_t objectId, float key);
    void SortEntries();
    // The swing's phase after swingTime, in the units of the keys.
    virtual float SwingPhase() const = 0;
    // Calls `visit` for each hostile object within the radius that has a clear line to
    // the owner and for which `keep` (its offset from the owner) is true.
    void SearchSwingArea(const std::function<bool(int64_t dx, int64_t dy)>& keep,
                         const std::function<void(Game::GameObject&)>& visit) const;

private:
    uint32_t capacity_;
};

class Cleave : public SwingAttack {
public:
    Cleave(Game::Actor& actor, Skill* skill);

    void Begin() override;
    // "begin" builds the list, "end" applies what is left and finishes the strike.
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    uint32_t GetMaximumDistance() const override;
    float GetAttackDurationFactor() const override;

    // Called once per object the swing will reach, with its two hit rolls.
    virtual void OnCleavePreview(Game::GameObject& target, bool mainHandHit, bool offHandHit)
    {
        (void)target, (void)mainHandHit, (void)offHandHit;
    }

    // Rolls and previews the objects in reach; nothing is stored.
    void PreviewTargets();
    // Appends the objects in reach to the list, keyed by the sine of their angle across
    // the swing (-1 to 1), and sorts it.
    void CollectSwingTargets(Utility::PointF perpendicular);

protected:
    float SwingPhase() const override;

private:
    bool DualWielding() const;
    // The object at this offset from the owner is not behind it.
    bool InFront(int64_t dx, int64_t dy) const;
};

class Sweep : public SwingAttack {
public:
    Sweep(Game::Actor& actor, Skill* skill);

    void Begin() override;
    // Builds the list at contact, from the owner's facing.
    void OnContact(const Game::AnimationEventBase& event) override;
    uint32_t GetMaximumDistance() const override;

    // Called by Begin for each object whose main-hand roll succeeded.
    virtual void OnSweepPreview(Game::GameObject& target) { (void)target; }

    void PreviewTargets();
    // Appends the objects in reach keyed by their angle from `start`, 0 to 2 pi, and
    // sorts the list.
    void CollectSweepTargets(float start);

protected:
    float SwingPhase() const override;
};

// The strict order of swing keys: numbers ascending, keys that are not numbers last.
bool SwingKeyBefore(float a, float b);

// What a cleave swing is made of, shared with the tools that show it.
// 20 world units scaled by the area increase of stat 216.
uint32_t SwingRadius(int32_t areaIncrease);
// The unit direction across a swing aimed from the owner at the aim (the aim turned a
// quarter); not a number for an aim at the owner's own spot.
Utility::PointF CleaveAcross(Utility::Point owner, Utility::Point aim);
// Not behind the owner as seen along the aim; exactly beside it counts.
bool InCleaveFront(Utility::Point owner, Utility::Point aim, Utility::Point p);
// Where the swing meets an object at p: the sine of its angle across the swing, -1 to
// 1; not a number for an object on the owner's own spot.
float CleaveKey(Utility::Point owner, Utility::Point p, Utility::PointF across);
// The swing's phase `seconds` after it began, from -pi/2 to pi/2 over 0.3 s x factor.
float CleavePhase(float seconds, float factor);
// A cleave's duration factor: both hands' speeds averaged when dual wielding.
float CleaveDurationFactor(bool dualWielding, int32_t mainIncrease, int32_t offIncrease);

}  // namespace Actions
