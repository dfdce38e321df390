// The path finder of moving world objects: walks its object towards a goal (a point,
// or an object that may keep moving) along paths from the grid path search, re-plans
// as the goal moves, and tells its listeners when a move starts, fails or arrives in
// range. The actor drives it.
#pragma once

#include "objects/types/ObjectType.h"
#include "objects/Positioned.h"
#include "objects/components/StatelessComponents.h"
#include "objects/pathing/PathSearch.h"

#include <optional>
#include <vector>

namespace Game {

class PathfindingListener {
public:
    virtual ~PathfindingListener() = default;
    virtual void OnPathStarted() {}
    // No path, or the walk was stopped out of range.
    virtual void OnPathFailed() {}
    virtual void OnPathArrived() {}
};

class PathfindingType : public ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::Pathfinding;

    explicit PathfindingType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // "base_speed".
    bool SetInt(const std::string& key, int32_t value) override;
    // "immobile".
    bool SetBool(const std::string& key, bool value) override;
    void Finalise() override;

    ObjectType& Owner() const { return *owner_; }
    int32_t PositionedIndex() const { return positionedIndex_; }
    int32_t StatsIndex() const { return statsIndex_; }
    int32_t BaseSpeed() const { return baseSpeed_; }
    bool Immobile() const { return immobile_; }

private:
    ObjectType* owner_;
    int32_t positionedIndex_ = -1;
    int32_t statsIndex_ = -1;
    int32_t baseSpeed_ = 10;
    bool immobile_ = false;
};

// Where a move heads: a fixed point, or the live position of another object of the
// world. An object goal is looked up by id whenever it is needed, so the move gives
// it up (as failed) once the object is gone.
struct PathGoal {
    Utility::Point point;
    uint32_t objectId = 0;

    static PathGoal At(Utility::Point point) { return {point, 0}; }
    static PathGoal Following(const GameObject& object);
};

// Networked without state: it moves no bytes.
class Pathfinding : public StatelessComponent, private PositionListener {
public:
    // Stats read by the speed.
    static constexpr uint32_t MovementSpeedChangeStat = 246;
    static constexpr uint32_t MovementSpeedReductionStat = 355;
    static constexpr uint32_t MovementSpeedCapStat = 1126;
    // Seconds after which a goal that moved at all, or one that moved 64 units, gets a
    // new path.
    static constexpr float SlowRepath = 2.0f;
    static constexpr float FastRepath = 0.7f;

    // The type's Positioned component comes first and is made already.
    Pathfinding(ObjectInstance& owner, PathfindingType& type);
    ~Pathfinding() override;

    // True when the goal is already in range, or the search reached its range; false
    // otherwise, when the object may still walk towards the nearest place found. A
    // negative target size makes the goal a point.
    bool MoveTo(uint32_t minRange, uint32_t maxRange, PathGoal goal, int32_t sightThreshold, int32_t targetSize);
    // Ends a move (telling OnPathArrived when in range, else OnPathFailed); nothing
    // when not moving.
    void Stop();
    bool IsInRange() const;
    float Speed() const;
    // The straight walk towards the current waypoint again, at the present speed.
    void ResumeMove();

    void AddListener(PathfindingListener* listener) { listeners_.push_back(listener); }
    void RemoveListener(PathfindingListener* listener);

    void OnSleep() override { Stop(); }
    void Tick(float elapsed) override;

    // World units per second before the movement speed stats.
    float BaseSpeed() const { return baseSpeed_; }
    bool Moving() const { return moving_; }
    float RepathTimer() const { return repathTimer_; }
    uint32_t PointCount() const { return pointCount_; }
    const PathPoints& Points() const { return points_; }
    uint32_t CurrentIndex() const { return currentIndex_; }

private:
    void OnWalkArrived(GameObject& object) override;
    void OnWalkBlocked(GameObject& object) override;
    void OnWalkStopped(GameObject& object) override;

    // The goal's position now; none without a goal or once its object is gone.
    std::optional<Utility::Point> GoalPosition() const;
    bool ComputePathAndMove();
    void WalkToCurrentPoint();
    // Without a move under way: forgets the goal and tells the listeners.
    void Finish(bool arrived);
    template <class Call> void Tell(Call&& call);

    GameObject& Object() const;

    PathfindingType* type_;
    Positioned& positioned_;
    std::vector<PathfindingListener*> listeners_;
    float baseSpeed_;
    bool moving_ = false;
    bool inMoveCall_ = false;
    int32_t targetSize_ = 0;
    Utility::Point goalAtPath_;
    std::optional<PathGoal> goal_;
    uint32_t minRange_ = 0;
    uint32_t maxRange_ = 0;
    uint8_t sightThreshold_ = 1;
    PathPoints points_{};
    uint32_t pointCount_ = 0;
    uint32_t currentIndex_ = 0;
    float repathTimer_ = 10000.0f;
};

}  // namespace Game
