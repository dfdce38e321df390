// The order of the room placement steps for one dungeon sub-graph, and the joining of
// lone rooms to their furnished neighbours.
#include "terrain/dungeon/RoomPlacer.h"

#include "Resource/Exception.h"
#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Corridors.h"
#include "terrain/dungeon/Doors.h"
#include "terrain/dungeon/EdgeConnection.h"
#include "terrain/dungeon/NodeAreas.h"
#include "terrain/dungeon/PlacementGroups.h"
#include "terrain/dungeon/RoomFitting.h"
#include "terrain/dungeon/RoomGrid.h"

namespace Terrain::Generation::Dungeon {

// Builds the room grid of one sub-graph by running the steps in a fixed order on one shared
// RoomList. Node rooms go in first, then edges are filed, shuffled and connected, linked rooms are
// fitted, and fill, joining and special rooms come last. The steps hand results on through the
// grid, the edge lists in the placer and the connector's records, so moving one changes what the
// later ones find. Joining sits between two fill passes.
void JoinLoneRooms(RoomList& grid)
{
    const EdgeTypeHandle roomEdge = GetRoomExitEdgeType();
    for (uint32_t n = 0; n < grid.rooms.size(); ++n) {
        RoomInstance& instance = grid.rooms[n];
        if (instance.accessible || !instance.edgeType || instance.edgeType == roomEdge) continue;
        const Utility::Point at{int32_t(instance.x), int32_t(instance.y)};
        // Pairs of slot index and neighbour instance index. A neighbour that touches several
        // matching slots is listed once for each.
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t i = 0; i < instance.doors.slots.size(); ++i) {
            if (!(instance.doors.slots[i].edgeType == roomEdge)) continue;
            const Utility::Point cell = RoomBorderPosition(i, at, instance.widthUnits, instance.heightUnits);
            if (cell.x < 0 || cell.y < 0 || uint32_t(cell.x) >= grid.gridWidth || uint32_t(cell.y) >= grid.gridHeight)
                continue;
            // Cell values are offset by two, so value 5 means rooms[3]; free and reserved cells
            // are dropped here.
            const uint32_t value = GridCell(grid, cell.x, cell.y);
            if (value >= FirstInstanceCell && grid.rooms[value - FirstInstanceCell].room)
                pairs.emplace_back(i, value - FirstInstanceCell);
        }
        ShuffleEntries(pairs);
        for (const auto& [slot, m] : pairs) {
            RoomInstance& neighbour = grid.rooms[m];
            const int32_t height = instance.doors.slots[slot].height;
            if (!CanOpenDoorBetween(0, instance, neighbour, height, roomEdge) ||
                !CanOpenDoorBetween(0, neighbour, instance, height, roomEdge))
                continue;
            OpenDoors(neighbour, instance, 0, roomEdge, 0);
            // Accessibility is read as it stands now, so a lone room joined earlier in this loop
            // can pass it on to a later one.
            if (neighbour.accessible) instance.accessible = 1;
            break;
        }
    }
}

std::shared_ptr<RoomList> PlaceDungeonRooms(DungeonRoomPlacer& placer)
{
    DungeonGraph& graph = placer.graph;
    // Made before the try block, so there is a grid to return when a step throws.
    auto grid = std::make_shared<RoomList>(
        MakeRoomGrid(placer.graphName, graph.width, graph.height, placer.unitSize, placer.overlap));
    try {
        if (!placer.roomSet) throw CriticalTerrainGenerationError() << L"No room set for " << placer.graphName;
        DungeonLayoutState layout{grid, placer.roomSet, &graph, placer.sizePercent, placer.offset.x, placer.offset.y, {}};

        std::vector<DungeonNode*> typed, untyped;
        for (const auto& node : graph.nodes) {
            auto* dungeonNode = static_cast<DungeonNode*>(node.get());
            (node->type.empty() ? untyped : typed).push_back(dungeonNode);
        }
        // Typed nodes come first, so untyped ones meet a grid that already holds the typed rooms.
        for (DungeonNode* node : typed) PlaceNodeRoom(layout, *node);
        for (DungeonNode* node : untyped) PlaceNodeRoom(layout, *node);

        // Filing must precede carving and shuffling, which read the lists it fills.
        for (const auto& edge : graph.edges) RegisterDungeonEdge(placer.edges, static_cast<DungeonEdge&>(*edge));
        CarveVoidEdges(graph, *grid, placer.edges.voidEdges);
        if (placer.outerEdgeType) ReserveBorderCells(*grid);

        EdgeConnector connector(graph, *grid);
        ShuffleEdgeGroups(placer.edges);
        for (const auto* groups : {&placer.edges.groups.m1, &placer.edges.groups.m2})
            for (const auto& [key, group] : *groups)
                ConnectEdgeGroup(placer, *grid, connector, layout, placer.edges.EdgesOf(group));
        ReleaseDelayedRooms(*grid, connector);

        // Records and rooms share their index; the loop stops at the shorter of the two.
        for (uint32_t n = 0; n < connector.records.size() && n < grid->rooms.size(); ++n)
            if (connector.records[n].linked) FitRoom(layout, n);

        // The first fill runs with reservations in place, the second once those cells are free
        // again. After a failed group both fills and the joining are skipped, but special rooms
        // are still placed.
        if (!placer.failed) {
            NeighbourFill(layout);
            JoinLoneRooms(*grid);
            ClearReservations(*grid);
            NeighbourFill(layout);
        } else {
            ClearReservations(*grid);
        }
        PlaceSpecialRooms(*grid, placer.roomSet->data);
    } catch (const Resource::Exception& error) {
        placer.FailStep(error.Details());
        grid->connectFailed = true;
    }
    return grid;
}

}  // namespace Terrain::Generation::Dungeon
