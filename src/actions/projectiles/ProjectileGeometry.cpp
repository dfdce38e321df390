// Projectile arithmetic.
#include "actions/projectiles/ProjectileGeometry.h"

#include "app/Wrapping.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Actions::Projectiles {

// Converts between drawn and world coordinates and works out aims, volleys, flights, pierce rolls
// and forks. PointF values are drawn and Point values are world units, so a result must pass
// through ToWorld or ToDrawn before it meets the other kind. PlanVolley caps the count first, then
// has SpreadVolley turn the aim into one destination per projectile; PlanFlight turns a start and
// an aim into world points and heights. Nothing is kept between calls, and random choices come
// from seeds or ids passed in.
int32_t ToWorld(float f) { return Utility::CheckedFloatToInt<int32_t>(f * 0.092f); }

Utility::Point ToWorld(Utility::PointF p) { return {ToWorld(p.x), ToWorld(p.y)}; }

Utility::PointF ToDrawn(Utility::Point p)
{
    // The half unit keeps the result away from a cell's edge, where truncation could slip. World
    // 10 becomes about 114.13, and ToWorld brings that back to 10.
    return {(static_cast<float>(p.x) + 0.5f) * 10.869565f, (static_cast<float>(p.y) + 0.5f) * 10.869565f};
}

uint32_t DirectionSeed(uint8_t childIndex, uint16_t sequenceId, int32_t chainCount, int32_t repeatsLeft,
                       uint32_t ownerId)
{
    return uint32_t{childIndex} * 8723u + uint32_t{sequenceId} * 2351u + static_cast<uint32_t>(chainCount) * 4671u +
           static_cast<uint32_t>(repeatsLeft) * 6175u + ownerId * 3255u;
}

float SeededAngle(uint32_t seed)
{
    // The standard fixes this generator's output for a given seed, so equal seeds draw the same
    // number everywhere.
    std::mt19937 generator(seed);
    const uint32_t u = static_cast<uint32_t>(generator());
    return static_cast<float>(u) * 2.3283064e-10f * 6.28318f;
}

Utility::Point OffsetAlong(float angle, float reach)
{
    // Sine goes to x and cosine to y, so angle 0 points along +y: a reach of 60 gives (0, 60).
    return {Utility::CheckedFloatToInt<int32_t>(std::sin(angle) * reach),
            Utility::CheckedFloatToInt<int32_t>(std::cos(angle) * reach)};
}

FireGeometry AimAndStart(Utility::Point target, Utility::PointF own, uint32_t seed)
{
    FireGeometry g{target, ToDrawn(target), {}};
    Utility::PointF d{g.aim.x - own.x, g.aim.y - own.y};
    // A zero difference has no direction, and the divisions by length below need one.
    if (d.x == 0.0f && d.y == 0.0f) {
        const Utility::Point step = OffsetAlong(SeededAngle(seed), 60.0f);
        g.target = {Utility::WrappingAdd(g.target.x, step.x), Utility::WrappingAdd(g.target.y, step.y)};
        g.aim = ToDrawn(g.target);
        d = {g.aim.x - own.x, g.aim.y - own.y};
    }
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Keeps the aim beyond the start point, which lies 30 along the line. A difference of (18, 24)
    // has length 30 and is doubled to (36, 48). Only the aim moves; g.target stays.
    if (length < 60.0f) {
        const float scale = 60.0f / length;
        d = {d.x * scale, d.y * scale};
        g.aim = {own.x + d.x, own.y + d.y};
    }
    // Measured again because d may just have been lengthened.
    const float norm = std::sqrt(d.x * d.x + d.y * d.y);
    g.start = {own.x + d.x / norm * 30.0f, own.y + d.y / norm * 30.0f};
    return g;
}

std::vector<Utility::PointF> SpreadVolley(Utility::PointF start, Utility::PointF aim, int32_t count)
{
    std::vector<Utility::PointF> points;
    if (count < 1) return points;
    const Utility::PointF v{aim.x - start.x, aim.y - start.y};
    const float distance = std::sqrt(v.x * v.x + v.y * v.y);
    // Divides 120 degrees among the gaps between projectiles; a single one has no gap and must not
    // divide by zero.
    const float wide = count > 1 ? 2.0943949f / static_cast<float>(count - 1) : 2.0943949f;
    // The arctangent makes neighbours about 60 apart at the aim's distance, so near aims fan
    // wider. At distance 60 it is 0.785, at 600 only 0.0997.
    float step = std::min(wide, std::atan(60.0f / distance));
    // Applied last, so this floor wins over the 120 degree share. From 16 projectiles on the share
    // is smaller than the floor, and the fan grows with the count.
    if (step < 0.14279966f) step = 0.14279966f;
    // Centres the fan on the aim. Three projectiles get -step, 0 and +step; two get half a step
    // either side and none flies straight.
    const float first = -static_cast<float>(count - 1) * 0.5f * step;
    points.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const float a = first + static_cast<float>(i) * step;
        const float c = std::cos(a), s = std::sin(a);
        points.push_back({start.x + (v.x * c - v.y * s), start.y + (v.y * c + v.x * s)});
    }
    return points;
}

