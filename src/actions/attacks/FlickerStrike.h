// FlickerStrike: a strike that puts its owner beside the target at the moment of
// contact. Without a target it may pick one among the hostile actors near the owner;
// the pick and the side the owner appears on follow from the action's sequence id and
// repeats, so that every party running the action agrees.
#pragma once

#include "actions/attacks/StrikeAction.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace Actions {

// What a flicker decides, shared with the tools that show it.
// The index of the pick among `count` candidate ids in ascending order.
uint32_t FlickerPickIndex(uint16_t sequenceId, int32_t repeatsLeft, uint32_t count);
// The first point of the square rings around `centre` of radius `first` up to before
// `end` that `isFree` accepts, walked in the order that v (sequence id + repeats left)
// sets; none when no point is free.
std::optional<Utility::Point> WalkFlickerRings(Utility::Point centre, int64_t first, int64_t end, uint32_t v,
                                               const std::function<bool(Utility::Point)>& isFree);
// The point lies in the map, its ground holds an object of the size and no object but
// `self` stands too close.
bool IsOpenFlickerSpot(const Terrain::TileMap& map, Utility::Point p, int32_t size, const Game::PathOccupant* self);

// Where a flicker puts its owner beside the target: the first open spot of the rings
// from the sizes + the minimum distance up to before the sizes + the maximum; the
// owner's own position when none is open or the line to the aim is closed.
struct FlickerSpotQuery {
    Utility::Point owner;
    int32_t ownerSize = 0;
    const Game::PathOccupant* self = nullptr;
    Utility::Point target;
    int32_t targetSize = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    Utility::Point aim;
    // Sequence id + repeats left.
    uint32_t order = 0;
};
Utility::Point FindFlickerSpot(const Terrain::TileMap& map, const FlickerSpotQuery& query);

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
