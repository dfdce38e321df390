// Stamping room lists; graphs are refused.
#include "terrain/generation/StandInLayouts.h"

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Filling.h"

namespace Terrain::Generation {

namespace {

// Places the rooms of a room list straight into the tile map, one after another, without the
// merging of shared cells that the dungeon tiling does. TileDungeonRooms is the one step that does
// work; the other steps throw a CriticalTerrainGenerationError naming the step that was asked for.
[[noreturn]] void Unbuilt(const wchar_t* what)
{
    throw CriticalTerrainGenerationError() << what << L" is not built yet";
}

}  // namespace

void StandInLayouts::ApplyLabyrinth(GenerationContext&, DungeonGraph&)
{
    Unbuilt(L"The labyrinth layout");
}

DungeonRoomLayout StandInLayouts::PlaceDungeonRooms(GenerationContext&, DungeonGraph&, const MasterFileHandle&,
                                                    const RoomSetHandle&, SubGraphPlacement, const std::wstring&)
{
    // No return value is needed after this, because Unbuilt is marked noreturn and leaves by
    // throwing.
    Unbuilt(L"Dungeon room placement");
}

uint8_t StandInLayouts::TileDungeonRooms(GenerationContext& context, const DungeonTiling& tiling)
{
    // The hook may be empty. It runs once per call, before the first room is placed.
    if (onStamp) onStamp();
    const MasterFile& master = tiling.master->data;
    Dungeon::TileMapView view;
    view.map = &context.tileMap;
    view.x0 = tiling.view.x;
    view.y0 = tiling.view.y;
    view.width = tiling.view.width;
    view.height = tiling.view.height;
    Dungeon::FillContext fill;
    fill.view = &view;
    fill.tileSet = &context.tileSet;
    // An empty name leaves the handle at its default, and no resource is looked up.
    if (!master.fillTiles.empty()) fill.fillTiles = GetFillTilesResource(master.fillTiles);
    // Neighbouring rooms share their overlap, so they start closer together than their size. With
    // a unit size of 16 and an overlap of 1 the step is 15, and a room at x = 2 starts at view
    // cell 30.
    const int32_t step = static_cast<int32_t>(master.roomUnitSize - master.roomOverlap);
    for (const RoomInstance& room : tiling.rooms->rooms) {
        if (!room.room) continue;
        // An orientation outside the valid range, kOrientationCount included, is placed as
        // orientation 0.
        const uint32_t orientation = room.orientation < Utility::kOrientationCount ? room.orientation : 0;
        Dungeon::PlaceFillRoom(fill, step * static_cast<int32_t>(room.x), step * static_cast<int32_t>(room.y),
                               room.room, orientation, room.heightOffset, GroundTypeHandle());
    }
    // `fill` points at this view, so the flag is read only after the last room is placed.
    return view.flag ? 1 : 0;
}

void StandInLayouts::FillDungeonOutside(GenerationContext&, const MapRect&, const GroundTypeHandle&,
                                        const FillTilesHandle&, uint8_t)
{
    Unbuilt(L"The dungeon outer fill");
}

void StandInLayouts::CompleteTileMap(GenerationContext&, const MasterFileHandle&, const MapRect&)
{
    Unbuilt(L"Map completion");
}

void StandInLayouts::CheckWalkableArea(GenerationContext&, const MapRect&)
{
    Unbuilt(L"The walkable-area check");
}

void StandInLayouts::RunOutdoorLayout(GenerationContext&, OutdoorGraph&, const MapRect&, const FillTilesHandle&,
                                      const RoomSetHandle&)
{
    Unbuilt(L"The outdoor layout");
}

StandInLayouts& DefaultLayouts()
{
    // One object for the whole program, so whatever a caller sets on it stays set for later
    // callers.
    static StandInLayouts layouts;
    return layouts;
}

}  // namespace Terrain::Generation
