// The path search, its window and its open list.
#include "objects/pathing/PathSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Game {

namespace {

// Finds a mover's route by a best-first search in unit steps along four directions, then thins it
// to the corners between which the mover can walk straight. FindPath pushes the start, expands the
// entry with the lowest f until a position passes the goal test or the open list runs dry, and
// follows parent directions back from the best position. One static SearchState serves every
// search; a node counts as current only while its stamp equals the counter, which saves clearing
// the window each time. LastPathSearchCost reads that same window, so the next search replaces its
// answers.
constexpr int32_t WindowHalf = 136;
constexpr int32_t WindowSide = 2 * WindowHalf;
constexpr uint8_t Closed = 0x01;
// Marks a node reached while still among objects. Its neighbours are tested against the terrain
// alone, so that a mover that starts inside a crowd can get out.
constexpr uint8_t ThroughObjects = 0x02;
// One past the last index of Directions, so it must never be used to look up a parent.
constexpr uint8_t NoParent = 4;
constexpr float FreeStepCost = 1.0f;
// One crowded step weighs as much as 21 free ones, so the search leaves a crowd early even if the
// way round is longer.
constexpr float CrowdedStepCost = 21.0f;

// The other fields mean something only while stamp matches the running search; otherwise they are
// left over from an older one.
struct PathNode {
    uint16_t stamp;
    uint8_t parentDirection;
    uint8_t flags;
    float g;
    float h;
    float f;
};

struct Direction {
    int32_t dx, dy;
    uint8_t reverse;
};

// reverse is an index into this same table, so reordering the rows means renumbering it. A step by
// row 0, (0, 1), stores 2, and row 2, (0, -1), leads back.
constexpr Direction Directions[4] = {{0, 1, 2}, {1, 0, 3}, {0, -1, 0}, {-1, 0, 1}};

// f is a copy taken at the push. A node that gets cheaper is pushed again and its older entry
// stays in the heap.
struct OpenEntry {
    uint32_t node;
    float f;
};

// Smallest f on top.
bool LaterThan(const OpenEntry& a, const OpenEntry& b)
{
    // The standard heap functions keep the greatest element on top, so the comparison is turned
    // round; push and pop must both use it.
    return a.f > b.f;
}

struct SearchState {
    std::vector<PathNode> window = std::vector<PathNode>(size_t(WindowSide) * WindowSide, PathNode{});
    std::vector<OpenEntry> open;
    uint16_t counter = 0;
    uint32_t clears = 0;
    Utility::Point lastStart;
};

SearchState& State()
{
    static SearchState state;
    return state;
}

// Starts a search: the next stamp. When the counter wraps, nodes stamped 65,536
// searches ago would look current, so the window is cleared first.
uint16_t NextStamp(SearchState& state)
{
    if (++state.counter == 0) {
        for (PathNode& node : state.window) node.stamp = 0;
        // 0 is the stamp of cleared nodes, so no search may run under it.
        state.counter = 1;
        ++state.clears;
    }
    return state.counter;
}

}  // namespace

uint16_t PathSearchCounter()
{
    return State().counter;
}

uint32_t PathSearchWindowClears()
{
    return State().clears;
}

// Setting 65535 makes the next search wrap and clear the window at once.
void SetPathSearchCounter(uint16_t counter)
{
    State().counter = counter;
}

float LastPathSearchCost(Utility::Point p)
{
    const SearchState& state = State();
    // Must match the layout of indexOf in FindPath: the start itself lies at 136, 136, which is
    // index 136 * 272 + 136 = 37128.
    const int64_t wx = int64_t(p.x) - state.lastStart.x + WindowHalf;
    const int64_t wy = int64_t(p.y) - state.lastStart.y + WindowHalf;
    if (wx < 0 || wy < 0 || wx >= WindowSide || wy >= WindowSide) return -1.0f;
    const PathNode& node = state.window[static_cast<size_t>(wx * WindowSide + wy)];
    return node.stamp == state.counter ? node.g : -1.0f;
}

