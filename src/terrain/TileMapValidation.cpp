// Tile map validation.
#include "terrain/TileMapValidation.h"

#include <vector>

#include "terrain/GenerationErrors.h"

namespace Terrain {

namespace {

// One placed tile, shared by the cells it covers.
struct PlacedTile {
    Utility::Point origin;
    // The key is already turned to the orientation in which the tile lies, so its width, height
    // and edges can be set against the map's cells directly.
    TileKey key;
};

// Where the features of one side lie: the neighbour cell of a feature at offset o, the
// facing side, and the row or column along the side that an offset of each tile names.
struct SideGeometry {
    uint32_t facing;
    Utility::Point (*neighbourCell)(const PlacedTile& t, int32_t o);
    int32_t (*ownPosition)(const PlacedTile& t, int32_t o);
    int32_t (*neighbourPosition)(const PlacedTile& n, int32_t o);
    // The span of the side: columns for sides 0 and 2, rows for 1 and 3.
    int32_t (*spanStart)(const PlacedTile& t);
    int32_t (*spanLength)(const PlacedTile& t);
};

// Indexed by side: 0 borders the row at y - 1, 1 the column past the width, 2 the row past the
// height, 3 the column at x - 1. Offsets count thirds of a cell, up the axis on sides 0 and 1 and
// down it on 2 and 3, so facing sides count in opposite directions. For a tile 4 wide at x 10,
// offset 5 names column 11 on side 0 and column 12 on side 2.
const SideGeometry Sides[4] = {
    {2, [](const PlacedTile& t, int32_t o) { return Utility::Point{t.origin.x + o / 3, t.origin.y - 1}; },
     [](const PlacedTile& t, int32_t o) { return t.origin.x + o / 3; },
     [](const PlacedTile& n, int32_t o) { return n.origin.x + n.key.width - o / 3 - 1; },
     [](const PlacedTile& t) { return t.origin.x; }, [](const PlacedTile& t) { return t.key.width; }},
    {3, [](const PlacedTile& t, int32_t o) { return Utility::Point{t.origin.x + t.key.width, t.origin.y + o / 3}; },
     [](const PlacedTile& t, int32_t o) { return t.origin.y + o / 3; },
     [](const PlacedTile& n, int32_t o) { return n.origin.y + n.key.height - o / 3 - 1; },
     [](const PlacedTile& t) { return t.origin.y; }, [](const PlacedTile& t) { return t.key.height; }},
    {0,
     [](const PlacedTile& t, int32_t o) {
         return Utility::Point{t.origin.x + t.key.width - o / 3 - 1, t.origin.y + t.key.height};
     },
     [](const PlacedTile& t, int32_t o) { return t.origin.x + t.key.width - o / 3 - 1; },
     [](const PlacedTile& n, int32_t o) { return n.origin.x + o / 3; }, [](const PlacedTile& t) { return t.origin.x; },
     [](const PlacedTile& t) { return t.key.width; }},
    {1,
     [](const PlacedTile& t, int32_t o) {
         return Utility::Point{t.origin.x - 1, t.origin.y + t.key.height - o / 3 - 1};
     },
     [](const PlacedTile& t, int32_t o) { return t.origin.y + t.key.height - o / 3 - 1; },
     [](const PlacedTile& n, int32_t o) { return n.origin.y + o / 3; }, [](const PlacedTile& t) { return t.origin.y; },
     [](const PlacedTile& t) { return t.key.height; }},
};

// Goes by the type's name, not by the identity of the handle. A null edge is no wildcard: it means
// a side without an edge type, which has rules of its own.
bool IsWildcard(const EdgeTypeHandle& edge)
{
    return edge && edge->data.name == WildcardEdgeName;
}

// The constructor flattens the map into one PlacedTile per placed tile, and Run then checks each
// tile that has its origin cell filled against its neighbours. Cells hold indices into the views,
// not pointers, because the vector still grows while the constructor scans.
class Validator {
public:
    // Cells() reads map_, so map_ must stay declared before cellViews_. A cell left at -1 holds no
    // tile.
    explicit Validator(const TileMap& map) : map_(map), cellViews_(Cells(), -1)
    {
        for (int32_t y = 0; y < map.Height(); ++y)
            for (int32_t x = 0; x < map.Width(); ++x) {
                const SubTileRef& ref = map.GetTile(x, y);
                if (!ref) continue;
                const Utility::Point origin = map.GetGroupOrigin(x, y);
                const int32_t shared = map.ContainsCell(origin.x, origin.y) ? cellViews_[Index(origin.x, origin.y)] : -1;
                // A cell joins the view of its group's origin once the scan has passed that
                // origin. If the origin lies off the map or has no view yet, the cell gets a view
                // of its own, so neighbours still find a tile there.
                if (shared >= 0 && !(origin.x == x && origin.y == y)) {
                    cellViews_[Index(x, y)] = shared;
                    continue;
                }
                views_.push_back({origin, MakeOrientedTileKey(ref.subTile->tile->key, map.GetOrientation(x, y))});
                cellViews_[Index(x, y)] = static_cast<int32_t>(views_.size() - 1);
                // Run starts only from these, so a tile covering several cells is checked once, in
                // row order of the origins.
                if (origin.x == x && origin.y == y) origins_.push_back(cellViews_[Index(x, y)]);
            }
    }

