// The grid on which routed outdoor edges are turned into cells of edge tiles: per view
// cell a cost that keeps chains apart and a blocked flag for cells already claimed,
// the stamps that raise and lower those costs along lines and paths, the multi-seed
// search that extends a chain's cells from one waypoint to the next ones, and the
// stack with which a chain's trace backs up after a failed search.
//
// Cells are view cells. A chain of edge size s is tiled in blocks of s x s cells,
// addressed by their top-left cell, whose coordinates are multiples of s. Every block
// operation is clipped to the grid: a block that reaches past the view's border
// touches only its cells inside.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Outdoor {

using Dungeon::TileMapView;

// Stamps, in cost units per cell.
inline constexpr uint32_t EdgeLineCost = 80;
inline constexpr uint32_t EdgeLineEase = 60;
inline constexpr uint32_t SegmentEase = 20;
// A trace keeps this many entries above its floor.
inline constexpr uint32_t TraceStackDepth = 10;

// One chain of edges being tiled: the route points it follows, the direction in which
// it runs through each edge and, once traced, the cells of its edge tiles.
struct PathInfo {
    // View cells filled by the tracing.
    std::vector<Utility::Point> cells;
    // World units.
    std::vector<Utility::Point> waypoints;
    // One per waypoint segment (entry i for waypoints i to i + 1): set when the chain
    // runs through that segment's edge from its second node towards its first.
    std::vector<uint8_t> directionFlags;
    // The first and last waypoints are equal.
    uint8_t loop = 0;
    OutdoorNode* endNode = nullptr;
    // The chain starts at this end (0 or 1) of this edge; its edge type is the chain's.
    OutdoorEdge* firstEdge = nullptr;
    uint32_t startEnd = 0;
    // The block outside the map at which the chain leaves it; (-1, -1) for none.
    Utility::Point startOutside{-1, -1};
    Utility::Point endOutside{-1, -1};
    // The edges the chain runs through, each once, in the order the chain meets them.
    std::vector<OutdoorEdge*> edges;

    // The edge size of the chain's edge type (1 or 3).
    int32_t EdgeSize() const;
};

struct TilePathCell {
    // Stamps of chains; persists for the whole edge tiling.
    uint32_t cost = 0;
    // Search fields, reset by every search. The predecessor is the index of the cell
    // this one was opened from, plus one; 0 for none.
    uint32_t predecessor = 0;
    uint32_t f = 0;
    uint32_t g = 0;
    uint32_t h = 0;
    uint8_t closed = 0;
    uint8_t open = 0;
    // Claimed by a chain or covered by a placed tile; persists.
    uint8_t blocked = 0;
};

class TilePathGrid {
public:
    // One cell per view cell; the cells of every tile group already in the view are
    // blocked.
    explicit TilePathGrid(TileMapView& view);
    TilePathGrid(const TilePathGrid&) = delete;
    TilePathGrid& operator=(const TilePathGrid&) = delete;

    int32_t Width() const { return view->width; }
    int32_t Height() const { return view->height; }
    bool Contains(Utility::Point cell) const { return view->Contains(cell.x, cell.y); }
    // y x width + x; the cell must lie in the grid.
    uint32_t IndexOf(Utility::Point cell) const;
    Utility::Point CellAt(uint32_t index) const;
    TilePathCell& At(Utility::Point cell) { return cells[IndexOf(cell)]; }
    const TilePathCell& At(Utility::Point cell) const { return cells[IndexOf(cell)]; }
    // Calls visit(cell) for every cell of the w x h rectangle at `cell` that lies in
    // the grid, row by row; a block is s x s.
    template <class Visit> void ForEachRectCell(Utility::Point cell, int32_t w, int32_t h, Visit&& visit)
    {
        VisitRect(*this, cell, w, h, visit);
    }
    template <class Visit> void ForEachRectCell(Utility::Point cell, int32_t w, int32_t h, Visit&& visit) const
    {
        VisitRect(*this, cell, w, h, visit);
    }
    template <class Visit> void ForEachBlockCell(Utility::Point cell, int32_t s, Visit&& visit)
    {
        VisitRect(*this, cell, s, s, visit);
    }
    template <class Visit> void ForEachBlockCell(Utility::Point cell, int32_t s, Visit&& visit) const
    {
        VisitRect(*this, cell, s, s, visit);
    }

