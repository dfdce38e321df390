// The outdoor height pass.
#include "terrain/outdoor/Heights.h"

#include <algorithm>
#include <climits>

#include "app/Wrap32.h"
#include "terrain/GenerationErrors.h"

namespace Terrain::Generation::Outdoor {

namespace {

// The tile group holding a view cell: its origin in view cells, its size and tile (null
// for an empty cell, a group of one).
struct Group {
    Utility::Point origin;
    Utility::Point size{1, 1};
    const Tile* tile = nullptr;
    uint32_t orientation = 0;
};

[[gnu::always_inline]] inline Group GroupAt(const TileMapView& view, Utility::Point cell)
{
    const TileMap& map = *view.map;
    const Utility::Point at = view.MapPosition(cell.x, cell.y);
    const SubTileRef& ref = map.GetTile(at.x, at.y);
    if (!ref) return {cell};
    const Utility::Point origin = map.GetGroupOrigin(at.x, at.y);
    return {{origin.x - view.x0, origin.y - view.y0}, map.GetTileGroupSize(at.x, at.y), ref.subTile->tile,
            map.GetOrientation(at.x, at.y)};
}

// The origin of the group holding a view cell (the cell itself when it is empty).
inline Utility::Point OriginAt(const TileMapView& view, Utility::Point cell)
{
    const TileMap& map = *view.map;
    const Utility::Point at = view.MapPosition(cell.x, cell.y);
    if (!map.GetTile(at.x, at.y)) return cell;
    const Utility::Point origin = map.GetGroupOrigin(at.x, at.y);
    return {origin.x - view.x0, origin.y - view.y0};
}

inline const TileCorner& CornerAt(const TileMapView& view, int32_t x, int32_t y)
{
    const Utility::Point at = view.MapPosition(x, y);
    return view.map->Corner(at.x, at.y);
}

// Whether the group's corner (relative to its origin) carries the height across; `onMap`
// is the map corner there.
inline bool IsHeightLinked(const Group& group, Utility::Point corner, const TileCorner& onMap)
{
    if (!group.tile) return IsUnsetOrFirstFlag(onMap.groundType);
    return IsUnsetOrFirstFlag(group.tile->GetOrientedCornerGroundType(group.orientation, corner));
}

inline bool IsHeightLinked(const TileMapView& view, const Group& group, Utility::Point corner)
{
    if (group.tile) return IsUnsetOrFirstFlag(group.tile->GetOrientedCornerGroundType(group.orientation, corner));
    return IsUnsetOrFirstFlag(CornerAt(view, group.origin.x + corner.x, group.origin.y + corner.y).groundType);
}

// Visits the levels that the done, height-linked corners of the group imply, corner by
// corner, repeats included. The order: for i = 0 .. w the corners (i, 0) and (i, h), then
// for j = 1 .. h - 1 the corners (0, j) and (w, j); an empty cell is a group of 1 x 1.
template <class Visit> void ForEachImpliedLevel(const HeightContext& context, const Group& g, Visit visit)
{
    const TileMapView& view = context.view;
    const auto consider = [&](Utility::Point corner, bool done) {
        if (!done) return;
        const TileCorner& onMap = CornerAt(view, g.origin.x + corner.x, g.origin.y + corner.y);
        if (!IsHeightLinked(g, corner, onMap)) return;
        const int32_t own = g.tile ? g.tile->GetCornerHeight(g.orientation, corner) : 0;
        visit(Utility::Wrap32(int64_t(onMap.height) - own));
    };
    if (!g.tile && context.Contains(g.origin.x, g.origin.y)) {
        // An empty cell of the view: its corners are in the view.
        const uint8_t* done = &context.cornerDone[context.CornerIndex(g.origin.x, g.origin.y)];
        const size_t below = size_t(context.stride);
        consider({0, 0}, done[0] != 0);
        consider({0, 1}, done[below] != 0);
        consider({1, 0}, done[1] != 0);
        consider({1, 1}, done[below + 1] != 0);
        return;
    }
    const int32_t w = g.size.x, h = g.size.y;
    const int32_t across = 2 * (w + 1), count = across + 2 * (h - 1);
    for (int32_t k = 0; k < count; ++k) {
        const Utility::Point corner = k < across ? Utility::Point{k / 2, (k & 1) ? h : 0}
                                                 : Utility::Point{(k & 1) ? w : 0, 1 + (k - across) / 2};
        consider(corner, context.IsCornerDone(g.origin.x + corner.x, g.origin.y + corner.y));
    }
}

// Marks the group's corners and cells that lie in the view done.
void MarkGroupDone(HeightContext& context, const Group& g)
{
    const TileMapView& view = context.view;
    const int32_t left = std::max(g.origin.x, 0), top = std::max(g.origin.y, 0);
    const int32_t right = std::min(g.origin.x + g.size.x, view.width);
    const int32_t bottom = std::min(g.origin.y + g.size.y, view.height);
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) context.cornerDone[context.CornerIndex(x, y)] = 1;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) context.cellDone[context.CellIndex(x, y)] = 1;
}

