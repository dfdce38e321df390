// The map view's operations.
#include "terrain/dungeon/TileMapView.h"

#include <algorithm>

#include "terrain/GenerationErrors.h"

namespace Terrain::Generation::Dungeon {

// Gives the tiling code a window onto the shared tile map: most methods take cells relative to the
// view and add its origin before reading or writing the map. Nothing is buffered, so changes are
// visible to the next call. The free functions at the end set the offsets of floating edges,
// either to meet a neighbour that is already placed or to sit in the middle of a side.
GroundTypeHandle TileMapView::GetCorner(int32_t x, int32_t y) const
{
    return map->GetCorner(x0 + x, y0 + y);
}

// Mind the parameter order: w, x, y, h. An area reaching past the view counts as not free, and
// 64-bit sums keep a very large size from wrapping round into range.
bool TileMapView::IsAreaFree(int32_t w, int32_t x, int32_t y, int32_t h) const
{
    if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > width || int64_t(y) + h > height) return false;
    return map->IsRectEmpty(x0 + x, w, y0 + y, h);
}

void TileMapView::PlaceTile(uint32_t orientation, int32_t x, int32_t y, const TileHandle& tile, int32_t level)
{
    if (level != 0) flag = true;
    // Drops the mirrored half of the orientations for these tiles: 5 becomes 1.
    if (tile && IsWildcardSpawnerTile(tile->data)) orientation %= 4;
    map->PlaceTileGroup(x0 + x, y0 + y, tile, level, orientation);
}

void TileMapView::StampInnerCorners(const Room& room, Utility::Point position, uint32_t orientation)
{
    const int32_t w = room.Width();
    const int32_t h = room.Height();
    // Starts at 1 and stops before the far edge, so only corners inside the room are stamped: a 4
    // x 3 room has 3 x 2 of them. Corner points number w + 1 by h + 1, which is why the turn below
    // uses those sizes.
    for (int32_t cy = 1; cy < h; ++cy) {
        for (int32_t cx = 1; cx < w; ++cx) {
            const GroundTypeHandle ground = room.GetInnerCornerGroundType(cx, cy);
            if (!ground) continue;
            const Utility::Point placed = Utility::OrientPoint({cx, cy}, orientation & 7, w + 1, h + 1);
            map->SetCorner(x0 + position.x + placed.x, y0 + position.y + placed.y, ground, true);
        }
    }
}

// The first object with "Spawner" in its type name decides: the tile qualifies only if all four
// edges are wildcard or unset. Later objects are not looked at.
bool IsWildcardSpawnerTile(const Tile& tile)
{
    if (!tile.objects) return false;
    for (const TileObjectEntry& entry : *tile.objects) {
        if (entry.typeName.find(L"Spawner") == std::wstring::npos) continue;
        for (const EdgeTypeHandle& edge : tile.key.edges)
            if (!IsWildcardOrUnsetEdge(edge)) return false;
        return true;
    }
    return false;
}

TileChoice LoadWeightedTileEntry(const FillEntry& entry)
{
    return TileChoice{GetTileResource(entry.path), entry.orientation, entry.weight};
}

}  // namespace Terrain::Generation::Dungeon

