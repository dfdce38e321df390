// The layout steps the game generates with: a labyrinthine area's dungeon graphs get
// the labyrinth settings, rooms are placed on dungeon graphs, room lists and placed
// rooms are tiled by the dungeon tiling, the outside of a dungeon is filled, the map is
// completed to its border and the walkable area is checked; outdoor graphs are laid
// out by the outdoor generator.
#pragma once

#include "terrain/Topology.h"

namespace Terrain::Generation {

class GameLayoutSteps : public LayoutSteps {
public:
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

// The layout steps as the game uses them.
GameLayoutSteps& DefaultLayouts();

}  // namespace Terrain::Generation