Flight PlanFlight(float eventElevation, Utility::PointF start, float startElevation, float aimElevation,
                  Utility::PointF aim, bool travelsToAim)
{
    using Utility::CheckedFloatToInt;
    const int32_t h = CheckedFloatToInt<int32_t>(eventElevation * -0.128f);
    Flight f;
    f.startHeight = Utility::WrappingSub(h, CheckedFloatToInt<int32_t>(startElevation * 0.128f));
    f.destinationHeight = Utility::WrappingSub(h, CheckedFloatToInt<int32_t>(aimElevation * 0.128f));
    f.start = ToWorld(start);
    f.destination = ToWorld(aim);
    if (!travelsToAim) {
        Utility::Point delta{Utility::WrappingSub(f.destination.x, f.start.x),
                             Utility::WrappingSub(f.destination.y, f.start.y)};
        int32_t rise = Utility::WrappingSub(f.destinationHeight, f.startHeight);
        const float dx = static_cast<float>(delta.x), dy = static_cast<float>(delta.y);
        const float length = std::sqrt(dx * dx + dy * dy);
        // The length ignores the rise, which is scaled by the same factor to keep the slope. A
        // delta of (30, 40) with rise 10 becomes (90, 120) with rise 30. The components are whole
        // numbers, so a shorter length means zero and is left unscaled.
        if (length >= 0.01f) {
            delta = {CheckedFloatToInt<int32_t>(dx * 150.0f / length), CheckedFloatToInt<int32_t>(dy * 150.0f / length)};
            rise = CheckedFloatToInt<int32_t>(static_cast<float>(rise) * 150.0f / length);
        }
        f.destination = {Utility::WrappingAdd(f.start.x, delta.x), Utility::WrappingAdd(f.start.y, delta.y)};
        f.destinationHeight = Utility::WrappingAdd(f.startHeight, rise);
    }
    return f;
}

int32_t ParkMiller(int32_t x)
{
    const int32_t q = x / 127773;
    const int32_t r = x % 127773;
    // |16807 r| and |2836 q| both stay below 2^31.
    int32_t v = 16807 * r - 2836 * q;
    // Brings a negative result back into range: 127773 gives q = 1, r = 0 and -2836, which becomes
    // 2147480811. An input of 0 stays 0.
    if (v < 0) v = Utility::WrappingAdd(v, 2147483647);
    return v;
}

bool RollsPierce(uint32_t objectId, uint16_t sequenceId, uint8_t childIndex, uint8_t strikeIndex, int32_t chance)
{
    // Each field has its own bits, so different hits get different keys. Sequence 2, child 3,
    // strike 1 gives 0x020301.
    const uint32_t key = ((uint32_t{sequenceId} << 8 | childIndex) << 8) | strikeIndex;
    const uint32_t mixed = static_cast<uint32_t>(ParkMiller(static_cast<int32_t>(objectId))) ^
                           static_cast<uint32_t>(ParkMiller(static_cast<int32_t>(key)));
    // The roll is 0 to 99 and the comparison strict, so a chance of 0 never pierces and 100 always
    // does.
    return static_cast<int32_t>(mixed % 100u) < chance;
}

std::array<Utility::PointF, 2> ForkPoints(Utility::Point at, Utility::Point launchStart, Utility::Point target)
{
    const double dx = static_cast<double>(launchStart.x) - target.x;
    const double dy = static_cast<double>(launchStart.y) - target.y;
    // The angle is taken from the target back to the launch point. Launching from (0, 0) through
    // (0, 10) gives a base of about pi and offsets of (70, 70) and (-70, 70), both forward.
    const float base = 6.2831855f - static_cast<float>(std::atan2(dx, dy));
    std::array<Utility::PointF, 2> points;
    for (int side = 0; side < 2; ++side) {
        const float a = side == 0 ? base - 0.7853982f : base + 0.7853982f;
        const Utility::Point q{Utility::WrappingAdd(at.x, Utility::CheckedFloatToInt<int32_t>(std::sin(a) * 100.0f)),
                               Utility::WrappingAdd(at.y, Utility::CheckedFloatToInt<int32_t>(std::cos(a) * -100.0f))};
        points[static_cast<size_t>(side)] = ToDrawn(q);
    }
    return points;
}

VolleyPlan PlanVolley(uint8_t childIndex, int32_t count, bool ownHitSets, Utility::PointF start, Utility::PointF aim)
{
    VolleyPlan plan;
    count = CapVolley(count, childIndex);
    if (count <= 0) return plan;
    uint8_t index = childIndex;
    if (count == 1) {
        plan.projectiles.emplace_back(static_cast<uint8_t>(index + 1), aim);
        return plan;
    }
    // A shared hit set takes the first index. With childIndex 4 and three projectiles the owner is
    // 5 and they are 6, 7 and 8; with their own sets they are 5, 6 and 7.
    if (!ownHitSets) plan.hitSetOwner = ++index;
    for (const Utility::PointF destination : SpreadVolley(start, aim, count))
        plan.projectiles.emplace_back(++index, destination);
    return plan;
}

int32_t CapVolley(int32_t count, uint8_t childIndex)
{
    // A volley that shares a hit set takes one index for the set's owner.
    const int32_t room = 254 - int32_t{childIndex};
    // At childIndex 250 the room is 4: owner 251, projectiles 252 to 255. The inner max keeps the
    // upper bound from falling below 0 at 255, as std::clamp requires.
    return std::clamp(count, 0, std::max(room, 0));
}

}  // namespace Actions::Projectiles