namespace Terrain::Generation::Dungeon {

bool TileMapView::HasTile(int32_t x, int32_t y) const
{
    return bool(map->GetTile(x0 + x, y0 + y));
}

void TileMapView::ResetEmptyCellOrigins()
{
    // These loops already run in map coordinates, so the origin must not be added again.
    for (int32_t x = x0; x < x1(); ++x)
        for (int32_t y = y0; y < y1(); ++y)
            if (!map->GetTile(x, y)) map->SetGroupOrigin(x, y, {x, y});
}

bool TileMapView::CanPlaceTile(int32_t x, int32_t y, const TileKey& key) const
{
    // Sides are ordered top, right, bottom, left. In a view 10 wide, a key 2 wide at x = 8 touches
    // the right border and needs a wildcard or unset edge there.
    const bool onBorder[4] = {y == 0, int64_t(x) + key.width == width, int64_t(y) + key.height == height, x == 0};
    for (uint32_t side = 0; side < 4; ++side)
        if (onBorder[side] && !IsWildcardOrUnsetEdge(key.edges[side])) return false;
    return map->IsRectEmpty(x0 + x, key.width, y0 + y, key.height) && map->TileCornersFit(MapPosition(x, y), key);
}

void TileMapView::ExcludeCorner(int32_t x, int32_t y)
{
    map->SetCornerExtended(x0 + x, y0 + y, true);
}

bool TileMapView::IsCornerExcluded(int32_t x, int32_t y) const
{
    return map->IsCornerExtended(x0 + x, y0 + y);
}

Utility::Point ClampToView(const TileMapView& view, Utility::Point point)
{
    // The inner max keeps the upper bound at 0 for an empty view, because std::clamp requires that
    // it not lie below the lower one.
    return {std::clamp(point.x, 0, std::max(0, view.width * SubTilePoints - 1)),
            std::clamp(point.y, 0, std::max(0, view.height * SubTilePoints - 1))};
}

Utility::Point ClampToViewOuter(const TileMapView& view, Utility::Point point)
{
    // Allows one extra point beyond the view on each side.
    return {std::clamp(point.x, -1, std::max(-1, view.width * SubTilePoints)),
            std::clamp(point.y, -1, std::max(-1, view.height * SubTilePoints))};
}

void AdjustFloatingEdges(const TileMapView& view, TileKey& key, Utility::Point cell)
{
    for (uint32_t side = 0; side < 4; ++side) {
        const EdgeTypeHandle& edge = key.edges[side];
        if (!edge || edge->data.isVirtual || !edge->data.optionalFlag1) continue;
        const int32_t size = static_cast<int32_t>(edge->data.size);
        const Utility::Point n{cell.x + SideStep[side].x * size, cell.y + SideStep[side].y * size};
        // A tile already standing there dictates the offset; otherwise the offset is computed from
        // the side, the cell and the size.
        if (view.Contains(n.x, n.y) && view.HasTile(n.x, n.y))
            key.offsetA[side] = ConnectEdgeOffset(view, n, cell, side, size);
        else
            key.offsetA[side] = static_cast<int32_t>(Utility::CoordinateJitter(
                side, static_cast<uint32_t>(cell.y), static_cast<uint32_t>(cell.x), static_cast<uint32_t>(size)));
    }
}

// Returns the offset, in thirds of a cell, at which the new tile's side meets the neighbour's
// edge. Facing sides run in opposite directions, so offsets are mirrored: for aligned one-cell
// tiles, 0 becomes 2 and 1 stays 1. The neighbour cell must hold a tile.
int32_t ConnectEdgeOffset(const TileMapView& view, Utility::Point neighbour, Utility::Point cell, uint32_t side,
                          int32_t length)
{
    const TileMap& map = *view.map;
    const Utility::Point at = view.MapPosition(neighbour.x, neighbour.y);
    const SubTileRef& ref = map.GetTile(at.x, at.y);
    if (!ref) throw CriticalTerrainGenerationError() << L"Neighbour does not exist";
    const Tile& tile = *ref.subTile->tile;
    const uint32_t orientation = map.GetOrientation(at.x, at.y);
    // The neighbour's side that faces the new tile: side 1 meets side 3.
    const uint32_t j = (side + 2) % 4;
    const uint32_t raw = Utility::OrientedSide(orientation, j);
    int64_t e = tile.key.offsetA[raw];
    // Mirrored, the side runs the other way; a side without a position becomes -1.
    if (orientation >= 4) e = int64_t(tile.key.SideLength(raw)) - e - 1;
    const Utility::Point origin = map.GetGroupOrigin(at.x, at.y);
    const int64_t ox = origin.x - view.x0, oy = origin.y - view.y0;
    const Utility::Point group = map.GetTileGroupSize(at.x, at.y);
    const int64_t gw = group.x, gh = group.y;
    const int64_t x = cell.x, y = cell.y, b = length;
    const auto inRange = [](int64_t q, int64_t from, int64_t count) { return q >= from && q < from + count; };
    // The answer for a neighbour offset o that lies on the new tile's side.
    const auto answer = [&](int64_t o) -> int64_t {
        switch (j) {
        case 0: return (x + b - ox) * 3 - o - 1;
        case 1: return (y + b - oy) * 3 - o - 1;
        case 2: return (gw + ox - x) * 3 - o - 1;
        default: return (gh + oy - y) * 3 - o - 1;
        }
    };
    if (e >= 0) {
        // The cell along the neighbour's side that holds the offset; it counts only if the new
        // tile covers that cell. With j = 0, a neighbour starting at 3, offset 4 and a new tile of
        // length 2 at 4, f is 1, cell 4 is covered and the answer is (4 + 2 - 3) * 3 - 4 - 1 = 4.
        const int64_t f = e / 3;
        bool hit = false;
        switch (j) {
        case 0: hit = inRange(ox + f, x, b); break;
        case 1: hit = inRange(oy + f, y, b); break;
        case 2: hit = inRange(gw + ox - f - 1, x, b); break;
        default: hit = inRange(gh + oy - f - 1, y, b); break;
        }
        if (hit) return static_cast<int32_t>(answer(e));
    }
    const int64_t m = TileKey::GetEdgeOffset(orientation, j, tile);
    // An offset equal to the full side length, one past the last point, means there is no edge to
    // meet, and the error below is thrown.
    if (m != 3 * ((j % 2 == 0) ? gw : gh)) return static_cast<int32_t>(answer(m));
    throw CriticalTerrainGenerationError() << L"Could not connect edge tiles";
}

std::array<bool, 4> CentreFloatingEdges(TileKey& key)
{
    std::array<bool, 4> moved{};
    for (uint32_t side = 0; side < 4; ++side) {
        const EdgeTypeHandle& edge = key.edges[side];
        if (!edge || !edge->data.edgeFlag) continue;
        const int32_t middle = key.SideLength(side) / 2;
        // Sides already in the middle are not reported, so TileRoom adjusts neighbours only where
        // an offset changed. A side of length 9 has its middle at 4.
        if (key.offsetA[side] == middle) continue;
        key.offsetA[side] = middle;
        moved[side] = true;
    }
    return moved;
}

}  // namespace Terrain::Generation::Dungeon