    // Row-major.
    std::vector<TilePathCell> cells;
    // The edge size of the chain being traced.
    int32_t step = 1;
    TileMapView* view = nullptr;
    // The block of the chain's last internal waypoint: a seed there is taken even when
    // blocked.
    Utility::Point goal{-1, -1};
    // The cell list a successful search extends.
    std::vector<Utility::Point>* output = nullptr;
    // Adds noise to the route cost and prefers the first seed; cleared for roads.
    uint8_t wiggle = 1;

private:
    template <class Self, class Visit>
    static void VisitRect(Self& self, Utility::Point cell, int32_t w, int32_t h, Visit& visit)
    {
        const int64_t top = std::max<int64_t>(cell.y, 0), bottom = std::min<int64_t>(int64_t(cell.y) + h, self.Height());
        const int64_t left = std::max<int64_t>(cell.x, 0), right = std::min<int64_t>(int64_t(cell.x) + w, self.Width());
        for (int64_t y = top; y < bottom; ++y)
            for (int64_t x = left; x < right; ++x) visit(self.cells[static_cast<size_t>(y * self.Width() + x)]);
    }
};

// The edge size of the edge's type (1 or 3; 1 without a type).
int32_t EdgeSizeOf(const GraphEdge& edge);

// The block of s x s cells holding a world point: (x / 23 - (x / 23 mod s), likewise
// for y), with signed division and remainder.
Utility::Point SnapToBlock(Utility::Point point, int32_t s);
// The origin of the tile group covering the cell when the cell lies in the view and
// holds a tile, else the cell itself.
Utility::Point SnapToTileOrigin(const TilePathGrid& grid, Utility::Point cell);
// (1 + the sum of the costs of the grid-step block at the cell) / (step x step).
uint32_t AverageBlockCost(const TilePathGrid& grid, Utility::Point cell);
// Whether some cell of the grid-step block at the cell is blocked.
bool IsBlockBlocked(const TilePathGrid& grid, Utility::Point cell);

// Visits every point of the 4-connected line from p to q (world units), starting at p:
// the major axis steps one unit at a time and a minor step is visited as a point of
// its own.
template <class Visit> void WalkLine4(Utility::Point p, Utility::Point q, Visit&& visit);

// Cost stamps along lines. Each visits the blocks (of its own size) under the points
// of the walked line that lie in the view's area, each block once per run of points
// in it. StampEdgeLines and EaseEdgeLines walk the edge from its first node through
// its internal points to its second node, in the edge's own edge size.
// cost += 80.
void StampEdgeLines(TilePathGrid& grid, const OutdoorEdge& edge);
// When cost >= 80: cost -= 60.
void EaseEdgeLines(TilePathGrid& grid, const OutdoorEdge& edge);
// When cost >= 20: cost -= 20; walks q to p when reversed, else p to q.
void EaseSegment(TilePathGrid& grid, Utility::Point p, Utility::Point q, int32_t step, bool reversed);

// cost += 80 on every cell of the path's cells but the first and the last (the cells
// only, not their blocks).
void StampPathInterior(TilePathGrid& grid, const PathInfo& path);
// Clears the blocked flag of the s x s blocks of the path's cells 2 .. n - 3.
void UnblockPathInterior(TilePathGrid& grid, const PathInfo& path, int32_t s);
// Every cell of the grid-step block: blocked, cost += 80.
void ClaimBlock(TilePathGrid& grid, Utility::Point cell);
// Every cell of the s x s block: cost 0, not blocked.
void ReleaseBlock(TilePathGrid& grid, int32_t s, Utility::Point cell);

