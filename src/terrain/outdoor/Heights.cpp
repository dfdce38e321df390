// The outdoor height pass.
#include "terrain/outdoor/Heights.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <map>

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

Group GroupAt(const TileMapView& view, Utility::Point cell)
{
    const TileMap& map = *view.map;
    const Utility::Point at = view.MapPosition(cell.x, cell.y);
    const SubTileRef& ref = map.GetTile(at.x, at.y);
    if (!ref) return {cell};
    const Utility::Point origin = map.GetGroupOrigin(at.x, at.y);
    return {{origin.x - view.x0, origin.y - view.y0}, map.GetTileGroupSize(at.x, at.y), ref.subTile->tile,
            map.GetOrientation(at.x, at.y)};
}

const TileCorner& CornerAt(const TileMapView& view, int32_t x, int32_t y)
{
    const Utility::Point at = view.MapPosition(x, y);
    return view.map->Corner(at.x, at.y);
}

// Whether the group's corner (relative to its origin) carries the height across.
bool IsHeightLinked(const TileMapView& view, const Group& group, Utility::Point corner)
{
    if (!group.tile)
        return IsUnsetOrFirstFlag(view.GetCorner(group.origin.x + corner.x, group.origin.y + corner.y));
    return IsUnsetOrFirstFlag(group.tile->GetOrientedCornerGroundType(group.orientation, corner));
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
    : stride(v.width + 1), view(v), cornerDone(size_t(v.width + 1) * size_t(v.height + 1), false),
      cellDone(size_t(v.width) * size_t(v.height), false)
{
}

bool HeightContext::IsCornerDone(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x > view.width || y > view.height) return false;
    return cornerDone[size_t(y) * size_t(stride) + size_t(x)];
}

bool HeightContext::IsCellDone(int32_t x, int32_t y) const
{
    return !view.Contains(x, y) || cellDone[size_t(y) * size_t(view.width) + size_t(x)];
}

void HeightContext::MarkCornerDone(int32_t x, int32_t y)
{
    if (x >= 0 && y >= 0 && x <= view.width && y <= view.height) cornerDone[size_t(y) * size_t(stride) + size_t(x)] = true;
}

void HeightContext::MarkCellDone(int32_t x, int32_t y)
{
    if (view.Contains(x, y)) cellDone[size_t(y) * size_t(view.width) + size_t(x)] = true;
}

std::vector<int32_t> CollectImpliedLevels(const HeightContext& context, Utility::Point cell)
{
    const TileMapView& view = context.view;
    const Group g = GroupAt(view, cell);
    std::vector<int32_t> levels;
    const auto consider = [&](Utility::Point corner) {
        const int32_t x = g.origin.x + corner.x, y = g.origin.y + corner.y;
        if (!context.IsCornerDone(x, y) || !IsHeightLinked(view, g, corner)) return;
        const int32_t own = g.tile ? g.tile->GetCornerHeight(g.orientation, corner) : 0;
        const int32_t level = Utility::Wrap32(int64_t(CornerAt(view, x, y).height) - own);
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
    };
    if (!g.tile) {
        for (const Utility::Point corner : {Utility::Point{0, 0}, Utility::Point{0, 1}, Utility::Point{1, 0},
                                            Utility::Point{1, 1}})
            consider(corner);
        return levels;
    }
    const int32_t w = g.size.x, h = g.size.y;
    for (int32_t i = 0; i <= w; ++i) {
        consider({i, 0});
        consider({i, h});
    }
    for (int32_t j = 1; j < h; ++j) {
        consider({0, j});
        consider({w, j});
    }
    return levels;
}

void SetGroupLevel(HeightContext& context, Utility::Point cell, int32_t level)
{
    TileMapView& view = context.view;
    const Group g = GroupAt(view, cell);
    if (level != 0) view.flag = true;
    const Utility::Point at = view.MapPosition(g.origin.x, g.origin.y);
    view.map->SetTileGroupHeight(at.x, at.y, level);
    for (int32_t j = 0; j <= g.size.y; ++j)
        for (int32_t i = 0; i <= g.size.x; ++i) context.MarkCornerDone(g.origin.x + i, g.origin.y + j);
    for (int32_t j = 0; j < g.size.y; ++j)
        for (int32_t i = 0; i < g.size.x; ++i) context.MarkCellDone(g.origin.x + i, g.origin.y + j);
}

void ForEachLinkedNeighbour(const HeightContext& context, Utility::Point cell,
                            const std::function<void(Utility::Point)>& visit)
{
    const TileMapView& view = context.view;
    const Group g = GroupAt(view, cell);
    std::map<int64_t, Utility::Point> origins;
    const auto add = [&](int32_t x, int32_t y) {
        const Utility::Point origin = GroupAt(view, {x, y}).origin;
        origins.emplace(int64_t(origin.x) * 65536 + origin.y, origin);
    };
    const int32_t ox = g.origin.x, oy = g.origin.y;
    if (!g.tile) {
        if (ox > 0) add(ox - 1, oy);
        if (oy > 0) add(ox, oy - 1);
        if (ox + 1 < view.width) add(ox + 1, oy);
        if (oy + 1 < view.height) add(ox, oy + 1);
    } else {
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
    }
    for (const auto& [key, origin] : origins) visit(origin);
}

void FloodHeights(HeightContext& context, Utility::Point origin)
{
    std::deque<Utility::Point> queue{origin};
    while (!queue.empty()) {
        const Utility::Point p = queue.front();
        queue.pop_front();
        const std::vector<int32_t> levels = CollectImpliedLevels(context, p);
        if (levels.size() > 1)
            throw CriticalTerrainGenerationError() << L"Mismatched heights found during height fix-ups at " << p;
        SetGroupLevel(context, p, levels.empty() ? 0 : levels.front());
        ForEachLinkedNeighbour(context, p, [&](Utility::Point n) {
            if (!context.IsCellDone(n.x, n.y)) queue.push_back(n);
        });
        while (!queue.empty() && context.IsCellDone(queue.front().x, queue.front().y)) queue.pop_front();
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
