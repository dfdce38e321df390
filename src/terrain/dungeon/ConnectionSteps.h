// The steps of edge connection one by one, as ConnectEdgeGroup runs them: corridor
// rooms in the free cells, the records made ready, the chain search for one edge, the
// branching of the group's chains and the discarding of the rooms no chain took.
// Instances are named by their index in the grid's list.
#pragma once

#include <cstdint>

#include "terrain/dungeon/EdgeConnection.h"
#include "terrain/dungeon/LayoutState.h"

namespace Terrain::Generation::Dungeon {

// Grows the records to the instance count (each new record draws its noise) and clears
// every predecessor.
void SizeConnectorRecords(EdgeConnector& connector);

// Covers the free cells, row by row, with unfurnished rooms of the edge type's sizes (a
// 1 x 1 impenetrable room where no size fits). CriticalTerrainGenerationError for a
// size without cells.
void FillFreeCells(DungeonLayoutState& layout, const EdgeTypeHandle& edgeType);

// Sizes the records, hands the required heights to the unclaimed corridor rooms, and
// links the furnished instances and the described ones (blocked too).
void PrepareConnector(EdgeConnector& connector, const DungeonLayoutState& layout);

// Finds the edge's chain, records it and opens its doors; false when the ends cannot
// be joined (or an end's cell holds no instance).
bool ConnectDungeonEdge(EdgeConnector& connector, const DungeonEdge& edge);

// The best-first search from instance s to instance t at the height; the predecessors
// are left in the records. `fuzzy` (0-100) trades the distance estimate for noise.
bool FindRoomChain(EdgeConnector& connector, uint32_t s, uint32_t t, int32_t height, uint32_t fuzzy,
                   const EdgeTypeHandle& edgeType, uint8_t chirality);

// Lets the connector's chains spill into neighbouring corridor rooms, then forgets the
// chains. Claimed rooms take the impenetrable flag and the impenetrability as cost.
void BranchChains(EdgeConnector& connector, uint8_t impenetrable, uint32_t impenetrability);

// Drops the instances (and their records) that are not linked, moving kept ones from
// the end into the gaps, and writes the cells anew. Reserved cells stay reserved.
void DiscardUnlinkedRooms(EdgeConnector& connector);

}  // namespace Terrain::Generation::Dungeon
