// The tiling pass: rooms, shared cells, doors, the outer ring, open corners and fills.
#include <algorithm>

#include "app/Wrap32.h"
#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Tiling.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Places an entry's tile at a view cell with level 0, without touching the view's flag.
void PlaceEntryAt(TileMapView& view, int32_t x, int32_t y, const TileChoice& entry)
{
    // Keeps only the lowest two bits for such tiles, so orientation 5 becomes 1.
    uint32_t orientation = entry.orientation;
    if (entry.tile && IsWildcardSpawnerTile(entry.tile->data)) orientation %= 4;
    view.map->PlaceTileGroup(view.x0 + x, view.y0 + y, entry.tile, 0, orientation);
}

// A missing list is fatal here, so callers can pick from the result without a test.
const TileChoices& FindOuterEdgeTiles(const DungeonTilingContext& context, const TileKey& key)
{
    const TileChoices* list = context.tileSet->FindTiles(key, L"");
    if (!list) throw CriticalTerrainGenerationError() << L"No tiles found to create outer edge";
    return *list;
}

// A b x b key with the edge on the given sides at the middle and the rest without one.
TileKey OuterEdgeKey(const EdgeTypeHandle& edge, int32_t b, std::initializer_list<uint32_t> sides,
                     const GroundTypeHandle (&corners)[4])
{
    TileKey key;
    key.width = key.height = b;
    for (uint32_t n = 0; n < 4; ++n) {
        // Offsets count three units to a tile. A side without an edge has both offsets at its end,
        // a side with one has the first at the middle: for b = 2 that is 6 and 6 against 3 and 6.
        key.offsetA[n] = key.offsetB[n] = 3 * b;
        key.groundTypes[n] = corners[n];
    }
    for (uint32_t side : sides) {
        key.edges[side] = edge;
        key.offsetA[side] = 3 * b / 2;
    }
    return key;
}

}  // namespace

// Replaces part of the wall along a door run by a door tile. It reads the tiles already on the
// map, so rooms and shared cells must be tiled first.
void TileDoors(RoomTilingState& state)
{
    DungeonTilingContext& context = state.context;
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    // Neighbouring room units share roomOverlap tiles, so their origins lie this far apart: size 8
    // with overlap 1 gives 7.
    const int32_t step = state.roomUnitSize - state.roomOverlap;
    for (const std::vector<Utility::Point>& run : state.doorRuns) {
        const int32_t n = static_cast<int32_t>(run.size());
        // A run of one cell shows no direction, so its column decides: a multiple of step counts
        // as vertical. The test for step 0 keeps the remainder from dividing by zero.
        const bool vertical = (n >= 2 && run[0].x == run[1].x) || (step != 0 && run[0].x % step == 0);
        const int32_t runW = vertical ? 1 : n, runH = vertical ? n : 1;
        // Runs need not start at their low end, so the topmost or leftmost cell is searched for;
        // the door offset below counts from it.
        Utility::Point start = run[0];
        for (const Utility::Point& cell : run)
            if (vertical ? cell.y < start.y : cell.x < start.x) start = cell;
        const Utility::Point at = view.MapPosition(start.x, start.y);
        const SubTileRef& placed = map.GetTile(at.x, at.y);
        if (!placed) continue;
        // The key of the wall tile as it lies on the map, so that the door continues the same
        // edges in the same direction.
        TileKey key = MakeOrientedTileKey(placed.subTile->tile->key, map.GetOrientation(at.x, at.y));
        const TileSizes& sizes = context.tileSet->FindSizes(key.edges, L"door");
        // A wall whose edges have no door sizes stays as it is, while sizes that exist but are all
        // too long for the run are an error.
        if (sizes.empty()) continue;
        std::vector<TileSize> kept;
        for (const TileSize& size : sizes)
            if (size.first <= runW && size.second <= runH) kept.push_back(size);
        if (kept.empty())
            throw CriticalTerrainGenerationError() << L"No door found that fits " << runW << L"x" << runH
                                                   << L" at location " << view.MapPosition(run[0].x, run[0].y);
        const TileSize chosen = kept[Utility::RandomBelow(static_cast<uint32_t>(kept.size()))];
        key.width = chosen.first;
        key.height = chosen.second;
        // Stretches the one-tile key to the size of the door. An offset of 3 meant the end of the
        // side and moves to the new end; any other offset keeps its place. For a 1 x 2 door, sides
        // 1 and 3 grow to 6, so an offset of 3 there becomes 6 and an offset of 1 stays.
        for (uint32_t side = 0; side < 4; ++side) {
            const int32_t length = 3 * ((side % 2 == 0) ? chosen.first : chosen.second);
            key.offsetB[side] = length;
            if (key.offsetA[side] == 3) key.offsetA[side] = length;
        }
        const TileChoices* list = context.tileSet->FindTiles(key, L"door");
        if (!list) throw CriticalTerrainGenerationError() << L"No doors tiles found in tile list";
        const TileChoice& entry = list->PickRandom();
        const int32_t extent = vertical ? chosen.second : chosen.first;
        // A door of one tile goes to the middle, cell 2 of a run of 5. A longer one lands anywhere
        // it fits: extent 2 in a run of 5 draws an offset from 0 to 3. The size filter above
        // guarantees n >= extent, so the bound is at least 1.
        const int32_t offset = extent == 1 ? n / 2 : static_cast<int32_t>(Utility::RandomBelow(uint32_t(n - extent + 1)));
        const Utility::Point door{start.x + (vertical ? 0 : offset), start.y + (vertical ? offset : 0)};
        const Utility::Point doorAt = view.MapPosition(door.x, door.y);
        view.PlaceTile(entry.orientation, door.x, door.y, entry.tile, map.GetHeightLevel(doorAt.x, doorAt.y));
    }
}

