// The walkable-area flood.
#include "terrain/outdoor/WalkableArea.h"

#include <deque>
#include <vector>

#include "terrain/GenerationErrors.h"

namespace Terrain::Generation::Outdoor {

namespace {

// Floods a view's corner grid from its border and from the impassable ground inside it, then
// checks that enough walkable ground stayed out of reach. Flood keeps the queue, the visited marks
// and the wall list of one pass. Run seeds the queue, drains it and then excludes closed ground
// beside the walls; Verdict counts the corners that are still not excluded, so it has to come
// after Run. Steps between corners go through NeighbourStep, which asks the free functions below
// about tile groups, edges and area transitions.
struct WalkFloodEntry {
    int32_t x;
    int32_t y;
    uint32_t direction;
};

// A corner without any ground counts as walkable, so the flood passes over unset corners instead
// of stopping at them.
bool IsWalkable(const GroundTypeHandle& ground)
{
    return !ground || ground->data.flag3 != 0;
}

class Flood {
public:
    // A view of w by h cells has one more corner than cells each way: a 10 by 5 view needs 11 x 6
    // = 66 visited marks. The view is held by reference and changed in place.
    explicit Flood(TileMapView& view)
        : view_(view), map_(*view.map), visited_(size_t(view.width + 1) * size_t(view.height + 1), false),
          impassable_(GetGroundTypeResource(std::wstring(ImpassableGroundPath)))
    {
    }

    void Run()
    {
        const int32_t w = view_.width, h = view_.height;
        for (int32_t x = 0; x < w; ++x) {
            // Each border seed points inwards: 2 steps towards greater y, 0 towards smaller y, 1
            // towards greater x and 3 towards smaller x. A corner queued twice, as (0, 0) is, is
            // handled once thanks to the visited mark.
            if (IsOpen(x, 0)) queue_.push_back({x, 0, 2});
            if (IsOpen(x, h)) queue_.push_back({x, h, 0});
        }
        for (int32_t y = 0; y < h; ++y) {
            if (IsOpen(0, y)) queue_.push_back({0, y, 1});
            if (IsOpen(w, y)) queue_.push_back({w, y, 3});
        }
        for (int32_t y = 1; y < h; ++y)
            for (int32_t x = 1; x < w; ++x)
                if (Ground(x, y) == impassable_ && !CornerTouchesObjectOfType(view_, x, y, AreaTransitionTypePath))
                    for (uint32_t d = 0; d < 4; ++d) NeighbourStep(x, y, d);
        while (!queue_.empty()) {
            const WalkFloodEntry entry = queue_.front();
            queue_.pop_front();
            const size_t index = CornerIndex(entry.x, entry.y);
            // Corners are marked when taken out, not when queued, so one corner may wait several
            // times; the first entry out decides the direction it spreads in.
            if (visited_[index]) continue;
            visited_[index] = true;
            const Utility::Point at = view_.MapPosition(entry.x, entry.y);
            const TileCorner& corner = map_.Corner(at.x, at.y);
            if (!corner.isSet || !corner.groundType) map_.SetCorner(at.x, at.y, impassable_, false);
            view_.ExcludeCorner(entry.x, entry.y);
            const uint32_t d = entry.direction;
            // Straight on first, then the two turns. The step back is left out, since the flood
            // came from there: d = 0 tries 0, 3 and 1.
            for (const uint32_t next : {d, (d + 3) % 4, (d + 1) % 4}) NeighbourStep(entry.x, entry.y, next);
        }
        // Widens each wall by one corner only, because nothing is added to walls_ here.
        for (const Utility::Point& wall : walls_)
            for (const Utility::Point& d : {Utility::Point{-1, 0}, Utility::Point{1, 0}, Utility::Point{0, -1},
                                            Utility::Point{0, 1}}) {
                const int32_t x = wall.x + d.x, y = wall.y + d.y;
                if (!InCorners(x, y)) continue;
                const GroundTypeHandle ground = Ground(x, y);
                if (ground && !ground->data.flag3) view_.ExcludeCorner(x, y);
            }
    }

    void Verdict() const
    {
        // Views of up to 100 cells pass unchecked. At 30 by 40 the limit is 1200 / 100 = 12, so 11
        // corners throw and 12 pass. Border corners are not counted.
        const int64_t cells = int64_t(view_.width) * view_.height;
        if (cells <= 100) return;
        int64_t count = 0;
        for (int32_t y = 1; y < view_.height; ++y)
            for (int32_t x = 1; x < view_.width; ++x)
                if (IsWalkable(Ground(x, y)) && !view_.IsCornerExcluded(x, y)) ++count;
        if (count < cells / 100) throw CriticalTerrainGenerationError() << L"No walkable area in the level";
    }

private:
    bool InCorners(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x <= view_.width && y <= view_.height; }
    size_t CornerIndex(int32_t x, int32_t y) const { return size_t(y) * size_t(view_.width + 1) + size_t(x); }
    GroundTypeHandle Ground(int32_t x, int32_t y) const { return view_.GetCorner(x, y); }
    bool IsOpen(int32_t x, int32_t y) const
    {
        const GroundTypeHandle ground = Ground(x, y);
        return IsWalkable(ground) || ground == impassable_;
    }

    // A step ends in one of three ways: dropped, queued, or recorded as a wall and excluded. A
    // step stopped by an edge is dropped, so its target can still be reached from another side.
    void NeighbourStep(int32_t x, int32_t y, uint32_t d)
    {
        const Utility::Point n{x + Dungeon::SideStep[d].x, y + Dungeon::SideStep[d].y};
        if (!InCorners(n.x, n.y)) return;
        if (IsCornerInsideTileGroup(view_, n.x, n.y) && CellHasObjectOfType(view_, n.x, n.y, AreaTransitionTypePath))
            return;
        if (IsOpen(n.x, n.y)) {
            if (!EdgeInTheWay(n, view_, {x, y}, d)) queue_.push_back({n.x, n.y, d});
            return;
        }
        view_.ExcludeCorner(n.x, n.y);
        walls_.push_back(n);
    }

