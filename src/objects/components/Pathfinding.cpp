// Moving an object along found paths.
#include "objects/components/Pathfinding.h"

#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "objects/World.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Game {

// Moves an object towards a fixed point or a live object along waypoints from the path search,
// reporting start, arrival and failure to listeners. Finalise must look up the component indices
// before an instance is made. MoveTo stores the goal and range, then ComputePathAndMove fills the
// shared point buffer and starts the first straight walk. From there the Positioned component's
// callbacks advance from waypoint to waypoint, while Tick ends the move in range or plans again
// when the goal shifts. Stop halts the walk, and Finish clears the goal and tells the listeners.
std::unique_ptr<Component> PathfindingType::CreateInstance(ObjectInstance& owner)
{
    if (positionedIndex_ < 0 || static_cast<uint32_t>(positionedIndex_) >= owner.ComponentCount() ||
        dynamic_cast<Positioned*>(&owner.GetComponent(static_cast<uint32_t>(positionedIndex_))) == nullptr)
        throw std::logic_error("A Pathfinding component needs a Positioned component before it");
    return std::make_unique<Pathfinding>(owner, *this);
}

bool PathfindingType::SetInt(const std::string& key, int32_t value)
{
    if (key != "base_speed") return false;
    baseSpeed_ = value;
    return true;
}

bool PathfindingType::SetBool(const std::string& key, bool value)
{
    if (key != "immobile") return false;
    immobile_ = value;
    return true;
}

void PathfindingType::Finalise()
{
    // The positioned index starts at -1, which CreateInstance refuses, so this lookup has to come
    // first. Stats are optional: with a negative index Speed reads each stat as 0.
    positionedIndex_ = owner_->FindComponentByText(PositionedType::ComponentName);
    statsIndex_ = owner_->FindComponentByText(StatsType::ComponentName);
}

PathGoal PathGoal::Following(const GameObject& object)
{
    // The position is only a snapshot; with a nonzero id GoalPosition looks the object up again
    // and ignores the stored point.
    return {static_cast<const Positioned&>(object.GetPositioned()).Position(), object.Id()};
}

Pathfinding::Pathfinding(ObjectInstance& owner, PathfindingType& type)
    : StatelessComponent(owner), type_(&type),
      positioned_(dynamic_cast<Positioned&>(owner.GetComponent(static_cast<uint32_t>(type.PositionedIndex())))),
      baseSpeed_(static_cast<float>(type.BaseSpeed()))
{
    positioned_.AddListener(this);
}

GameObject& Pathfinding::Object() const
{
    return static_cast<GameObject&>(Owner());
}

Pathfinding::~Pathfinding()
{
    // Components go last first: the Positioned component (always the first) is still there.
    positioned_.RemoveListener(this);
}

void Pathfinding::RemoveListener(PathfindingListener* listener)
{
    // Entries are nulled rather than erased, so the indices of a Tell loop in progress stay valid.
    for (auto& entry : listeners_)
        if (entry == listener) entry = nullptr;
}

template <class Call> void Pathfinding::Tell(Call&& call)
{
    // By index, skipping removed entries: a listener may add or remove listeners.
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i] != nullptr) call(*listeners_[i]);
}

float Pathfinding::Speed() const
{
    const StatsComponent* stats = nullptr;
    if (type_->StatsIndex() >= 0)
        stats = dynamic_cast<const StatsComponent*>(&Object().GetComponent(static_cast<uint32_t>(type_->StatsIndex())));
    auto stat = [&](uint32_t id) { return stats ? stats->GetStat(static_cast<Stats::StatId>(id)) : 0; };
    // A base of 10 with change 50 and reduction 20 gives 10 * 1.5 * 0.8 = 12, and a cap of 11
    // lowers that to 11. The limits of -100 and 100 keep the result from turning negative; a cap
    // of 0 or less means no cap.
    float m = static_cast<float>(std::max(stat(MovementSpeedChangeStat), -100)) * 0.01f + 1.0f;
    if (const int32_t reduction = stat(MovementSpeedReductionStat); reduction != 0)
        m = (1.0f - static_cast<float>(std::min(reduction, 100)) * 0.01f) * m;
    float v = baseSpeed_ * m;
    const int32_t cap = stat(MovementSpeedCapStat);
    if (cap > 0 && v > static_cast<float>(cap)) v = static_cast<float>(cap);
    return v;
}

