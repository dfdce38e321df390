// Height levels of an outdoor layout: every tile group gets a level so that groups
// joined by height-linked corners meet at equal corner heights, the levels are lowered
// until the lowest tile stands at 0, and the corners no tile fixes take the midpoint
// of their levelled neighbours.
#pragma once

#include <cstdint>
#include <vector>

#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Outdoor {

using Dungeon::TileMapView;

// The state of one height pass over a view. A corner or cell is done once the group
// holding it has its level.
struct HeightContext {
    explicit HeightContext(TileMapView& view);

    // The view's cells and corners, as view.Contains and its corner counterpart give them.
    bool Contains(int32_t x, int32_t y) const { return uint32_t(x) < cellsWide && uint32_t(y) < cellsHigh; }
    bool ContainsCorner(int32_t x, int32_t y) const { return uint32_t(x) < cornersWide && uint32_t(y) < cornersHigh; }
    bool IsCornerDone(int32_t x, int32_t y) const { return ContainsCorner(x, y) && cornerDone[CornerIndex(x, y)] != 0; }
    // Cells outside the view count as done: a group reaching in from outside is not
    // levelled here.
    bool IsCellDone(int32_t x, int32_t y) const { return !Contains(x, y) || cellDone[CellIndex(x, y)] != 0; }
    void MarkCornerDone(int32_t x, int32_t y)
    {
        if (ContainsCorner(x, y)) cornerDone[CornerIndex(x, y)] = 1;
    }
    void MarkCellDone(int32_t x, int32_t y)
    {
        if (Contains(x, y)) cellDone[CellIndex(x, y)] = 1;
    }
    size_t CornerIndex(int32_t x, int32_t y) const { return size_t(y) * size_t(stride) + size_t(x); }
    size_t CellIndex(int32_t x, int32_t y) const { return size_t(y) * size_t(view.width) + size_t(x); }

    // Corner row stride: view width + 1.
    int32_t stride;
    TileMapView& view;
    // The view's cells and corners across and down, all 0 where the view holds none, so
    // that a position is inside with one unsigned comparison per axis.
    uint32_t cellsWide;
    uint32_t cellsHigh;
    uint32_t cornersWide;
    uint32_t cornersHigh;
    // One byte per corner and per cell (1 once done): the flood reads them for every
    // corner and neighbour it looks at.
    std::vector<uint8_t> cornerDone;
    std::vector<uint8_t> cellDone;
    int32_t minimumLevel = 0;
    // Kept between floods so that levelling allocates nothing per group: the flood's
    // queue and the neighbours of the group being levelled.
    std::vector<Utility::Point> queue;
    std::vector<Utility::Point> neighbours;
};

// The whole pass. CriticalTerrainGenerationError "Mismatched heights found during
// height fix-ups at " with the cell when one group is offered two levels.
void PlaceOutdoorHeights(HeightContext& context);
// Levels the groups connected to the one whose origin is the view cell.
void FloodHeights(HeightContext& context, Utility::Point origin);
// The distinct levels that the done, height-linked corners of the cell's group imply,
// in the order found.
std::vector<int32_t> CollectImpliedLevels(const HeightContext& context, Utility::Point cell);
void SetGroupLevel(HeightContext& context, Utility::Point cell, int32_t level);
// The origins of the groups across the height-linked border of the cell's group,
// ordered by x then y, each once (replacing what `origins` held).
void CollectLinkedNeighbours(const HeightContext& context, Utility::Point cell, std::vector<Utility::Point>& origins);
template <class Visit> void ForEachLinkedNeighbour(const HeightContext& context, Utility::Point cell, Visit&& visit)
{
    std::vector<Utility::Point> origins;
    CollectLinkedNeighbours(context, cell, origins);
    for (const Utility::Point origin : origins) visit(origin);
}
// Sweeps until nothing changes: a corner that is not done takes the midpoint, rounded
// up, of the done corners beside it; corners set in a sweep count from the next one.
void FillFreeCornerHeights(HeightContext& context);

}  // namespace Terrain::Generation::Outdoor
