// The layout steps: the labyrinth settings of dungeon graphs, the dungeon tiling and
// outer fill, map completion and the walkable-area check, room placement on dungeon
// graphs and the outdoor layout.
#include "terrain/generation/Layouts.h"

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/RoomPlacer.h"
#include "terrain/dungeon/Tiling.h"
#include "terrain/outdoor/CompleteTileMap.h"
#include "terrain/outdoor/OutdoorGenerator.h"
#include "terrain/outdoor/WalkableArea.h"

namespace Terrain::Generation {

namespace {

// Connects the generation steps to the dungeon and outdoor code. The steps that work on map tiles
// wrap their rectangle in a fresh TileMapView over the context's tile map, so their results land
// in that shared map. Room placement instead returns a room list, with an error text and the areas
// of further sub-graphs. Height use is passed on by value: tiling returns it as a byte, and the
// outer fill takes such a byte as a parameter.
Dungeon::TileMapView ViewOf(GenerationContext& context, const MapRect& rect)
{
    Dungeon::TileMapView view;
    // The view points at the context's map and does not copy it, so the context must outlive the
    // view. The view's height flag starts out false for every step.
    view.map = &context.tileMap;
    view.x0 = rect.x;
    view.y0 = rect.y;
    view.width = rect.width;
    view.height = rect.height;
    return view;
}

}  // namespace

void GameLayoutSteps::ApplyLabyrinth(GenerationContext&, DungeonGraph& graph)
{
    // The namespace is needed: inside the class the bare name would find this method instead of
    // the free function.
    Terrain::ApplyLabyrinth(graph);
}

DungeonRoomLayout GameLayoutSteps::PlaceDungeonRooms(GenerationContext& context, DungeonGraph& graph,
                                                     const MasterFileHandle& master, const RoomSetHandle& roomSet,
                                                     SubGraphPlacement placement, const std::wstring& graphPath)
{
    Dungeon::DungeonRoomPlacer placer(graph, master->data, roomSet, context.sizePercent, {placement.x, placement.y},
                                      graphPath);
    DungeonRoomLayout layout;
    // This has to run before `failed` and `failMessage` are read. The list is walked below even
    // after a failure, so it must not be null.
    layout.rooms = Dungeon::PlaceDungeonRooms(placer);
    // A failure without a text must still fail the attempt.
    if (placer.failed) layout.error = placer.failMessage.empty() ? L"Dungeon room placement failed" : placer.failMessage;
    // Instances left without a room but with descriptions are the areas of further
    // sub-graphs: the first description is the graph.
    for (const RoomInstance& instance : layout.rooms->rooms)
        if (!instance.room && !instance.names.empty())
            layout.subGraphRooms.push_back({int32_t(instance.x), int32_t(instance.y), instance.names[0]});
    return layout;
}

uint8_t GameLayoutSteps::TileDungeonRooms(GenerationContext& context, const DungeonTiling& tiling)
{
    const MasterFile& master = tiling.master->data;
    Dungeon::TileMapView view = ViewOf(context, tiling.view);
    // The tiling context keeps a pointer to `view`, so the view is declared first and has to live
    // until tiling ends.
    Dungeon::DungeonTilingContext tilingContext = Dungeon::MakeDungeonTilingContext(
        master, context.tileSet, view, tiling.defaultGroundType, tiling.bottomGroundType, tiling.topGroundType);
    Dungeon::TileDungeon(tilingContext, *tiling.rooms, master.fillTiles);
    // Read only after tiling, which sets the flag through that pointer once something is placed at
    // a height level other than 0.
    return view.flag ? 1 : 0;
}

void GameLayoutSteps::FillDungeonOutside(GenerationContext& context, const MapRect& rect,
                                         const GroundTypeHandle& ground, const FillTilesHandle& fillTiles,
                                         uint8_t fillFlag)
{
    Dungeon::TileMapView view = ViewOf(context, rect);
    // The fill takes a name and not a handle, so a null handle is passed as an empty name. Any
    // non-zero fillFlag means that the dungeon has heights.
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

void GameLayoutSteps::RunOutdoorLayout(GenerationContext& context, OutdoorGraph& graph, const MapRect& rect,
                                       const FillTilesHandle& fillTiles, const RoomSetHandle& roomSet)
{
    Dungeon::TileMapView view = ViewOf(context, rect);
    Outdoor::OutdoorGenerator generator(fillTiles, context.tileSet, graph, view, roomSet);
    // The hook has to be set before Run, which does the whole layout in one call.
    generator.stepHook = context.layoutStepHook;
    generator.Run();
}

GameLayoutSteps& DefaultLayouts()
{
    // Built on the first call and shared by all callers. The class adds no fields of its own, so
    // no state passes from one generation to the next through it.
    static GameLayoutSteps layouts;
    return layouts;
}

}  // namespace Terrain::Generation