[[gnu::always_inline]] inline void SetLevel(HeightContext& context, const Group& g, int32_t level)
{
    TileMapView& view = context.view;
    if (level != 0) view.flag = true;
    const Utility::Point at = view.MapPosition(g.origin.x, g.origin.y);
    view.map->SetTileGroupHeight(at.x, at.y, level);
    if (!g.tile && context.Contains(g.origin.x, g.origin.y)) {
        // An empty cell of the view: its corners are in the view.
        uint8_t* done = &context.cornerDone[context.CornerIndex(g.origin.x, g.origin.y)];
        const size_t below = size_t(context.stride);
        done[0] = done[1] = done[below] = done[below + 1] = 1;
        context.cellDone[context.CellIndex(g.origin.x, g.origin.y)] = 1;
        return;
    }
    MarkGroupDone(context, g);
}

// At most this many neighbours: one per unit segment of the group's border.
inline size_t MostNeighbours(const Group& g)
{
    return 2 * size_t(g.size.x + g.size.y);
}

// Adds the origin to the `count` origins of `out`, which are in the order of their keys
// x x 65536 + y, unless one has its key already: the first found stays, as in an ordered
// set. Gives the new count.
inline size_t InsertOrigin(Utility::Point* out, size_t count, Utility::Point origin)
{
    const auto key = [](Utility::Point p) { return int64_t(p.x) * 65536 + p.y; };
    const int64_t k = key(origin);
    for (size_t i = 0; i < count; ++i)
        if (key(out[i]) == k) return count;
    size_t at = count;
    for (; at > 0 && key(out[at - 1]) > k; --at) out[at] = out[at - 1];
    out[at] = origin;
    return count + 1;
}

// LinkedNeighbours of a group with a tile: across each border segment that either of its
// corners links.
size_t TileGroupNeighbours(const TileMapView& view, const Group& g, Utility::Point* out)
{
    size_t count = 0;
    const int32_t ox = g.origin.x, oy = g.origin.y;
    const auto add = [&](int32_t x, int32_t y) { count = InsertOrigin(out, count, OriginAt(view, {x, y})); };
    const int32_t w = g.size.x, h = g.size.y;
    const auto linked = [&](Utility::Point a, Utility::Point b) {
        return IsHeightLinked(view, g, a) || IsHeightLinked(view, g, b);
    };
    if (ox >= 1)
        for (int32_t i = 0; i < h; ++i)
            if (linked({0, i}, {0, i + 1})) add(ox - 1, oy + i);
    if (ox + w < view.width)
        for (int32_t i = 0; i < h; ++i)
            if (linked({w, i}, {w, i + 1})) add(ox + w, oy + i);
    if (oy + h < view.height)
        for (int32_t t = 0; t < w; ++t)
            if (linked({t, h}, {t + 1, h})) add(ox + t, oy + h);
    if (oy >= 1)
        for (int32_t t = 0; t < w; ++t)
            if (linked({t, 0}, {t + 1, 0})) add(ox + t, oy - 1);
    return count;
}

