// What the object model asks of an object's path finder: path requests towards a goal
// within a range, stopping, and the movement speed. The path finding component derives
// from this and tells its listeners how a request went.
#pragma once

#include "app/MathHelpers.h"

#include <cstdint>

namespace Game {

class PathfindingListener {
public:
    virtual ~PathfindingListener() = default;
    virtual void OnPathStarted() {}
    // No path, or the walk was stopped.
    virtual void OnPathFailed() {}
    virtual void OnArrived() {}
};

class Pathfinding {
public:
    virtual ~Pathfinding() = default;

    // Answers through the listeners, at once when the goal is already in range or
    // cannot be reached; false when no request could be made. A target radius of -1
    // means none.
    virtual bool RequestPath(Utility::Point goal, int32_t lineOfSight, int32_t targetRadius, uint32_t maximumRange,
                             uint32_t minimumRange) = 0;
    virtual void Stop() = 0;
    // Recomputes the movement speed from the object's stats.
    virtual void UpdateSpeed() = 0;
    // World units per second.
    virtual float MovementSpeed() const = 0;
    virtual void AddListener(PathfindingListener* listener) = 0;
};

}  // namespace Game
