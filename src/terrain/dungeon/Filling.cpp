// The fill procedures.
#include "terrain/dungeon/Filling.h"

#include <algorithm>
#include <utility>

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/NodeSides.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Covers empty map cells with randomly picked fill tiles or small rooms, giving an ordinary pick
// eight tries before a fallback, an error or an empty cell. One path grows outwards from placed
// tiles that carry an edge type, another sweeps a view for cells whose corner has a ground type
// but no tile. Both test the footprint first, then place a single tile or hand over to
// PlaceFillRoom, which covers the room's plain cells with fill tiles again and takes the rest from
// the tile set. FillContext carries the view, tile lists and listeners; x and y are relative to
// the view, while direct calls on the map add its origin.
constexpr uint32_t FillTries = 8;

// Orientation a, then b.
constexpr uint32_t Composition[8][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 0, 7, 4, 5, 6}, {2, 3, 0, 1, 6, 7, 4, 5}, {3, 0, 1, 2, 5, 6, 7, 4},
    {4, 5, 6, 7, 0, 1, 2, 3}, {5, 6, 7, 4, 3, 0, 1, 2}, {6, 7, 4, 5, 2, 3, 0, 1}, {7, 4, 5, 6, 1, 2, 3, 0},
};

Utility::Point MapPosition(const TileMapView& view, int32_t x, int32_t y)
{
    return view.MapPosition(x, y);
}

const FillTiles& Fill(const FillContext& context)
{
    // Callers that cannot work without fill tiles come through here and get an error, whereas
    // PlaceFillRoom tests the handle itself and falls back to the tile set.
    if (!context.fillTiles) throw CriticalTerrainGenerationError() << L"No fill tiles for this area";
    return context.fillTiles->data;
}

bool HasSideEdge(const TileKey& key)
{
    return std::any_of(std::begin(key.edges), std::end(key.edges), [](const EdgeTypeHandle& e) { return bool(e); });
}

Utility::Point SizeUnder(const Tile& tile, uint32_t orientation)
{
    // Odd orientations swap width and height, even ones keep them: a 2x3 tile covers 3x2 cells
    // under orientation 1 and 2x3 under orientation 2 or 4.
    return (orientation & 1) ? Utility::Point{tile.Height(), tile.Width()} : Utility::Point{tile.Width(), tile.Height()};
}

// A plain room cell has no name, no edge types and one ground type at its four corners.
bool IsPlainCell(const RoomTile& cell)
{
    // A set name or side edge means the cell needs a specific tile from the tile set, so a generic
    // fill tile must not replace it.
    if (!cell.name.empty() || HasSideEdge(cell)) return false;
    for (uint32_t n = 1; n < 4; ++n)
        if (cell.groundTypes[n] != cell.groundTypes[0]) return false;
    return true;
}

TileHandle LoadTileOf(const FillEntry& entry)
{
    // An entry that names a room gives an empty handle. FillPlainRoomCell then treats it as a tile
    // that does not fit, so rooms are not nested inside a fill room.
    return IsTilePath(entry.path) ? GetTileResource(entry.path) : TileHandle();
}

// Gives every corner of a fill tile placed in a room the cell's ground type, leaving
// corners that already hold another.
void ClaimCorners(TileMap& map, Utility::Point at, Utility::Point size, const GroundTypeHandle& ground)
{
    // Both bounds are inclusive because corners outnumber cells by one in each direction: a 2x1
    // tile touches 3x2 = 6 corners.
    for (int32_t k = 0; k <= size.x; ++k) {
        for (int32_t l = 0; l <= size.y; ++l) {
            const TileCorner& corner = map.Corner(at.x + k, at.y + l);
            if (corner.isSet && GroundTypesConflict(corner.groundType, ground)) continue;
            map.SetCorner(at.x + k, at.y + l, ground, false);
        }
    }
}

