// Room placement on the node grid of one dungeon sub-graph: the placer that carries
// what the steps share (the graph, the content sizes, the outer edge type, the edges
// filed into groups, the deferred failure) and the fixed order of the steps, from the
// node rooms through edge connection and room fitting to the special rooms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "terrain/MasterFile.h"
#include "terrain/RoomSet.h"
#include "terrain/TerrainGraph.h"
#include "terrain/dungeon/LayoutState.h"
#include "terrain/dungeon/PlacementGroups.h"

namespace Terrain::Generation::Dungeon {

// Edges connect in groups of equal edges (placement entries keyed by impenetrable flag,
// impenetrability, height step and edge type; the default room exit edge type's groups
// apart from the others).
struct DungeonEdgeLists {
    std::vector<DungeonEdge*> voidEdges;
    PlacementGroups groups;
    // An entry's id is its index here.
    std::vector<DungeonEdge*> registered;

    // The edges of one group, in the group's order.
    std::vector<DungeonEdge*> EdgesOf(const std::vector<PlacementEntry>& group) const;
};

// Files a void edge into the void list, any other edge into its group (registration
// order kept within a group).
void RegisterDungeonEdge(DungeonEdgeLists& lists, DungeonEdge& edge);
// Shuffles the groups of other edge types in key order, then those of the default one.
void ShuffleEdgeGroups(DungeonEdgeLists& lists);

class DungeonRoomPlacer {
public:
    DungeonRoomPlacer(DungeonGraph& graph, const MasterFile& master, RoomSetHandle roomSet, uint32_t sizePercent,
                      Utility::Point offset, std::wstring graphName);

    // A failed edge group: placement goes on, and the last group's message wins.
    void FailGroup(const std::wstring& message);
    // A step threw: its message counts only when no failure came before.
    void FailStep(const std::wstring& message);

    DungeonGraph& graph;
    RoomSetHandle roomSet;
    uint32_t sizePercent = 100;
    // The sub-graph's top-left tile in the area map.
    Utility::Point offset{0, 0};
    std::wstring graphName;
    uint32_t unitSize = 0;
    uint32_t overlap = 0;
    // Unset when the master names none: the grid border is then left open.
    EdgeTypeHandle outerEdgeType;
    DungeonEdgeLists edges;
    bool failed = false;
    std::wstring failMessage;
};

// Places every room of the graph. Errors of the steps do not escape: the first one is
// kept in failMessage and the grid is returned as far as it got, so that it can still
// be tiled before the caller raises the failure.
std::shared_ptr<RoomList> PlaceDungeonRooms(DungeonRoomPlacer& placer);

// Reserves the grid's border cells for the outer edge. The first loop runs over the
// row count for both rows, as the layouts were made with: in a grid wider than it is
// tall the top and bottom cells past the row count stay free.
void ReserveBorderCells(RoomList& grid);

// Gives every lone room (not accessible, of an edge type other than the default exit
// edge type) a door to one furnished neighbour on a side of the default exit edge type.
void JoinLoneRooms(RoomList& grid);

// Puts the special room in place of a fitting accessible room; false when none fits.
bool PlaceSpecialRoom(RoomList& grid, const RoomHandle& room);
// Places the special rooms of the room set: one of each numbered list, then every room
// of the last list. TerrainGenerationFailure when one cannot be placed.
void PlaceSpecialRooms(RoomList& grid, const RoomSet& roomSet);

}  // namespace Terrain::Generation::Dungeon