// Lays a ring of b x b edge tiles at inset k from the border of the view and queues fills for the
// margins around it. Run after the rooms, since the straight pieces go only where the area is
// still free.
void BuildOuterEdge(DungeonTilingContext& context)
{
    TileMapView& view = *context.view;
    const EdgeType& edge = context.outerEdgeType->data;
    // Used as a divisor and as the loop step below, so the edge size must not be 0.
    const int32_t b = static_cast<int32_t>(edge.size);
    const int32_t w = view.width, h = view.height;
    // The inset wraps as an unsigned value before the remainder; the margins divide signed.
    const int32_t k = static_cast<int32_t>(
        static_cast<uint32_t>(Utility::Wrap32(int64_t(context.roomUnitSize) - b - 1)) % uint32_t(b));
    // A remainder in C++ takes the sign of the dividend, and adding b brings it back into 0 to b -
    // 1. With room unit size 8, b = 3 and w = 20, k is 4 % 3 = 1, -19 % 3 is -1 and mx becomes 2.
    const int32_t mx = (b + (k - w) % b) % b;
    const int32_t my = (b + (k - h) % b) % b;
    GroundTypeHandle outer = edge.groundTypeA, inner = edge.groundTypeB;
    // Puts the ground with flag3 on the outside when groundTypeA is set but lacks the flag. An
    // unset groundTypeA stays outside.
    if (outer && !outer->data.flag3) std::swap(outer, inner);

    const GroundTypeHandle straightCorners[4] = {outer, outer, inner, inner};
    const GroundTypeHandle cornerCorners[4] = {outer, outer, inner, outer};
    TileKey straight = OuterEdgeKey(context.outerEdgeType, b, {1, 3}, straightCorners);
    const auto side = [&](const TileKey& key, bool alongX, const auto& position) {
        const TileChoices& list = FindOuterEdgeTiles(context, key);
        for (int32_t t = 1; t < (alongX ? w : h) - 1; t += b) {
            const Utility::Point p = position(t);
            if (view.IsAreaFree(b, p.x, p.y, b)) PlaceEntryAt(view, p.x, p.y, list.PickRandom());
        }
    };
    // The four sides follow clockwise from the top. The key is turned by one step before each
    // further side, so the calls and the turns have to stay in this order.
    side(straight, true, [&](int32_t t) { return Utility::Point{t, k}; });
    straight = MakeOrientedTileKey(straight, 1);
    side(straight, false, [&](int32_t t) { return Utility::Point{w - k - b, t}; });
    straight = MakeOrientedTileKey(straight, 1);
    side(straight, true, [&](int32_t t) { return Utility::Point{t, h - k - b}; });
    straight = MakeOrientedTileKey(straight, 1);
    side(straight, false, [&](int32_t t) { return Utility::Point{k, t}; });

    // The corner piece has inner ground at one corner only. It starts at the top left and is
    // turned once per corner, in the order of the positions below. Unlike the straight pieces,
    // corners are placed without asking whether the area is free.
    TileKey corner = OuterEdgeKey(context.outerEdgeType, b, {1, 2}, cornerCorners);
    const Utility::Point corners[4] = {{k, k}, {w - k - b, k}, {w - k - b, h - k - b}, {k, h - k - b}};
    for (uint32_t n = 0; n < 4; ++n) {
        if (n > 0) corner = MakeOrientedTileKey(corner, 1);
        PlaceEntryAt(view, corners[n].x, corners[n].y, FindOuterEdgeTiles(context, corner).PickRandom());
    }

    const uint8_t flag = (!outer || outer->data.flag3) ? 1 : 0;
    const auto queue = [&](int32_t x, int32_t y) { context.fillRequests.push_back({x, y, outer, flag, 0}); };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < k; ++x) queue(x, y);
        for (int32_t i = 0; i < mx; ++i) queue(w - 1 - i, y);
    }
    // The loop above has already queued the left and right margins over the full height, so only
    // the columns between them are left and no cell is queued twice.
    for (int32_t x = k; x < w - mx; ++x) {
        for (int32_t y = 0; y < k; ++y) queue(x, y);
        for (int32_t i = 0; i < my; ++i) queue(x, h - 1 - i);
    }
}

