// What the attacks that carry their owner through the air share: the flight's times
// read ahead in the animation's events, and the straight flight itself.
#pragma once

#include "actions/AttackAction.h"
#include "actions/NameIds.h"

namespace Actions {

struct FlightTimes {
    // From leaving the ground to hitting it, seconds of the animation.
    float airborne = 0.0f;
    // The animation's length: the time of its end entry.
    float length = 0.0f;
};

// Reads ahead from a "leave_ground" event to the first "hit_ground" after it and the
// animation's end after that. Raises std::runtime_error with `missingLanding` when no
// "hit_ground" follows, and a message of its own when the animation has no end.
FlightTimes ReadFlightTimes(const Game::AnimationEventBase& leaveGround, const char* missingLanding);

// Carries the actor's owner straight to `to` over `seconds`, untouched by what it
// passes; a flight of no time puts it down there at once. Nothing happens when the
// owner stands there already.
void FlyOwnerTo(Game::Actor& actor, Utility::Point to, float seconds);

}  // namespace Actions
