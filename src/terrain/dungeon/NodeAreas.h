// The room area of each graph node on the room grid: a typed node takes a chosen room,
// an untyped node an unfurnished area sized from the room set, and a template node an
// unfurnished area shaped like a room that matches its edges. Typed rooms also note the
// heights that the free cells around them must take.
#pragma once

#include <cstdint>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/LayoutState.h"

namespace Terrain::Generation::Dungeon {

// Which room corner lies at placed corner c (0 top-left .. 3 bottom-left) for
// k = OrientationRow(orientation).
inline constexpr uint32_t PlacedCornerTable[8][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2},
                                                      {1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0}, {0, 3, 2, 1}};
inline uint32_t OrientationRow(uint32_t orientation)
{
    static constexpr uint32_t rows[8] = {0, 3, 2, 1, 4, 5, 6, 7};
    return rows[orientation & 7];
}

// The node's grid cell: its position scaled from graph resolution units to cells.
Utility::Point NodeCell(const DungeonGraph& graph, const GraphNode& node);

// The cell beyond slot j of a room's own perimeter (w x h before orientation) placed
// with the orientation as the rectangle at `at` (columns x rows after orientation).
Utility::Point RoomSlotOutsideCell(uint32_t j, uint32_t orientation, uint32_t w, uint32_t h, Utility::Point at,
                                   uint32_t columns, uint32_t rows);

// Places the node's room area; nothing for a void node.
void PlaceNodeRoom(DungeonLayoutState& layout, DungeonNode& node);

// Notes the height a free cell must take; a cell asked for two heights is reserved.
void AddRequiredHeight(DungeonLayoutState& layout, Utility::Point cell, int32_t height);
// Notes the heights around a furnished instance that its exits and closed corners ask.
void AddRequiredHeightsAround(DungeonLayoutState& layout, uint32_t instance);

}  // namespace Terrain::Generation::Dungeon
