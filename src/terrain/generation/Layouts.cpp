// The layout steps: the dungeon tiling and outer fill, map completion and the
// walkable-area check; the steps not built yet refuse.
#include "terrain/generation/Layouts.h"

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Tiling.h"
#include "terrain/outdoor/CompleteTileMap.h"
#include "terrain/outdoor/WalkableArea.h"

namespace Terrain::Generation {

namespace {

[[noreturn]] void Unbuilt(const wchar_t* what)
{
    throw CriticalTerrainGenerationError() << what << L" is not built yet";
}

Dungeon::TileMapView ViewOf(GenerationContext& context, const MapRect& rect)
{
    Dungeon::TileMapView view;
    view.map = &context.tileMap;
    view.x0 = rect.x;
    view.y0 = rect.y;
    view.width = rect.width;
    view.height = rect.height;
    return view;
}

}  // namespace

void GameLayoutSteps::ApplyLabyrinth(GenerationContext&, DungeonGraph&)
{
    Unbuilt(L"The labyrinth layout");
}

DungeonRoomLayout GameLayoutSteps::PlaceDungeonRooms(GenerationContext&, DungeonGraph&, const MasterFileHandle&,
                                                     const RoomSetHandle&, SubGraphPlacement, const std::wstring&)
{
    Unbuilt(L"Dungeon room placement");
}

uint8_t GameLayoutSteps::TileDungeonRooms(GenerationContext& context, const DungeonTiling& tiling)
{
    const MasterFile& master = tiling.master->data;
    Dungeon::TileMapView view = ViewOf(context, tiling.view);
    Dungeon::DungeonTilingContext tilingContext = Dungeon::MakeDungeonTilingContext(
        master, context.tileSet, view, tiling.defaultGroundType, tiling.bottomGroundType, tiling.topGroundType);
    Dungeon::TileDungeon(tilingContext, *tiling.rooms, master.fillTiles);
    return view.flag ? 1 : 0;
}

void GameLayoutSteps::FillDungeonOutside(GenerationContext& context, const MapRect& rect,
                                         const GroundTypeHandle& ground, const FillTilesHandle& fillTiles,
                                         uint8_t fillFlag)
{
    Dungeon::TileMapView view = ViewOf(context, rect);
    Dungeon::FillDungeonOutside(ground, view, fillTiles ? fillTiles->Name() : std::wstring(), fillFlag != 0);
}

void GameLayoutSteps::CompleteTileMap(GenerationContext& context, const MasterFileHandle& master, const MapRect& rect)
{
    Dungeon::TileMapView view = ViewOf(context, rect);
    Outdoor::CompleteTileMap(master->data, view, context.tileSet);
}

void GameLayoutSteps::CheckWalkableArea(GenerationContext& context, const MapRect& rect)
{
    Dungeon::TileMapView view = ViewOf(context, rect);
    Outdoor::CheckWalkableArea(view);
}

void GameLayoutSteps::RunOutdoorLayout(GenerationContext&, OutdoorGraph&, const MapRect&, const FillTilesHandle&,
                                       const RoomSetHandle&)
{
    Unbuilt(L"The outdoor layout");
}

GameLayoutSteps& DefaultLayouts()
{
    static GameLayoutSteps layouts;
    return layouts;
}

}  // namespace Terrain::Generation
