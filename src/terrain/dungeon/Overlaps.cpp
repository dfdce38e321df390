// Cells that neighbouring rooms share: merging what each room wants into one key,
// noticing door candidates, tiling the merged keys and correcting neighbours whose
// edges had to move.
#include <algorithm>
#include <set>

#include "app/Wrap32.h"
#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Tiling.h"

namespace Terrain::Generation::Dungeon {

namespace {

// The two sides that meet at each corner.
constexpr uint8_t CornerBits[4] = {TopBit | LeftBit, TopBit | RightBit, RightBit | BottomBit, BottomBit | LeftBit};

// Moves the lowest corner height of the key into the level.
void LowerToLowestCorner(TileKey& key, int32_t& level)
{
    // Subtracting the minimum leaves at least one corner at 0, and adding it to the level keeps
    // level plus corner the same for each corner. With corners 2, 1, 1, 3 at level 5, the result
    // is corners 1, 0, 0, 2 at level 6.
    const int8_t lowest = *std::min_element(std::begin(key.cornerHeights), std::end(key.cornerHeights));
    for (int8_t& height : key.cornerHeights) height = static_cast<int8_t>(height - lowest);
    level += lowest;
}

// An edge and its two offsets describe one side together, so they move as a unit; copying the edge
// alone would leave it at the other key's position.
void CopySide(TileKey& to, const TileKey& from, uint32_t side)
{
    to.edges[side] = from.edges[side];
    to.offsetA[side] = from.offsetA[side];
    to.offsetB[side] = from.offsetB[side];
}

// A wall running straight through the key: the same edge on the two sides `along`
// (0: top and bottom, 1: right and left), none across, and the corners on either side of
// the wall equal in ground type and height.
bool IsStraightPiece(const TileKey& key, uint32_t along)
{
    // Sides are numbered clockwise from the top, so t is the side opposite s, and flipping the
    // lowest bit gives the two sides across: for along 0 these are 1 and 3, for along 1 they are 0
    // and 2.
    const uint32_t s = along, t = along + 2;
    if (!key.edges[s] || key.edges[s] != key.edges[t] || key.edges[s ^ 1] || key.edges[t ^ 1]) return false;
    const auto same = [&key](uint32_t a, uint32_t b) {
        return key.groundTypes[a] == key.groundTypes[b] && key.cornerHeights[a] == key.cornerHeights[b];
    };
    // Corners run clockwise from the top left. A wall from top to bottom has corners 0 and 3 on
    // its left and 1 and 2 on its right; a wall from left to right has 0 and 1 above it and 2 and
    // 3 below.
    return along == 0 ? same(0, 3) && same(1, 2) : same(1, 0) && same(2, 3);
}

TileChoices const* FindDefault(const RoomTilingState& state, const TileKey& key)
{
    return state.context.tileSet->FindTiles(key, L"");
}

}  // namespace

// A value of 1 withholds the left or top bit, 2 the right or bottom bit, and anything else keeps
// both. For cx 1 and cy 0 the result is right, top and bottom, so a merge leaves the left side to
// the other room.
uint8_t BorderSideBits(int32_t cx, int32_t cy)
{
    uint8_t bits = 0;
    if (cx != 2) bits |= RightBit;
    if (cx != 1) bits |= LeftBit;
    if (cy != 2) bits |= BottomBit;
    if (cy != 1) bits |= TopBit;
    return bits;
}

// Starts from the existing key and lets the added key overwrite only what its bits cover: corners
// whose two sides are both covered, and covered sides one at a time. Corner heights in the result
// are relative to existingLevel, so the caller must pair the result with that level.
TileKey CombineTileKeys(const EdgeCombinationTable* combination, const TileKey& existing, const TileKey& added,
                        int32_t addedLevel, int32_t existingLevel, uint8_t addedBits, uint8_t existingBits,
                        Utility::Point mapPosition)
{
    if (existing.width != added.width || existing.height != added.height)
        throw CriticalTerrainGenerationError() << L"Cannot combine tile keys of different sizes at " << mapPosition;
    TileKey out = existing;
    for (uint32_t n = 0; n < 4; ++n) {
        // Both sides meeting at the corner must belong to the added key. Without the left bit,
        // corners 0 and 3 keep their existing ground and height.
        if ((addedBits & CornerBits[n]) != CornerBits[n]) continue;
        const GroundTypeHandle& ground = added.groundTypes[n];
        out.groundTypes[n] = ground && ground->data.flag5 ? GroundTypeHandle() : ground;
        // Rebases the height from the added level to the existing one: corner 1 at level 7 becomes
        // 3 against level 5, the same absolute height of 8.
        out.cornerHeights[n] =
            static_cast<int8_t>(Utility::Wrap32(int64_t(added.cornerHeights[n]) + addedLevel - existingLevel));
    }
    for (uint32_t side = 0; side < 4; ++side) {
        const uint8_t bit = SideBits[side];
        if (!(addedBits & bit)) continue;
        // The added side is taken whole when the existing key does not cover it, or covers it
        // without an edge. If only the existing key has an edge, neither branch runs and that edge
        // stays.
        if (!(existingBits & bit) || (!existing.edges[side] && added.edges[side])) {
            CopySide(out, added, side);
        } else if (existing.edges[side] && added.edges[side]) {
            // The table is needed only once two edges really meet, so a tile set without one still
            // works while no covered side has an edge in both keys. Two equal edges go through the
            // lookup as well.
            if (!combination) throw CriticalTerrainGenerationError() << L"No EdgeTypeCombiner specified";
            const int32_t length = out.SideLength(side);
            const std::wstring& name =
                FindEdgeCombination(existing.edges[side]->Name(), added.edges[side]->Name(), *combination);
            // An empty result means the two edges cancel out: the side becomes open, with both
            // offsets at its full length.
            if (name.empty()) {
                out.edges[side] = EdgeTypeHandle();
                out.offsetA[side] = out.offsetB[side] = length;
            } else {
                out.edges[side] = GetEdgeTypeResource(name);
                // An offset both keys agree on is kept; otherwise it goes to the middle. On a side
                // of length 6, offsets 1 and 4 give 3, while 2 and 2 stay 2.
                out.offsetA[side] =
                    existing.offsetA[side] == added.offsetA[side] ? existing.offsetA[side] : length / 2;
                out.offsetB[side] =
                    existing.offsetB[side] == added.offsetB[side] ? existing.offsetB[side] : length / 2;
            }
        }
        // Keeps offsetA at or below offsetB, since the two may come from different choices above.
        if (out.offsetA[side] > out.offsetB[side]) std::swap(out.offsetA[side], out.offsetB[side]);
    }
    return out;
}

// The first room to reach a cell stores its key unchanged; later rooms are merged into that
// record, whose level stays the reference for the corner heights. Door detection then looks at the
// incoming key alone, not at the merged one.
void MergeOverlapCell(RoomTilingState& state, const TileKey& key, Utility::Point cell, int32_t cx, int32_t cy,
                      int32_t level, uint8_t accessible, const std::set<std::pair<int32_t, int32_t>>& candidates)
{
    const uint8_t flags = static_cast<uint8_t>((accessible != 0 ? AccessibleBit : 0) | BorderSideBits(cx, cy));
    const auto [found, inserted] =
        state.overlaps.try_emplace(OverlapOrder(cell.x, cell.y), OverlapRecord{cell, key, level, flags});
    if (!inserted) {
        OverlapRecord& record = found->second;
        const EdgeCombinationHandle& table = state.context.edgeCombination;
        // The record's flags must still hold only the sides of earlier rooms here. Adding the new
        // flags first would make the new sides look already covered, and open existing sides would
        // no longer be told apart from missing ones.
        record.key = CombineTileKeys(table ? &table->data : nullptr, record.key, key, level, record.level, flags,
                                     record.flags, state.context.view->MapPosition(cell.x, cell.y));
        LowerToLowestCorner(record.key, record.level);
        record.flags |= flags;
    }
    // Exactly one of cx and cy must be nonzero, which leaves out corner cells (both set) and cells
    // off the border (both zero).
    if (!candidates.count({cell.x, cell.y}) || (cx != 0) == (cy != 0)) return;
    // A left or right border cell needs a wall from top to bottom, a top or bottom border cell one
    // from left to right.
    if (!IsStraightPiece(key, cx != 0 ? 0 : 1)) return;
    for (int32_t j = 0; j < key.height; ++j)
        for (int32_t i = 0; i < key.width; ++i) AddDoorCandidate(state, {cell.x + i, cell.y + j});
}

void AddDoorCandidate(RoomTilingState& state, Utility::Point cell)
{
    // The first report of a cell is only remembered; it takes a repeated report to get past this
    // line and put the cell into a run.
    if (state.doorCandidates.insert(OverlapOrder(cell.x, cell.y)).second) return;
    const TileMapView& view = *state.context.view;
    if (!view.Contains(cell.x, cell.y)) return;
    const auto id = [&](int32_t x, int32_t y) -> int32_t& { return state.doorRunIds[size_t(y) * view.width + x]; };
    int32_t run = 0;
    const Utility::Point around[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // The last neighbour with a run decides, in the order right, left, below, above. Different
    // runs that meet at this cell are not joined.
    for (const Utility::Point& d : around) {
        const int32_t nx = cell.x + d.x, ny = cell.y + d.y;
        if (view.Contains(nx, ny) && id(nx, ny) != 0) run = id(nx, ny);
    }
    if (run == 0) {
        state.doorRuns.push_back({cell});
        // Run ids are the index in doorRuns plus one, because 0 in doorRunIds means that the cell
        // has no run.
        run = static_cast<int32_t>(state.doorRuns.size());
    } else {
        state.doorRuns[size_t(run - 1)].push_back(cell);
    }
    id(cell.x, cell.y) = run;
}

// Plain means no edges and one ground type on all corners. A nonzero corner height is tolerated
// only if IsUnsetOrFirstFlag is false for the ground. Such keys are queued for filling instead of
// being matched to an overlap tile.
bool IsPlainOverlapKey(const TileKey& key)
{
    for (uint32_t n = 0; n < 4; ++n) {
        if (key.edges[n] || key.groundTypes[n] != key.groundTypes[0]) return false;
        if (key.cornerHeights[n] != 0 && IsUnsetOrFirstFlag(key.groundTypes[n])) return false;
    }
    return true;
}

void TileOverlaps(RoomTilingState& state)
{
    DungeonTilingContext& context = state.context;
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    // Records are taken by reference and in OverlapOrder, so an offset that AutoCorrectNeighbours
    // changes in a later record is seen when the loop gets there.
    for (auto& [order, record] : state.overlaps) {
        const int32_t x = record.cell.x, y = record.cell.y;
        const Utility::Point at = view.MapPosition(x, y);
        if (IsPlainOverlapKey(record.key)) {
            QueueOverlapFill(state, record);
            continue;
        }
        if (const SubTileRef& placed = map.GetTile(at.x, at.y)) {
            // The stored tile key is unrotated, so it is turned to the placed orientation before
            // its sides are compared with the record's.
            const TileKey existing = MakeOrientedTileKey(placed.subTile->tile->key, map.GetOrientation(at.x, at.y));
            const uint8_t m = record.flags & 30;
            // A mask with one side bit missing is paired with another: 28 (without 2) with 26
            // (without 4), and 22 (without 8) with 14 (without 16). Any other mask treats the
            // placed tile as covering all four sides, 30.
            const uint8_t facing = m == 28 ? 26 : m == 26 ? 28 : m == 22 ? 14 : m == 14 ? 22 : 30;
            const EdgeCombinationHandle& table = context.edgeCombination;
            record.key = CombineTileKeys(table ? &table->data : nullptr, existing, record.key, record.level,
                                         map.GetHeightLevel(at.x, at.y), record.flags, facing, at);
            LowerToLowestCorner(record.key, record.level);
            record.flags |= facing;
            if (IsPlainOverlapKey(record.key)) {
                // The merge can cancel the last edge, so the tile already placed has to go before
                // the cell is filled as plain ground.
                map.ClearTileGroup(at.x, at.y);
                QueueOverlapFill(state, record);
                continue;
            }
        }
        TileKey& key = record.key;
        AdjustFloatingEdges(view, key, record.cell);
        const TileChoices* list = FindDefault(state, key);
        std::array<bool, 4> centred{};
        if (!list) {
            // First fallback: move floating edges to the centre and remember which sides moved,
            // because the neighbours across those sides must follow.
            centred = CentreFloatingEdges(key);
            if (centred[0] || centred[1] || centred[2] || centred[3]) list = FindDefault(state, key);
        }
        if (!list) {
            // Second fallback: keep heights only on corners that pass IsUnsetOrFirstFlag, zero the
            // others, and collect the distinct heights that remain.
            std::set<int32_t> linked;
            for (uint32_t n = 0; n < 4; ++n) {
                if (IsUnsetOrFirstFlag(key.groundTypes[n]))
                    linked.insert(key.cornerHeights[n]);
                else
                    key.cornerHeights[n] = 0;
            }
            list = FindDefault(state, key);
            // If the kept corners share one height, it can move into the level. With kept corners
            // at 2 and level 4, the corners become 0 and the level 6, so those corners stay at 6
            // overall.
            if (!list && linked.size() == 1) {
                for (int8_t& height : key.cornerHeights) height = 0;
                record.level += *linked.begin();
                list = FindDefault(state, key);
            }
        }
        if (!list) {
            map.ClearTileGroup(at.x, at.y);
            throw CriticalTerrainGenerationError() << L"Could not find matching overlap tile at " << at;
        }
        if (centred[0] || centred[1] || centred[2] || centred[3]) AutoCorrectNeighbours(state, record.cell, key, centred);
        const TileChoice& entry = list->PickRandom();
        view.PlaceTile(entry.orientation, x, y, entry.tile, record.level);
        map.SetTileGroupHeight(at.x, at.y, record.level);
        RecordFillEdgeHit(context, key, x, y);
    }
}

// Brings the offset on the facing side of each neighbour into line with a centred edge. A
// neighbour already on the map is swapped for a matching tile at its old level; one without a tile
// has its waiting record changed instead.
void AutoCorrectNeighbours(RoomTilingState& state, Utility::Point cell, const TileKey& key,
                           const std::array<bool, 4>& sides)
{
    TileMapView& view = *state.context.view;
    TileMap& map = *view.map;
    for (uint32_t i = 0; i < 4; ++i) {
        if (!sides[i]) continue;
        const int32_t a = (i % 2 == 0) ? key.width : key.height;
        const Utility::Point n{cell.x + a * SideStep[i].x, cell.y + a * SideStep[i].y};
        if (!view.Contains(n.x, n.y)) continue;
        // Mirrors the offset, as the facing side counts from its other end. With a equal to 1,
        // offset 0 becomes 2 and 1 stays 1.
        const int32_t f = 3 * a - key.offsetA[i] - 1;
        const uint32_t j = (i + 2) % 4;
        const Utility::Point at = view.MapPosition(n.x, n.y);
        if (const SubTileRef& placed = map.GetTile(at.x, at.y)) {
            TileKey facing = MakeOrientedTileKey(placed.subTile->tile->key, map.GetOrientation(at.x, at.y));
            if (facing.offsetA[j] == f) continue;
            facing.offsetA[j] = f;
            const TileChoices* list = FindDefault(state, facing);
            if (!list) {
                map.ClearTileGroup(at.x, at.y);
                throw CriticalTerrainGenerationError() << L"Could not find matching neighbour overlap tile at " << at;
            }
            const TileChoice& entry = list->PickRandom();
            const int32_t level = map.GetHeightLevel(at.x, at.y);
            const CornerCheckScope unchecked(map, false);
            view.PlaceTile(entry.orientation, n.x, n.y, entry.tile, level);
            continue;
        }
        const auto found = state.overlaps.find(OverlapOrder(n.x, n.y));
        if (found == state.overlaps.end())
            throw CriticalTerrainGenerationError() << L"Failed to find neighbouring auto correcting tile";
        TileKey& neighbour = found->second.key;
        if (neighbour.width != key.width || neighbour.height != key.height)
            throw CriticalTerrainGenerationError() << L"Neighbouring auto-correcting tile is the wrong size";
        // No tile is chosen here; the changed offset takes effect when the record itself is
        // matched.
        neighbour.offsetA[j] = f;
    }
}

}  // namespace Terrain::Generation::Dungeon
