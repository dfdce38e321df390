// Flights of attacks.
#include "actions/attacks/Flight.h"

#include "objects/Actor.h"
#include "objects/AnimationMetadata.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"

#include <cmath>
#include <stdexcept>

namespace Actions {

// Supplies a leap with its timing and its motion: the times are read from the animation's events
// when the owner leaves the ground, and the caller turns them into the seconds over which the
// owner is pushed to its landing point.
FlightTimes ReadFlightTimes(const Game::AnimationEventBase& leaveGround, const char* missingLanding)
{
    const Game::AnimationEvent* landing = FindLaterEvent(leaveGround, EventId::HitGround);
    if (landing == nullptr) throw std::runtime_error(missingLanding);
    const Game::AnimationEvent* end = FindLaterEvent(*landing, 0);
    // Without a length the flight's pace is unknown: the animation is as faulty as one
    // without a landing.
    if (end == nullptr || !(end->time > 0.0f)) throw std::runtime_error("No animation end after the landing");
    // Leaving at 0.2, landing at 0.6 and ending at 1.0 gives 0.4 airborne and a length of 1.0,
    // counted from the animation's start.
    return {landing->time - leaveGround.time, end->time};
}

void FlyOwnerTo(Game::Actor& actor, Utility::Point to, float seconds)
{
    const Utility::Point from = actor.Body().Position();
    if (from == to) return;
    // Written as a negation so that a time that is not a number also ends in the direct move
    // instead of a division.
    if (!(seconds > 0.0f)) {
        static_cast<Game::Positioned&>(actor.Components().object->GetPositioned()).Teleport(to);
        return;
    }
    const uint32_t dx = static_cast<uint32_t>(to.x) - static_cast<uint32_t>(from.x);
    const uint32_t dy = static_cast<uint32_t>(to.y) - static_cast<uint32_t>(from.y);
    // Push takes a speed: 50 units in 0.5 s make 100 per second.
    actor.Body().Push(to, std::sqrt(static_cast<float>(dx * dx + dy * dy)) / seconds);
}

}  // namespace Actions
