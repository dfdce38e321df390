// Map completion around a view.
#include "terrain/outdoor/CompleteTileMap.h"

#include <algorithm>

#include "terrain/FillTiles.h"
#include "terrain/GenerationErrors.h"

namespace Terrain::Generation::Outdoor {

namespace {

using Utility::Point;

// A view-border corner as the band key needs it: the ground with flag4 grounds turned into null,
// and the height narrowed to 8 bits because the key stores int8_t heights.
struct SourceCorner {
    GroundTypeHandle ground;
    int8_t height = 0;
};

// The fill tile of a ground type with its orientation (8 read as 0).
struct FillTile {
    TileHandle tile;
    uint32_t orientation = 0;
    int32_t width = 1;
    int32_t height = 1;
};

// Works in two stages on one map. The Carry methods give every corner outside the view a ground
// and height, and the band methods then read those corners to choose tiles. Each band walks along
// one border, finds the outermost tile already placed there, and asks CrossingEdge whether an edge
// leaves it. If so, BandEntry draws one tile that is repeated outwards; otherwise equal grounds at
// both corners select a fill tile. The object holds references, so the view, tile set and fill
// tiles must outlive it.
class Completion {
public:
    Completion(TileMapView& view, const TileSet& tileSet, const FillTiles& fill)
        : view_(view), map_(*view.map), tileSet_(tileSet), fill_(fill), w_(map_.Width()), h_(map_.Height()),
          x0_(view.x0), y0_(view.y0), x1_(view.x1()), y1_(view.y1())
    {
    }

    // Handles only the corner columns x0_ to x1_. Corners already set beyond the border are kept:
    // the walk goes to the last set corner of the unbroken run and copies from there. With y1_ =
    // 10 and corners 11 and 12 set, row 12 is the source and copying starts at row 13.
    void CarryColumns()
    {
        for (int32_t x = x0_; x <= x1_; ++x) {
            int32_t y = y1_;
            while (y + 1 <= h_ && map_.Corner(x, y + 1).isSet) ++y;
            map_.SetCornerExtended(x, y, true);
            for (int32_t r = y1_ + 1; r <= h_; ++r) map_.SetCornerExtended(x, r, true);
            for (int32_t r = y + 1; r <= h_; ++r) CopyCorner({x, y}, {x, r});
            y = y0_;
            while (y - 1 >= 0 && map_.Corner(x, y - 1).isSet) --y;
            map_.SetCornerExtended(x, y, true);
            for (int32_t r = 0; r < y0_; ++r) map_.SetCornerExtended(x, r, true);
            for (int32_t r = 0; r < y; ++r) CopyCorner({x, y}, {x, r});
        }
    }

    // Covers all corner rows, including those above and below the view. There the source corners
    // in columns x0_ to x1_ hold values only because CarryColumns wrote them, so this must run
    // second; it also fills the four diagonal areas of the map.
    void CarryRows()
    {
        for (int32_t y = 0; y <= h_; ++y) {
            int32_t x = x0_;
            while (x - 1 >= 0 && map_.Corner(x - 1, y).isSet) --x;
            map_.SetCornerExtended(x, y, true);
            for (int32_t c = 0; c < x; ++c) CopyCorner({x, y}, {c, y});
            for (int32_t c = 0; c < x0_; ++c) map_.SetCornerExtended(c, y, true);
            x = x1_;
            while (x + 1 <= w_ && map_.Corner(x + 1, y).isSet) ++x;
            map_.SetCornerExtended(x, y, true);
            for (int32_t c = x1_ + 1; c <= w_; ++c) map_.SetCornerExtended(c, y, true);
            for (int32_t c = x + 1; c <= w_; ++c) CopyCorner({x, y}, {c, y});
        }
    }

    // Starts left of the view when tiles already stick out there, so u can be negative. Each step
    // moves by the width of what was handled: the edge size, the fill width, or one cell.
    void TopBand()
    {
        for (int32_t u = -RunLeft(y0_); u < view_.width;) {
            const int32_t column = x0_ + u;
            int32_t top = y0_;
            while (top - 1 >= 0 && HasTile(column, top - 1)) --top;
            // This is a cell, the topmost tiled one of the column's run, while the same
            // coordinates also name the corner at that cell's upper left.
            const Point source{column, top};
            int32_t p = column - map_.GetGroupOrigin(source.x, source.y).x;
            const EdgeTypeHandle edge = CrossingEdge(source, 0, p);
            if (edge) {
                const int32_t size = EdgeSize(edge);
                // One draw serves the whole band, so the same tile repeats up to the map edge.
                // BandEntry also sets base_, so it has to run before the Place calls that use it.
                const TileChoice entry = BandEntry(edge, source, 0, p, Corner(column, top), Corner(column + size, top));
                for (int32_t row = 0; row < top; row += size) Place(column, row, entry, base_);
                u += size;
                continue;
            }
            const GroundTypeHandle a = Normalised(column, top);
            // No edge crosses here, yet the grounds on the two sides of the cell differ, so no
            // single fill ground applies. The cell is passed over.
            if (a != Normalised(column + 1, top)) {
                ++u;
                continue;
            }
            const FillTile fill = FillFor(a);
            if (u + fill.width <= w_)
                for (int32_t row = 0; row < top; row += fill.height)
                    Place(column, row, {fill.tile, fill.orientation, 0}, map_.Corner(column, top).height);
            u += fill.width;
        }
    }

