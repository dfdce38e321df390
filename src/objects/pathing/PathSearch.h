// Grid path search: an A* search in world units over a window of 272 x 272 positions
// around the mover, its goal reached when the mover is within range of the goal and
// sees it, the path found simplified to its corner points.
//
// The window and the open list are shared by every search of the program; searches
// run on the main thread, one at a time, and nothing a search calls starts another.
#pragma once

#include "app/MathHelpers.h"
#include "objects/pathing/Occupancy.h"
#include "terrain/TileMap.h"

#include <array>
#include <cstdint>

namespace Game {

// The most points a path can have: the window reaches 136 positions from the start.
inline constexpr uint32_t MaxPathPoints = 136;
using PathPoints = std::array<Utility::Point, MaxPathPoints>;

struct PathQuery {
    const Terrain::TileMap* map = nullptr;
    // Where the mover stands and how large it is: its position is the start.
    const PathOccupant* mover = nullptr;
    Utility::Point goal;
    // Half-size of the goal; negative for a point goal.
    int32_t targetSize = -1;
    uint32_t minRange = 0;
    uint32_t maxRange = 0;
    // The projectile-layer value that a sight line to the goal needs (1 to 5).
    uint8_t sightThreshold = 1;
};

struct PathResult {
    // The goal's range was reached with sight of the goal.
    bool found = false;
    // Objects blocked the start itself.
    bool startBlocked = false;
    // 0 for no path; otherwise points[0] is the path's end (the goal's range or the
    // nearest position found) and points[count - 1] the start.
    uint32_t count = 0;
};

PathResult FindPath(const PathQuery& query, PathPoints& points);

// The search's estimate at d = position - goal, with r = goal - start: the distance
// still missing to the range, plus a small penalty for leaving the straight line from
// start to goal; 0 within range.
float PathHeuristic(const PathQuery& query, int32_t moverSize, Utility::Point d, Utility::Point r);

// Test hook: the counter that stamps the window's nodes, and how often the window was
// cleared because it wrapped.
uint16_t PathSearchCounter();
uint32_t PathSearchWindowClears();
void SetPathSearchCounter(uint16_t counter);
// The cost from the start at which the latest search reached p; negative when it did
// not reach it (or found it blocked).
float LastPathSearchCost(Utility::Point p);

}  // namespace Game
