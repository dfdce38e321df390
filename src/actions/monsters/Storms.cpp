// The strike storms and their shared schedule.
#include "actions/monsters/Storms.h"

#include "actions/ChildActions.h"
#include "actions/SkillStats.h"
#include "actions/projectiles/ProjectileGeometry.h"
#include "actions/spells/Bursts.h"
#include "app/Wrapping.h"
#include "objects/GameObject.h"
#include "terrain/TileMap.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Actions {

using namespace StormConstants;

// The seed decides the whole storm: Plan passes it to ScheduleStorm, the cast's child keeps the
// resulting list, and Update lands it strike by strike. Both sides must therefore form the same
// sum. Sequence id 10, 2 repeats left and owner id 500 give 512 for FireStormShape but 12 for
// RockStormShape.
uint32_t StormSeed(const StormShape& shape, uint16_t sequenceId, uint32_t ownerId, int32_t repeatsLeft)
{
    const uint32_t seed = uint32_t{sequenceId} + static_cast<uint32_t>(repeatsLeft);
    return shape.seedsWithOwner ? seed + ownerId : seed;
}

int32_t StormRadius(const StormShape& shape, int32_t areaIncrease)
{
    return BurstRadius(shape.perPercent, false, areaIncrease);
}

std::vector<StormStrike> ScheduleStorm(const StormShape& shape, const StormPlan& plan, const Terrain::TileMap* map)
{
    std::vector<StormStrike> strikes;
    // A spacing below 0 would never reach the storm's end.
    if (plan.spacingMs <= 0) return strikes;
    // One generator serves the whole schedule, so each draw, rejected ones included, shifts all
    // that follow. Changing the number or order of draws changes the storm.
    std::mt19937 generator(plan.seed);
    const float radius = static_cast<float>(plan.radius);
    const float squared = radius * radius;
    // Bounds are checked before the layer is read. Without a map no point passes, and a storm that
    // needs ground gets an empty schedule.
    const auto onGround = [&](Utility::Point p) {
        return map != nullptr && map->Contains(p.x, p.y) && map->GetGridLayerValue(p.x, p.y, 0) >= LeastGround;
    };
    const int draws = shape.needsGround ? MaxDrawsPerStrike : 1;
    // A length of 1000 and a spacing of 300 give times 0, 300, 600 and 900. The end is tested
    // after the strike, so time 0 is tried even for a length of 0. The 64-bit time cannot overflow
    // when the spacing is added.
    for (int64_t t = 0; strikes.size() < MaxStrikes; t += plan.spacingMs) {
        for (int attempt = 0; attempt < draws; ++attempt) {
            const float u1 = Projectiles::UnitDraw(generator);
            const float u2 = Projectiles::UnitDraw(generator);
            // The square root spreads points evenly over the disc instead of crowding the centre:
            // at radius 100, a draw of 0.25 gives distance 50.
            float distance = std::sqrt(u1 * squared);
            // At radius 300 a drawn 50 becomes 70, and 290 becomes 300.
            if (shape.liftedOffCentre) distance = std::min(radius, distance + RockLift);
            const Utility::Point offset = Projectiles::OffsetAlong(u2 * 6.28318f, distance);
            const Utility::Point p{Utility::WrappingAdd(plan.centre.x, offset.x),
                                   Utility::WrappingAdd(plan.centre.y, offset.y)};
            // A rejected point is drawn again for the same time; when all attempts fail, that time
            // has no strike.
            if (shape.needsGround && !onGround(p)) continue;
            strikes.push_back({static_cast<float>(t) * 0.001f, p});
            break;
        }
        if (t + plan.spacingMs > plan.lengthMs) break;
    }
    return strikes;
}

Storm::Storm(Game::Actor& actor_, Skill* skill_, uint16_t typeId_, const StormShape& shape)
    : CheckedSpell(actor_, skill_, typeId_), shape_(&shape)
{
}

