// A boss's stance-bound abilities: the explosion and the laser, usable in "stance2",
// and the travel, usable in "default", with which the boss vanishes, reappears
// elsewhere and takes "stance2" or "stance3". What is seen of the explosion and the
// laser comes from their presentation classes, which use what is shared here.
#pragma once

#include "actions/spells/CheckedSpells.h"

#include <cstdint>
#include <vector>

namespace Game {
class GameObject;
}

namespace Actions {

struct ActionRegistration;

// Appends IncaBossTravel's row; the explosion and the laser have none of their own.
void AppendStanceBoundRegistrations(std::vector<ActionRegistration>& rows);

namespace StanceBoundConstants {
// Stat 367: the travel's time in milliseconds.
inline constexpr int32_t TravelTimeStat = 367;
inline constexpr uint32_t EmergeKind = 30;
// The laser's reach, its two walks' thresholds and how many objects it hits at most.
inline constexpr int32_t LaserLength = 240;
inline constexpr int32_t LaserThresholds[] = {5, 1};
inline constexpr size_t LaserCapacity = 20;
// The explosion stands this share of its 100-unit direction away from the boss.
inline constexpr float ExplosionReach = 0.26f;
inline constexpr int32_t ExplosionLook = 19;
}  // namespace StanceBoundConstants

class IncaBossExplosion : public CheckedSpell {
public:
    IncaBossExplosion(Game::Actor& actor, Skill* skill);

    bool DoCanStart() override { return StanceStartCheck(L"stance2"); }
    // Shows the explosion 26 units towards the aim (along +x when aimed at the boss
    // itself) and applies its hits.
    void OnCast(const Game::AnimationEventBase& event) override;
    // What is seen of the explosion at the point.
    virtual void ShowExplosion(Utility::Point at, int32_t look) { (void)at, (void)look; }

    int32_t explosionCount = 0;
    // Towards the aim, 100 units long.
    Utility::Point direction;
};

class IncaBossLaser : public CheckedSpell {
public:
    IncaBossLaser(Game::Actor& actor, Skill* skill);

    // Hits the hostile objects two walks towards the aim find (at most 20, each once),
    // in the order found, then ends the strike; gives their ids.
    std::vector<uint32_t> StrikeLine();
};

class IncaBossTravel : public CheckedSpell {
public:
    IncaBossTravel(Game::Actor& actor, Skill* skill);

    // Counts the travel down and arrives once.
    void Update(float elapsed) override;
    bool DoCanStart() override { return StanceStartCheck(L"default"); }
    // Vanishes: the animation stands still and the boss stops blocking.
    void OnCast(const Game::AnimationEventBase& event) override;
    uint32_t GetAnimation() const override { return 11; }
    // Reappears: the new stance, "Emerge", blocking again, placed at the free spot
    // nearest its destination and turned towards it, the animation running again.
    virtual void Arrive();

    float travelTime = 0.0f;

private:
    bool travelling_ = false;
    float heldSpeed_ = 1.0f;
};

}  // namespace Actions