    // Mirrors TopBand with side 2. CrossingEdge turns p to count clockwise, and BandEntry needs
    // that turned value, not the left-to-right one.
    void BottomBand()
    {
        for (int32_t u = -RunLeft(y1_ - 1); u < view_.width;) {
            const int32_t column = x0_ + u;
            int32_t bottom = y1_ - 1;
            while (bottom + 1 < h_ && HasTile(column, bottom + 1)) ++bottom;
            const Point source{column, bottom};
            // Serves both as the corner row under the last tiled cell and as the first empty cell
            // row, since corner row n is the upper border of cell row n.
            const int32_t below = bottom + 1;
            int32_t p = column - map_.GetGroupOrigin(source.x, source.y).x;
            const EdgeTypeHandle edge = CrossingEdge(source, 2, p);
            if (edge) {
                const int32_t size = EdgeSize(edge);
                const TileChoice entry =
                    BandEntry(edge, source, 2, p, Corner(column, below), Corner(column + size, below));
                for (int32_t row = below; row + size <= h_; row += size) Place(column, row, entry, base_);
                u += size;
                continue;
            }
            const GroundTypeHandle a = Normalised(column, below);
            if (a != Normalised(column + 1, below)) {
                ++u;
                continue;
            }
            const FillTile fill = FillFor(a);
            if (u + fill.width <= w_)
                for (int32_t row = below; row + fill.height <= h_; row += fill.height)
                    Place(column, row, {fill.tile, 0, 0}, map_.Corner(column, below).height);
            u += fill.width;
        }
    }

    // Walks the full map height rather than just the view's rows. Rows above and below the view
    // start from the tiles TopBand and BottomBand placed, which carries those bands on sideways
    // into the map's corners.
    void LeftBand()
    {
        for (int32_t y = 0; y < h_;) {
            int32_t column = x0_;
            while (column - 1 >= 0 && HasTile(column - 1, y)) --column;
            const Point source{column, y};
            int32_t p = y - map_.GetGroupOrigin(source.x, source.y).y;
            const EdgeTypeHandle edge = CrossingEdge(source, 3, p);
            if (edge) {
                const int32_t size = EdgeSize(edge);
                const TileChoice entry = BandEntry(edge, source, 3, p, Corner(column, y), Corner(column, y + size));
                for (int32_t c = 0; c < column; c += size) Place(c, y, entry, base_);
                y += size;
                continue;
            }
            const GroundTypeHandle a = Normalised(column, y);
            if (a != Normalised(column, y + 1)) {
                ++y;
                continue;
            }
            const FillTile fill = FillFor(a);
            if (y + fill.height <= h_ && column != 0)
                for (int32_t c = 0; c < column; c += fill.width)
                    Place(c, y, {fill.tile, 0, 0}, map_.Corner(column, y).height);
            y += fill.height;
        }
    }

    // Mirrors LeftBand with side 1, again over the full height and after the top and bottom bands.
    void RightBand()
    {
        for (int32_t y = 0; y < h_;) {
            int32_t column = x1_ - 1;
            if (HasTile(x1_, y)) {
                column = x1_;
                while (column + 1 < w_ && HasTile(column + 1, y)) ++column;
            }
            const Point source{column, y};
            const int32_t first = column + 1;
            int32_t p = y - map_.GetGroupOrigin(source.x, source.y).y;
            const EdgeTypeHandle edge = CrossingEdge(source, 1, p);
            if (edge) {
                const int32_t size = EdgeSize(edge);
                const TileChoice entry = BandEntry(edge, source, 1, p, Corner(first, y), Corner(first, y + size));
                for (int32_t c = first; c < w_; c += size) Place(c, y, entry, base_);
                y += size;
                continue;
            }
            const GroundTypeHandle a = Normalised(first, y);
            if (a != Normalised(first, y + 1)) {
                ++y;
                continue;
            }
            const FillTile fill = FillFor(a);
            if (y + fill.height <= h_)
                for (int32_t c = first; c + fill.width <= w_; c += fill.width)
                    Place(c, y, {fill.tile, 0, 0}, map_.Corner(first, y).height);
            y += fill.height;
        }
    }

private:
    // An empty handle means the cell has no tile, which is how all bands find where the placed
    // tiles end.
    bool HasTile(int32_t x, int32_t y) const { return bool(map_.GetTile(x, y)); }

