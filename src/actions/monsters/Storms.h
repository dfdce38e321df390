// Timed strike storms: burning bolts around the aimed point (FireStorm) and rocks
// falling around a boss (IncaBossRocks). The strike points and times are not sent by the
// server: both sides draw the same schedule from a Mersenne Twister seeded with numbers
// both know. The cast spawns a child that lands each strike when its time comes; each
// strike finishes one strike of the action, applying the server's hits for it.
#pragma once

#include "actions/spells/CheckedSpells.h"
#include "objects/Life.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Terrain {
class TileMap;
}

namespace Actions {

// How one storm draws and lands its strikes.
struct StormShape {
    // The seed is the sequence id + the repeats left, and the owner's object id with it.
    bool seedsWithOwner;
    // Around the owner where it stands when scheduling, else around the target point.
    bool aroundOwner;
    // The radius is (perPercent x s + perPercent x 100) / 100, s the area increase.
    uint32_t perPercent;
    // A strike lands this much further out than drawn, but never beyond the radius;
    // without it a strike lands where drawn.
    bool liftedOffCentre;
    // Points outside the area or on ground of walk-layer value below 2 are drawn again.
    bool needsGround;
    // Seconds from a strike's scheduled time to its landing.
    float landingDelay;
};

inline constexpr StormShape FireStormShape{true, false, 18, false, false, 0.27f};
inline constexpr StormShape RockStormShape{false, true, 300, true, true, 1.29f};

namespace StormConstants {
// Stats: the storm's length and the spacing of its strikes, in milliseconds.
inline constexpr int32_t LengthStat = 367, SpacingStat = 625;
// The least distance of a rock from the boss.
inline constexpr float RockLift = 20.0f;
inline constexpr int32_t LeastGround = 2;
// Draws for one rock before it is given up, and strikes in one schedule at most.
inline constexpr int MaxDrawsPerStrike = 1000;
inline constexpr size_t MaxStrikes = 4096;
}  // namespace StormConstants

struct StormStrike {
    float time;
    Utility::Point point;
    friend bool operator==(const StormStrike&, const StormStrike&) = default;
};

// What one schedule is drawn from.
struct StormPlan {
    uint32_t seed;
    Utility::Point centre;
    int32_t radius;
    int32_t lengthMs;
    int32_t spacingMs;
};

uint32_t StormSeed(const StormShape& shape, uint16_t sequenceId, uint32_t ownerId, int32_t repeatsLeft);
int32_t StormRadius(const StormShape& shape, int32_t areaIncrease);
// Strikes at 0, spacing, 2 x spacing, ... up to the length: two draws each, the distance
// first (sqrt(u x R^2)) and then the angle (u x 6.28318). A spacing of 0 or less gives
// none. `map` may be null (then no point has ground).
std::vector<StormStrike> ScheduleStorm(const StormShape& shape, const StormPlan& plan, const Terrain::TileMap* map);

class Storm : public CheckedSpell {
public:
    Storm(Game::Actor& actor, Skill* skill, uint16_t typeId, const StormShape& shape);

    // A scheduled child lands its due strikes; an ended one removes itself.
    void Update(float elapsed) override;
    uint32_t GetRadius() const override;
    // Draws the schedule and makes the child active.
    virtual void ScheduleStrikes();
    // One strike: the hits of the finished strike are applied; what is seen shows the
    // bolt or rock at the point.
    virtual void Strike(Utility::Point at);

    const StormShape& Shape() const { return *shape_; }
    StormPlan Plan() const;

    std::vector<StormStrike> schedule;
    uint32_t nextStrike = 0;
    float elapsed = 0.0f;
    uint8_t active = 0;
    uint8_t ended = 0;

protected:
    Storm(const Storm& other);

private:
    const StormShape* shape_;
};

class FireStorm : public Storm {
public:
    FireStorm(Game::Actor& actor, Skill* skill);

    bool DoCanStart() override { return TargetPointStartCheck(); }
    // Spawns the child that runs the storm.
    void OnCast(const Game::AnimationEventBase& event) override;
    uint32_t GetAnimation() const override { return 21; }
    virtual std::unique_ptr<FireStorm> Clone() const;

protected:
    FireStorm(const FireStorm& other) = default;
};

class IncaBossRocks : public Storm, public Game::LifeListener {
public:
    IncaBossRocks(Game::Actor& actor, Skill* skill);
    // A watching child stops listening to the owner's Life.
    ~IncaBossRocks() override;

    // Casting allowed, ground at the aimed point and in sight, the boss in "stance2".
    bool DoCanStart() override;
    // Spawns the child that runs the storm and has it watch the boss's death.
    void OnCast(const Game::AnimationEventBase& event) override;
    uint32_t GetAnimation() const override { return 12; }
    virtual std::unique_ptr<IncaBossRocks> Clone() const;
    // The boss died: no further rocks fall.
    void OnDeath(Game::Life& life, uint32_t killer) override;

    uint8_t listening = 0;

protected:
    // Neither listening nor ended.
    IncaBossRocks(const IncaBossRocks& other);
};

}  // namespace Actions
