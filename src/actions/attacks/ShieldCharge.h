// ShieldCharge: the owner runs straight at (and a set distance beyond) the target
// point at its own running speed, shoving hostile bystanders out of its corridor, stops
// at the target or an obstacle, hits the target at the charge's "contact" event and
// ends with a short slide. The owner's moves and its speed stats are heard while the
// charge runs: a change of speed restarts the run at the new pace.
#pragma once

#include "actions/AttackAction.h"
#include "objects/Positioned.h"
#include "stats/StatLookup.h"

#include <cstdint>
#include <string_view>

namespace Actions {

// The stride of an actor animation file: the seconds of one "Charge" cycle and the
// distance it covers, by which the animation keeps pace with the run.
struct ChargeStride {
    float seconds;
    float stride;
};
ChargeStride ChargeStrideOf(std::wstring_view animationFile);

class ShieldCharge : public AttackAction, private Game::PositionListener, private Stats::StatChangeListener {
public:
    ShieldCharge(Game::Actor& actor, Skill* skill);
    // Stops listening and stops a run still under way.
    ~ShieldCharge() override;

    void Begin() override;
    void Update(float elapsed) override;
    bool CanStart() override;
    // "contact" hits the target within reach.
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    // 120 for the first run, the weapon's reach for repeats.
    uint32_t GetMaximumDistance() const override;
    void OnContact(const Game::AnimationEventBase& event) override { (void)event; }

    // Shoves a bystander out of the corridor from the start to the target point.
    virtual void PushAside(Game::Positioned& object);
    virtual void HitTargetOnContact();

    // Seconds of the "Charge" animation at the owner's speed; sets chargeSpeed. 0 when
    // the owner cannot move.
    float ComputeChargeAnimationTime();
    void StartChargeMovement();
    void OnRunArrived();
    void EndCharge();
    void RestartCharge();
    void WatchOwner();
    void StopWatchingOwner();
    // A hostile actor other than the target: shoved aside.
    bool CanBeHitByCharge(const Game::GameObject& object) const;
    // The target stops the run unless stat 638 lets it through (hitting it); other
    // objects stop it unless they are actors or chests.
    bool IsChargeBlockedBy(Game::GameObject& object);

    Utility::Point chargeStart;
    bool listening = false;
    bool charging = false;
    bool finished = false;
    float chargeSpeed = 0.0f;
    bool restarting = false;

private:
    Game::Positioned& Place() const;
    // The test of each object the run touches.
    bool OnTouched(const Game::Positioned& other);
    // The owner's speed from stats 246 and 355 and its base speed.
    float OwnerSpeed() const;

    void OnWalkArrived(Game::GameObject& object) override;
    void OnWalkBlocked(Game::GameObject& object) override;
    void OnWalkStopped(Game::GameObject& object) override;
    void OnPositionChanged(Game::GameObject& object, int32_t x, int32_t y) override;
    void StatChanged(const Stats::StatLookup& source, Stats::StatId statId) override;
};

}  // namespace Actions
