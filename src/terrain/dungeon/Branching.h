// The steps around the chain search: void edges carved into reserved cells before
// anything is connected, chains branching at random into neighbouring corridor rooms,
// the corridor rooms no chain took discarded, and the "delayed" mark of unfurnished
// node areas released once every group is connected.
#pragma once

#include <cstdint>
#include <vector>

#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/EdgeConnector.h"
#include "terrain/dungeon/LayoutState.h"

namespace Terrain::Generation::Dungeon {

// Reserves the 4-connected cells along each void edge's route, in list order.
void CarveVoidEdges(RoomList& grid, const DungeonGraph& graph, const std::vector<const DungeonEdge*>& voidEdges);

// Lets every chain with a branching factor spill into unlinked neighbouring rooms, then
// forgets the chains. Claimed rooms take the impenetrable flag and impenetrability.
void BranchChains(EdgeConnector& connector, uint8_t impenetrable, uint32_t impenetrability);

// Drops the instances (and records) that are not linked and renumbers the cells; the
// order of the kept instances is not preserved. Reserved cells stay reserved.
void DiscardUnlinkedRooms(EdgeConnector& connector);

// Every linked instance without a room whose first description begins with "delayed"
// loses its descriptions.
void ReleaseDelayedRooms(EdgeConnector& connector);

// FitRoom on every linked instance, in order.
void FitLinkedRooms(DungeonLayoutState& layout, const EdgeConnector& connector);

}  // namespace Terrain::Generation::Dungeon
