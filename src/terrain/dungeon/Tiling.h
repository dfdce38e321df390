// Dungeon tiling: turning the rooms of a room grid into tiles of the map. Each room's
// cells become tiles through the tile set; cells on a room's border, which the
// neighbouring room shares, are merged into one key per cell and tiled once all rooms
// are known; straight walls that both rooms open become door runs; a ring of the
// outer edge type may close the region; the corners rooms leave open get ground types;
// and last the plain cells that every step queued are filled. Every random draw comes
// from the global generator in this fixed order, so one seed gives one map.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/MathHelpers.h"
#include "terrain/EdgeCombination.h"
#include "terrain/FillTiles.h"
#include "terrain/MasterFile.h"
#include "terrain/RoomList.h"
#include "terrain/TileSet.h"
#include "terrain/dungeon/Filling.h"
#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Dungeon {

// A view cell queued for a fill tile.
struct FillRequest {
    int32_t x = 0;
    int32_t y = 0;
    GroundTypeHandle ground;
    // The accessible byte of the room that queued it.
    uint8_t flag = 0;
    int32_t level = 0;
};

// A placed tile that carries one of the fill tiles' edge-rule edge types.
struct FillEdgeHit {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t index = 0;
};

struct DungeonTilingContext {
    int32_t roomUnitSize = 0;
    int32_t roomOverlap = 0;
    std::vector<FillRequest> fillRequests;
    EdgeCombinationHandle edgeCombination;
    const TileSet* tileSet = nullptr;
    TileMapView* view = nullptr;
    EdgeTypeHandle outerEdgeType;
    // The edge rules of the fill tiles; null without fill tiles.
    const std::vector<EdgeRule>* fillEdgeTypes = nullptr;
    std::vector<FillEdgeHit> fillEdgeHits;
    GroundTypeHandle defaultGroundType;
    GroundTypeHandle bottomGroundType;
    GroundTypeHandle topGroundType;
};

// The context for one sub-graph: the master's grid sizes, edge combination and outer
// edge type (empty entries give empty handles).
DungeonTilingContext MakeDungeonTilingContext(const MasterFile& master, const TileSet& tileSet, TileMapView& view,
                                              GroundTypeHandle defaultGround, GroundTypeHandle bottomGround,
                                              GroundTypeHandle topGround);

// Empty names give empty handles; otherwise the cached resource.
EdgeCombinationHandle GetEdgeCombinationIfNamed(const std::wstring& name);
EdgeTypeHandle GetEdgeTypeIfNamed(const std::wstring& name);
FillTilesHandle GetFillTilesIfNamed(const std::wstring& name);

// Side bits of overlap records: the sides of a shared cell that face into a room.
inline constexpr uint8_t TopBit = 4;
inline constexpr uint8_t RightBit = 16;
inline constexpr uint8_t BottomBit = 2;
inline constexpr uint8_t LeftBit = 8;
inline constexpr uint8_t AccessibleBit = 1;
inline constexpr uint8_t SideBits[4] = {TopBit, RightBit, BottomBit, LeftBit};

// What the rooms sharing a cell want there.
struct OverlapRecord {
    Utility::Point cell;
    TileKey key;
    // The level the key's corner heights are relative to.
    int32_t level = 0;
    uint8_t flags = 0;
};

// Overlap records are tiled x first, then y.
inline int64_t OverlapOrder(int32_t x, int32_t y)
{
    return int64_t(x) * 65536 + y;
}

struct RoomTilingState {
    RoomTilingState(DungeonTilingContext& context, RoomList& grid);

    int32_t roomUnitSize = 0;
    int32_t roomOverlap = 0;
    // Cells that one room reported as a door candidate, by OverlapOrder.
    std::unordered_set<int64_t> doorCandidates;
    std::map<int64_t, OverlapRecord> overlaps;
    std::vector<std::vector<Utility::Point>> doorRuns;
    // Per view cell (x + width y): 0 none, n: door run n - 1.
    std::vector<int32_t> doorRunIds;
    DungeonTilingContext& context;
    RoomList& grid;
};

// A placed key whose edges were moved to the middle of the flagged sides.
struct AutoCorrectRequest {
    Utility::Point cell;
    TileKey key;
    std::array<bool, 4> sides{};
};

// Records the key's sides that carry a fill edge rule's edge type (1 to 3 of them).
void RecordFillEdgeHit(DungeonTilingContext& context, const TileKey& key, int32_t x, int32_t y);

// Adds every whole room the fill places to the grid's fill instances.
class RoomPlacedCallback : public RoomPlacementListener {
public:
    RoomPlacedCallback(RoomList& grid, TileMapView& view) : grid_(grid), view_(view) {}
    void RoomPlaced(const RoomHandle& room, Utility::Point position, uint32_t orientation, int32_t level) override;
    uint8_t flag = 0;

private:
    RoomList& grid_;
    TileMapView& view_;
};

// A cell with no list name, no edges, no heights and one ground type.
bool IsPlainFillCell(const std::wstring& listName, const TileKey& key);
// The view cells at the openings of the room's sides that carry an edge.
std::set<std::pair<int32_t, int32_t>> RoomDoorCandidateCells(const RoomTilingState& state, const RoomInstance& instance);
// Tiles one room instance; nothing for an instance without a room.
void TileRoom(RoomTilingState& state, const RoomInstance& instance);

// Unites two keys of a shared cell: the new key decides the corners and sides its bits
// hold; sides both claim combine through the edge combination table (null: none).
TileKey CombineTileKeys(const EdgeCombinationTable* combination, const TileKey& existing, const TileKey& added,
                        int32_t addedLevel, int32_t existingLevel, uint8_t addedBits, uint8_t existingBits,
                        Utility::Point mapPosition);
// The side bits of a room cell from its border classes along x and y.
uint8_t BorderSideBits(int32_t cx, int32_t cy);
// Merges a room's border cell into the overlap map, then notes it as a door candidate
// when it is a straight wall piece at one of the room's openings.
void MergeOverlapCell(RoomTilingState& state, const TileKey& key, Utility::Point cell, int32_t cx, int32_t cy,
                      int32_t level, uint8_t accessible, const std::set<std::pair<int32_t, int32_t>>& candidates);
// The second report of a cell joins it to a neighbouring door run or starts one.
void AddDoorCandidate(RoomTilingState& state, Utility::Point cell);

bool IsPlainOverlapKey(const TileKey& key);
void QueueOverlapFill(RoomTilingState& state, const OverlapRecord& record);
// Tiles every overlap record in order.
void TileOverlaps(RoomTilingState& state);
// Moves the facing edges of the neighbours across the flagged sides to meet the key.
void AutoCorrectNeighbours(RoomTilingState& state, Utility::Point cell, const TileKey& key,
                           const std::array<bool, 4>& sides);

// Tiles the door runs.
void TileDoors(RoomTilingState& state);
// The ring of the outer edge type just inside the view's border.
void BuildOuterEdge(DungeonTilingContext& context);

// The whole tiling pass over a room grid.
void TileDungeon(DungeonTilingContext& context, RoomList& grid, const std::wstring& fillTilesName);

// Covers the view's empty cells with the outer ground type's fill tile, spreading heights
// from the tiled cells when the dungeon has any.
void FillDungeonOutside(const GroundTypeHandle& outerGround, TileMapView& view, const std::wstring& fillTilesName,
                        bool hasHeights);

}  // namespace Terrain::Generation::Dungeon