// The base is built afresh from actor, skill and type, so its repeating state and user are carried
// over by hand below. A new Storm field must be added to this list too.
Storm::Storm(const Storm& other)
    : CheckedSpell(*other.actor, other.skill.get(), other.typeId),
      schedule(other.schedule),
      nextStrike(other.nextStrike),
      elapsed(other.elapsed),
      active(other.active),
      ended(other.ended),
      shape_(other.shape_)
{
    CopyRepeatingFrom(other);
    user = other.user;
}

uint32_t Storm::GetRadius() const { return static_cast<uint32_t>(StormRadius(*shape_, Stat(SkillStat::AreaOfEffect))); }

StormPlan Storm::Plan() const
{
    return {StormSeed(*shape_, sequenceId, OwnerObject().Id(), repeatsLeft),
            shape_->aroundOwner ? OwnerPosition() : targetPoint, StormRadius(*shape_, Stat(SkillStat::AreaOfEffect)),
            Stat(StormConstants::LengthStat), Stat(SpacingStat)};
}

// An empty schedule needs no special case: the child's next update marks it ended and the one
// after removes it.
void Storm::ScheduleStrikes()
{
    active = 1;
    schedule = ScheduleStorm(*shape_, Plan(), Map());
}

void Storm::Strike(Utility::Point) { FinishStrike(); }

void Storm::Update(float dt)
{
    if (!active) return;
    if (ended) {
        // Removal may destroy this object, so nothing of it is touched afterwards.
        if (isChild) actor->RemoveBackgroundAction(*this);
        return;
    }
    elapsed += dt;
    // A loop, since one long update can make several strikes due. A FireStorm strike scheduled at
    // 0.5 s lands at 0.77 s.
    while (nextStrike < schedule.size() && elapsed >= schedule[nextStrike].time + shape_->landingDelay) {
        // Counted before Strike runs, so code called from there already sees this strike as taken.
        ++nextStrike;
        Strike(schedule[nextStrike - 1].point);
    }
    if (nextStrike >= schedule.size()) ended = 1;
}

FireStorm::FireStorm(Game::Actor& actor_, Skill* skill_) : Storm(actor_, skill_, NameId16("FireStorm"), FireStormShape)
{
}

std::unique_ptr<FireStorm> FireStorm::Clone() const { return std::unique_ptr<FireStorm>(new FireStorm(*this)); }

// The child gets the schedule and becomes active; this action itself does not, so its own Update
// has nothing to land.
void FireStorm::OnCast(const Game::AnimationEventBase&) { SpawnChild(*this).ScheduleStrikes(); }

IncaBossRocks::IncaBossRocks(Game::Actor& actor_, Skill* skill_)
    : Storm(actor_, skill_, NameId16("IncaBossRocks"), RockStormShape)
{
}

// The base copies the ended flag, so it is reset here. The listening flag starts at 0 because the
// copy is registered with no Life.
IncaBossRocks::IncaBossRocks(const IncaBossRocks& other) : Storm(other), Game::LifeListener()
{
    ended = 0;
}

IncaBossRocks::~IncaBossRocks()
{
    if (listening) StopWatchingOwnerLife(*actor, *this);
}

std::unique_ptr<IncaBossRocks> IncaBossRocks::Clone() const
{
    return std::unique_ptr<IncaBossRocks>(new IncaBossRocks(*this));
}

bool IncaBossRocks::DoCanStart()
{
    if (!StanceStartCheck(L"stance2")) return false;
    const Terrain::TileMap* map = Map();
    return map != nullptr && map->GetGridLayerValue(targetPoint.x, targetPoint.y, 0) != 0 && TargetPointInSight();
}

void IncaBossRocks::OnCast(const Game::AnimationEventBase&)
{
    IncaBossRocks& child = SpawnChild(*this);
    child.ScheduleStrikes();
    // Set only when the watch succeeded, as the destructor relies on it to know whether there is a
    // listener to take off.
    if (WatchOwnerLife(*actor, child)) child.listening = 1;
}

// Only marks the end; Update removes the child later, so it is not destroyed while the Life is
// still calling it.
void IncaBossRocks::OnDeath(Game::Life&, uint32_t) { ended = 1; }

}  // namespace Actions
