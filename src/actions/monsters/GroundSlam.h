// GroundSlam: the actor strikes the ground in front of it and a shock wave runs out
// through a quarter-turn cone; the hits the server resolved for the objects in the cone
// are applied one by one, nearest first, as the wave reaches them.
#pragma once

#include "actions/attacks/Cleave.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Actions {

struct ActionRegistration;

inline constexpr uint32_t GroundSlamKind = 11;

// (35 x stat 216 + 3500) / 100: 35 units scaled by the area increase.
int32_t SlamRadius(int32_t areaIncrease);

// The cone of a slam by an actor at p of size s aimed at t: its apex one actor size
// behind p (truncated), its axis along t - p ((0, -1) when t is p) and the cosine of
// its half angle of a quarter turn.
struct SlamCone {
    Utility::Point apex;
    Utility::PointF axis;
    float cosine;

    SlamCone(Utility::Point p, Utility::Point t, int32_t s);
    // An object at q of size z within radius R (plus z) of the apex and not more than
    // the half angle off the axis.
    bool Contains(Utility::Point q, int32_t z, int32_t radius) const;
};

// The slam's list is a swing's: entries keyed by their squared distance from the apex,
// reached by the wave as its squared reach passes them.
class GroundSlam : public SwingAttack {
public:
    static constexpr uint32_t Capacity = 20;

    GroundSlam(Game::Actor& actor, Skill* skill);

    // Strikes with the main hand and predicts the hits of the objects in the cone.
    void Begin() override;
    uint32_t GetMaximumDistance() const override;
    // Collects the objects in the cone (at most 20 held) and sorts them by distance.
    void OnContact(const Game::AnimationEventBase& event) override;
    // Called at Begin for each object whose hit roll succeeded.
    virtual void OnPredictedHit(Game::GameObject& target) { (void)target; }

    int32_t WaveRadius() const;

protected:
    // The wave's squared reach, truncated: it runs out at twice the radius a second.
    float SwingPhase() const override;

private:
    // Each hostile object in the cone with a clear line to the apex, in cell order,
    // with its squared distance from the apex.
    void ForEachSlammed(const std::function<void(Game::GameObject&, uint32_t)>& visit) const;
};

// Appends the monster attacks' rows to the registration table.
void AppendMonsterAttackRegistrations(std::vector<ActionRegistration>& rows);

}  // namespace Actions
