// Tiles the rooms of an arbitrary .arl over a small tile set with fill tiles and an
// outer edge: the pass must give a map or fail with a terrain error, never crash, hang
// or write outside the map.
#include <fstream>

#include "terrain/RoomList.h"
#include "terrain/dungeon/Tiling.h"

#include "TerrainRooms.h"
#include "TerrainText.h"

namespace {

using namespace Terrain;

void WriteTile(const std::filesystem::path& path, const std::wstring& name, int32_t w, int32_t h,
               const std::wstring& edge, std::initializer_list<uint32_t> sides)
{
    Tile tile;
    tile.name = name;
    tile.key.width = w;
    tile.key.height = h;
    tile.subTiles.resize(size_t(w * h));
    for (SubTile& sub : tile.subTiles) sub.flags = SubTile::NoObjectList;
    const GroundTypeHandle floor = GetGroundTypeResource(L"Metadata/floor.gt");
    tile.cornerGroundTypes.assign(size_t((w + 1) * (h + 1)), floor);
    tile.cornerHeights.assign(tile.cornerGroundTypes.size(), 0);
    for (uint32_t n = 0; n < 4; ++n) {
        tile.key.groundTypes[n] = floor;
        tile.key.offsetA[n] = tile.key.offsetB[n] = tile.key.SideLength(n);
    }
    for (uint32_t side : sides) {
        tile.key.edges[side] = GetEdgeTypeResource(edge);
        tile.key.offsetA[side] = tile.key.SideLength(side) / 2;
    }
    const std::vector<uint8_t> bytes = WriteTileData(tile);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The room folder with a floor tile, straight and corner pieces of the room edge, and
// fill tiles; the tile set is built once.
const TileSet& Tiles()
{
    static const TileSet tiles = [] {
        TerrainFuzz::MakeRoomFolder();
        const auto folder = std::filesystem::current_path();
        const std::wstring rooms = L"Metadata/Terrain/Dungeon/rooms.et";
        WriteTile(folder / "floor.tdt", L"floor.tdt", 1, 1, rooms, {});
        WriteTile(folder / "straight.tdt", L"straight.tdt", 1, 1, rooms, {1, 3});
        WriteTile(folder / "corner.tdt", L"corner.tdt", 1, 1, rooms, {1, 2});
        WriteText(folder / "fill.gft", L"version 2\r\n\"default\"\r\n1 \"floor.tdt\" I\r\n");
        TileSet set;
        for (const wchar_t* name : {L"floor.tdt", L"straight.tdt", L"corner.tdt"}) set.AddTile(name, 3, 8);
        return set;
    }();
    return tiles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TileSet& tiles = Tiles();
    TerrainFuzz::Run(data, size, [&](std::wistream& in) {
        RoomList list = RoomList::Read(in, L"Metadata/Fuzz/l.arl");
        // Small grids keep a run fast.
        if (list.gridWidth > 6 || list.gridHeight > 6) return;
        const int32_t step = int32_t(list.roomUnitSize) - int32_t(list.roomOverlap);
        TileMap map(int32_t(list.roomOverlap) + int32_t(list.gridWidth) * step + 2,
                    int32_t(list.roomOverlap) + int32_t(list.gridHeight) * step + 2);
        Generation::Dungeon::TileMapView view{&map, 1, 1, map.Width() - 2, map.Height() - 2};
        MasterFile master;
        master.roomUnitSize = list.roomUnitSize;
        master.outerEdgeType = L"Metadata/Terrain/Dungeon/rooms.et";
        Generation::Dungeon::DungeonTilingContext context =
            Generation::Dungeon::MakeDungeonTilingContext(master, tiles, view, {}, {}, {});
        Generation::Dungeon::TileDungeon(context, list, L"fill.gft");
    });
    return 0;
}