// Prepares the grid for tracing a chain: its cells become the output, its edge size
// the step, the block of `lastInternal` (snapped to a tile origin) the goal, and the
// wiggle is on unless the chain's edge type is a road (its name contains "Road").
void SetSearchEnds(TilePathGrid& grid, PathInfo& path, Utility::Point lastInternal);

// The neighbours of a cell in search order: above and below along the cell's extent
// (its tile group's size when it holds a tile, else step x step) in steps of the grid
// step, then left and right; those inside the view become their tile-group origin.
std::vector<Utility::Point> TilePathNeighbours(const TilePathGrid& grid, Utility::Point cell);

// Extends the grid's output from the block of the target to the block of one of the
// seeds waypoints[seedsFirst .. seedsEnd) and claims the cells added. A target already
// in the block of waypoints[seedsFirst] succeeds without a search and without drawing;
// every other call draws twice (the noise keys), also when no seed is usable. Fails,
// leaving the output as it was, when no seed reaches the target.
bool FindTilePath(TilePathGrid& grid, Utility::Point target, const std::vector<Utility::Point>& waypoints,
                  size_t seedsFirst, size_t seedsEnd);

// The noise key of one draw r (0 .. 16383): (r + 20000)^2 + (r + 20001)^2, wrapping.
uint32_t NoiseKey(uint32_t r);
// The route noise 0 .. 6 of a cell under the two keys.
uint32_t CellNoise(Utility::Point cell, uint32_t k1, uint32_t k2);

// The entries a trace backs up to: per entry the waypoint reached and the number of
// cells at that moment. Entries at or below the floor are never backed up to.
struct TraceStack {
    std::vector<uint32_t> waypoints;
    std::vector<uint32_t> counts;
    uint32_t floor = 0;

    // The start entry of an open chain; leaves the floor alone.
    void PushStart(uint32_t waypoint, uint32_t count);
    // After a successful search: records (waypoint, count) unless `count` is already on
    // top; a push that leaves more than 10 entries raises the floor to the size - 10.
    void Push(uint32_t waypoint, uint32_t count);
};

// A failed search of a trace. With nothing to back up to (an empty stack), false with
// the cells untouched. When the entry popped leaves the stack at or below its floor,
// the blocks of the cells from the third on are released, the cells emptied, and
// false. Else the cells added since the entry now on top are released and cut off,
// `waypoint` becomes that entry's, and true: the trace goes on from there.
bool BacktrackTrace(TilePathGrid& grid, TraceStack& stack, std::vector<Utility::Point>& cells, int32_t s,
                    uint32_t& waypoint);

template <class Visit> void WalkLine4(Utility::Point p, Utility::Point q, Visit&& visit)
{
    const int64_t dx = int64_t(q.x) - p.x;
    const int64_t dy = int64_t(q.y) - p.y;
    const bool yMajor = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
    int64_t major = yMajor ? p.y : p.x;
    int64_t minor = yMajor ? p.x : p.y;
    const int64_t majorEnd = yMajor ? q.y : q.x;
    const int64_t minorEnd = yMajor ? q.x : q.y;
    const int64_t majorStep = majorEnd > major ? 1 : -1;
    const int64_t minorStep = minorEnd > minor ? 1 : (minorEnd < minor ? -1 : 0);
    const int64_t d = majorEnd > major ? majorEnd - major : major - majorEnd;
    const int64_t m = minorEnd > minor ? minorEnd - minor : minor - minorEnd;
    const auto at = [&] {
        return yMajor ? Utility::Point{static_cast<int32_t>(minor), static_cast<int32_t>(major)}
                      : Utility::Point{static_cast<int32_t>(major), static_cast<int32_t>(minor)};
    };
    if (d > 0) {
        int64_t error = -(d / 2);
        while (major != majorEnd) {
            visit(at());
            error += m;
            if (error > 0) {
                error -= d;
                minor += minorStep;
                visit(at());
            }
            major += majorStep;
        }
    }
    visit(at());
}

}  // namespace Terrain::Generation::Outdoor