    // Consecutive tiled cells directly left of the view in a map row.
    int32_t RunLeft(int32_t row) const
    {
        // With x0_ = 5, cells 4 and 3 tiled and cell 2 empty, the result is 2, so the band begins
        // at u = -2, column 3. A view at x0_ = 0 gives 0.
        int32_t count = 0;
        while (x0_ - 1 - count >= 0 && HasTile(x0_ - 1 - count, row)) ++count;
        return count;
    }

    void CopyCorner(Point from, Point to)
    {
        const TileCorner& source = map_.Corner(from.x, from.y);
        // Ground and height are taken as local copies before either write, so both writes use the
        // source corner as it was.
        const GroundTypeHandle ground = source.groundType;
        const int16_t height = source.height;
        map_.SetCornerHeight(to.x, to.y, height);
        map_.SetCorner(to.x, to.y, ground, false);
    }

    // Grounds with flag4 count as no ground, so two different flag4 grounds compare equal in the
    // bands and select the fill entry for null.
    GroundTypeHandle Normalised(int32_t x, int32_t y) const
    {
        GroundTypeHandle ground = map_.GetCorner(x, y);
        if (ground && ground->data.flag4) return GroundTypeHandle();
        return ground;
    }

    SourceCorner Corner(int32_t x, int32_t y) const
    {
        return {Normalised(x, y), static_cast<int8_t>(map_.Corner(x, y).height)};
    }

    static int32_t EdgeSize(const EdgeTypeHandle& edge) { return static_cast<int32_t>(edge->data.size); }

    // p is in and out: for sides 2 and 3 it comes back turned. A wildcard edge is reported as
    // null, so the caller goes on to compare grounds instead.
    EdgeTypeHandle CrossingEdge(Point source, uint32_t side, int32_t& p) const
    {
        EdgeTypeHandle edge = EdgeAtSidePosition(map_, source, side, p);
        if (edge && edge->data.name == WildcardEdgeName) return EdgeTypeHandle();
        return edge;
    }

    // Builds the band key for the crossing edge, looks it up (flattening the corners of
    // grounds without the height link when the first try fails) and draws its entry;
    // base_ becomes the band's level.
    TileChoice BandEntry(const EdgeTypeHandle& edge, Point source, uint32_t side, int32_t p, SourceCorner first,
                         SourceCorner second)
    {
        const int32_t size = EdgeSize(edge);
        const SubTileRef& ref = map_.GetTile(source.x, source.y);
        // Edge offsets count thirds of a cell. Subtracting 3 * p makes the offset relative to the
        // band tile: offset 7 with p = 1 becomes 4.
        const int32_t offset =
            TileKey::GetFirstEdgeOffset(map_.GetOrientation(source.x, source.y), side, *ref.subTile->tile) - 3 * p;
        TileKey key;
        key.width = key.height = size;
        // Valid offsets on a side run from 0 to 3 * size - 1, so 3 * size marks a side without an
        // edge.
        for (uint32_t n = 0; n < 4; ++n) key.offsetA[n] = key.offsetB[n] = 3 * size;
        const uint32_t opposite = (side + 2) % 4;
        key.edges[side] = key.edges[opposite] = edge;
        key.offsetA[side] = offset;
        // Sides are measured clockwise, so a straight edge has mirrored offsets on opposite sides.
        // For size 2, offset 4 on one side is 1 on the other.
        key.offsetA[opposite] = 3 * size - offset - 1;
        // Along a vertical band (top, bottom) the first corner is the left one; along a
        // horizontal band the upper one.
        const bool vertical = side % 2 == 0;
        const uint32_t firstCorners[2] = {0, vertical ? 3u : 1u};
        const uint32_t secondCorners[2] = {vertical ? 1u : 3u, 2};
        // Key heights are relative to the lower corner. Heights 5 and 3 give base_ = 3 and key
        // heights 2 and 0, and the tile is then placed at level 3.
        base_ = std::min(first.height, second.height);
        for (uint32_t n : firstCorners) {
            key.groundTypes[n] = first.ground;
            key.cornerHeights[n] = static_cast<int8_t>(first.height - base_);
        }
        for (uint32_t n : secondCorners) {
            key.groundTypes[n] = second.ground;
            key.cornerHeights[n] = static_cast<int8_t>(second.height - base_);
        }
        const TileChoices* list = tileSet_.FindTiles(key, L"");
        if (!list || list->IsEmpty()) {
            // Corners with a null ground keep their height, and base_ stays as computed for the
            // first try.
            for (uint32_t n = 0; n < 4; ++n)
                if (key.groundTypes[n] && !key.groundTypes[n]->data.flag1) key.cornerHeights[n] = 0;
            list = tileSet_.FindTiles(key, L"");
        }
        if (!list || list->IsEmpty())
            throw CriticalTerrainGenerationError() << L"Could not find edge tile to expand map view";
        return list->PickRandom();
    }

