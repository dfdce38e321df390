// The layout steps generation runs until the dungeon and outdoor layouts are built: a
// room list is stamped room by room as fill rooms through the master's fill tiles, and
// dungeon and outdoor graphs fail with a critical generation error. What the real
// layouts replace: room placement on graphs, dungeon tiling, the outer fill, map
// completion, the walkable-area check, the labyrinth and the outdoor generator.
#pragma once

#include <functional>

#include "terrain/Topology.h"

namespace Terrain::Generation {

class StandInLayouts : public LayoutSteps {
public:
    // Told once per stamped room list, before its first room.
    std::function<void()> onStamp;

    void ApplyLabyrinth(GenerationContext& context, DungeonGraph& graph) override;
    DungeonRoomLayout PlaceDungeonRooms(GenerationContext& context, DungeonGraph& graph, const MasterFileHandle& master,
                                        const RoomSetHandle& roomSet, SubGraphPlacement placement,
                                        const std::wstring& graphPath) override;
    uint8_t TileDungeonRooms(GenerationContext& context, const DungeonTiling& tiling) override;
    void FillDungeonOutside(GenerationContext& context, const MapRect& view, const GroundTypeHandle& ground,
                            const FillTilesHandle& fillTiles, uint8_t fillFlag) override;
    void CompleteTileMap(GenerationContext& context, const MasterFileHandle& master, const MapRect& view) override;
    void CheckWalkableArea(GenerationContext& context, const MapRect& view) override;
    void RunOutdoorLayout(GenerationContext& context, OutdoorGraph& graph, const MapRect& view,
                          const FillTilesHandle& fillTiles, const RoomSetHandle& roomSet) override;
};

// The stand-in as the game uses it (no stamp notice).
StandInLayouts& DefaultLayouts();

}  // namespace Terrain::Generation