// Tiles a placed layout in a fixed order: rooms, shared cells, doors cut into the finished walls,
// the outer ring in what is still free, then ground types and at last the fills.
void TileDungeon(DungeonTilingContext& context, RoomList& grid, const std::wstring& fillTilesName)
{
    const FillTilesHandle fill = GetFillTilesIfNamed(fillTilesName);
    // Has to be set before the rooms are tiled, as it is part of the context they are tiled with;
    // it is null when no fill tiles have the given name.
    context.fillEdgeTypes = fill ? &fill->data.edgeRules : nullptr;
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    RoomTilingState state(context, grid);
    for (const RoomInstance& instance : grid.rooms) TileRoom(state, instance);
    TileOverlaps(state);
    TileDoors(state);
    if (context.outerEdgeType) BuildOuterEdge(context);

    const int32_t step = state.roomUnitSize - state.roomOverlap;
    {
        // Corner checks are switched off for this block only; the scope closes before the inner
        // corners are stamped.
        const CornerCheckScope unchecked(map, false);
        const int32_t highest = map.GetMaxCornerHeight();
        const int32_t lowest = map.GetMinCornerHeight();
        for (const RoomInstance& instance : grid.rooms) {
            if (!instance.room) continue;
            const Room& room = instance.room->data;
            // A quarter turn swaps the room's width and height.
            const bool odd = (instance.orientation & 1) != 0;
            const int32_t w = odd ? room.Height() : room.Width(), h = odd ? room.Width() : room.Height();
            const int32_t px = view.x0 + static_cast<int32_t>(instance.x) * step;
            const int32_t py = view.y0 + static_cast<int32_t>(instance.y) * step;
            // A room of w x h tiles has (w + 1) x (h + 1) corners, hence the inclusive bounds.
            for (int32_t j = 0; j <= h; ++j)
                for (int32_t i = 0; i <= w; ++i) {
                    const TileCorner& corner = map.Corner(px + i, py + j);
                    // Corners that already have a ground type keep it; only the blank ones get a
                    // default.
                    if (corner.isSet && corner.groundType) continue;
                    GroundTypeHandle ground = context.defaultGroundType;
                    // The top ground is tried first, so on a flat map, where the highest and
                    // lowest corners are equal, it wins over the bottom ground.
                    if (context.topGroundType && corner.height == highest)
                        ground = context.topGroundType;
                    else if (context.bottomGroundType && corner.height == lowest)
                        ground = context.bottomGroundType;
                    map.SetCorner(px + i, py + j, ground, false);
                }
        }
    }
    for (const RoomInstance& instance : grid.rooms) {
        if (!instance.room || instance.room->data.innerCornerGroundTypes.empty()) continue;
        // The position is relative to the view, unlike px and py above, which include the view's
        // origin.
        view.StampInnerCorners(instance.room->data,
                               {static_cast<int32_t>(instance.x) * step, static_cast<int32_t>(instance.y) * step},
                               instance.orientation);
    }
    // A layout whose edges could not all be connected keeps its tiles but gets no fills.
    if (!fill || grid.connectFailed) return;

    // The placer keeps only a pointer to the callback, so the callback is declared first and
    // outlives it.
    RoomPlacedCallback callback(grid, view);
    FillContext placer;
    placer.view = &view;
    placer.tileSet = context.tileSet;
    placer.fillTiles = fill;
    placer.listeners.push_back(&callback);
    std::vector<NeighbourFill> hits;
    for (const FillEdgeHit& hit : context.fillEdgeHits) hits.push_back({hit.x, hit.y, hit.index});
    FillTileNeighbours(placer, hits);
    // Fills run column by column. The stable sort keeps requests for the same cell in the order
    // they were queued, so the earliest goes first and a later one is skipped if the cell then has
    // a tile.
    std::stable_sort(context.fillRequests.begin(), context.fillRequests.end(),
                     [](const FillRequest& a, const FillRequest& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    const CornerCheckScope unchecked(map, false);
    for (const FillRequest& request : context.fillRequests) {
        // The callback is shared by all requests and listens during the fill, so its flag has to
        // be set before the fill starts.
        callback.flag = request.flag;
        if (view.HasTile(request.x, request.y)) continue;
        GroundTypeHandle ground = request.ground;
        // A request without a ground of its own takes that of the corner at its cell, provided the
        // corner is set.
        if (!ground && map.Corner(view.x0 + request.x, view.y0 + request.y).isSet)
            ground = view.GetCorner(request.x, request.y);
        FillCellWithConstantHeight(placer, request.x, request.y, ground, request.level);
    }
}

}  // namespace Terrain::Generation::Dungeon
