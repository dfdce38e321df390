// The steps around edge connection: void edges carved as reserved corridors, chains
// branching into neighbouring corridor rooms, left-over corridor rooms discarded, and
// the "delayed" descriptions of unfurnished node areas released.
#pragma once

#include <vector>

#include "terrain/RoomList.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/EdgeConnection.h"

namespace Terrain::Generation::Dungeon {

// Reserves the cells along every void edge's polyline, in order.
void CarveVoidEdges(const DungeonGraph& graph, RoomList& grid, const std::vector<DungeonEdge*>& voidEdges);
// Every linked instance without a room whose first description begins with "delayed"
// loses its descriptions.
void ReleaseDelayedRooms(RoomList& grid, const EdgeConnector& connector);

}  // namespace Terrain::Generation::Dungeon