std::optional<Utility::Point> Pathfinding::GoalPosition() const
{
    if (!goal_) return std::nullopt;
    if (goal_->objectId == 0) return goal_->point;
    const GameObject* target = Object().GetWorld().GetObjectManager().Find(goal_->objectId);
    // An object waiting for removal already counts as gone, so Tick ends the move.
    if (target == nullptr || target->PendingRemoval()) return std::nullopt;
    return static_cast<const Positioned&>(target->GetPositioned()).Position();
}

bool Pathfinding::IsInRange() const
{
    const std::optional<Utility::Point> goal = GoalPosition();
    if (!goal) return false;
    const Utility::Point p = positioned_.Position();
    const Utility::Point g = *goal;
    if (targetSize_ < 0) {
        // Point goals are measured along the axes: an offset of (3, 4) is 7 units away, not 5. The
        // 64-bit sums keep far-apart coordinates from overflowing.
        const int64_t d = std::llabs(int64_t(p.x) - g.x) + std::llabs(int64_t(p.y) - g.y);
        return d >= minRange_ && d <= maxRange_;
    }
    const uint32_t d = Utility::BoxDistance(p, g, positioned_.SizeLessOne(), targetSize_);
    if (d < minRange_ || d > maxRange_) return false;
    if (p == g || static_cast<uint32_t>(targetSize_) >= maxRange_) return true;
    const Terrain::TileMap* map = Object().GetWorld().GetTileMap();
    return map != nullptr && !map->IsLineUnobstructed(sightThreshold_, 1, g, p);
}

void Pathfinding::Finish(bool arrived)
{
    // The goal is cleared before the listeners hear of it, so a new MoveTo made from a callback
    // keeps its own goal.
    goal_.reset();
    if (arrived) Tell([](PathfindingListener& l) { l.OnPathArrived(); });
    else Tell([](PathfindingListener& l) { l.OnPathFailed(); });
}

bool Pathfinding::MoveTo(uint32_t minRange, uint32_t maxRange, PathGoal goal, int32_t sightThreshold,
                         int32_t targetSize)
{
    minRange_ = minRange;
    maxRange_ = maxRange;
    // A signed byte, as the size travels.
    targetSize_ = static_cast<int8_t>(targetSize);
    goal_ = goal;
    sightThreshold_ = static_cast<uint8_t>(std::clamp(sightThreshold, 1, 5));
    const bool cannotMove = type_->Immobile() || !(Speed() > 0.0f);
    // An object that cannot walk cannot back away either, so being too close no longer counts
    // against it.
    if (cannotMove) minRange_ = 0;
    if (IsInRange()) {
        // Stop returns silently when no move is under way, so Finish has to report the arrival
        // itself in that case.
        if (moving_) Stop();
        else Finish(true);
        return true;
    }
    if (cannotMove) {
        Stop();
        return false;
    }
    return ComputePathAndMove();
}

