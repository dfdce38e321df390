// Outdoor edge routing. Prices and counts wrap in 32 bits as the layout's own do.
#include "terrain/outdoor/EdgeRouting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"
#include "terrain/LineCells.h"
#include "terrain/TileMap.h"
#include "terrain/outdoor/NodeLists.h"
#include "terrain/outdoor/WrappedPoints.h"

namespace Terrain::Generation::Outdoor {

namespace {

// Reroutes the outdoor edges over a coarse cost grid and replaces their internal points with the
// found courses. PermuteOutdoorEdges fills the grid with random prices, adds a priced corridor
// around each edge and marks cells that hold tiles, then has RouteOutdoorEdge lift an edge's own
// corridor, search with FindGridPath and price the new course. All edges share one set of costs,
// so the result depends on their order, and edges that fail are retried after the others have
// moved. ResetCosts must run before corridors are added.
constexpr uint32_t StepCost = 100;
// Equal to the size of the random range in ResetCosts, so before corridors are added a border cell
// (1024 or more) is always dearer than an inner one (at most 1023).
constexpr int32_t BorderCost = 1024;
// RouteOutdoorEdge keeps a point at every sixth cell it walks, not at each one.
constexpr uint32_t JitterEvery = 6;

void AddCost(RoutingCostCell& cell, int32_t value)
{
    // Wrapping addition makes a subtraction of the same value restore the cell exactly, even after
    // an overflow.
    cell.cost = Add32(cell.cost, value);
}

// The price added k cells off a line of radius r.
int32_t CorridorPrice(int64_t k, int64_t r)
{
    // Falls in equal steps from 2000 beside the line: with r = 4 the prices for k = 1 to 4 are
    // 2000, 1500, 1000 and 500. The sign is applied after rounding down, so adding and removing
    // use the same whole number.
    const float value = static_cast<float>(2000.0 * double(r - k + 1) / double(r));
    return static_cast<int32_t>(std::floor(value));
}

// Adds the price at k = 1..r cells on both sides of a cell along `step`, visiting only
// the k that land inside the grid: a huge radius from content costs no more than the
// grid is wide.
void AddSidePrices(EdgeRouter& router, Utility::Point cell, Utility::Point step, int32_t sign, int64_t r)
{
    const bool steep = step.x != 0;
    // The coordinate that moves with k, and the one that stays.
    const int64_t along = steep ? cell.x : cell.y;
    const int64_t across = steep ? cell.y : cell.x;
    // The line cell itself may lie outside along the moving axis and still price cells inside.
    // With limit 10, along 12 and r 5, the lower side runs k = 3 to 5 and reaches cells 9, 8 and
    // 7, while the upper side has none.
    const int64_t limit = steep ? router.width : router.height;
    if (across < 0 || across >= (steep ? router.height : router.width)) return;
    const auto add = [&](int64_t k, int64_t at) {
        const Utility::Point target = steep ? Utility::Point{int32_t(at), cell.y} : Utility::Point{cell.x, int32_t(at)};
        AddCost(router.costs[router.Index(target)], sign * CorridorPrice(k, r));
    };
    // Below the line: at = along - k inside [0, limit).
    for (int64_t k = std::max<int64_t>(1, along - limit + 1), last = std::min(r, along); k <= last; ++k)
        add(k, along - k);
    // Above: at = along + k inside [0, limit).
    for (int64_t k = std::max<int64_t>(1, -along), last = std::min(r, limit - 1 - along); k <= last; ++k)
        add(k, along + k);
}

}  // namespace

// The division rounds down, so a partial cell at the right or bottom edge of the graph is not part
// of the routing grid.
EdgeRouter::EdgeRouter(OutdoorGenerator& g)
    : graph(*g.graph), generator(g), width(int32_t(graph.xResolution / uint32_t(RoutingCellSize))),
      height(int32_t(graph.yResolution / uint32_t(RoutingCellSize)))
{
    nodes.resize(size_t(width) * size_t(height));
    costs.resize(size_t(width) * size_t(height));
}

void EdgeRouter::ResetCosts()
{
    for (RoutingCostCell& cell : costs) {
        cell.cost = int32_t(Utility::RandomBelow(1024));
        cell.count = 0;
    }
    if (width == 0 || height == 0) return;
    for (int32_t x = 0; x < width; ++x) {
        AddCost(costs[Index({x, 0})], BorderCost);
        AddCost(costs[Index({x, height - 1})], BorderCost);
    }
    // Rows 0 and height - 1 are left out because the loop above has already charged the corners.
    for (int32_t y = 1; y < height - 1; ++y) {
        AddCost(costs[Index({0, y})], BorderCost);
        AddCost(costs[Index({width - 1, y})], BorderCost);
    }
}

Utility::Point RoutingWaypoint(const OutdoorEdge& edge, size_t i)
{
    const auto cellOf = [](Utility::Point p) { return Utility::Point{p.x / RoutingCellSize, p.y / RoutingCellSize}; };
    // The offsets are added after the division, so they count in cells. The result can lie outside
    // the grid, and callers have to allow for that.
    if (i == 0) return Plus(cellOf({edge.first->x, edge.first->y}), edge.startOffset);
    if (i == edge.points.size() + 1) return Plus(cellOf({edge.second->x, edge.second->y}), edge.endOffset);
    return cellOf(edge.points[i - 1]);
}

uint32_t CorridorRadius(const OutdoorEdge& edge)
{
    if (IsVirtualEdge(&edge)) return edge.maxWidth / uint32_t(RoutingCellSize) + 3;
    // An edge without a type counts as size 1 and gets radius 3.
    const uint32_t size = edge.edgeType ? edge.edgeType->data.size : 1;
    return size + 2;
}

void AddSegmentCorridor(EdgeRouter& router, Utility::Point p, Utility::Point q, int32_t sign, uint32_t radius)
{
    // A line that is longer in y is widened sideways in x, otherwise in y, so the corridor lies
    // across the line's main direction.
    const bool steep = std::llabs(int64_t(p.x) - q.x) < std::llabs(int64_t(p.y) - q.y);
    const Utility::Point step = steep ? Utility::Point{1, 0} : Utility::Point{0, 1};
    WalkLinePoints(q, p, [&](Utility::Point cell) {
        // count tells how many corridor lines cover the cell, and FindGridPath bars cells where it
        // is not zero. Adding uint32_t(-1) wraps to a decrement. To take a segment off again, pass
        // the same ends, order and radius with sign -1.
        if (router.Contains(cell)) router.costs[router.Index(cell)].count += uint32_t(sign);
        AddSidePrices(router, cell, step, sign, radius);
        return true;
    });
}

void AddEdgeCorridor(EdgeRouter& router, const OutdoorEdge& edge)
{
    const uint32_t radius = CorridorRadius(edge);
    // An edge with n internal points has n + 1 segments, so an edge without points still gets one.
    for (size_t i = 0; i <= edge.points.size(); ++i)
        AddSegmentCorridor(router, RoutingWaypoint(edge, i + 1), RoutingWaypoint(edge, i), +1, radius);
}

bool FindGridPath(EdgeRouter& router, Utility::Point start, Utility::Point goal)
{
    // Only the start must be inside. With a goal outside, the search runs until no cell is left
    // and returns false.
    if (!router.Contains(start)) throw CriticalTerrainGenerationError() << L"Initial A* node is out-of-bounds!";
    std::fill(router.nodes.begin(), router.nodes.end(), AStarNode{});
    // Ordered by (g + h, cell index); a cell's entry never changes once it is open.
    std::vector<uint64_t>& open = router.openSet;
    open.clear();
    const auto push = [&](size_t index) {
        const AStarNode& node = router.nodes[index];
        // The sum sits in the high 32 bits and the cell index in the low ones, so a single
        // comparison orders by sum and equal sums go to the lower index.
        open.push_back(uint64_t(node.g + node.h) << 32 | uint64_t(index));
        std::push_heap(open.begin(), open.end(), std::greater<>());
    };
    const size_t startIndex = router.Index(start);
    router.nodes[startIndex].open = 1;
    push(startIndex);
    const bool goalInside = router.Contains(goal);
    // The 0 is only a filler, which is why goalIndex is always tested together with goalInside.
    const size_t goalIndex = goalInside ? router.Index(goal) : 0;
    // A grid of 2^32 cells could not be allocated: cell numbers and sides fit 32 bits.
    const uint32_t w = uint32_t(router.width), h = uint32_t(router.height);
    // A neighbour in the grid, opened unless closed, open already or barred.
    const auto visit = [&](size_t current, size_t index, uint32_t x, uint32_t y) {
        AStarNode& node = router.nodes[index];
        if (node.closed) return;
        const RoutingCostCell& cell = router.costs[index];
        // The goal may be entered even when it is covered or occupied, since a waypoint can lie
        // under another corridor or on a tile.
        if (index != goalIndex || !goalInside)
            if (cell.count != 0 || cell.occupied) return;
        if (node.open) return;
        node.g = node.g + uint32_t(cell.cost) + StepCost;
        // 100 per cell of horizontal plus vertical distance: from (5, 1) to a goal at (2, 3) it is
        // 100 * (3 + 2) = 500.
        node.h = StepCost * uint32_t(std::abs(int64_t(goal.x) - int64_t(x)) + std::abs(int64_t(goal.y) - int64_t(y)));
        // Stored one higher than the cell index so that 0 can mean no predecessor;
        // RouteOutdoorEdge subtracts the 1 again.
        node.predecessor = uint32_t(current + 1);
        node.open = 1;
        push(index);
    };
    while (!open.empty()) {
        const size_t current = size_t(open.front() & 0xffffffffu);
        if (goalInside && current == goalIndex) return true;
        std::pop_heap(open.begin(), open.end(), std::greater<>());
        open.pop_back();
        router.nodes[current].open = 0;
        router.nodes[current].closed = 1;
        // The neighbours in the order left, up, right, down.
        const uint32_t x = uint32_t(current) % w, y = uint32_t(current) / w;
        // The bounds are tested before the index is formed, so a step left from column 0 cannot
        // land at the end of the previous row.
        if (x > 0) visit(current, current - 1, x - 1, y);
        if (y > 0) visit(current, current - w, x, y - 1);
        if (x + 1 < w) visit(current, current + 1, x + 1, y);
        if (y + 1 < h) visit(current, current + w, x, y + 1);
    }
    return false;
}

bool RouteOutdoorEdge(EdgeRouter& router, OutdoorEdge& edge)
{
    const size_t n = edge.points.size();
    const uint32_t radius = CorridorRadius(edge);
    std::vector<Utility::Point> routePoints;
    std::vector<Utility::Point> routeCells;
    const auto append = [&routePoints](Utility::Point point) {
        if (routePoints.empty() || routePoints.back() != point) routePoints.push_back(point);
    };
    // The last waypoint reached so far; it moves on only after a successful search. If waypoint 2
    // of 0 to 3 cannot be reached, the next search runs from 1 to 3 and point 2 is dropped from
    // the edge.
    size_t last = 0;
    for (size_t i = 1; i <= n + 1; ++i) {
        const Utility::Point from = RoutingWaypoint(edge, last);
        const Utility::Point to = RoutingWaypoint(edge, i);
        if (from == to) {
            if (last > 0) routePoints.push_back(edge.points[last - 1]);
            continue;
        }
        // The edge's old segment is lifted first, otherwise its own count would bar the cells it
        // runs through.
        AddSegmentCorridor(router, to, RoutingWaypoint(edge, i - 1), -1, radius);
        // Searched backwards, so the predecessors from `from` lead forwards along the edge.
        if (!FindGridPath(router, to, from)) {
            if (i == n + 1) {
                for (size_t k = 1; k < routeCells.size(); ++k)
                    AddSegmentCorridor(router, routeCells[k], routeCells[k - 1], -1, radius);
                // edge.points is still untouched here, so the caller can price the old course
                // again and retry the edge later.
                return false;
            }
            continue;
        }
        // Reached waypoints stay as points of the edge. Waypoint 0 is the node itself and has no
        // entry in points.
        if (last > 0) append(edge.points[last - 1]);
        const size_t startIndex = router.Index(to);
        Utility::Point previous = from;
        uint32_t walked = 0;
        // Follows the predecessors from `from` and stops before `to`, so neither end is counted as
        // walked; for neighbouring cells the body does not run at all.
        for (size_t index = router.nodes[router.Index(from)].predecessor - 1; index != startIndex;
             index = router.nodes[index].predecessor - 1) {
            const Utility::Point cell = router.CellAt(index);
            routeCells.push_back(cell);
            AddSegmentCorridor(router, cell, previous, +1, radius);
            previous = cell;
            if (++walked % JitterEvery == 0) {
                // y is drawn before x; swapping the two lines would change the layout produced
                // from the same random sequence.
                const int32_t y = Add32(Mul32(RoutingCellSize, cell.y), int32_t(Utility::RandomBelow(RoutingCellSize)));
                const int32_t x = Add32(Mul32(RoutingCellSize, cell.x), int32_t(Utility::RandomBelow(RoutingCellSize)));
                append({x, y});
            }
        }
        routeCells.push_back(to);
        AddSegmentCorridor(router, previous, to, +1, radius);
        last = i;
    }
    // Replaced only after the last search, because RoutingWaypoint reads the old points throughout
    // the loop.
    edge.points = std::move(routePoints);
    return true;
}

void EdgeRouter::PermuteOutdoorEdges()
{
    ResetCosts();
    // All corridors are on the grid before the first edge is routed, so the early edges already
    // avoid the later ones.
    for (const auto& edge : graph.edges) AddEdgeCorridor(*this, static_cast<const OutdoorEdge&>(*edge));
    const TileMapView& view = *generator.view;
    // Only the area common to the view and the routing grid is marked, which keeps both lookups in
    // range.
    for (int32_t y = 0; y < std::min(view.height, height); ++y)
        for (int32_t x = 0; x < std::min(view.width, width); ++x) costs[Index({x, y})].occupied = view.HasTile(x, y);
    const auto pass = [this](const std::vector<OutdoorEdge*>& edges) {
        std::vector<OutdoorEdge*> failed;
        for (OutdoorEdge* edge : edges)
            if (!RouteOutdoorEdge(*this, *edge)) {
                failed.push_back(edge);
                // Puts back the corridor of the unchanged course, so the next edges keep clear of
                // it and the retry has something to lift.
                AddEdgeCorridor(*this, *edge);
            }
        return failed;
    };
    std::vector<OutdoorEdge*> all;
    for (const auto& edge : graph.edges) all.push_back(static_cast<OutdoorEdge*>(edge.get()));
    std::vector<OutdoorEdge*> failed = pass(all);
    while (!failed.empty()) {
        std::vector<OutdoorEdge*> again = pass(failed);
        // Each round has to settle at least one edge or the routing gives up: 5 failures followed
        // by 3 go on, 3 followed by 3 throw. This also bounds the number of rounds.
        if (again.size() == failed.size()) {
            TerrainGenerationFailure error;
            error << L"Could not permute OutdoorEdges:";
            for (const OutdoorEdge* edge : again)
                error << L" " << Utility::Point{edge->first->x, edge->first->y} << L"-"
                      << Utility::Point{edge->second->x, edge->second->y};
            throw error;
        }
        failed = std::move(again);
    }
}

}  // namespace Terrain::Generation::Outdoor
