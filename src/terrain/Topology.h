// The three kinds of topology an area is built from: a dungeon graph (".dgr"), an
// outdoor graph (".tgr") and a fixed room list (".arl"). Each becomes a list of
// sub-graphs with their sizes and places in the map; each sub-graph is prepared (copied,
// scaled, its golden chest and surviving nodes drawn) and handed to the layout steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terrain/FillTiles.h"
#include "terrain/GenerationContext.h"
#include "terrain/RoomSet.h"

namespace Terrain::Generation {

// A rectangle of the map in cells.
struct MapRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A room that the dungeon room placer left without a room file because it names a
// sub-graph to lay out in its place; (x, y) on the node grid.
struct SubGraphRoom {
    int32_t x = 0;
    int32_t y = 0;
    std::wstring graphPath;
};

// What the dungeon room placer gives back for one graph.
struct DungeonRoomLayout {
    std::shared_ptr<RoomList> rooms;
    std::vector<SubGraphRoom> subGraphRooms;
    // Non-empty when placement failed.
    std::wstring error;
};

// The rooms of one placed list and where the tiling is to put them.
struct DungeonTiling {
    MasterFileHandle master;
    std::shared_ptr<RoomList> rooms;
    MapRect view;
    GroundTypeHandle bottomGroundType;
    GroundTypeHandle topGroundType;
    GroundTypeHandle defaultGroundType;
};

// What the topology kinds hand the dungeon and outdoor layouts. Their failures are the
// two terrain generation errors, which the attempt loop retries.
class LayoutSteps {
public:
    virtual ~LayoutSteps() = default;
    virtual void ApplyLabyrinth(GenerationContext& context, DungeonGraph& graph) = 0;
    // Places rooms on the graph's node grid.
    virtual DungeonRoomLayout PlaceDungeonRooms(GenerationContext& context, DungeonGraph& graph,
                                                const MasterFileHandle& master, const RoomSetHandle& roomSet,
                                                SubGraphPlacement placement, const std::wstring& graphPath) = 0;
    // Tiles placed rooms into the view; gives the fill flag of the tiling.
    virtual uint8_t TileDungeonRooms(GenerationContext& context, const DungeonTiling& tiling) = 0;
    virtual void FillDungeonOutside(GenerationContext& context, const MapRect& view, const GroundTypeHandle& ground,
                                    const FillTilesHandle& fillTiles, uint8_t fillFlag) = 0;
    // Extends the laid-out map to its border, marking the corners it fills.
    virtual void CompleteTileMap(GenerationContext& context, const MasterFileHandle& master, const MapRect& view) = 0;
    // Fails with "No walkable area in the level" when nothing walkable is reachable.
    virtual void CheckWalkableArea(GenerationContext& context, const MapRect& view) = 0;
    // Lays one outdoor sub-graph out in the view, recording the rooms it places at nodes.
    virtual void RunOutdoorLayout(GenerationContext& context, OutdoorGraph& graph, const MapRect& view,
                                  const FillTilesHandle& fillTiles, const RoomSetHandle& roomSet) = 0;
};

void GenerateFromDungeonGraph(const std::wstring& path, GenerationContext& context);
void GenerateFromTileGraph(const std::wstring& path, GenerationContext& context);
void GenerateFromRoomList(GenerationContext& context, const std::wstring& path);

void PrepareDungeonSubGraph(GenerationContext& context, size_t index);
void LayoutOutdoorSubGraph(GenerationContext& context, size_t index);

// The master file a room list uses: "Metadata/Terrain/" + the file name's part before
// its first "_" + "/master.tsi".
std::wstring RoomListMasterPath(const std::wstring& path);

// The size of a sub-graph of n room units: V + n (U - V).
int32_t RoomGridCells(uint32_t units, uint32_t unitSize, uint32_t overlap);

// An outdoor graph side scaled by the percentage and snapped to a multiple of 3.
uint32_t ScaleOutdoorSide(uint32_t side, uint32_t sizePercent);

// Forward Fisher-Yates over RandomBits, as the server shuffles.
template <class T> void ShuffleForward(std::vector<T>& items);
uint32_t DrawShuffleIndex(uint32_t remaining);
template <class T> void ShuffleForward(std::vector<T>& items)
{
    for (size_t k = 0; k + 1 < items.size(); ++k) {
        const uint32_t value = DrawShuffleIndex(static_cast<uint32_t>(items.size() - k));
        std::swap(items[k], items[k + value]);
    }
}

// Keeps at most one node described "goldenchest": the first after a shuffle gets 100 %
// and the description "accessible" when the flag is set (which is then cleared); every
// other candidate gets 0 % and no descriptions.
void SelectGoldenChestNode(TerrainGraph& graph, uint8_t& goldenChestPending);

// Rolls each node's and edge's existence (one draw each, nodes first), keeps one node of
// each "unique" group, and removes the rest: edges first, then nodes in the order they
// were condemned.
void RollGraphExistence(TerrainGraph& graph);

// The group of the first description starting with "unique": 0 for "unique" itself,
// else the signed number read from the rest (blanks before it skipped, text after it
// ignored); -1 when there is no such description or no number.
int32_t UniqueGroupOf(const GraphNode& node);

}  // namespace Terrain::Generation