// Writes the neighbour origins of the group, in the order of their keys and the first
// found of each key, to `out`, which has room for MostNeighbours; gives their count.
[[gnu::always_inline]] inline size_t LinkedNeighbours(const TileMapView& view, const Group& g, Utility::Point* out)
{
    if (g.tile) return TileGroupNeighbours(view, g, out);
    // Left, up, right, down, each unless the cell stands on that border of the view.
    const int32_t ox = g.origin.x, oy = g.origin.y;
    const Utility::Point left{ox - 1, oy}, up{ox, oy - 1}, right{ox + 1, oy}, down{ox, oy + 1};
    const bool hasLeft = ox > 0, hasUp = oy > 0, hasRight = ox + 1 < view.width, hasDown = oy + 1 < view.height;
    const Utility::Point leftOrigin = hasLeft ? OriginAt(view, left) : left;
    const Utility::Point upOrigin = hasUp ? OriginAt(view, up) : up;
    const Utility::Point rightOrigin = hasRight ? OriginAt(view, right) : right;
    const Utility::Point downOrigin = hasDown ? OriginAt(view, down) : down;
    size_t count = 0;
    if (leftOrigin == left && upOrigin == up && rightOrigin == right && downOrigin == down) {
        // Each its own origin (empty, or a tile of one cell): their keys are in the order
        // left, up, down, right, whatever the cell.
        if (hasLeft) out[count++] = left;
        if (hasUp) out[count++] = up;
        if (hasDown) out[count++] = down;
        if (hasRight) out[count++] = right;
        return count;
    }
    if (hasLeft) count = InsertOrigin(out, count, leftOrigin);
    if (hasUp) count = InsertOrigin(out, count, upOrigin);
    if (hasRight) count = InsertOrigin(out, count, rightOrigin);
    if (hasDown) count = InsertOrigin(out, count, downOrigin);
    return count;
}

// Visits, as map positions, the cells of a view row that hold a tile, stepping over the
// rest of each tile's width.
template <class Visit> void ForEachRowStart(const TileMapView& view, int32_t y, Visit visit)
{
    for (int32_t x = 0; x < view.width;) {
        const Utility::Point at = view.MapPosition(x, y);
        if (!view.HasTile(x, y)) {
            ++x;
            continue;
        }
        visit(at);
        x += std::max(1, view.map->GetTileGroupSize(at.x, at.y).x);
    }
}

}  // namespace

HeightContext::HeightContext(TileMapView& v)
    : stride(v.width + 1), view(v), cellsWide(v.width > 0 && v.height > 0 ? uint32_t(v.width) : 0),
      cellsHigh(v.width > 0 && v.height > 0 ? uint32_t(v.height) : 0),
      cornersWide(v.width >= 0 && v.height >= 0 ? uint32_t(v.width) + 1 : 0),
      cornersHigh(v.width >= 0 && v.height >= 0 ? uint32_t(v.height) + 1 : 0),
      cornerDone(size_t(v.width + 1) * size_t(v.height + 1), 0),
      cellDone(size_t(v.width) * size_t(v.height), 0)
{
    // Room for every cell once: later entries of a cell are rare.
    queue.reserve(cellDone.size());
}

std::vector<int32_t> CollectImpliedLevels(const HeightContext& context, Utility::Point cell)
{
    std::vector<int32_t> levels;
    ForEachImpliedLevel(context, GroupAt(context.view, cell), [&](int32_t level) {
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
    });
    return levels;
}

void SetGroupLevel(HeightContext& context, Utility::Point cell, int32_t level)
{
    SetLevel(context, GroupAt(context.view, cell), level);
}

void CollectLinkedNeighbours(const HeightContext& context, Utility::Point cell, std::vector<Utility::Point>& origins)
{
    const Group g = GroupAt(context.view, cell);
    origins.resize(MostNeighbours(g));
    origins.resize(LinkedNeighbours(context.view, g, origins.data()));
}

