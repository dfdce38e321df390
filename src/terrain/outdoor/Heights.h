// Height levels of an outdoor layout: every tile group gets a level so that groups
// joined by height-linked corners meet at equal corner heights, the levels are lowered
// until the lowest tile stands at 0, and the corners no tile fixes take the midpoint
// of their levelled neighbours.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Outdoor {

using Dungeon::TileMapView;

// The state of one height pass over a view. A corner or cell is done once the group
// holding it has its level.
struct HeightContext {
    explicit HeightContext(TileMapView& view);

    bool IsCornerDone(int32_t x, int32_t y) const;
    // Cells outside the view count as done: a group reaching in from outside is not
    // levelled here.
    bool IsCellDone(int32_t x, int32_t y) const;
    void MarkCornerDone(int32_t x, int32_t y);
    void MarkCellDone(int32_t x, int32_t y);

    // Corner row stride: view width + 1.
    int32_t stride;
    TileMapView& view;
    std::vector<bool> cornerDone;
    std::vector<bool> cellDone;
    int32_t minimumLevel = 0;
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
// ordered by x then y.
void ForEachLinkedNeighbour(const HeightContext& context, Utility::Point cell,
                            const std::function<void(Utility::Point)>& visit);
// Sweeps until nothing changes: a corner that is not done takes the midpoint, rounded
// up, of the done corners beside it; corners set in a sweep count from the next one.
void FillFreeCornerHeights(HeightContext& context);

}  // namespace Terrain::Generation::Outdoor
