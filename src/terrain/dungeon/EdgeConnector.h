// Connecting the edges of a dungeon graph: free cells are filled with unfurnished
// corridor rooms, and each edge becomes a chain of rooms from its first node's room to
// its second node's, found by a best-first search over neighbouring rooms and joined
// by doors. Edges are connected in groups of equal edges.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/LayoutState.h"
#include "terrain/dungeon/PlacementGroups.h"
#include "terrain/dungeon/RoomGrid.h"

namespace Terrain::Generation::Dungeon {

// The search and claim state of one room instance (same order as the instances).
struct ConnectorRecord {
    // No later chain may pass through the room.
    uint8_t blocked = 0;
    // The room is part of the layout.
    uint8_t linked = 0;
    // Extra search cost: the impenetrability of the chain that claimed the room.
    int32_t cost = 0;
    // Cell value of the predecessor during a search; 0 = none.
    uint32_t previous = 0;
    // 0..127, drawn when the record is made.
    int32_t noise = 0;
    int32_t g = 0;
    int32_t h = 0;
    // Heights demanded of an unfurnished room by its neighbours or its chain.
    std::set<int32_t> heights;
};

// One connected edge until branching has run.
struct ConnectorChain {
    // Cell values from the second node's room back to the first node's.
    std::vector<uint32_t> rooms;
    EdgeTypeHandle edgeType;
    uint32_t branchingPercent = 0;
    uint32_t branchingFactor = 0;
    uint32_t extraDoorPercent = 0;
    int32_t height = 0;
};

class EdgeConnector {
public:
    // One record per instance (noise drawn in instance order); every instance is
    // linked, and each one without a room gets the description "delayed".
    explicit EdgeConnector(RoomList& grid);

    // The record of the instance of cell value n.
    ConnectorRecord& Record(uint32_t n) { return records.at(n - FirstInstanceCell); }
    const ConnectorRecord& Record(uint32_t n) const { return records.at(n - FirstInstanceCell); }
    // Grows the records to the instance count (noise drawn for each new one).
    void SizeToInstances();

    RoomList& grid;
    std::vector<ConnectorRecord> records;
    std::vector<ConnectorChain> chains;
};

// Where a failed step leaves its message for the placer: the first failure of an edge
// group is written here and later groups overwrite it.
struct PlacementFailure {
    bool failed = false;
    std::wstring message;
};

// The graph's edges as placement files them: void edges in graph order, every other
// edge as an entry (id = edge index in the graph) of the group of equal edges.
struct DungeonEdgeLists {
    std::vector<const DungeonEdge*> voidEdges;
    PlacementGroups groups;
};
void RegisterDungeonEdge(DungeonEdgeLists& lists, const DungeonGraph& graph, const DungeonEdge& edge);
// Shuffles every group: the other edge types' first, then the default room edge type's.
void ShuffleEdgeGroups(DungeonEdgeLists& lists);

// The grid cell of a graph point: (width x p.x / x resolution, height x p.y / y
// resolution) in unsigned 32-bit arithmetic.
Utility::Point GraphPointCell(const DungeonGraph& graph, Utility::Point p);

// Whether a slot of instance a facing instance b may take a door of the edge type at
// the height: an empty slot of an a without a room, or a slot of exactly that edge type
// whose height offset plus a's height is the height. a and b are cell values.
bool CanOpenDoorBetween(const RoomList& grid, uint8_t chirality, uint32_t a, uint32_t b, int32_t height,
                        const EdgeTypeHandle& edgeType);

// Connects one group of equal edges (entries of DungeonEdgeLists). The first edge that
// cannot be connected marks the grid and `failure` and ends the group; branching runs
// only while nothing has failed; unused corridor rooms are discarded in any case.
void ConnectEdgeGroup(PlacementFailure& failure, DungeonLayoutState& layout, EdgeConnector& connector,
                      const std::vector<PlacementEntry>& group);

}  // namespace Terrain::Generation::Dungeon
