// Filling the outside of a dungeon with the outer ground type's tile, with heights
// spread outward from the tiled cells and smoothed.
#include <algorithm>
#include <optional>

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Tiling.h"

namespace Terrain::Generation::Dungeon {

namespace {

// Covers the untiled cells of a dungeon view with one tile drawn from the fill list of the outer
// ground type. Without heights, without a ground type or with its flag1 set, the tile is placed
// flat. Otherwise levels spread from the tiled cells outward, round by round, and are then
// smoothed. Both ways check the corners before each placement. The height path collects
// assignments first and places them together, and the cells it has filled become the list that
// smoothing works on.
struct HeightAssignment {
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
};

class BlackFill {
public:
    BlackFill(const GroundTypeHandle& ground, TileMapView& view, const TileChoice& black)
        : ground_(ground), view_(view), map_(*view.map), black_(black)
    {
        if (black_.orientation == Utility::kAnyOrientation) black_.orientation = 0;
        // At least 1 even without a tile, because the flat fill divides by these sizes.
        tw_ = black_.tile ? std::max(1, black_.tile->data.Width()) : 1;
        th_ = black_.tile ? std::max(1, black_.tile->data.Height()) : 1;
    }

    void CheckCorners(int32_t x, int32_t y) const
    {
        // The bounds are inclusive because a tile n cells wide touches n + 1 corners: a 1 x 1 tile
        // checks four. Corners not yet set accept any ground type.
        for (int32_t j = 0; j <= th_; ++j)
            for (int32_t i = 0; i <= tw_; ++i) {
                const TileCorner& corner = map_.Corner(view_.x0 + x + i, view_.y0 + y + j);
                if (corner.isSet && corner.groundType != ground_)
                    throw CriticalTerrainGenerationError()
                        << L"Ground-type mismatch filling black at " << Utility::Point{x + i, y + j};
            }
    }

    void FlatFill()
    {
        // Start cells stop at the last whole multiple of the tile size: a view 10 wide with a tile
        // 4 wide starts groups only at x below 8. The tile test runs again for each cell, so cells
        // covered by an earlier group are passed over.
        for (int32_t y = 0; y < view_.height / th_ * th_; ++y)
            for (int32_t x = 0; x < view_.width / tw_ * tw_; ++x) {
                if (view_.HasTile(x, y)) continue;
                CheckCorners(x, y);
                map_.PlaceTileGroup(view_.x0 + x, view_.y0 + y, black_.tile, 0, 0);
            }
    }

    void HeightAwareFill()
    {
        std::vector<Utility::Point> pending;
        for (int32_t y = 0; y < view_.height; ++y)
            for (int32_t x = 0; x < view_.width; ++x) {
                const SubTileRef& held = map_.GetTile(view_.x0 + x, view_.y0 + y);
                if (held) {
                    // Cells that already hold the black tile are not placed again but do take part
                    // in the smoothing.
                    if (held.tile == black_.tile) blackCells_.push_back({x, y});
                } else if (const std::optional<int32_t> mid = NeighbourMidpoint(x, y)) {
                    assignments_.push_back({x, y, *mid});
                } else {
                    pending.push_back({x, y});
                }
            }
        while (!pending.empty()) {
            // Placing before the rescan makes the last round's cells count as neighbours. Next to
            // one tiled cell at level 4, a row of three empty 1 x 1 cells fills one cell per
            // round, each at level 4.
            PlaceAssignments();
            std::vector<Utility::Point> taken;
            taken.swap(pending);
            for (const Utility::Point& cell : taken) {
                if (const std::optional<int32_t> mid = NeighbourMidpoint(cell.x, cell.y))
                    assignments_.push_back({cell.x, cell.y, *mid});
                else
                    pending.push_back(cell);
            }
            // A round that reaches no cell would repeat for ever, so it fails instead. A view with
            // no tiled cell at all ends here in its first round.
            if (pending.size() == taken.size())
                throw CriticalTerrainGenerationError() << L"Could not fix heights in dungeon";
        }
        PlaceAssignments();
        Smooth();
    }

private:
    // The midpoint of the levels of the tiled neighbours (left, up, right, down).
    std::optional<int32_t> NeighbourMidpoint(int32_t x, int32_t y) const
    {
        std::optional<int32_t> lowest, highest;
        const Utility::Point around[4] = {{x - 1, y}, {x, y - 1}, {x + 1, y}, {x, y + 1}};
        for (const Utility::Point& n : around) {
            if (!view_.Contains(n.x, n.y) || !view_.HasTile(n.x, n.y)) continue;
            const int32_t level = map_.GetHeightLevel(view_.x0 + n.x, view_.y0 + n.y);
            lowest = lowest ? std::min(*lowest, level) : level;
            highest = highest ? std::max(*highest, level) : level;
        }
        if (!lowest) return std::nullopt;
        // Halfway between the extremes, not the average: levels 0, 0 and 5 give 2. The sum is
        // taken in 64 bits against overflow, and the division drops the fraction towards zero.
        return static_cast<int32_t>((int64_t(*lowest) + *highest) / 2);
    }

