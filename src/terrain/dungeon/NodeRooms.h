// Placing a room for a graph node: the room's cells that are not plain floor are tiled
// from the tile set (plain cells are left for the fill), its inner corners stamped, and
// the room handed to the layout's record of node rooms.
#pragma once

#include <cstdint>

#include "app/MathHelpers.h"
#include "terrain/Room.h"
#include "terrain/TerrainGraph.h"
#include "terrain/TileSet.h"
#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Dungeon {

// The outdoor layout's record of the rooms it placed at nodes.
class NodeRoomRecord {
public:
    virtual ~NodeRoomRecord() = default;
    // Called once per room placed at a node; PlaceRoomAtNode returns its result.
    virtual bool RecordNodeRoom(const GraphNode& node, Utility::Point position, const RoomHandle& room,
                                uint32_t orientation) = 0;
};

struct NodeRoomPlacer {
    TileMapView* view = nullptr;
    const TileSet* tileSet = nullptr;
    NodeRoomRecord* record = nullptr;
};

// A plain room cell: no name, no edge types in the oriented key, one ground type at all
// four corners.
bool IsPlainRoomCell(const RoomTile& cell, const TileKey& orientedKey);

// Places the room's non-plain cells with its top-left at (x, y) of the view.
// CriticalTerrainGenerationError "Came-from node is null!" without a node; a cell whose
// tile the set lacks is left empty.
bool PlaceRoomAtNode(NodeRoomPlacer& placer, int32_t x, int32_t y, const RoomHandle& room, uint32_t orientation,
                     const GraphNode* node);

}  // namespace Terrain::Generation::Dungeon
