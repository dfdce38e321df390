// FlickerStrike: a strike that puts its owner beside the target at the moment of
// contact. Without a target it may pick one among the hostile actors near the owner;
// the pick and the side the owner appears on follow from the action's sequence id and
// repeats, so that every party running the action agrees.
#pragma once

#include "actions/attacks/StrikeAction.h"

#include <cstdint>

namespace Actions {

class FlickerStrike : public MeleeStrike {
public:
    static constexpr uint32_t CandidateRadius = 40;
    static constexpr uint32_t MaxCandidates = 20;

    FlickerStrike(Game::Actor& actor, Skill* skill);

    // A target must be a living hostile actor; the line to the target point must be
    // open; without a target some candidate must be near.
    bool CanStart() override;
    // 40 with a target; 255 without, so that the owner does not walk first.
    uint32_t GetMaximumDistance() const override;
    void OnContact(const Game::AnimationEventBase& event) override;

    // Moves the owner to a free spot beside the target, facing the target point.
    virtual void TeleportToTarget();

    // Without a target: one of the (at most 20) candidates, chosen by the sequence id
    // and repeats left among their ids in ascending order; none when there is none.
    void PickFlickerTarget();
    // The first free spot of the rings around the target, walked in an order set by
    // the sequence id and repeats left; the owner's own position when none is free.
    Utility::Point FindFlickerSpot() const;
    bool IsFreeFlickerSpot(Utility::Point point) const;
    bool HasFlickerCandidate() const;

private:
    // The free-spot test without its line test, which does not depend on the point.
    bool IsOpenSpot(Utility::Point point) const;
    bool HasOpenLineToTargetPoint() const;
};

}  // namespace Actions