    void PlaceAssignments()
    {
        for (const HeightAssignment& a : assignments_) {
            CheckCorners(a.x, a.y);
            view_.PlaceTile(black_.orientation, a.x, a.y, black_.tile, a.level);
            map_.SetTileGroupHeight(view_.x0 + a.x, view_.y0 + a.y, a.level);
            blackCells_.push_back({a.x, a.y});
        }
        assignments_.clear();
    }

    void Smooth()
    {
        for (int pass = 0; pass < 15; ++pass) {
            // Changes are gathered first and applied after the scan, so a pass reads only the old
            // levels and the cell order does not matter.
            std::vector<HeightAssignment> changes;
            bool calm = true;
            for (const Utility::Point& cell : blackCells_) {
                const int32_t mid = NeighbourMidpoint(cell.x, cell.y).value_or(0);
                const int32_t own = map_.GetHeightLevel(view_.x0 + cell.x, view_.y0 + cell.y);
                if (mid == own) continue;
                changes.push_back({cell.x, cell.y, mid});
                // A step of one level still counts as calm. A cell at 4 whose neighbours span 0 to
                // 2 gets midpoint 1, a change of 3, and asks for another pass. The changes of a
                // calm pass are still applied before it returns, and 15 passes are the limit.
                if (std::abs(int64_t(mid) - own) > 1) calm = false;
            }
            for (const HeightAssignment& change : changes) {
                const Utility::Point at = view_.MapPosition(change.x, change.y);
                // The level is set for a whole tile group, so only the change at its origin cell
                // counts.
                if (map_.GetGroupOrigin(at.x, at.y) != at) continue;
                if (change.level != 0) view_.flag = true;
                map_.SetTileGroupHeight(at.x, at.y, change.level);
            }
            if (calm || changes.empty()) return;
        }
    }

    // Held by reference, as is the view, so both must outlive this object.
    const GroundTypeHandle& ground_;
    TileMapView& view_;
    TileMap& map_;
    TileChoice black_;
    int32_t tw_ = 1;
    int32_t th_ = 1;
    std::vector<HeightAssignment> assignments_;
    std::vector<Utility::Point> blackCells_;
};

}  // namespace

void FillDungeonOutside(const GroundTypeHandle& outerGround, TileMapView& view, const std::wstring& fillTilesName,
                        bool hasHeights)
{
    const FillTilesHandle fill = GetFillTilesResource(fillTilesName);
    BlackFill black(outerGround, view, LoadWeightedTileEntry(fill->data.GetListFor(outerGround)));
    if (!hasHeights || !outerGround || outerGround->data.flag1)
        black.FlatFill();
    else
        black.HeightAwareFill();
}

}  // namespace Terrain::Generation::Dungeon