float PathHeuristic(const PathQuery& query, int32_t moverSize, Utility::Point d, Utility::Point r)
{
    uint32_t distance;
    if (query.targetSize < 0) {
        const int64_t sum = std::llabs(int64_t(d.x)) + std::llabs(int64_t(d.y));
        distance = static_cast<uint32_t>(std::min<int64_t>(sum, 0xffffffff));
    } else {
        distance = Utility::BoxDistance(d, {0, 0}, query.targetSize, moverSize);
    }
    // The 32-bit product of the original, wrapping as it does.
    const uint32_t cross32 = static_cast<uint32_t>(r.y) * static_cast<uint32_t>(d.x) -
                             static_cast<uint32_t>(r.x) * static_cast<uint32_t>(d.y);
    const int64_t signedCross = static_cast<int32_t>(cross32);
    // Breaks ties between equally distant positions in favour of the straight line. With r = (100,
    // 0) and d = (-50, 3) the cross product is -300 and the penalty 0.3.
    const float cross = static_cast<float>(std::llabs(signedCross)) * 0.001f;
    if (distance > query.maxRange) return static_cast<float>(distance - query.maxRange) + cross;
    // Exactly 0 with no penalty added, because FindPath compares the estimate with 0 to recognise
    // the range. With a range of 3 to 5, distance 7 gives 2 and distance 1 gives 2, each plus the
    // penalty.
    if (distance >= query.minRange) return 0.0f;
    return static_cast<float>(query.minRange - distance) + cross;
}

