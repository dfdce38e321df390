// Rooms for typed graph nodes: a room of the node's type whose exits fit its edges, or,
// for the type "graph", an area reserved for a special sub-graph chosen from a file or
// a folder of graph files.
#pragma once

#include <cstdint>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/RoomSet.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/LayoutState.h"
#include "terrain/dungeon/RoomGrid.h"

namespace Terrain::Generation::Dungeon {

// One slot per edge of the node, in slot order: the edge's type, the height step to the
// higher end, and which way round a chiral edge runs.
std::vector<RoomEdgeSlot> NodeEdgeKeys(const GraphNode& node);

// Chooses the node's room and may move the cell to where it was tested.
RoomPlacement ChooseTypedNodeRoom(DungeonLayoutState& layout, DungeonNode& node, Utility::Point& cell);

// The position of a columns x rows rectangle near the cell that lies inside the grid.
// CriticalTerrainGenerationError "Room is too big to place: (c, r) > (C, R)".
Utility::Point ClampToGrid(const RoomList& grid, Utility::Point cell, uint32_t columns, uint32_t rows);

// Whether the candidate placed at the position covers only free or reserved cells and
// has at least `edgeCount` exits opening onto usable cells (a room without exits fits).
bool FitsWithExits(const RoomList& grid, const OrientedRoomRef& candidate, Utility::Point position,
                   uint32_t edgeCount);

// Picks a candidate that may stand near the cell, visiting them cyclically from a
// random start; the pick's position is stored in `position`.
const OrientedRoomRef& PickMatchingRoom(const RoomList& grid, const std::vector<OrientedRoomRef>& candidates,
                                        const GraphNode& node, Utility::Point cell, uint32_t edgeCount,
                                        Utility::Point& position);

// Whether a room of the same file already stands beside the rectangle the room would
// take near the cell.
bool IsNextToSameRoom(const RoomList& grid, Utility::Point cell, const RoomHandle& room, uint32_t columns,
                      uint32_t rows);

}  // namespace Terrain::Generation::Dungeon