    TileMapView& view_;
    TileMap& map_;
    std::vector<bool> visited_;
    GroundTypeHandle impassable_;
    std::deque<WalkFloodEntry> queue_;
    std::vector<Utility::Point> walls_;
};

}  // namespace

bool IsCornerInsideTileGroup(const TileMapView& view, int32_t x, int32_t y)
{
    if (!view.Contains(x, y) || !view.HasTile(x, y)) return false;
    const Utility::Point at = view.MapPosition(x, y);
    const Utility::Point origin = view.map->GetGroupOrigin(at.x, at.y);
    const Utility::Point size = view.map->GetTileGroupSize(at.x, at.y);
    // The group's origin is in map coordinates and is moved into the view's. Both comparisons are
    // strict: with ox = 4 and a width of 3, only x = 5 and 6 are inside, and a group one cell wide
    // has no inside.
    const int32_t ox = origin.x - view.x0, oy = origin.y - view.y0;
    return ox < x && x < ox + size.x && oy < y && y < oy + size.y;
}

bool HasEdgeOnCellSide(const TileMapView& view, int32_t x, int32_t y, uint32_t side)
{
    if (!view.Contains(x, y) || !view.HasTile(x, y)) return false;
    const TileMap& map = *view.map;
    const Utility::Point at = view.MapPosition(x, y);
    const Tile& tile = *map.GetTile(at.x, at.y).subTile->tile;
    const uint32_t orientation = map.GetOrientation(at.x, at.y);
    const TileKey key = MakeOrientedTileKey(tile.key, orientation);
    const EdgeTypeHandle& edge = key.edges[side & 3];
    if (!edge) return false;
    const Utility::Point origin = map.GetGroupOrigin(at.x, at.y);
    const Utility::Point size = map.GetTileGroupSize(at.x, at.y);
    const int32_t ox = origin.x - view.x0, oy = origin.y - view.y0;
    // p is the cell's place along the side, with sides 2 and 3 counted from the far end. For ox =
    // 4, width 3 and x = 6, side 0 gives 2 and side 2 gives 3 + 4 - 6 - 1 = 0. Three offset units
    // make one cell, so offset 7 is place 2.
    int32_t p = 0;
    switch (side & 3) {
    case 0: p = x - ox; break;
    case 1: p = y - oy; break;
    case 2: p = size.x + ox - x - 1; break;
    default: p = size.y + oy - y - 1; break;
    }
    if (p == key.offsetA[side & 3] / 3) return true;
    if (!edge->data.isVirtual) return false;
    const int32_t second = orientation >= 4 ? key.offsetA[side & 3] : TileKey::GetEdgeOffset(orientation, side & 3, tile);
    return p == second / 3;
}

bool EdgeInTheWay(Utility::Point to, const TileMapView& view, Utility::Point from, uint32_t direction)
{
    if (direction > 3) throw CriticalTerrainGenerationError() << L"Bad dir passed to EdgeInTheWay()";
    // Leaving a group's inside counts as crossing an edge, while moving within it or entering it
    // does not, so the answer depends on the direction of travel.
    if (IsCornerInsideTileGroup(view, from.x, from.y)) return !IsCornerInsideTileGroup(view, to.x, to.y);
    if (IsCornerInsideTileGroup(view, to.x, to.y)) return false;
    // The step runs between two cells, and each is asked about the side facing it. From (3, 4) in
    // direction 2 these are cell (3, 4) on side 3 and cell (2, 4) on side 1.
    switch (direction) {
    case 0: return HasEdgeOnCellSide(view, to.x, to.y, 3) || HasEdgeOnCellSide(view, to.x - 1, to.y, 1);
    case 1: return HasEdgeOnCellSide(view, from.x, from.y, 0) || HasEdgeOnCellSide(view, from.x, from.y - 1, 2);
    case 2: return HasEdgeOnCellSide(view, from.x, from.y, 3) || HasEdgeOnCellSide(view, from.x - 1, from.y, 1);
    default: return HasEdgeOnCellSide(view, to.x, to.y, 0) || HasEdgeOnCellSide(view, to.x, to.y - 1, 2);
    }
}

bool CellHasObjectOfType(const TileMapView& view, int32_t x, int32_t y, std::wstring_view typePath)
{
    if (!view.Contains(x, y)) return false;
    const Utility::Point at = view.MapPosition(x, y);
    const SubTileRef& ref = view.map->GetTile(at.x, at.y);
    if (!ref || !ref.subTile->tile->objects) return false;
    for (const TileObjectEntry& entry : *ref.subTile->tile->objects)
        if (entry.typePath == typePath) return true;
    return false;
}

bool CornerTouchesObjectOfType(const TileMapView& view, int32_t x, int32_t y, std::wstring_view typePath)
{
    // The four cells that meet at the corner. Cells outside the view answer false, so border
    // corners need no special case.
    for (const Utility::Point& cell : {Utility::Point{x - 1, y - 1}, Utility::Point{x, y - 1}, Utility::Point{x - 1, y},
                                       Utility::Point{x, y}})
        if (CellHasObjectOfType(view, cell.x, cell.y, typePath)) return true;
    return false;
}

void CheckWalkableArea(TileMapView& view)
{
    Flood flood(view);
    flood.Run();
    flood.Verdict();
}

}  // namespace Terrain::Generation::Outdoor
