// BladeFlurry: the owner dashes 40 to 55 world units along a straight line and strikes
// every hostile object along the way. The targets are collected and rolled when the
// dash begins, sorted by their distance from its start, and hit one by one as the owner
// passes them; what is left is hit when the owner lands.
#pragma once

#include "actions/AttackAction.h"

#include <array>
#include <cstdint>

namespace Actions {

class BladeFlurry : public AttackAction {
public:
    struct Entry {
        uint32_t objectId = 0;
        uint32_t distanceSquared = 0;
    };
    static constexpr uint32_t MaxEntries = 20;

    BladeFlurry(Game::Actor& actor, Skill* skill);

    // Fixes the dash's end, plays the flurry for a time that grows with the dash,
    // collects the targets along it and rolls them.
    void Begin() override;
    // Hits the entries the owner has passed.
    void Update(float elapsed) override;
    // The ground in front of the owner, up to its reach, holds it.
    bool CanStart() override;
    // "leave_ground" starts the dash (an animation without a later "hit_ground" raises
    // "No hit event in blade flurry"), "hit_ground" hits the rest.
    void OnAnimationEvent(const Game::AnimationEventBase& event) override;
    // 30 with stat 901, else 120.
    uint32_t GetMaximumDistance() const override;
    int32_t GetLineOfSightLevel() const override { return OwnerSize() + 1; }
    void OnActionComplete() override;

    // Called for each target whose roll hit, with the hand that struck.
    virtual void OnFlurryRoll(Game::GameObject& target, bool mainHand) { (void)target, (void)mainHand; }
    virtual void HitEntry(const Entry& entry);

    // The objects along the line from the start to the target point, in line order and
    // then sorted by distance.
    void CollectEntries();

    uint32_t entryCount = 0;
    uint32_t nextEntry = 0;
    Utility::Point startPoint;
    std::array<Entry, MaxEntries> entries{};
    bool dashing = false;

private:
    bool LongDash() const;
};

}  // namespace Actions
