// Chains of outdoor edges, their waypoints and their tracing over the tile path grid.
#include "terrain/outdoor/EdgeChains.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/Random.h"
#include "app/Strings.h"
#include "terrain/GenerationErrors.h"
#include "terrain/outdoor/EdgeTilePlacement.h"

namespace Terrain::Generation::Outdoor {

namespace {

// Turns chains of outdoor edges into cell paths on the tile grid and hands them to the tiler.
// TiliseOutdoorEdges starts TiliseEdgeChain from the listed edge ends; that skips trivial chains,
// collects waypoints with an EdgeChainCursor and joins them by grid searches. Open chains are only
// stamped on the shared grid and queued in the context as traced or failed, while loops are tiled
// at once. The driver then works off the queues, tiling failed chains first and retracing those
// they cross. The edges' visited flags keep a chain from being built again from its other end.
OutdoorEdge* AsOutdoor(GraphEdge* edge)
{
    return static_cast<OutdoorEdge*>(edge);
}

int32_t PointCount(const GraphEdge& edge)
{
    return static_cast<int32_t>(edge.points.size());
}

// The block of a point that may lie up to a block left of or above the map: the
// division runs on the unsigned value, shifted by a block.
Utility::Point OuterBlock(Utility::Point point, int32_t s)
{
    // With s = 2, v = -10 becomes 36, then cell 1, snapped down to 0, and finally -2, the block
    // just left of the map; v = 50 becomes 96, cell 4, and comes back as 2. A value below -23 * s
    // would wrap to a huge unsigned number.
    const auto axis = [s](int32_t v) {
        const uint32_t shifted = static_cast<uint32_t>(v) + 23u * static_cast<uint32_t>(s);
        const uint32_t q = shifted / 23u;
        return static_cast<int32_t>(q - q % static_cast<uint32_t>(s) - static_cast<uint32_t>(s));
    };
    return {axis(point.x), axis(point.y)};
}

bool OutsideView(const TileMapView& view, Utility::Point point)
{
    return point.x < 0 || point.y < 0 || point.x >= view.width * 23 || point.y >= view.height * 23;
}

// Only (-1, -1) stands for no cell. A cell such as (-1, 4), left of the map, still counts as set
// because one coordinate differs.
bool IsSet(Utility::Point cell)
{
    return cell.x != -1 || cell.y != -1;
}

GraphNode& StartNode(const PathInfo& path)
{
    return path.startEnd == 0 ? *path.firstEdge->first : *path.firstEdge->second;
}

// The cell of a node: the origin of the tile group over its block, its position first
// kept inside the view.
Utility::Point NodeCell(const TilePathGrid& grid, const TileMapView& view, const GraphNode& node, int32_t s)
{
    return SnapToTileOrigin(grid, SnapToBlock(ClampToView(view, PositionOf(node)), s));
}

// Eases the segment from waypoint i to i + 1 along the chain's direction there.
void EaseWaypointSegment(TilePathGrid& grid, const PathInfo& path, size_t i, int32_t s)
{
    EaseSegment(grid, path.waypoints[i], path.waypoints[i + 1], s, path.directionFlags[i] != 0);
}

// The cursor stays on one edge for several positions, so the edge is looked up first and each one
// is listed once, in the order of first use.
void AddPathEdge(PathInfo& path, OutdoorEdge* edge)
{
    if (std::find(path.edges.begin(), path.edges.end(), edge) == path.edges.end()) path.edges.push_back(edge);
}

// The ranges include both ends, so groups that meet only at a corner touch: size 1 x 1 at (0, 0)
// and at (1, 1) gives true. A group with a positive size does not touch itself.
bool GroupsTouch(Utility::Point o1, Utility::Point s1, Utility::Point o2, Utility::Point s2)
{
    const auto overlap = [](int32_t a0, int32_t a1, int32_t b0, int32_t b1) { return a0 <= b1 && b0 <= a1; };
    if ((o1.x + s1.x == o2.x || o1.x == o2.x + s2.x) && overlap(o1.y, o1.y + s1.y, o2.y, o2.y + s2.y)) return true;
    return (o1.y + s1.y == o2.y || o2.y + s2.y == o1.y) && overlap(o1.x, o1.x + s1.x, o2.x, o2.x + s2.x);
}

}  // namespace

// Without internal points the first position is already the far node: index 1 = n + 1 forwards,
// index 0 backwards. An edge with the same node at both ends is walked forwards whichever end is
// asked for, because reversed depends on the node and not on `end`.
EdgeChainCursor::EdgeChainCursor(OutdoorEdge& edge, uint32_t end, bool recordVisits)
    : currentNode(end == 0 ? edge.first : edge.second),
      startNode(currentNode),
      currentEdge(&edge),
      reversed(currentNode != edge.first),
      recordVisits(recordVisits),
      index(reversed ? PointCount(edge) : 1)
{
}

Utility::Point EdgeChainCursor::Position() const
{
    const int32_t n = PointCount(*currentEdge);
    if (index <= 0) return PositionOf(*currentEdge->first);
    if (index > n) return PositionOf(*currentEdge->second);
    return currentEdge->points[static_cast<size_t>(index - 1)];
}

bool EdgeChainCursor::Next()
{
    // The far node's position belongs to the current edge's walk. The next edge is entered one
    // position past that node, so a node between two edges is visited only once.
    const int32_t farEnd = reversed ? 0 : PointCount(*currentEdge) + 1;
    if (index != farEnd) {
        index += reversed ? -1 : 1;
        return true;
    }
    GraphNode* far = currentEdge->Other(currentNode);
    // A slot naming an edge that does not end at its node ends the chain there.
    if (far == nullptr) return false;
    // Updated before the stop tests, so that when the chain ends here currentNode is the end node
    // FindChainEndNode returns.
    currentNode = far;
    // Comparing with startNode is what ends a closed ring after one turn.
    if (far->Degree() != 2 || far == startNode) return false;
    GraphEdge* next = nullptr;
    for (GraphEdge* slot : far->edges)
        if (slot != nullptr && slot != currentEdge) {
            next = slot;
            break;
        }
    // An edge that leaves and enters the node (or one named in both slots) would take
    // the cursor round it and back the way it came: the chain ends at the node.
    if (next == nullptr || next->first == next->second) return false;
    // Slots that do not match the edges' ends (a malformed graph) can lead the cursor
    // round a ring that misses its start node; in a sound graph it never comes back
    // to an edge it left.
    if (std::find(left_.begin(), left_.end(), next) != left_.end()) return false;
    left_.push_back(currentEdge);
    // Only edges the cursor leaves are marked here. The edge it stops on is not, so BuildPathInfo
    // marks that one itself.
    if (recordVisits) currentEdge->visited = 1;
    currentEdge = AsOutdoor(next);
    reversed = next->first != far;
    // The position is set before the visited test, so the cursor stands on the new edge even when
    // false is returned.
    index = reversed ? PointCount(*next) : 1;
    return !currentEdge->visited;
}

GraphNode* FindChainEndNode(OutdoorEdge& edge, uint32_t end)
{
    // Visits are not recorded, because the same chain is walked again by IsTrivialEdgeChain and
    // BuildPathInfo, and a mark set here would stop them early.
    EdgeChainCursor cursor(edge, end, false);
    while (cursor.Next()) {
    }
    return cursor.currentNode;
}

bool IsTrivialEdgeChain(const EdgeTilingContext& context, OutdoorEdge& edge, uint32_t end, const GraphNode& endNode)
{
    const TileMapView& view = *context.generator.view;
    const int32_t s = EdgeSizeOf(edge);
    const GraphNode& start = end == 0 ? *edge.first : *edge.second;
    // Both end blocks must be inside the view and already hold a tile, since the group lookups
    // below depend on the tiles there.
    const Utility::Point a = SnapToBlock(PositionOf(start), s);
    const Utility::Point z = SnapToBlock(PositionOf(endNode), s);
    for (const Utility::Point& block : {a, z})
        if (!view.Contains(block.x, block.y) || !view.HasTile(block.x, block.y)) return false;
    const TileMap& map = *view.map;
    const Utility::Point mapA = view.MapPosition(a.x, a.y);
    const Utility::Point mapZ = view.MapPosition(z.x, z.y);
    if (!GroupsTouch(map.GetGroupOrigin(mapA.x, mapA.y), map.GetTileGroupSize(mapA.x, mapA.y),
                     map.GetGroupOrigin(mapZ.x, mapZ.y), map.GetTileGroupSize(mapZ.x, mapZ.y)))
        return false;
    EdgeChainCursor cursor(edge, end, false);
    bool more = true;
    // The body runs once more after Next returns false, so a chain with a single position, an edge
    // without internal points, is still tested.
    while (more) {
        more = cursor.Next();
        const Utility::Point block = SnapToBlock(cursor.Position(), s);
        if (block != a && block != z) return false;
    }
    return true;
}

void AddDeadEndWaypoint(GraphNode& node, const TerrainGraph& graph)
{
    const auto& outdoor = static_cast<const OutdoorNode&>(node);
    if (outdoor.pinned || outdoor.hasVirtualEdge || node.Degree() != 1) return;
    // Nodes in the outermost cells are left alone: with a width of 10, only cx from 1 to 8 goes
    // on.
    const int32_t cx = node.x / 23, cy = node.y / 23;
    if (cx <= 0 || cy <= 0 || int64_t(cx) >= int64_t(graph.width) - 1 || int64_t(cy) >= int64_t(graph.height) - 1)
        return;
    // The node has exactly one edge here. Internal points run from the first node to the second,
    // so the copy goes to the front when the node is first and to the back otherwise.
    GraphEdge& edge = *FirstNodeEdge(node);
    if (edge.first == &node)
        edge.points.insert(edge.points.begin(), PositionOf(node));
    else
        edge.points.push_back(PositionOf(node));
}

PathInfo BuildPathInfo(const EdgeTilingContext& context, OutdoorEdge& edge, uint32_t end, GraphNode& endNode)
{
    const int32_t s = EdgeSizeOf(edge);
    PathInfo path;
    path.firstEdge = &edge;
    path.startEnd = end;
    path.endNode = static_cast<OutdoorNode*>(&endNode);
    EdgeChainCursor cursor(edge, end, true);
    Utility::Point candidate = PositionOf(*cursor.startNode);
    // The block of each waypoint from the third on, and the waypoint holding a block.
    std::map<std::pair<int32_t, int32_t>, size_t> waypointAt;
    std::vector<std::pair<int32_t, int32_t>> blockOf;
    // Each round stores the pending candidate as a waypoint, then reads the next one from the
    // cursor. The first two are stored without a block check, so a start position repeated by
    // AddDeadEndWaypoint survives as waypoints 0 and 1.
    for (uint32_t d = 0;; ++d) {
        if (d < 2) {
            path.waypoints.push_back(candidate);
            // INT32_MIN is a filler that keeps blockOf parallel to waypoints; these entries are
            // never put into waypointAt, so no later point can fold back onto them.
            blockOf.emplace_back(INT32_MIN, INT32_MIN);
        } else {
            const Utility::Point b = OuterBlock(candidate, s);
            const std::pair<int32_t, int32_t> key{b.x, b.y};
            const auto seen = waypointAt.find(key);
            if (seen == waypointAt.end()) {
                waypointAt.emplace(key, path.waypoints.size());
                path.waypoints.push_back(candidate);
                blockOf.push_back(key);
            } else {
                // Back in a block already passed: the loop since then is dropped.
                const size_t j = seen->second;
                // If waypoints 2, 3 and 4 lie in blocks A, B and C and the next point is in A
                // again, j is 2: B and C are forgotten, three waypoints and two flags remain, and
                // the flag for leaving waypoint 2 is pushed anew below. Edges already listed stay
                // in path.edges.
                for (size_t k = j + 1; k < blockOf.size(); ++k) waypointAt.erase(blockOf[k]);
                path.waypoints.resize(j + 1);
                blockOf.resize(j + 1);
                path.directionFlags.resize(j);
            }
        }
        // Flag, position and edge are read before Next, which may move on to another edge. Flag i
        // therefore describes the segment from waypoint i to i + 1, and there is always one flag
        // fewer than waypoints at the end.
        path.directionFlags.push_back(cursor.reversed);
        candidate = cursor.Position();
        AddPathEdge(path, cursor.currentEdge);
        if (!cursor.Next()) break;
    }
    // The final position is added without a block check, so the chain's real end is kept even when
    // it shares a block with an earlier waypoint.
    path.waypoints.push_back(cursor.Position());
    cursor.currentEdge->visited = 1;

    const Utility::Point first = path.waypoints.front();
    const Utility::Point last = path.waypoints.back();
    const int64_t dx = int64_t(first.x) - last.x, dy = int64_t(first.y) - last.y;
    // Ends exactly one unit apart give an empty path, which TiliseEdgeChain drops; the edges stay
    // marked visited. The differences are 64-bit so that the squares do not overflow.
    if (dx * dx + dy * dy == 1) {
        path.waypoints.clear();
        return path;
    }
    const TileMapView& view = *context.generator.view;
    if (OutsideView(view, first)) {
        // The outside block is computed from the unclamped position, then the waypoint is pulled
        // into the view where the grid can be searched. TraceEdgePath puts the outside block back
        // at the end of the cells.
        path.startOutside = OuterBlock(first, s);
        path.waypoints.front() = ClampToView(view, first);
    }
    if (OutsideView(view, last)) {
        path.endOutside = OuterBlock(last, s);
        path.waypoints.back() = ClampToView(view, last);
    }
    path.loop = path.waypoints.front() == path.waypoints.back();
    return path;
}

namespace {

// A chain of one edge without inner points between two ends: one search from the end's
// block back to the start's.
bool TraceSingleSegment(EdgeTilingContext& context, PathInfo& path, int32_t s)
{
    TilePathGrid& grid = context.grid;
    SetSearchEnds(grid, path, path.waypoints[1]);
    for (OutdoorEdge* edge : path.edges) EaseEdgeLines(grid, *edge);
    EaseWaypointSegment(grid, path, 0, s);
    return FindTilePath(grid, path.waypoints[0], path.waypoints, 1, 2);
}

}  // namespace

bool TraceEdgePath(EdgeTilingContext& context, PathInfo& path)
{
    // The count is widened first so that the product is computed in 64 bits; 10 waypoints allow
    // 400 searches.
    const uint64_t w = path.waypoints.size();
    return TraceEdgePath(context, path, 4 * w * w);
}

bool TraceEdgePath(EdgeTilingContext& context, PathInfo& path, uint64_t searchLimit)
{
    const uint32_t w = static_cast<uint32_t>(path.waypoints.size());
    if (w < 2) return false;
    const uint32_t b = w - 1;
    TilePathGrid& grid = context.grid;
    const TileMapView& view = *context.generator.view;
    const int32_t s = EdgeSizeOf(*path.firstEdge);
    // Cells from an earlier attempt are dropped, which lets the driver trace the same path again.
    path.cells.clear();
    TraceStack stack;
    // f is the waypoint the trace has reached, l the first waypoint the next search may join, and
    // b the last waypoint.
    uint32_t f = 0;
    // An open chain begins with its start node's cell and searches on from waypoint 1. A loop has
    // no such fixed cell and begins at waypoint 0.
    if (!path.loop) {
        if (IsSet(path.startOutside)) path.cells.push_back(path.startOutside);
        path.cells.push_back(NodeCell(grid, view, StartNode(path), s));
        f = 1;
        stack.PushStart(f, static_cast<uint32_t>(path.cells.size()));
    }

    if (!path.loop && w == 2) {
        if (!TraceSingleSegment(context, path, s)) {
            path.cells.clear();
            return false;
        }
    } else {
        SetSearchEnds(grid, path, path.waypoints[w - 1 - f]);
        for (OutdoorEdge* edge : path.edges) EaseEdgeLines(grid, *edge);
        EaseWaypointSegment(grid, path, f, s);
        uint32_t l = f + 1;
        // A guard: every success moves the seeds on and every failure pops an entry,
        // so a trace that runs on past the limit has lost its way.
        uint64_t searches = 0;
        do {
            if (++searches > searchLimit)
                throw CriticalTerrainGenerationError()
                    << L"Edge tracing did not settle within " << searchLimit << L" searches at "
                    << path.waypoints.front();
            // Seeds run from l up to but excluding seedsEnd. An open chain never offers its last
            // waypoint, and a loop does so only once l has reached it: with w = 4, l = 1 offers
            // waypoints 1 and 2, l = 3 offers only 3.
            const uint32_t seedsEnd = (path.loop && l == w - 1) ? w : w - 1;
            if (FindTilePath(grid, path.waypoints[f], path.waypoints, std::min(l, seedsEnd), seedsEnd)) {
                uint32_t j = f;
                // The search may join a later waypoint than the next one, so the path's last cell
                // is matched against the blocks that follow. From f = 1 with b = 6, a path ending
                // in waypoint 4's block steps j to 3, easing segments 2 and 3, and f becomes 4.
                while (path.cells.back() != SnapToBlock(path.waypoints[j + 1], s)) {
                    ++j;
                    if (j + 1 >= b) break;
                    EaseWaypointSegment(grid, path, j, s);
                }
                // Taking the larger of the two keeps f from falling behind l, which matters after
                // a backtrack.
                f = std::max(j + 1, l);
                stack.Push(f, static_cast<uint32_t>(path.cells.size()));
                l = f + 1;
                if (l < w) EaseWaypointSegment(grid, path, f, s);
            } else if (!BacktrackTrace(grid, stack, path.cells, s, f)) {
                return false;
            }
        } while (path.loop ? f < b : f + 1 < b);
    }

    if (!path.loop) {
        const Utility::Point endCell = NodeCell(grid, view, *path.endNode, s);
        // The search may already have ended in the end node's cell, and a repeated cell would be a
        // step of length zero.
        if (path.cells.empty() || path.cells.back() != endCell) path.cells.push_back(endCell);
        if (IsSet(path.endOutside)) path.cells.push_back(path.endOutside);
    }
    // A step out and straight back leaves a spike of two cells.
    for (size_t i = 2; i < path.cells.size();) {
        // A, B, A, C becomes A, C. The index stays put after an erase because the cells behind it
        // move up.
        if (path.cells[i - 2] == path.cells[i])
            path.cells.erase(path.cells.begin() + static_cast<std::ptrdiff_t>(i - 1),
                             path.cells.begin() + static_cast<std::ptrdiff_t>(i + 1));
        else
            ++i;
    }
    return !path.cells.empty();
}

void TiliseEdgeChain(OutdoorEdge& edge, EdgeTilingContext& context, uint32_t end)
{
    if (edge.visited) return;
    // The end is found before any edge is marked visited. The trivial test also comes first,
    // because AddDeadEndWaypoint changes the edges' points.
    GraphNode& endNode = *FindChainEndNode(edge, end);
    if (IsTrivialEdgeChain(context, edge, end, endNode)) return;
    GraphNode& start = end == 0 ? *edge.first : *edge.second;
    const TerrainGraph& graph = *context.generator.graph;
    AddDeadEndWaypoint(start, graph);
    AddDeadEndWaypoint(endNode, graph);
    PathInfo path = BuildPathInfo(context, edge, end, endNode);
    if (path.waypoints.empty()) return;

    if (!path.loop) {
        // An open chain is not tiled yet, since a failed chain may later need its cells. A failed
        // one leaves its plain edge lines on the grid, so later searches still take notice of it.
        if (TraceEdgePath(context, path)) {
            StampPathInterior(context.grid, path);
            context.tracedPaths.push_back(std::move(path));
        } else {
            for (OutdoorEdge* e : path.edges) StampEdgeLines(context.grid, *e);
            context.failedPaths.push_back(std::move(path));
        }
        return;
    }

    // A loop is traced as two halves, the second starting on the edge that leaves the
    // first edge's far node.
    PathInfo half;
    half.loop = true;
    GraphNode* far = end == 0 ? edge.second : edge.first;
    for (GraphEdge* slot : far->edges)
        if (slot != nullptr && slot != &edge) {
            half.firstEdge = AsOutdoor(slot);
            half.startEnd = slot->second == far ? 1 : 0;
            break;
        }
    if (half.firstEdge == nullptr) throw CriticalTerrainGenerationError() << L"Could not split PathInfo for loop edge";
    half.endNode = path.endNode;
    // The halves share waypoint h. With 9 waypoints and 8 flags h is 4: the first half keeps
    // waypoints 0 to 4 with flags 0 to 3, the second takes 4 to 8 with flags 4 to 7.
    const size_t h = path.waypoints.size() / 2;
    half.waypoints.assign(path.waypoints.begin() + static_cast<std::ptrdiff_t>(h), path.waypoints.end());
    half.directionFlags.assign(path.directionFlags.begin() + static_cast<std::ptrdiff_t>(h), path.directionFlags.end());
    path.waypoints.resize(h + 1);
    path.directionFlags.resize(h);

    const bool firstTraced = TraceEdgePath(context, path);
    const bool secondTraced = TraceEdgePath(context, half);
    if (!firstTraced || !secondTraced)
        throw TerrainGenerationFailure() << L"Could not tilise loop edge starting at "
                                         << Utility::PointToString(PositionOf(start));
    // The outer cells of the second half lie at the shared waypoint and at the ring's start, which
    // the first half already covers, so only those between are appended.
    if (half.cells.size() >= 3) path.cells.insert(path.cells.end(), half.cells.begin() + 1, half.cells.end() - 1);
    if (path.cells.size() >= 3) {
        if (path.cells.back() == path.cells.front()) path.cells.pop_back();
        TiliseEdgePath(context, path);
    }
}

void TiliseOutdoorEdges(EdgeTilingContext& context)
{
    std::vector<EdgeEnd>& attached = context.attached;
    const size_t n = attached.size();
    // Shuffles by swapping each entry with one at or after it. Writing i + 1 < n keeps an empty
    // list from wrapping the bound.
    for (size_t i = 0; i + 1 < n; ++i)
        std::swap(attached[i], attached[i + Utility::RandomBelow(static_cast<uint32_t>(n - i))]);
    // Split edges go first; the stable partition keeps the shuffled order within both groups.
    std::stable_partition(attached.begin(), attached.end(), [](const EdgeEnd& pair) { return pair.edge->split != 0; });
    for (const EdgeEnd& pair : attached) TiliseEdgeChain(*pair.edge, context, pair.end);
    for (const EdgeEnd& pair : context.free) TiliseEdgeChain(*pair.edge, context, pair.end);

    TilePathGrid& grid = context.grid;
    // Each further round needs at least one path moved out of tracedPaths, and nothing is added to
    // that list here, so the loop ends.
    while (!context.failedPaths.empty()) {
        // The interiors of traced paths are opened so that a failed chain may run across them. A
        // chain that still finds no way ends the generation attempt.
        for (const PathInfo& traced : context.tracedPaths)
            UnblockPathInterior(grid, traced, EdgeSizeOf(*traced.firstEdge));
        for (PathInfo& failed : context.failedPaths) {
            if (!TraceEdgePath(context, failed))
                throw TerrainGenerationFailure() << L"Could not tilise edge " << PositionOf(*failed.firstEdge->first)
                                                 << PositionOf(*failed.firstEdge->second);
            TiliseEdgePath(context, failed);
        }
        // Cleared before the check below, which collects the failures of the next round in the
        // same list.
        context.failedPaths.clear();
        for (size_t i = 0; i < context.tracedPaths.size();) {
            PathInfo& traced = context.tracedPaths[i];
            const size_t count = traced.cells.size();
            bool crossed = false;
            for (size_t k = 1; count >= 3 && k + 1 < count; ++k)
                if (grid.Contains(traced.cells[k]) && grid.At(traced.cells[k]).blocked) crossed = true;
            if (!crossed) {
                ++i;
                continue;
            }
            // The path's own line cost is taken off first, otherwise the new search would be
            // priced away from its old course. The comparison keeps a cost from dropping below
            // zero.
            for (size_t k = 1; k + 1 < count; ++k) {
                if (!grid.Contains(traced.cells[k])) continue;
                TilePathCell& cell = grid.At(traced.cells[k]);
                if (cell.cost >= EdgeLineCost) cell.cost -= EdgeLineCost;
            }
            if (TraceEdgePath(context, traced)) {
                for (size_t k = 1; k + 1 < traced.cells.size(); ++k)
                    if (grid.Contains(traced.cells[k])) grid.At(traced.cells[k]).cost += EdgeLineCost;
                ++i;
            } else {
                for (OutdoorEdge* e : traced.edges) StampEdgeLines(grid, *e);
                // Copied before the erase, which invalidates the reference. The index is not
                // advanced, because the next path moves into this place.
                context.failedPaths.push_back(traced);
                context.tracedPaths.erase(context.tracedPaths.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // Only now can no failed chain claim these cells any more, so the remaining traced paths are
    // tiled.
    for (PathInfo& traced : context.tracedPaths) TiliseEdgePath(context, traced);
    context.tracedPaths.clear();
}

}  // namespace Terrain::Generation::Outdoor