PathResult FindPath(const PathQuery& query, PathPoints& points)
{
    PathResult result;
    const Terrain::TileMap& map = *query.map;
    const PathOccupant& mover = *query.mover;
    const Utility::Point goal = query.goal;
    // Returns before a new stamp is taken, so the previous search's costs stay readable.
    if (goal.x < 0 || goal.y < 0 || goal.x >= map.Width() * Terrain::TileUnits ||
        goal.y >= map.Height() * Terrain::TileUnits)
        return result;

    SearchState& state = State();
    const uint16_t stamp = NextStamp(state);
    state.open.clear();
    const Utility::Point start = mover.OccupantPosition();
    state.lastStart = start;
    const int32_t size = mover.OccupantSize();
    const int32_t k = ClearanceOf(size);
    const Utility::Point r{goal.x - start.x, goal.y - start.y};

    auto indexOf = [&](Utility::Point p) {
        return static_cast<uint32_t>((p.x - start.x + WindowHalf) * WindowSide + (p.y - start.y + WindowHalf));
    };
    auto positionOf = [&](uint32_t index) {
        return Utility::Point{static_cast<int32_t>(index / WindowSide) - WindowHalf + start.x,
                              static_cast<int32_t>(index % WindowSide) - WindowHalf + start.y};
    };
    auto blockedForMover = [&](Utility::Point p) { return IsCellBlockedForMover(map, k, 0, false, mover, p); };
    auto push = [&](uint32_t index) {
        state.open.push_back({index, state.window[index].f});
        std::push_heap(state.open.begin(), state.open.end(), LaterThan);
    };

    result.startBlocked = blockedForMover(start);
    const uint32_t startIndex = indexOf(start);
    PathNode& startNode = state.window[startIndex];
    startNode.stamp = stamp;
    startNode.g = 0.0f;
    startNode.h = startNode.f = PathHeuristic(query, size, {start.x - goal.x, start.y - goal.y}, r);
    startNode.parentDirection = NoParent;
    startNode.flags = result.startBlocked ? ThroughObjects : 0;
    push(startIndex);

    float bestH = 3.4028235e38f;
    Utility::Point best = start;
    bool found = false;
    const double dxGoal = double(goal.x) - start.x;
    const double dyGoal = double(goal.y) - start.y;
    // Bounds the sum of the distances to start and goal. A goal 3 away gives 15, 10 away gives 20,
    // 100 away gives 136. At 136 or farther no neighbour can pass, so there is no path.
    const double limit = std::clamp(2.0 * std::sqrt(dxGoal * dxGoal + dyGoal * dyGoal), 15.0, 136.0);

    while (!state.open.empty()) {
        std::pop_heap(state.open.begin(), state.open.end(), LaterThan);
        const OpenEntry entry = state.open.back();
        state.open.pop_back();
        PathNode& node = state.window[entry.node];
        // A stale entry: the node was pushed again with a lower f. Both values are copies of one
        // float, so the exact comparison holds.
        if (entry.f != node.f) continue;
        const Utility::Point p = positionOf(entry.node);
        if (node.h < bestH) {
            bestH = node.h;
            best = p;
        }
        if (node.h == 0.0f && !map.IsLineUnobstructed(query.sightThreshold, 1, p, goal)) {
            // An earlier position with estimate 0 may hold best after failing the test, and a tie
            // does not replace it.
            best = p;
            found = true;
            break;
        }
        node.flags |= Closed;
        const bool throughObjects = (node.flags & ThroughObjects) != 0;
        for (const Direction& direction : Directions) {
            const Utility::Point n{p.x + direction.dx, p.y + direction.dy};
            const double ngx = double(n.x) - goal.x, ngy = double(n.y) - goal.y;
            const double nsx = double(n.x) - start.x, nsy = double(n.y) - start.y;
            // Must come before indexOf, which checks nothing: a distance to the start below 136
            // keeps the index inside the window.
            if (!(std::sqrt(ngx * ngx + ngy * ngy) + std::sqrt(nsx * nsx + nsy * nsy) < limit)) continue;
            const uint32_t index = indexOf(n);
            PathNode& next = state.window[index];
            const bool fresh = next.stamp != stamp;
            if (!fresh && (next.flags & Closed)) continue;
            const bool blocked = throughObjects ? map.GetGridLayerValue(n.x, n.y, 0) < k : blockedForMover(n);
            if (blocked) {
                if (fresh) {
                    next.stamp = stamp;
                    next.flags = Closed;
                    // The negative cost is what LastPathSearchCost reports for a blocked position.
                    next.g = -1.0f;
                } else {
                    // Opened earlier from a node among objects. It keeps its cost and its open
                    // entry; the flag only stops later steps from updating it.
                    next.flags |= Closed;
                }
                continue;
            }
            const bool crowded = throughObjects && blockedForMover(n);
            const float g = node.g + (crowded ? CrowdedStepCost : FreeStepCost);
            if (fresh || next.g > g) {
                next.h = PathHeuristic(query, size, {n.x - goal.x, n.y - goal.y}, r);
                next.g = g;
                next.f = g + next.h;
                next.parentDirection = direction.reverse;
                // A free position found first does not inherit ThroughObjects, so objects block
                // again once the mover is out of the crowd.
                next.flags = static_cast<uint8_t>((fresh ? 0 : next.flags) | (crowded ? ThroughObjects : 0));
                next.stamp = stamp;
                push(index);
            }
        }
    }

    result.found = found;
    // A mover already in range ends here too, with found false and no points.
    if (best == start) {
        result.found = false;
        return result;
    }
    auto parentOf = [&](Utility::Point p) {
        const Direction& back = Directions[state.window[indexOf(p)].parentDirection];
        return Utility::Point{p.x + back.dx, p.y + back.dy};
    };
    uint32_t n = 0;
    points[n++] = best;
    Utility::Point kept = best;
    Utility::Point current = parentOf(best);
    while (current != start) {
        const Utility::Point next = parentOf(current);
        // Walking back over A, B, C, D with A kept: if C to A is clear, B is dropped; if D to A is
        // then blocked, C becomes the next corner. Crowded positions fail the test themselves, so
        // each of them is kept.
        if (IsPathLineBlocked(map, k, mover, next, kept)) {
            // The start still needs its place at the end: a path of more corners than
            // the points can hold is no path.
            if (n + 1 >= MaxPathPoints) return PathResult{false, result.startBlocked, 0};
            points[n++] = current;
            kept = current;
        }
        current = next;
    }
    points[n++] = start;
    result.count = n;
    return result;
}

}  // namespace Game