bool Pathfinding::ComputePathAndMove()
{
    repathTimer_ = 0.0f;
    const std::optional<Utility::Point> goal = GoalPosition();
    const Terrain::TileMap* map = Object().GetWorld().GetTileMap();
    PathResult result;
    if (goal && map != nullptr && positioned_.Link().Filed()) {
        PathQuery query;
        query.map = map;
        query.mover = &positioned_;
        query.goal = *goal;
        query.targetSize = targetSize_;
        query.minRange = minRange_;
        query.maxRange = maxRange_;
        query.sightThreshold = sightThreshold_;
        result = FindPath(query, points_);
    }
    pointCount_ = result.count;
    // When the search fails at a stricter sight threshold, the range test gets a second try at 1.
    // The lowered value stays for later re-plans of this move.
    if (!result.found && sightThreshold_ > 1) {
        repathTimer_ = 0.0f;
        sightThreshold_ = 1;
        if (IsInRange()) {
            if (moving_) Stop();
            else Finish(true);
            return true;
        }
    }
    // Points can exist without the goal being found; the object then walks them anyway and the
    // call returns false.
    if (pointCount_ != 0) {
        if (result.startBlocked) positioned_.SetFlags(positioned_.Flags() | Positioned::MayPassBlocked);
        // Tick compares the goal's present position with this one to decide on a new path.
        goalAtPath_ = *goal;
        // Only the first path of a move is announced; re-plans under way are silent.
        if (!moving_) {
            Tell([](PathfindingListener& l) { l.OnPathStarted(); });
            moving_ = true;
        }
        // While this is set OnWalkStopped does nothing, so a stop reported during our own call
        // does not end the whole move.
        inMoveCall_ = true;
        // Points are walked from the highest index down. With four points the index starts at 3
        // and the walk heads for points_[2], then each arrival lowers the index by one.
        currentIndex_ = pointCount_ - 1;
        WalkToCurrentPoint();
        inMoveCall_ = false;
        return result.found;
    }
    if (moving_) Stop();
    else Finish(false);
    return false;
}

void Pathfinding::WalkToCurrentPoint()
{
    positioned_.MoveTo(points_[currentIndex_ - 1], NoHeight, Speed(), 0, BlocksUnlessTeamPasses(positioned_));
}

void Pathfinding::ResumeMove()
{
    if (!moving_ || currentIndex_ == 0 || currentIndex_ > pointCount_) return;
    inMoveCall_ = true;
    WalkToCurrentPoint();
    inMoveCall_ = false;
}

void Pathfinding::Stop()
{
    if (!moving_) return;
    inMoveCall_ = true;
    if (positioned_.Walking()) positioned_.MoveTo(positioned_.Position(), NoHeight, 0.0f, 0, NeverBlocks);
    inMoveCall_ = false;
    // This must be measured before Finish, because without a goal IsInRange is false.
    const bool arrived = IsInRange();
    moving_ = false;
    pointCount_ = 0;
    Finish(arrived);
}

void Pathfinding::OnWalkArrived(GameObject&)
{
    if (!moving_) return;
    if (IsInRange()) {
        Stop();
        return;
    }
    // Index 0 means the last waypoint was reached without being in range, so a fresh path is
    // planned from here.
    if (--currentIndex_ == 0) ComputePathAndMove();
    else WalkToCurrentPoint();
}

void Pathfinding::OnWalkBlocked(GameObject&)
{
    Stop();
}

void Pathfinding::OnWalkStopped(GameObject&)
{
    if (!inMoveCall_) Stop();
}

void Pathfinding::Tick(float elapsed)
{
    repathTimer_ += elapsed;
    if (!moving_) return;
    const std::optional<Utility::Point> goal = GoalPosition();
    // The goal's object is gone: the move has nothing left to reach.
    if (!goal || IsInRange()) {
        Stop();
        return;
    }
    const double dx = double(goal->x) - goalAtPath_.x;
    const double dy = double(goal->y) - goalAtPath_.y;
    // 4096 is 64 squared. After 0.8 seconds a goal that moved 50 units (2500) waits for the slow
    // limit, while one that moved 64 gets a new path at once. ComputePathAndMove restarts the
    // timer.
    if ((repathTimer_ >= SlowRepath && *goal != goalAtPath_) ||
        (repathTimer_ >= FastRepath && dx * dx + dy * dy >= 4096.0))
        ComputePathAndMove();
}

}  // namespace Game