    FillTile FillFor(const GroundTypeHandle& ground) const
    {
        const FillEntry& item = fill_.GetListFor(ground);
        FillTile out;
        out.tile = GetTileResource(item.path);
        out.orientation = item.orientation == Utility::kAnyOrientation ? 0 : item.orientation;
        // At least 1, because the band loops advance by these sizes and a zero would keep them
        // from ending.
        out.width = std::max(1, out.tile->data.Width());
        out.height = std::max(1, out.tile->data.Height());
        return out;
    }

    // A band tile at a map cell; the map skips the cells outside it.
    void Place(int32_t x, int32_t y, const TileChoice& entry, int32_t level)
    {
        if (!map_.ContainsCell(x, y)) return;
        map_.PlaceTileGroup(x, y, entry.tile, level, entry.orientation);
    }

    TileMapView& view_;
    TileMap& map_;
    const TileSet& tileSet_;
    const FillTiles& fill_;
    // w_ and h_ count cells, so corner indices run to w_ and h_ inclusive. x1_ and y1_ are the
    // view's far corner indices; its last cells are x1_ - 1 and y1_ - 1. Members initialise in
    // declaration order, so map_ must stay declared above these.
    const int32_t w_, h_, x0_, y0_, x1_, y1_;
    // Written by BandEntry and meaningful only for the crossing edge handled last.
    int32_t base_ = 0;
};

}  // namespace

EdgeTypeHandle EdgeAtSidePosition(const TileMap& map, Utility::Point cell, uint32_t side, int32_t& p)
{
    const SubTileRef& ref = map.GetTile(cell.x, cell.y);
    if (!ref) return EdgeTypeHandle();
    side &= 3;
    const TileKey key = MakeOrientedTileKey(ref.subTile->tile->key, map.GetOrientation(cell.x, cell.y));
    const EdgeTypeHandle& edge = key.edges[side];
    if (!edge) return EdgeTypeHandle();
    const int32_t size = static_cast<int32_t>(edge->data.size);
    // In a group 4 wide, p = 0 with an edge of size 1 becomes 3. p is changed even when no edge is
    // found in range afterwards, but is left alone on the earlier returns.
    if (side >= 2) {
        const Utility::Point group = map.GetTileGroupSize(cell.x, cell.y);
        p = (side == 2 ? group.x : group.y) - p - size;
    }
    // Tests whether the edge's cell lies in the window of size cells starting at p. Offset 7 is in
    // cell 2, so with size 2 it matches p = 1 and p = 2 but not p = 0.
    const auto inRange = [&](int32_t offset) { return offset / 3 >= p && offset / 3 < p + size; };
    if (edge->data.isVirtual) {
        if (inRange(key.offsetA[side])) return edge->data.innerSplitEdgeA;
        if (inRange(key.offsetB[side])) return edge->data.innerSplitEdgeB;
        return EdgeTypeHandle();
    }
    return inRange(key.offsetA[side]) ? edge : EdgeTypeHandle();
}

void CompleteTileMap(const MasterFile& master, TileMapView& view, const TileSet& tileSet)
{
    if (master.fillTiles.empty()) return;
    // This handle must stay alive for the whole function, since Completion keeps a reference to
    // its data.
    const FillTilesHandle fill = GetFillTilesResource(master.fillTiles);
    Completion completion(view, tileSet, fill->data);
    completion.CarryColumns();
    completion.CarryRows();
    // Lives until the function returns, so it spans the four band passes but not the corner
    // carrying above, which must come first.
    const Dungeon::CornerCheckScope unchecked(*view.map, false);
    completion.TopBand();
    completion.BottomBand();
    completion.LeftBand();
    completion.RightBand();
}

}  // namespace Terrain::Generation::Outdoor