// Tries to cover the plain room cell (i, j) with a fill tile of its ground type. Gives
// the rows the accepted tile covers beyond j, or -1 when the tries run out.
int32_t FillPlainRoomCell(FillContext& context, const Room& room, int32_t i, int32_t j, Utility::Point at,
                          uint32_t ro, int32_t level)
{
    // Two frames are in play: z orients the tile within the unrotated room, while f adds the
    // room's own orientation and is what the map sees. The room area is therefore tested with z
    // and the map with f. The caller must already have checked that context.fillTiles is set,
    // since it is read here directly.
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    const FillTiles& fill = context.fillTiles->data;
    const RoomTile& cell = room.tiles[size_t(i) + size_t(room.Width()) * size_t(j)];
    const GroundTypeHandle& ground = cell.groundTypes[0];
    const WeightedFillList& list = fill.GetEntriesFor(ground);
    for (uint32_t attempt = 0; attempt < FillTries; ++attempt) {
        const FillEntry& item = list.PickRandom();
        // An empty pick ends the search at once instead of using up a try; the -1 sends
        // PlaceFillRoom on to the tile set lookup for this cell.
        if (item.path.empty()) return -1;
        TileHandle tile = LoadTileOf(item);
        uint32_t z = item.orientation == Utility::kAnyOrientation ? Utility::RandomBelow(8) : item.orientation;
        // The order of arguments matters, since composition is not commutative: z = 1 with ro = 4
        // gives 7, while 4 followed by 1 gives 5.
        uint32_t f = ComposeOrientations(z, ro);
        Utility::Point size = tile ? SizeUnder(tile->data, z) : Utility::Point{1, 1};
        Utility::Point q = SideCornerOffset(ro, size.x, size.y);
        auto fits = [&](const TileHandle& t, bool mapTest) {
            if (!t || !FillTileFitsRoomArea(room, i, j, t->data, z)) return false;
            return !mapTest || map.CanPlaceTileGroup(view.x0 + at.x + q.x, view.y0 + at.y + q.y, t, f);
        };
        bool accepted = fits(tile, true);
        // A freely orientable tile gets a second chance a quarter turn further. Composing with 1
        // flips the parity of z, so a 2x1 footprint becomes 1x2; f and the offset q depend on z
        // and the size and have to be worked out again.
        if (!accepted && item.orientation == Utility::kAnyOrientation) {
            z = ComposeOrientations(z, 1);
            f = ComposeOrientations(z, ro);
            q = SideCornerOffset(ro, size.y, size.x);
            accepted = fits(tile, true);
        }
        if (!accepted) {
            const FillEntry& fallback = fill.GetListFor(ground);
            // Only the last try brings in the ground type's default tile. It is checked against
            // the room area alone, without the map test that the random picks must pass.
            if (attempt + 1 == FillTries) {
                const TileHandle defaultTile = GetTileResource(fallback.path);
                q = SideCornerOffset(ro, defaultTile->data.Width(), defaultTile->data.Height());
                if (fits(defaultTile, false)) {
                    tile = defaultTile;
                    accepted = true;
                }
            }
        }
        if (!accepted) continue;
        const Utility::Point target{at.x + q.x, at.y + q.y};
        view.PlaceTile(f, target.x, target.y, tile, level + cell.baseHeight);
        // Corners are claimed in map space, hence the size under f; the returned row count below
        // is in room space, hence the size under z.
        ClaimCorners(map, MapPosition(view, target.x, target.y), SizeUnder(tile->data, f), ground);
        // The caller adds this to its row index before the loop's own increment: a tile three rows
        // deep returns 2, so the column continues three rows further on.
        return SizeUnder(tile->data, z).y - 1;
    }
    return -1;
}

}  // namespace

uint32_t ComposeOrientations(uint32_t a, uint32_t b)
{
    // An undetermined first orientation stays undetermined whatever follows it, while an
    // undetermined second one leaves the first unchanged.
    if (a >= 8) return Utility::kAnyOrientation;
    if (b >= 8) return a;
    return Composition[a][b];
}