    void Run() const
    {
        for (const int32_t index : origins_) {
            const PlacedTile& t = views_[static_cast<size_t>(index)];
            // Sides on the map's border have no neighbour and are skipped. On a map 10 wide, a
            // tile 3 wide at x 7 ends at 10, which is not below 10, so its side 1 goes unchecked.
            const bool checks[4] = {t.origin.y != 0, t.origin.x + t.key.width < map_.Width(),
                                    t.origin.y + t.key.height < map_.Height(), t.origin.x != 0};
            // The message names the tile and not the side, so this order does not change what is
            // reported.
            for (const uint32_t side : {3u, 1u, 2u, 0u}) {
                if (checks[side] && !SidePasses(t, side))
                    throw Generation::CriticalTerrainGenerationError()
                        << L"Invalid TileMap: Mismatched edges at " << t.origin;
            }
        }
    }

private:
    size_t Cells() const { return static_cast<size_t>(map_.Width()) * static_cast<size_t>(map_.Height()); }
    size_t Index(int32_t x, int32_t y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(map_.Width()) + static_cast<size_t>(x);
    }
    // Null both for a cell off the map and for an empty one. The pointer goes into views_, which
    // no longer changes once the constructor is done.
    const PlacedTile* ViewAt(Utility::Point cell) const
    {
        if (!map_.ContainsCell(cell.x, cell.y)) return nullptr;
        const int32_t index = cellViews_[Index(cell.x, cell.y)];
        return index < 0 ? nullptr : &views_[static_cast<size_t>(index)];
    }

    bool SidePasses(const PlacedTile& t, uint32_t side) const
    {
        const SideGeometry& g = Sides[side];
        const EdgeTypeHandle& e = t.key.edges[side];
        if (!e) {
            const int32_t start = g.spanStart(t);
            const int32_t length = g.spanLength(t);
            for (int32_t step = 0; step < length; ++step) {
                // The facing cells along the side, one per third-triple.
                const PlacedTile* n = ViewAt(g.neighbourCell(t, 3 * step));
                // An empty cell cannot show a feature, so it is no obstacle to a side without an
                // edge type. FeaturePasses is stricter and fails on one.
                if (n == nullptr) continue;
                const EdgeTypeHandle& f = n->key.edges[g.facing];
                if (!f || IsWildcard(f) || f->data.wall) continue;
                for (const bool second : {false, true}) {
                    // The second offset counts only for virtual edge types; other types have just
                    // the one at offsetA.
                    if (second && !f->data.isVirtual) break;
                    const int32_t o = second ? n->key.offsetB[g.facing] : n->key.offsetA[g.facing];
                    const int32_t at = g.neighbourPosition(*n, o);
                    // A neighbour may reach past this side, and only a feature within the span
                    // meets it. With start 4 and length 2, a feature at 5 fails the side and one
                    // at 6 does not.
                    if (at >= start && at < start + length) return false;
                }
            }
            return true;
        }
        // A wildcard side accepts whatever faces it, an empty cell included.
        if (IsWildcard(e)) return true;
        if (!FeaturePasses(t, side, t.key.offsetA[side])) return false;
        return !e->data.isVirtual || FeaturePasses(t, side, t.key.offsetB[side]);
    }

    bool FeaturePasses(const PlacedTile& t, uint32_t side, int32_t o) const
    {
        const SideGeometry& g = Sides[side];
        const EdgeTypeHandle& e = t.key.edges[side];
        const PlacedTile* n = ViewAt(g.neighbourCell(t, o));
        if (n == nullptr) return false;
        const EdgeTypeHandle& f = n->key.edges[g.facing];
        // The same rule as in SidePasses, seen from the other tile: only a wall edge may face a
        // side without an edge type.
        if (!f) return e->data.wall != 0;
        if (IsWildcard(f)) return true;
        // Facing sides run in opposite directions, so third 0 of a cell meets third 2, and third 1
        // meets itself. Adding 3 before the second remainder keeps the result within 0 to 2 for a
        // negative offset too.
        const int32_t p = 2 - ((o % 3) + 3) % 3;
        const int32_t own = g.ownPosition(t, o);
        auto lines = [&](int32_t offset) {
            return g.neighbourPosition(*n, offset) == own && ((offset % 3) + 3) % 3 == p;
        };
        // Cell and third must both agree. For a tile at x 4, offset 3 on side 0 is column 5, third
        // 0; a neighbour 4 wide at x 3 meets it with offset 5 on side 2: column 3 + 4 - 1 - 1 = 5,
        // third 2.
        const bool aligned = lines(n->key.offsetA[g.facing]) || (f->data.isVirtual && lines(n->key.offsetB[g.facing]));
        return aligned && EdgeTypesConnect(e, f);
    }

    const TileMap& map_;
    std::vector<int32_t> cellViews_;
    std::vector<PlacedTile> views_;
    std::vector<int32_t> origins_;
};

}  // namespace

void ValidateTileMap(const TileMap& map)
{
    Validator(map).Run();
}

}  // namespace Terrain
