// The map view's operations.
#include "terrain/dungeon/TileMapView.h"

namespace Terrain::Generation::Dungeon {

GroundTypeHandle TileMapView::GetCorner(int32_t x, int32_t y) const
{
    return map->GetCorner(x0 + x, y0 + y);
}

bool TileMapView::IsAreaFree(int32_t w, int32_t x, int32_t y, int32_t h) const
{
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > width || int64_t(y) + h > height) return false;
    return map->IsRectEmpty(x0 + x, w, y0 + y, h);
}

void TileMapView::PlaceTile(uint32_t orientation, int32_t x, int32_t y, const TileHandle& tile, int32_t level)
{
    if (level != 0) flag = true;
    if (tile && IsWildcardSpawnerTile(tile->data)) orientation %= 4;
    map->PlaceTileGroup(x0 + x, y0 + y, tile, level, orientation);
}

void TileMapView::StampInnerCorners(const Room& room, Utility::Point position, uint32_t orientation)
{
    const int32_t w = room.Width();
    const int32_t h = room.Height();
    for (int32_t cy = 1; cy < h; ++cy) {
        for (int32_t cx = 1; cx < w; ++cx) {
            const GroundTypeHandle ground = room.GetInnerCornerGroundType(cx, cy);
            if (!ground) continue;
            const Utility::Point placed = Utility::OrientPoint({cx, cy}, orientation & 7, w + 1, h + 1);
            map->SetCorner(x0 + position.x + placed.x, y0 + position.y + placed.y, ground, true);
        }
    }
}

bool IsWildcardSpawnerTile(const Tile& tile)
{
    for (const EdgeTypeHandle& edge : tile.key.edges)
        if (!edge || edge->data.name != WildcardEdgeName) return false;
    if (!tile.objects) return false;
    for (const TileObjectEntry& entry : *tile.objects)
        if (entry.typeName == L"Spawner") return true;
    return false;
}

TileChoice LoadWeightedTileEntry(const FillEntry& entry)
{
    return TileChoice{GetTileResource(entry.path), entry.orientation, entry.weight};
}

}  // namespace Terrain::Generation::Dungeon
