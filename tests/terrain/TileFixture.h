// Tile files for tests: a w x h tile with every point open, its parts named part_<i>,
// written into the test pack and loaded.
#pragma once

#include <string>

#include "terrain/TerrainFixture.h"
#include "terrain/Tile.h"
#include "terrain/TileMap.h"

namespace TerrainTest {

// `edit` changes the record before it is written.
template <class Edit>
Terrain::TileHandle MakeTileFile(PackedFiles& files, const std::wstring& path, int32_t w, int32_t h, Edit edit)
{
    Terrain::Tile tile;
    tile.name = path;
    tile.key.width = w;
    tile.key.height = h;
    tile.subTiles.resize(static_cast<size_t>(w * h));
    for (size_t i = 0; i < tile.subTiles.size(); ++i) {
        tile.subTiles[i].passability.fill(0x55);
        tile.subTiles[i].flags = Terrain::SubTile::NoObjectList;
        tile.subTiles[i].partName = L"part_" + std::to_wstring(i);
    }
    tile.cornerGroundTypes.resize(static_cast<size_t>((w + 1) * (h + 1)));
    tile.cornerHeights.assign(tile.cornerGroundTypes.size(), 0);
    edit(tile);
    files.AddBytes(path, Terrain::WriteTileData(tile));
    return Terrain::GetTileResource(path);
}

inline Terrain::TileHandle MakeTileFile(PackedFiles& files, const std::wstring& path, int32_t w, int32_t h)
{
    return MakeTileFile(files, path, w, h, [](Terrain::Tile&) {});
}

// The name of the tile in a map cell; "" for an empty cell.
inline std::wstring TileNameAt(const Terrain::TileMap& map, int32_t x, int32_t y)
{
    const Terrain::SubTileRef& ref = map.GetTile(x, y);
    return ref ? ref.tile->data.name : std::wstring();
}

}  // namespace TerrainTest
