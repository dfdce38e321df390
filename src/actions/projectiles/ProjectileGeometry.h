// The arithmetic of firing and flying projectiles that every participant computes
// alike: the seeded direction, the aim and start points, the spread of a volley, the
// flight's end, the pierce roll and the fork points. Pure functions over points, shared
// by the projectile actions and the tools that show what they would do.
#pragma once

#include "app/MathHelpers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace Actions::Projectiles {

// Float (drawn) coordinates to world units: trunc(f x 0.092), NaN and overflow checked.
int32_t ToWorld(float f);
Utility::Point ToWorld(Utility::PointF p);
// The drawn centre of a world position: (w + 0.5) x 250 / 23.
Utility::PointF ToDrawn(Utility::Point p);

// The seed of a direction chosen at random: childIndex x 8723 + sequenceId x 2351 +
// chainCount x 4671 + repeatsLeft x 6175 + ownerId x 3255, wrapping.
uint32_t DirectionSeed(uint8_t childIndex, uint16_t sequenceId, int32_t chainCount, int32_t repeatsLeft,
                       uint32_t ownerId);
// The generator's next output as a draw in [0, 1): output / 2^32.
inline float UnitDraw(std::mt19937& generator)
{
    return static_cast<float>(static_cast<double>(generator()) / 4294967296.0);
}
// The first output of an mt19937 seeded with the seed, as an angle in [0, 2 pi).
float SeededAngle(uint32_t seed);
// (trunc(sin a x reach), trunc(cos a x reach)).
Utility::Point OffsetAlong(float angle, float reach);

// Where a firing actor standing at `own` (drawn) aims and starts its projectiles.
struct FireGeometry {
    // The action's target point after the zero-aim rule.
    Utility::Point target;
    Utility::PointF aim;
    Utility::PointF start;
};
// A target on the actor itself is moved 60 units along the seeded direction; an aim
// nearer than 60 drawn units is pushed out to 60; the start is 30 drawn units along the
// line.
FireGeometry AimAndStart(Utility::Point target, Utility::PointF own, uint32_t seed);

// The destinations of a volley of `count` (at least 2) from start towards aim: the aim
// turned about the start by the fan's angles, neighbours at least 0.1428 apart and the
// whole fan at most 120 degrees wide.
std::vector<Utility::PointF> SpreadVolley(Utility::PointF start, Utility::PointF aim, int32_t count);

// The end of one projectile's flight in world units, and its end height.
struct Flight {
    Utility::Point start;
    Utility::Point destination;
    int32_t startHeight;
    int32_t destinationHeight;
};
// Heights from the event's elevation and the ground elevations at start and aim; a
// projectile that does not travel to its aim flies 150 world units along the line
// (unless start and aim coincide).
Flight PlanFlight(float eventElevation, Utility::PointF start, float startElevation, float aimElevation,
                  Utility::PointF aim, bool travelsToAim);

// One step of the Park-Miller minimal standard generator (Schrage's method).
int32_t ParkMiller(int32_t x);
// Whether a touch of the object pierces at that chance (percent): the roll is the two
// generator steps of the object id and the hit key XORed, modulo 100.
bool RollsPierce(uint32_t objectId, uint16_t sequenceId, uint8_t childIndex, uint8_t strikeIndex, int32_t chance);

// The two points 100 units out from `at`, 45 degrees either side of the line from the
// launch point through the target, as drawn points.
std::array<Utility::PointF, 2> ForkPoints(Utility::Point at, Utility::Point launchStart, Utility::Point target);

// The child indices of one firing: the hit-set owner's (a volley of two or more that
// shares one hit set) and each projectile's with its aim point. Counts are capped by
// CapVolley; a count of 0 or less plans nothing.
struct VolleyPlan {
    std::optional<uint8_t> hitSetOwner;
    std::vector<std::pair<uint8_t, Utility::PointF>> projectiles;
};
VolleyPlan PlanVolley(uint8_t childIndex, int32_t count, bool ownHitSets, Utility::PointF start, Utility::PointF aim);

// The most projectiles one volley may have so that every child index of the volley
// (and its hit-set owner) still fits in 8 bits after `childIndex`.
int32_t CapVolley(int32_t count, uint8_t childIndex);

}  // namespace Actions::Projectiles