void FloodHeights(HeightContext& context, Utility::Point origin)
{
    // A first-in-first-out queue: `next` is its front. Cells may stand in it more than
    // once; the later entries are done by the time they come to the front.
    std::vector<Utility::Point>& queue = context.queue;
    queue.assign(1, origin);
    for (size_t next = 0; next < queue.size();) {
        const Utility::Point p = queue[next++];
        const Group g = GroupAt(context.view, p);
        // The first implied level, or 0; a second, different one is a mismatch.
        bool found = false;
        int32_t level = 0;
        ForEachImpliedLevel(context, g, [&](int32_t implied) {
            if (found && implied != level)
                throw CriticalTerrainGenerationError() << L"Mismatched heights found during height fix-ups at " << p;
            found = true;
            level = implied;
        });
        SetLevel(context, g, level);
        std::vector<Utility::Point>& neighbours = context.neighbours;
        if (neighbours.size() < MostNeighbours(g)) neighbours.resize(MostNeighbours(g));
        const size_t count = LinkedNeighbours(context.view, g, neighbours.data());
        for (size_t i = 0; i < count; ++i)
            if (!context.IsCellDone(neighbours[i].x, neighbours[i].y)) queue.push_back(neighbours[i]);
        while (next < queue.size() && context.IsCellDone(queue[next].x, queue[next].y)) ++next;
    }
}

void FillFreeCornerHeights(HeightContext& context)
{
    TileMapView& view = context.view;
    const int32_t w = view.width, h = view.height;
    for (;;) {
        std::vector<Utility::Point> set;
        for (int32_t y = 0; y <= h; ++y)
            for (int32_t x = 0; x <= w; ++x) {
                if (context.IsCornerDone(x, y)) continue;
                int32_t low = INT32_MAX, high = INT32_MIN;
                bool any = false;
                for (const Utility::Point n : {Utility::Point{x - 1, y}, Utility::Point{x, y - 1}, Utility::Point{x + 1, y},
                                               Utility::Point{x, y + 1}}) {
                    if (!context.IsCornerDone(n.x, n.y)) continue;
                    const int32_t height = CornerAt(view, n.x, n.y).height;
                    low = std::min(low, height);
                    high = std::max(high, height);
                    any = true;
                }
                if (!any) continue;
                const int32_t height = high - (high - low) / 2;
                if (height != 0) view.flag = true;
                const Utility::Point at = view.MapPosition(x, y);
                view.map->SetCornerHeight(at.x, at.y, height);
                set.push_back({x, y});
            }
        if (set.empty()) return;
        for (const Utility::Point& corner : set) context.MarkCornerDone(corner.x, corner.y);
    }
}

void PlaceOutdoorHeights(HeightContext& context)
{
    TileMapView& view = context.view;
    TileMap& map = *view.map;
    for (int32_t y = 0; y < view.height; ++y)
        ForEachRowStart(view, y, [&](Utility::Point at) {
            const Utility::Point origin = map.GetGroupOrigin(at.x, at.y);
            const Utility::Point cell{origin.x - view.x0, origin.y - view.y0};
            if (!context.IsCellDone(cell.x, cell.y)) FloodHeights(context, cell);
        });
    if (!view.flag) return;
    int32_t lowest = INT32_MAX;
    for (int32_t y = 0; y < view.height; ++y)
        for (int32_t x = 0; x < view.width; ++x) {
            const Utility::Point at = view.MapPosition(x, y);
            if (view.HasTile(x, y)) lowest = std::min(lowest, map.GetHeightLevel(at.x, at.y));
        }
    // Without a tile there is nothing to stand on level 0: the corners keep their heights.
    if (lowest == INT32_MAX) lowest = 0;
    context.minimumLevel = lowest;
    for (int32_t y = 0; y <= view.height; ++y)
        for (int32_t x = 0; x <= view.width; ++x) {
            const Utility::Point at = view.MapPosition(x, y);
            const int32_t height = map.Corner(at.x, at.y).height;
            if (height != lowest) view.flag = true;
            map.SetCornerHeight(at.x, at.y, Utility::Wrap32(int64_t(height) - lowest));
        }
    for (int32_t y = 0; y < view.height; ++y)
        ForEachRowStart(view, y, [&](Utility::Point at) {
            if (map.GetGroupOrigin(at.x, at.y) != at) return;
            const int32_t level = map.GetHeightLevel(at.x, at.y);
            if (level != lowest) view.flag = true;
            map.SetTileGroupHeight(at.x, at.y, Utility::Wrap32(int64_t(level) - lowest));
        });
    FillFreeCornerHeights(context);
}

}  // namespace Terrain::Generation::Outdoor
