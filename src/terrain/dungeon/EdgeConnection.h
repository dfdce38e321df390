// Connecting the graph's edges: each group of equal edges fills the free cells with
// corridor rooms of its edge type, then every edge finds a chain of rooms from its
// first node's room to its second node's room, and doors open along the chain.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "terrain/RoomList.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/LayoutState.h"

namespace Terrain::Generation::Dungeon {

class DungeonRoomPlacer;

// One per room instance, in instance order.
struct ConnectorRecord {
    // No later chain may pass through this room.
    uint8_t blocked = 0;
    // The room is part of the layout.
    uint8_t linked = 0;
    // Extra search cost: the impenetrability of the chain that claimed the room.
    int32_t cost = 0;
    // The predecessor's instance number during a search; 0 = none.
    int32_t previous = 0;
    // 0..127, drawn when the record is made.
    int32_t noise = 0;
    int32_t g = 0;
    int32_t h = 0;
    // Heights demanded of an unfurnished room by its neighbours or its chain.
    std::set<int32_t> heights;
};

// One connected edge, from the second node's room back to the first node's.
struct ConnectorChain {
    std::vector<uint32_t> instances;
    EdgeTypeHandle edgeType;
    uint32_t branchingPercent = 0;
    uint32_t branchingFactor = 0;
    uint32_t extraDoorPercent = 0;
    int32_t height = 0;
};

class EdgeConnector {
public:
    // Records for the instances placed so far (each drawing its noise); every
    // unfurnished instance is described "delayed".
    EdgeConnector(const DungeonGraph& graph, RoomList& grid);

    const DungeonGraph& graph;
    RoomList& grid;
    std::vector<ConnectorRecord> records;
    std::vector<ConnectorChain> chains;
};

// Connects one group of equal edges; a group that cannot be connected records the
// placer's failure and returns.
void ConnectEdgeGroup(DungeonRoomPlacer& placer, RoomList& grid, EdgeConnector& connector, DungeonLayoutState& layout,
                      const std::vector<DungeonEdge*>& group);

// Whether a may open a door towards b: some slot of a facing b is an empty slot of an
// unfurnished a, or a slot of exactly the edge type whose height offset plus a's
// height is `height`.
bool CanOpenDoorBetween(uint8_t chirality, const RoomInstance& a, const RoomInstance& b, int32_t height,
                        const EdgeTypeHandle& edgeType);

}  // namespace Terrain::Generation::Dungeon
