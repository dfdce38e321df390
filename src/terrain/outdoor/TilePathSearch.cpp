// The tile path grid, its stamps and the search over it.
#include "terrain/outdoor/TilePathSearch.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/Random.h"
#include "app/Wrap32.h"
#include "terrain/TileMap.h"

namespace Terrain::Generation::Outdoor {

using Utility::Point;

namespace {

// Points off the area are dropped before they are snapped, so no visited block has negative
// coordinates and this value differs from all of them.
constexpr Point NoBlock{-1, -1};

// Whether the s x s map cells under the view cell are all empty (false when any lies
// off the map).
bool IsBlockEmpty(const TilePathGrid& grid, Point cell, int32_t s)
{
    const TileMapView& view = *grid.view;
    return view.map->IsRectEmpty(view.x0 + cell.x, s, view.y0 + cell.y, s);
}

// |a - b|^2 in 32-bit unsigned arithmetic, wrapping.
uint32_t SquaredDistance(Point a, Point b)
{
    // A negative difference wraps, but its square is still right modulo 2^32: 3 - 5 becomes 2^32 -
    // 2, whose square wraps to 4.
    const uint32_t dx = static_cast<uint32_t>(a.x) - static_cast<uint32_t>(b.x);
    const uint32_t dy = static_cast<uint32_t>(a.y) - static_cast<uint32_t>(b.y);
    return dx * dx + dy * dy;
}

// Applies `op` to the s x s blocks under the line's points in the view's area, each
// block once per run of points in it; `last` carries the block last touched.
template <class Op> void ApplyAlongLine(TilePathGrid& grid, Point p, Point q, int32_t s, Point& last, Op& op)
{
    const int64_t areaWidth = int64_t(grid.Width()) * TileUnits;
    const int64_t areaHeight = int64_t(grid.Height()) * TileUnits;
    // The walk stays inside the box of its ends: one wholly beside the area visits
    // nothing there, and far-off points would make it long.
    if ((p.x < 0 && q.x < 0) || (p.y < 0 && q.y < 0) || (p.x >= areaWidth && q.x >= areaWidth) ||
        (p.y >= areaHeight && q.y >= areaHeight))
        return;
    WalkLine4(p, q, [&](Point point) {
        // This test must come before the snap: division truncates towards zero, so x = -5 would
        // otherwise count as column 0.
        if (point.x < 0 || point.y < 0 || point.x >= areaWidth || point.y >= areaHeight) return;
        const Point block = SnapToBlock(point, s);
        // `last` outlives the call, so the point shared by two consecutive segments does not stamp
        // its block twice. A line that enters another block and comes back does stamp again.
        if (block == last) return;
        last = block;
        grid.ForEachBlockCell(block, s, op);
    });
}

// Walks the edge from its first node through its internal points to its second node.
template <class Op> void ApplyAlongEdge(TilePathGrid& grid, const OutdoorEdge& edge, Op op)
{
    const int32_t s = EdgeSizeOf(edge);
    Point last = NoBlock;
    Point from{edge.first->x, edge.first->y};
    for (const Point& point : edge.points) {
        ApplyAlongLine(grid, from, point, s, last, op);
        from = point;
    }
    ApplyAlongLine(grid, from, Point{edge.second->x, edge.second->y}, s, last, op);
}

// Appends the target and the cells that lead from it back to a seed, claiming each.
void TraceBack(TilePathGrid& grid, Point target)
{
    // The search runs from the seeds to the target, so following predecessors from the target
    // yields the cells in chain order and nothing has to be reversed.
    if (!grid.output) throw std::logic_error("tile path search without an output list");
    std::vector<Point>& output = *grid.output;
    // A target that already ends the output was claimed when it was added; claiming it again would
    // add another 80 to its cost.
    if (output.empty() || output.back() != target) {
        output.push_back(target);
        ClaimBlock(grid, target);
    }
    // Predecessors are stored plus one, so 0 ends the walk and index 0 stays usable. The target
    // may lie outside the grid when the search succeeded without expanding a cell, hence the
    // bounds test.
    uint32_t predecessor = grid.Contains(target) ? grid.At(target).predecessor : 0;
    while (predecessor != 0) {
        const Point cell = grid.CellAt(predecessor - 1);
        ClaimBlock(grid, cell);
        output.push_back(cell);
        predecessor = grid.cells[predecessor - 1].predecessor;
    }
}

}  // namespace

int32_t EdgeSizeOf(const GraphEdge& edge)
{
    return edge.edgeType ? static_cast<int32_t>(edge.edgeType->data.size) : 1;
}

int32_t PathInfo::EdgeSize() const
{
    return firstEdge ? EdgeSizeOf(*firstEdge) : 1;
}

TilePathGrid::TilePathGrid(TileMapView& v) : view(&v)
{
    cells.resize(static_cast<size_t>(std::max(0, v.width)) * static_cast<size_t>(std::max(0, v.height)));
    const TileMap& map = *v.map;
    for (int32_t y = 0; y < v.height; ++y)
        for (int32_t x = 0; x < v.width; ++x) {
            const Point at = v.MapPosition(x, y);
            // A group is handled once, from its origin cell, and its whole rectangle is blocked
            // from there; the part beyond the view is clipped.
            if (!map.GetTile(at.x, at.y) || map.GetGroupOrigin(at.x, at.y) != at) continue;
            const Point size = map.GetTileGroupSize(at.x, at.y);
            ForEachRectCell({x, y}, size.x, size.y, [](TilePathCell& cell) { cell.blocked = 1; });
        }
}

uint32_t TilePathGrid::IndexOf(Point cell) const
{
    return static_cast<uint32_t>(cell.y * Width() + cell.x);
}

Point TilePathGrid::CellAt(uint32_t index) const
{
    const uint32_t width = static_cast<uint32_t>(Width());
    // The inverse of IndexOf: with width 10, index 23 is cell (3, 2), and 2 * 10 + 3 gives 23
    // again.
    return {static_cast<int32_t>(index % width), static_cast<int32_t>(index / width)};
}

Point SnapToBlock(Point point, int32_t s)
{
    const int32_t x = point.x / TileUnits, y = point.y / TileUnits;
    // With 23 units per tile and s = 3, x = 100 lies in tile 4, and 4 - 4 % 3 gives block column
    // 3.
    return {x - x % s, y - y % s};
}

Point SnapToTileOrigin(const TilePathGrid& grid, Point cell)
{
    const TileMapView& view = *grid.view;
    // The origin is converted from map to view cells and may lie outside the view, even at
    // negative coordinates, so callers must check the range before indexing.
    if (!grid.Contains(cell) || !view.HasTile(cell.x, cell.y)) return cell;
    const Point origin = view.map->GetGroupOrigin(view.x0 + cell.x, view.y0 + cell.y);
    return {origin.x - view.x0, origin.y - view.y0};
}

uint32_t AverageBlockCost(const TilePathGrid& grid, Point cell)
{
    const int32_t s = grid.step;
    // The division truncates, so the starting 1 matters mainly for single cells: unstamped, a 1 x
    // 1 block gives 1 but a 3 x 3 block 1 / 9 = 0. The divisor stays s * s even when the border
    // clips the block.
    uint32_t sum = 1;
    grid.ForEachBlockCell(cell, s, [&](const TilePathCell& c) { sum += c.cost; });
    return sum / static_cast<uint32_t>(s * s);
}

bool IsBlockBlocked(const TilePathGrid& grid, Point cell)
{
    bool blocked = false;
    grid.ForEachBlockCell(cell, grid.step, [&](const TilePathCell& c) { blocked = blocked || c.blocked != 0; });
    return blocked;
}

void StampEdgeLines(TilePathGrid& grid, const OutdoorEdge& edge)
{
    ApplyAlongEdge(grid, edge, [](TilePathCell& cell) { cell.cost += EdgeLineCost; });
}

void EaseEdgeLines(TilePathGrid& grid, const OutdoorEdge& edge)
{
    ApplyAlongEdge(grid, edge, [](TilePathCell& cell) {
        // The threshold is higher than the amount taken off, so a single stamp is eased once only:
        // 80 becomes 20 and then stays. Two stamps go 160, 100, 40.
        if (cell.cost >= EdgeLineCost) cell.cost -= EdgeLineEase;
    });
}

void EaseSegment(TilePathGrid& grid, Point p, Point q, int32_t step, bool reversed)
{
    Point last = NoBlock;
    auto ease = [](TilePathCell& cell) {
        if (cell.cost >= SegmentEase) cell.cost -= SegmentEase;
    };
    // The direction matters because the walk places its minor steps differently each way: from (0,
    // 0) to (3, 1) it steps at x = 1, backwards at x = 2. The blocks touched can therefore differ.
    if (reversed)
        ApplyAlongLine(grid, q, p, step, last, ease);
    else
        ApplyAlongLine(grid, p, q, step, last, ease);
}

void StampPathInterior(TilePathGrid& grid, const PathInfo& path)
{
    // Written as i + 1 < size because size - 1 would wrap for an empty list.
    for (size_t i = 1; i + 1 < path.cells.size(); ++i)
        grid.ForEachRectCell(path.cells[i], 1, 1, [](TilePathCell& cell) { cell.cost += EdgeLineCost; });
}

void UnblockPathInterior(TilePathGrid& grid, const PathInfo& path, int32_t s)
{
    // With five cells only index 2 is cleared; with fewer, nothing is.
    for (size_t i = 2; i + 3 <= path.cells.size(); ++i)
        grid.ForEachBlockCell(path.cells[i], s, [](TilePathCell& cell) { cell.blocked = 0; });
}

void ClaimBlock(TilePathGrid& grid, Point cell)
{
    grid.ForEachBlockCell(cell, grid.step, [](TilePathCell& c) {
        c.blocked = 1;
        c.cost += EdgeLineCost;
    });
}

void ReleaseBlock(TilePathGrid& grid, int32_t s, Point cell)
{
    grid.ForEachBlockCell(cell, s, [](TilePathCell& c) {
        // The cost is zeroed rather than lowered by 80, so stamps that other lines left on these
        // cells go too.
        c.cost = 0;
        c.blocked = 0;
    });
}

void SetSearchEnds(TilePathGrid& grid, PathInfo& path, Point lastInternal)
{
    // The grid keeps a pointer to the path's own list, so the path must stay in place while
    // searches run. The step has to be set before the goal, which is snapped with it.
    grid.output = &path.cells;
    grid.step = path.EdgeSize();
    grid.goal = SnapToTileOrigin(grid, SnapToBlock(lastInternal, grid.step));
    const bool road = path.firstEdge && path.firstEdge->edgeType &&
                      path.firstEdge->edgeType->data.name.find(L"Road") != std::wstring::npos;
    grid.wiggle = road ? 0 : 1;
}

std::vector<Point> TilePathNeighbours(const TilePathGrid& grid, Point cell)
{
    const int32_t s = grid.step;
    const TileMapView& view = *grid.view;
    Point extent{s, s};
    // The extent is measured from `cell`, so a cell holding a tile should be its group's origin.
    // With step 1, a 2 x 3 group gives two neighbours above, two below, three left and three
    // right.
    if (grid.Contains(cell) && view.HasTile(cell.x, cell.y))
        extent = view.map->GetTileGroupSize(view.x0 + cell.x, view.y0 + cell.y);
    std::vector<Point> neighbours;
    for (int32_t a = 0; a < extent.x; a += s) {
        neighbours.push_back({cell.x + a, cell.y - s});
        neighbours.push_back({cell.x + a, cell.y + extent.y});
    }
    for (int32_t a = 0; a < extent.y; a += s) {
        neighbours.push_back({cell.x - s, cell.y + a});
        neighbours.push_back({cell.x + extent.x, cell.y + a});
    }
    for (Point& neighbour : neighbours) neighbour = SnapToTileOrigin(grid, neighbour);
    return neighbours;
}

uint32_t NoiseKey(uint32_t r)
{
    // The largest draw gives 2647518145, too big for a signed 32-bit sum but not for an unsigned
    // one, so the squares are taken in 64 bits.
    const int64_t a = int64_t(r) + 20000, b = int64_t(r) + 20001;
    return static_cast<uint32_t>(Utility::Wrap32(a * a + b * b));
}

uint32_t CellNoise(Point cell, uint32_t k1, uint32_t k2)
{
    // Adding 1 keeps both keys in play in row 0 and column 0. The remainder is at most 706, and
    // 706 / 101 gives the top noise of 6.
    const uint32_t sum = (static_cast<uint32_t>(cell.x) + 1) * k1 + (static_cast<uint32_t>(cell.y) + 1) * k2;
    return sum % 707 / 101;
}

bool FindTilePath(TilePathGrid& grid, Point target, const std::vector<Point>& waypoints, size_t seedsFirst,
                  size_t seedsEnd)
{
    const int32_t s = grid.step;
    // Only the search fields are cleared; `cost` and `blocked` carry over from earlier traces.
    for (TilePathCell& cell : grid.cells) {
        cell.predecessor = cell.f = cell.g = cell.h = 0;
        cell.closed = cell.open = 0;
    }
    const auto snap = [&](Point point) { return SnapToTileOrigin(grid, SnapToBlock(point, s)); };
    const Point t = snap(target);
    // All predecessors were just reset, so the trace adds at most the target itself.
    if (seedsFirst < waypoints.size() && t == snap(waypoints[seedsFirst])) {
        TraceBack(grid, t);
        return true;
    }

    // Open cells by (f, index), smallest first.
    std::set<std::pair<uint32_t, uint32_t>> open;
    const auto fits = [&](Point cell) {
        return cell.x >= 0 && cell.y >= 0 && cell.x + s <= grid.Width() && cell.y + s <= grid.Height() &&
               IsBlockEmpty(grid, cell, s);
    };
    seedsEnd = std::min(seedsEnd, waypoints.size());
    // An empty or reversed seed range gives 0 here instead of wrapping to a huge count.
    const uint32_t k = seedsEnd > seedsFirst ? static_cast<uint32_t>(seedsEnd - seedsFirst) : 0;
    for (uint32_t i = 0; i < k; ++i) {
        const Point u = snap(waypoints[seedsFirst + i]);
        if (!fits(u) || (u != grid.goal && IsBlockBlocked(grid, u))) continue;
        // With wiggle on, the first seed starts free. The others pay for their block plus a small
        // term that favours later seeds: with k = 3 and unstamped single cells, the second costs
        // 102 and the third 101.
        const uint32_t g = (grid.wiggle && i == 0) ? 0 : 100 * AverageBlockCost(grid, u) + (k - i);
        // A seed's distance is weighted by 100, while cells reached later use the plain distance,
        // so seeds near the target are expanded well before distant ones.
        const uint32_t h = 100 * Utility::IntegerSquareRoot(SquaredDistance(t, u));
        const uint32_t index = grid.IndexOf(u);
        TilePathCell& cell = grid.cells[index];
        if (cell.open && cell.f <= g + h) continue;
        // Two waypoints can snap to one block, and the lower f wins. The old entry must leave the
        // set before `f` changes, since `f` is part of its key.
        if (cell.open) open.erase({cell.f, index});
        cell.g = g;
        cell.h = h;
        cell.f = g + h;
        cell.predecessor = 0;
        cell.open = 1;
        open.insert({cell.f, index});
    }

    // Roads draw as well, although they use no noise, so the number of draws does not depend on
    // the edge type.
    const uint32_t k1 = NoiseKey(Utility::RandomBelow(16384));
    const uint32_t k2 = NoiseKey(Utility::RandomBelow(16384));

    const uint32_t width = static_cast<uint32_t>(grid.Width()), height = static_cast<uint32_t>(grid.Height());
    while (!open.empty()) {
        const uint32_t index = open.begin()->second;
        const Point v = grid.CellAt(index);
        // The target is tested when it is taken from the set, not when first reached, so a cheaper
        // way into it can still replace the first one.
        if (v == t) {
            TraceBack(grid, t);
            return true;
        }
        open.erase(open.begin());
        TilePathCell& current = grid.cells[index];
        current.open = 0;
        current.closed = 1;
        for (const Point& n : TilePathNeighbours(grid, v)) {
            // The cast turns negative coordinates into huge values, so one comparison per axis
            // covers both borders. It must precede IndexOf.
            if (static_cast<uint32_t>(n.x) >= width || static_cast<uint32_t>(n.y) >= height) continue;
            const uint32_t nIndex = grid.IndexOf(n);
            TilePathCell& next = grid.cells[nIndex];
            if (next.closed || current.predecessor == nIndex + 1 || !fits(n)) continue;
            // The target may already be claimed as the last cell of the output, so it is exempt
            // from the blocked test.
            if (n != t && IsBlockBlocked(grid, n)) continue;
            const uint32_t noise = grid.wiggle ? CellNoise(n, k1, k2) : 0;
            // For single cells without noise, an unstamped cell costs 100 * (1 + 0 + 1) = 200 and
            // one with a single stamp 100 * (81 + 0 + 1) = 8200, so a detour of up to 40 free
            // cells is cheaper than crossing a stamped one.
            const uint32_t entry = 100 * (AverageBlockCost(grid, n) + noise + static_cast<uint32_t>(s)) + current.g;
            if (!next.open) {
                next.h = Utility::IntegerSquareRoot(SquaredDistance(t, n));
            } else if (entry < next.g) {
                open.erase({next.f, nIndex});
            } else {
                continue;
            }
            next.g = entry;
            next.f = entry + next.h;
            next.predecessor = index + 1;
            next.open = 1;
            open.insert({next.f, nIndex});
        }
    }
    return false;
}

void TraceStack::PushStart(uint32_t waypoint, uint32_t count)
{
    waypoints.push_back(waypoint);
    counts.push_back(count);
}

void TraceStack::Push(uint32_t waypoint, uint32_t count)
{
    // An equal count means no cells were added since the top entry, so backing up to a new one
    // would release nothing.
    if (!counts.empty() && counts.back() == count) return;
    PushStart(waypoint, count);
    // Twelve entries put the floor at 2. Pops do not lower it, so older entries stay out of reach.
    if (waypoints.size() > TraceStackDepth) floor = static_cast<uint32_t>(waypoints.size()) - TraceStackDepth;
}

bool BacktrackTrace(TilePathGrid& grid, TraceStack& stack, std::vector<Point>& cells, int32_t s, uint32_t& waypoint)
{
    if (stack.waypoints.empty()) return false;
    stack.waypoints.pop_back();
    stack.counts.pop_back();
    // With twelve entries and floor 2, nine pops in a row succeed and the tenth, leaving two,
    // gives up. Past this test the stack is not empty, so back() is valid.
    if (stack.counts.size() <= stack.floor) {
        for (size_t i = 2; i < cells.size(); ++i) ReleaseBlock(grid, s, cells[i]);
        cells.clear();
        return false;
    }
    const size_t keep = std::min<size_t>(stack.counts.back(), cells.size());
    // The blocks are released before the resize because their coordinates are read from the cells
    // being cut off.
    for (size_t i = keep; i < cells.size(); ++i) ReleaseBlock(grid, s, cells[i]);
    cells.resize(keep);
    waypoint = stack.waypoints.back();
    return true;
}

}  // namespace Terrain::Generation::Outdoor
