// Spark: a projectile that wanders in short legs of 15 to 25 units, turning by up to an
// eighth of a turn at each leg end and in any direction when a wall stops it, until its
// lifetime runs out or an object stops it. Every choice comes from a Mersenne Twister
// seeded at launch from the sequence id and repeat index, so that the client and the
// server walk the same route; each leg end applies the next batch of the server's hits.
#pragma once

#include "actions/projectiles/SpellProjectile.h"

#include <cstdint>
#include <random>
#include <vector>

namespace Actions {

struct ActionRegistration;

// Stat 367: the spark's lifetime in milliseconds.
inline constexpr int32_t SparkLifetimeStat = 367;
// The full turn that wandering headings are kept within (the monsters' projectiles'
// own rounding of 2 pi).
inline constexpr float TwoPiF = 6.283185f;

// The end point of a spark's first leg from p towards t, r units long (truncated); a
// target on p gives a leg of no length.
Utility::Point FirstSparkLeg(Utility::Point p, Utility::Point t, float r);

class Spark : public SpellProjectile {
public:
    Spark(Game::Actor& actor, Skill* skill);

    // The root check only: a spark may start while its caster cannot cast.
    bool DoCanStart() override { return Action::CanStart(); }
    // Counts the lifetime down and ends the projectile when it runs out.
    void Update(float elapsed) override;
    std::unique_ptr<ProjectileAction> Clone() const override;
    std::wstring GetProjectileObjectPath() const override;
    bool UsesHeight() const override { return false; }
    // The first leg.
    void LaunchProjectile(Utility::Point destination, int32_t height, float speed, uint32_t layer) override;
    void OnProjectileFinished(bool) override { finished = 1; }

    // Leg ends: arrived and stopped turn a little, blocked turns anywhere (or ends when
    // an object stopped it).
    void OnWalkArrived(Game::GameObject&) override { NextLeg(false); }
    void OnWalkBlocked(Game::GameObject&) override { NextLeg(true); }
    void OnWalkStopped(Game::GameObject&) override { NextLeg(false); }

    // The next uniform number in [0, 1).
    float Draw();

    std::mt19937 generator{5489u};
    float remainingLifetime = 0.0f;
    // Radians; the leg runs along (cos, sin).
    float heading = 0.0f;
    float baseSpeed = 0.0f;
    uint8_t finished = 0;
    // The remaining lifetime when the hit list was last emptied.
    float hitListStamp = 0.0f;

protected:
    Spark(const Spark& other) = default;

private:
    void NextLeg(bool blocked);
    void LaunchLeg(Utility::Point to);
};

}  // namespace Actions