uint32_t ChooseFillOrientation(uint32_t orientation, int32_t& w, int32_t& h, uint32_t side)
{
    // With a free orientation, the longer dimension is laid along the side being filled: sides 0
    // and 2 want a wide footprint, sides 1 and 3 a tall one. For side 0, w = 1 and h = 3 become 3
    // and 1 with a random odd orientation; for side 1 they stay, with a random even one. Squares
    // take any of the eight. On return w and h hold the footprint under the chosen orientation,
    // which callers rely on for anchoring and fit tests.
    if (orientation == Utility::kAnyOrientation) {
        if (w == h) return Utility::RandomBelow(8);
        if ((w < h) == ((side & 1) != 0)) return 2 * Utility::RandomBelow(4);
        std::swap(w, h);
        return 2 * Utility::RandomBelow(4) + 1;
    }
    if (orientation & 1) std::swap(w, h);
    return orientation;
}

void FillTileNeighbours(FillContext& context, const std::vector<NeighbourFill>& list)
{
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    const CornerCheckScope scope(map, false);
    // Indexed by side number, in the same order as the key's edges: towards smaller y, larger x,
    // larger y, smaller x.
    static constexpr Utility::Point Beyond[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (const NeighbourFill& entry : list) {
        const Utility::Point cellAt = MapPosition(view, entry.x, entry.y);
        const SubTileRef& held = map.GetTile(cellAt.x, cellAt.y);
        if (!held || !held.tile) continue;
        const FillTiles& fill = Fill(context);
        if (entry.edgeRule >= fill.edgeRules.size())
            throw CriticalTerrainGenerationError() << L"No edge rule " << entry.edgeRule << L" in the fill tiles";
        const EdgeRule& rule = fill.edgeRules[entry.edgeRule];
        const TileKey& stored = held.tile->data.key;
        // Only a tile with exactly two sides of the rule's edge type is extended. The count can
        // use the stored key because turning a tile does not change how many such sides it has;
        // the tests per side below need the oriented key.
        if (std::count(std::begin(stored.edges), std::end(stored.edges), rule.edgeType) != 2) continue;
        const TileKey key = MakeOrientedTileKey(stored, map.GetOrientation(cellAt.x, cellAt.y));
        const Utility::Point size = map.GetTileGroupSize(cellAt.x, cellAt.y);
        const int32_t level = map.GetHeightLevel(cellAt.x, cellAt.y);
        GroundTypeHandle sideGround;
        if (rule.edgeType) sideGround = rule.sideKind == 0 ? rule.edgeType->data.groundTypeA : rule.edgeType->data.groundTypeB;
        for (uint32_t i = 0; i < 4; ++i) {
            if (key.edges[i]) continue;
            const Utility::Point step = Beyond[i];
            // A positive step has to clear the whole tile group, a negative one just leaves its
            // first cell. For a 2x1 tile at (4, 5), side 1 leads to (6, 5) and side 3 to (3, 5).
            const int32_t nx = entry.x + (step.x > 0 ? size.x : step.x);
            const int32_t ny = entry.y + (step.y > 0 ? size.y : step.y);
            // Kinds 0 and 1 fill only beside sides whose two corners both have the matching ground
            // of the edge type, and only within the view. Kind 2 skips both tests, so its cells
            // may lie outside the view and are bounded by the map check in FillNeighbourCell.
            // Higher kinds are ignored.
            if (rule.sideKind != 2) {
                if (rule.sideKind > 1) continue;
                if (key.groundTypes[i] != sideGround || key.groundTypes[(i + 1) % 4] != sideGround) continue;
                if (nx < 0 || ny < 0 || nx >= view.width || ny >= view.height) continue;
            }
            FillNeighbourCell(context, nx, ny, key.groundTypes[i], rule, key.cornerHeights[i] + level, i, rule.sideKind);
        }
    }
}

void FillNeighbourCell(FillContext& context, int32_t x, int32_t y, const GroundTypeHandle& ground, const EdgeRule& rule,
                       int32_t height, uint32_t side, uint32_t kind)
{
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    const Utility::Point cellAt = MapPosition(view, x, y);
    // Cells off the map or already holding a tile are left alone without an error, so a neighbour
    // filled earlier in the list is not replaced.
    if (!map.ContainsCell(cellAt.x, cellAt.y) || map.GetTile(cellAt.x, cellAt.y)) return;
    const FillTiles& fill = Fill(context);
    for (uint32_t attempt = 0; attempt < FillTries; ++attempt) {
        const FillEntry& item = fill.PickEdgeEntry(kind, rule.edgeType);
        // An empty pick raises an error, unlike picks that merely do not fit: after eight of those
        // the method returns quietly and the cell stays empty.
        if (item.path.empty()) {
            throw CriticalTerrainGenerationError()
                << L"No fill tiles/rooms found for edge type " << (rule.edgeType ? rule.edgeType->data.name : L"");
        }
        // The footprint must contain (x, y) and extend away from the source tile. On side 0 it
        // grows towards smaller y: with y = 4 and h = 3 it starts at 2 and covers rows 2 to 4.
        // Side 3 does the same in x.
        auto anchor = [&](int32_t w, int32_t h) {
            if (side == 0) return Utility::Point{x, y + 1 - h};
            if (side == 3) return Utility::Point{x + 1 - w, y};
            return Utility::Point{x, y};
        };
        if (IsTilePath(item.path)) {
            const TileHandle tile = GetTileResource(item.path);
            int32_t w = tile->data.Width();
            int32_t h = tile->data.Height();
            const uint32_t o = ChooseFillOrientation(item.orientation, w, h, side);
            const Utility::Point at = anchor(w, h);
            if (map.CanPlaceTileGroup(view.x0 + at.x, view.y0 + at.y, tile, o)) {
                view.PlaceTile(o, at.x, at.y, tile, height);
                return;
            }
            continue;
        }
        const RoomHandle room = GetRoomResource(item.path);
        // A fill room must have no edge types on its sides, since nothing here would connect them
        // to the surroundings.
        if (HasSideEdge(room->data.key))
            throw CriticalTerrainGenerationError() << L"Bad room used to fill: " << item.path;
        int32_t w = room->data.Width();
        int32_t h = room->data.Height();
        const uint32_t o = ChooseFillOrientation(item.orientation, w, h, side);
        const Utility::Point at = anchor(w, h);
        if (view.IsAreaFree(w, at.x, at.y, h)) {
            PlaceFillRoom(context, at.x, at.y, room, o, height, ground);
            return;
        }
    }
}

int32_t FillCellByGroundType(FillContext& context, int32_t x, int32_t y, const GroundTypeHandle& ground,
                             const HeightProvider& height)
{
    // The result is the number of rows to skip, not a success flag; failure to place even the
    // default tile is an exception. The height provider is called only once a footprint has passed
    // its test, because the height may depend on the size.
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    const FillTiles& fill = Fill(context);
    const FillEntry& fallback = fill.GetListFor(ground);
    const uint32_t fallbackOrientation = fallback.orientation == Utility::kAnyOrientation ? 0 : fallback.orientation;
    const WeightedFillList& list = fill.GetEntriesFor(ground);
    for (uint32_t attempt = 0; attempt < FillTries; ++attempt) {
        const FillEntry& item = list.PickRandom();
        const uint32_t o = item.orientation == Utility::kAnyOrientation ? Utility::RandomBelow(8) : item.orientation;
        // An empty pick uses up one try here, and the default tile remains as a last resort.
        if (item.path.empty()) continue;
        if (IsTilePath(item.path)) {
            const TileHandle tile = GetTileResource(item.path);
            const Utility::Point size = SizeUnder(tile->data, o);
            if (map.CanPlaceTileGroup(view.x0 + x, view.y0 + y, tile, o)) {
                view.PlaceTile(o, x, y, tile, height(x, y, size.x, size.y));
                return size.y - 1;
            }
            continue;
        }
        const RoomHandle room = GetRoomResource(item.path);
        const TileKey& key = room->data.key;
        for (uint32_t n = 0; n < 4; ++n) {
            // A room's outer sides must be open or carry the wildcard edge, and its set corner
            // grounds must agree with the ground being filled. A violation is treated as bad data
            // and throws rather than moving on to another pick.
            if ((key.edges[n] && key.edges[n]->data.name != WildcardEdgeName) ||
                (key.groundTypes[n] && GroundTypesConflict(key.groundTypes[n], ground)))
                throw CriticalTerrainGenerationError() << L"Bad room used to fill";
        }
        const bool odd = (o & 1) != 0;
        const int32_t w = odd ? room->data.Height() : room->data.Width();
        const int32_t h = odd ? room->data.Width() : room->data.Height();
        if (view.IsAreaFree(w, x, y, h)) {
            PlaceFillRoom(context, x, y, room, o, height(x, y, w, h), ground);
            return h - 1;
        }
    }
    const TileHandle defaultTile = GetTileResource(fallback.path);
    if (map.CanPlaceTileGroup(view.x0 + x, view.y0 + y, defaultTile, fallbackOrientation)) {
        view.PlaceTile(0, x, y, defaultTile, height(x, y, 1, 1));
        return 1;
    }
    throw CriticalTerrainGenerationError() << L"Tried to fill with default fill tile but failed. "
                                           << MapPosition(view, x, y);
}

int32_t FillCellWithConstantHeight(FillContext& context, int32_t x, int32_t y, const GroundTypeHandle& ground,
                                   int32_t height)
{
    return FillCellByGroundType(context, x, y, ground, [height](int32_t, int32_t, int32_t, int32_t) { return height; });
}

int32_t CornerMidpointHeight(const TileMapView& view, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const TileMap& map = *view.map;
    const int32_t heights[4] = {
        map.Corner(view.x0 + x, view.y0 + y).height,
        map.Corner(view.x0 + x + w, view.y0 + y).height,
        map.Corner(view.x0 + x, view.y0 + y + h).height,
        map.Corner(view.x0 + x + w, view.y0 + y + h).height,
    };
    const int32_t lo = *std::min_element(std::begin(heights), std::end(heights));
    const int32_t hi = *std::max_element(std::begin(heights), std::end(heights));
    // Halves the spread and subtracts it from the top, so an odd spread rounds towards the higher
    // corner: heights 0 and 3 give 3 - 1 = 2.
    return hi - (hi - lo) / 2;
}

void FillRemainingCells(FillContext& context)
{
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    // The corner check is off during the sweep and is switched on at the end, whatever its state
    // was before the call.
    map.cornerCheck = false;
    const HeightProvider midpoint = [&view](int32_t x, int32_t y, int32_t w, int32_t h) {
        return CornerMidpointHeight(view, x, y, w, h);
    };
    for (int32_t x = 0; x < view.width; ++x) {
        for (int32_t y = 0; y < view.height;) {
            const Utility::Point at = MapPosition(view, x, y);
            // The ground comes from the cell's first corner alone; a cell where that corner is
            // unset stays empty. The loop has no increment of its own: a one-row tile returns 0,
            // so the same cell is visited again, found occupied, and passed by the else branch.
            if (!map.GetTile(at.x, at.y) && map.Corner(at.x, at.y).isSet)
                y += FillCellByGroundType(context, x, y, view.GetCorner(x, y), midpoint);
            else
                ++y;
        }
    }
    map.cornerCheck = true;
}

void PlaceFillRoom(FillContext& context, int32_t x, int32_t y, const RoomHandle& room, uint32_t orientation,
                   int32_t level, const GroundTypeHandle& ground)
{
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    const Room& r = room->data;
    // Masking keeps the value within 0..7, the range the composition table accepts.
    const uint32_t ro = orientation & 7;
    const int32_t width = r.Width();
    const int32_t height = r.Height();
    for (int32_t i = 0; i < width; ++i) {
        for (int32_t j = 0; j < height; ++j) {
            const RoomTile& cell = r.tiles[size_t(i) + size_t(width) * size_t(j)];
            if (cell.flagN || cell.flagO) continue;
            const Utility::Point p = Utility::OrientPoint({i, j}, ro, width, height);
            // The offset depends on the cell's own size, so a room cell spanning several map cells
            // is still anchored at the right corner once the room is turned.
            const Utility::Point u = SideCornerOffset(ro, cell.width, cell.height);
            const Utility::Point at{x + p.x, y + p.y};
            const Utility::Point target = MapPosition(view, at.x + u.x, at.y + u.y);
            if (context.fillTiles && IsPlainCell(cell)) {
                // This also skips plain cells that a wider fill tile already covered from an
                // earlier column; rows within the same column are skipped through the returned
                // count.
                if (map.GetTile(target.x, target.y)) continue;
                const int32_t covered = FillPlainRoomCell(context, r, i, j, at, ro, level);
                if (covered >= 0) {
                    j += covered;
                    continue;
                }
            }
            // Cells that are not plain, and plain ones no fill tile could cover, are looked up by
            // their key turned with the room. The choice's orientation is therefore used as it is,
            // without composing ro again.
            const TileKey key = MakeOrientedTileKey(cell, ro);
            const TileChoices* choices = context.tileSet ? context.tileSet->FindTiles(key, cell.name) : nullptr;
            // The lookup comes before the occupancy test, so a missing tile is an error even where
            // the map cell is already taken.
            if (choices == nullptr) {
                throw CriticalTerrainGenerationError() << L"Could not find matching fill tile at "
                                                       << MapPosition(view, at.x, at.y);
            }
            if (map.GetTile(target.x, target.y)) continue;
            const TileChoice& choice = choices->PickRandom();
            view.PlaceTile(choice.orientation, at.x + u.x, at.y + u.y, choice.tile, level + cell.baseHeight);
        }
    }
    {
        const CornerCheckScope scope(map, true);
        // Inner corners are stamped first because the loop below gives the fallback ground only to
        // corners still unset; the reverse order would leave no gaps to tell apart.
        if (!r.innerCornerGroundTypes.empty()) view.StampInnerCorners(r, {x, y}, ro);
        const bool odd = (ro & 1) != 0;
        const int32_t placedW = odd ? height : width;
        const int32_t placedH = odd ? width : height;
        for (int32_t k = 0; k <= placedW; ++k)
            for (int32_t l = 0; l <= placedH; ++l)
                if (!view.GetCorner(x + k, y + l)) map.SetCorner(view.x0 + x + k, view.y0 + y + l, ground, false);
    }
    // Listeners are told last, when the room's tiles and corners are in place.
    for (RoomPlacementListener* listener : context.listeners) listener->RoomPlaced(room, {x, y}, ro, level);
}

bool FillTileFitsRoomArea(const Room& room, int32_t i, int32_t j, const Tile& tile, uint32_t z)
{
    const Utility::Point size = SizeUnder(tile, z);
    // The sums are widened to 64 bits so that a large index cannot wrap past the bounds test. In a
    // room four cells wide, a two-cell tile at i = 3 reaches 5 and is refused.
    if (i < 0 || j < 0 || int64_t(i) + size.x > room.Width() || int64_t(j) + size.y > room.Height()) return false;
    const auto at = [&room](int32_t a, int32_t b) -> const RoomTile& {
        return room.tiles[size_t(a) + size_t(room.Width()) * size_t(b)];
    };
    // The starting cell sets the height the other cells must share, since one tile is placed at a
    // single level. Cells with flagN set are exempt from the ground, plainness and height tests
    // but still have to lie inside the room.
    const int32_t base = at(i, j).baseHeight;
    const GroundTypeHandle tileGround = tile.GetCornerGroundType(0, 0);
    for (int32_t a = i; a < i + size.x; ++a) {
        for (int32_t b = j; b < j + size.y; ++b) {
            const RoomTile& cell = at(a, b);
            if (cell.flagN) continue;
            if (!IsPlainCell(cell) || GroundTypesConflict(cell.groundTypes[0], tileGround) || cell.baseHeight != base)
                return false;
        }
    }
    return true;
}

}  // namespace Terrain::Generation::Dungeon
