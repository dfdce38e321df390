// The tiling context and state, and tiling the cells of one room.
#include <memory>

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/NodeSides.h"
#include "terrain/dungeon/RoomGrid.h"
#include "terrain/dungeon/Tiling.h"

namespace Terrain::Generation::Dungeon {

// Turns placed room instances into tiles on the map view. TileRoom walks a room's cells, orients
// each one and sends it one of three ways: plain ground is queued in the context for later fill,
// unnamed border cells of overlapping rooms are merged, and the rest get a tile from the tile set
// at once. The context carries the shared inputs and collects fill requests and edge hits, while
// the tiling state adds the grid and its unit sizes.
DungeonTilingContext MakeDungeonTilingContext(const MasterFile& master, const TileSet& tileSet, TileMapView& view,
                                              GroundTypeHandle defaultGround, GroundTypeHandle bottomGround,
                                              GroundTypeHandle topGround)
{
    DungeonTilingContext context;
    context.roomUnitSize = static_cast<int32_t>(master.roomUnitSize);
    context.roomOverlap = static_cast<int32_t>(master.roomOverlap);
    context.edgeCombination = GetEdgeCombinationIfNamed(master.edgeCombination);
    // Only the addresses of the tile set and the view are kept, so both must outlive the context.
    context.tileSet = &tileSet;
    context.view = &view;
    context.outerEdgeType = GetEdgeTypeIfNamed(master.outerEdgeType);
    context.defaultGroundType = std::move(defaultGround);
    context.bottomGroundType = std::move(bottomGround);
    context.topGroundType = std::move(topGround);
    return context;
}

// An empty name stands for "none" and gives an empty handle without a resource lookup; callers
// must test the handle. The two functions below follow the same rule.
EdgeCombinationHandle GetEdgeCombinationIfNamed(const std::wstring& name)
{
    return name.empty() ? EdgeCombinationHandle() : GetEdgeCombinationResource(name);
}

EdgeTypeHandle GetEdgeTypeIfNamed(const std::wstring& name)
{
    return name.empty() ? EdgeTypeHandle() : GetEdgeTypeResource(name);
}

FillTilesHandle GetFillTilesIfNamed(const std::wstring& name)
{
    return name.empty() ? FillTilesHandle() : GetFillTilesResource(name);
}

// Sizes come from the grid, not from the context. Negative view sizes are raised to 0 before the
// cast to size_t, where -1 would otherwise become a huge allocation.
RoomTilingState::RoomTilingState(DungeonTilingContext& tiling, RoomList& roomGrid)
    : roomUnitSize(static_cast<int32_t>(roomGrid.roomUnitSize)),
      roomOverlap(static_cast<int32_t>(roomGrid.roomOverlap)),
      doorRunIds(size_t(std::max(0, tiling.view->width)) * size_t(std::max(0, tiling.view->height)), 0),
      context(tiling),
      grid(roomGrid)
{
}

void RecordFillEdgeHit(DungeonTilingContext& context, const TileKey& key, int32_t x, int32_t y)
{
    if (!context.fillEdgeTypes) return;
    const std::vector<EdgeRule>& rules = *context.fillEdgeTypes;
    for (size_t i = 0; i < rules.size(); ++i) {
        int32_t count = 0;
        for (const EdgeTypeHandle& edge : key.edges)
            if (edge == rules[i].edgeType) ++count;
        // A rule hits when one to three sides carry its edge type. Two matching sides give one
        // hit, four give none, and one key can hit several rules.
        if (count >= 1 && count <= 3) context.fillEdgeHits.push_back({x, y, static_cast<uint32_t>(i)});
    }
}

// The position is relative to the view, because StampInnerCorners adds the view's origin. An empty
// room is still recorded as fill but has no corners to stamp.
void RoomPlacedCallback::RoomPlaced(const RoomHandle& room, Utility::Point position, uint32_t orientation,
                                    int32_t level)
{
    AddFillInstance(grid_, room, position.x, position.y, level, orientation, flag);
    if (room && !room->data.innerCornerGroundTypes.empty())
        view_.StampInnerCorners(room->data, position, orientation);
}

// Plain means unnamed, flat, without edges and with one ground type on all four corners. Heights
// 0, 0, 0, 1 already disqualify a key, while four unset ground types count as equal.
bool IsPlainFillCell(const std::wstring& listName, const TileKey& key)
{
    if (!listName.empty()) return false;
    for (uint32_t n = 0; n < 4; ++n)
        if (key.cornerHeights[n] != 0 || key.edges[n] || key.groundTypes[n] != key.groundTypes[0]) return false;
    return true;
}

namespace {

// The grid-to-view step of room positions.
int32_t RoomStep(const RoomTilingState& state)
{
    // Neighbouring units share their overlap: unit size 10 and overlap 2 give a step of 8, so an
    // instance at grid column 3 starts at view column 24.
    return state.roomUnitSize - state.roomOverlap;
}

// Sets the corner heights of a key's rectangle at (x, y) to the level and queues its
// cells for fill. The bounds are the view's far edge in map coordinates.
void QueueFillRectangle(DungeonTilingContext& context, int32_t x, int32_t y, const TileKey& key, int32_t level,
                        uint8_t flag)
{
    TileMapView& view = *context.view;
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = std::min(x + key.width, view.x1()), bottom = std::min(y + key.height, view.y1());
    // Corners number one more than cells each way, hence <= here and < in the loop below: an
    // unclipped 3 x 2 key sets 4 x 3 corners and queues 6 cells.
    for (int32_t cy = top; cy <= bottom; ++cy)
        for (int32_t cx = left; cx <= right; ++cx) {
            if (level != 0) view.flag = true;
            view.map->SetCornerHeight(view.x0 + cx, view.y0 + cy, level);
        }
    for (int32_t cy = top; cy < bottom; ++cy)
        for (int32_t cx = left; cx < right; ++cx) context.fillRequests.push_back({cx, cy, key.groundTypes[0], flag, level});
}

}  // namespace

void QueueOverlapFill(RoomTilingState& state, const OverlapRecord& record)
{
    QueueFillRectangle(state.context, record.cell.x, record.cell.y, record.key, record.level,
                       record.flags & AccessibleBit);
}

// Collects three cells around the middle of each slot that has an edge type, in view coordinates.
// Slots run clockwise from the top left, so the bottom is counted right to left and the left side
// upwards. With unit 10, overlap 2 and a 1 x 1 room at the origin, top slot 0 gives columns 4, 5,
// 6 and bottom slot 2 gives 5, 4, 3.
std::set<std::pair<int32_t, int32_t>> RoomDoorCandidateCells(const RoomTilingState& state, const RoomInstance& instance)
{
    std::set<std::pair<int32_t, int32_t>> cells;
    const int32_t u = state.roomUnitSize, o = state.roomOverlap, v = u - o;
    const int32_t w = static_cast<int32_t>(instance.widthUnits), h = static_cast<int32_t>(instance.heightUnits);
    const int32_t px = static_cast<int32_t>(instance.x) * v, py = static_cast<int32_t>(instance.y) * v;
    const std::vector<RoomEdgeSlot>& slots = instance.doors.slots;
    for (int32_t i = 0; i < static_cast<int32_t>(slots.size()); ++i) {
        if (!slots[size_t(i)].edgeType) continue;
        for (int32_t k = 0; k < 3; ++k) {
            Utility::Point c;
            if (i < w)
                c = {i * v + u / 2 - 1 + k, 0};
            else if (i < w + h)
                c = {o + w * v - 1, (i - w) * v + u / 2 - 1 + k};
            else if (i < 2 * w + h)
                c = {o + w * v - (i - w - h) * v - u / 2 - k, o + h * v - 1};
            else
                c = {0, o + h * v - (i - 2 * w - h) * v - u / 2 - k};
            cells.insert({px + c.x, py + c.y});
        }
    }
    return cells;
}

void TileRoom(RoomTilingState& state, const RoomInstance& instance)
{
    if (!instance.room) return;
    if (instance.orientation >= Utility::kOrientationCount)
        throw CriticalTerrainGenerationError() << L"RoomTiliser detected bad RoomInstance: No orientation was set";
    DungeonTilingContext& context = state.context;
    TileMapView& view = *context.view;
    TileMap& map = *view.map;
    const Room& room = instance.room->data;
    const uint32_t orientation = instance.orientation;
    const int32_t roomW = room.Width(), roomH = room.Height();
    // Odd orientations are quarter turns, which swap width and height.
    const int32_t orientedW = (orientation & 1) ? roomH : roomW;
    const int32_t orientedH = (orientation & 1) ? roomW : roomH;
    const int32_t px = static_cast<int32_t>(instance.x) * RoomStep(state);
    const int32_t py = static_cast<int32_t>(instance.y) * RoomStep(state);
    std::set<std::pair<int32_t, int32_t>> candidates;
    if (state.roomOverlap != 0) candidates = RoomDoorCandidateCells(state, instance);
    std::vector<AutoCorrectRequest> corrections;
    const auto descriptions = instance.names.empty()
                                  ? std::shared_ptr<const std::vector<std::wstring>>()
                                  : std::make_shared<const std::vector<std::wstring>>(instance.names);
    for (int32_t i = 0; i < roomH; ++i) {
        for (int32_t p = 0; p < roomW; ++p) {
            const RoomTile& cell = room.tiles[size_t(p) + size_t(roomW) * size_t(i)];
            if (cell.flagN || cell.flagO) continue;
            const int32_t w = cell.width, h = cell.height;
            const uint32_t a = cell.corner;
            // The corner value says which corner of its tile group this cell is: 0 top left, 1 top
            // right, 2 bottom right, 3 bottom left. A 2 x 3 group with corner 2 at (5, 4)
            // therefore starts at (4, 2).
            const Utility::Point topLeft{(a == 1 || a == 2) ? p - (w - 1) : p, (a == 2 || a == 3) ? i - (h - 1) : i};
            const Utility::Point moved = Utility::OrientPoint(topLeft, orientation, roomW, roomH);
            // After turning, the group's old top-left cell may be another of its corners; the
            // shift leads back to the new top left, from which the key's width and height are
            // measured.
            const Utility::Point shift = SideCornerOffset(orientation, w, h);
            const int32_t x = moved.x + shift.x + px;
            const int32_t y = moved.y + shift.y + py;
            TileKey key = MakeOrientedTileKey(cell, orientation);
            const int32_t rx = x - px, ry = y - py;
            // 1 marks the left or top border, 2 the right or bottom, 0 the inside. In a room 10
            // wide, a group 2 wide at column 8 gives 2 and at column 7 gives 0. A group spanning
            // the room counts as 1.
            const int32_t cx = rx <= 0 ? 1 : (rx + key.width >= orientedW ? 2 : 0);
            const int32_t cy = ry <= 0 ? 1 : (ry + key.height >= orientedH ? 2 : 0);
            const Utility::Point at = view.MapPosition(x, y);
            // The bounds are the map's, not the view's. The sums are 64-bit so that they cannot
            // overflow.
            if (at.x < 0 || int64_t(at.x) + key.width > map.Width() || at.y < 0 ||
                int64_t(at.y) + key.height > map.Height())
                throw CriticalTerrainGenerationError() << L"Room tile hanging off of tile map";
            int32_t level = instance.heightOffset + cell.baseHeight;
            // Tested before the overlap case, so plain cells on a shared border go to fill and are
            // not merged.
            if (IsPlainFillCell(cell.name, key)) {
                QueueFillRectangle(context, x, y, key, level, instance.accessible);
                continue;
            }
            if (state.roomOverlap != 0 && (cx != 0 || cy != 0) && cell.name.empty()) {
                MergeOverlapCell(state, key, {x, y}, cx, cy, level, instance.accessible, candidates);
                continue;
            }
            // Must run before the lookup, since it sets edge offsets in the key from tiles already
            // on the map, including those this loop has just placed.
            AdjustFloatingEdges(view, key, {x, y});
            const TileChoices* list = context.tileSet->FindTiles(key, cell.name);
            // When no tile has these corner heights, the search is repeated with a flat key, and
            // the level takes up the height of the first corner with an unset or first-flag
            // ground. Level 4 with heights 0, 2, 2, 0 and corner 1 the first such corner becomes
            // flat at level 6.
            if (!list) {
                int32_t raise = 0;
                for (uint32_t n = 0; n < 4; ++n)
                    if (IsUnsetOrFirstFlag(key.groundTypes[n])) {
                        raise = key.cornerHeights[n];
                        break;
                    }
                for (int8_t& height : key.cornerHeights) height = 0;
                level += raise;
                list = context.tileSet->FindTiles(key, cell.name);
            }
            if (!list) {
                // Last resort: floating edges move to the middle of their sides and the unnamed
                // list is searched. Moved sides may no longer meet their neighbours, so they are
                // noted for adjustment.
                const std::array<bool, 4> centred = CentreFloatingEdges(key);
                if (centred[0] || centred[1] || centred[2] || centred[3]) {
                    list = context.tileSet->FindTiles(key, L"");
                    if (list) corrections.push_back({{x, y}, key, centred});
                }
            }
            if (!list) {
                map.ClearTileGroup(at.x, at.y);
                // Tiles placed earlier in this room stay on the map, but the noted adjustments are
                // dropped.
                throw CriticalTerrainGenerationError() << L"Could not find matching tile at " << at;
            }
            const TileChoice& entry = list->PickRandom();
            if (descriptions && entry.tile && entry.tile->data.objects && !entry.tile->data.objects->empty())
                map.SetCellTags(at.x, at.y, descriptions);
            view.PlaceTile(entry.orientation, x, y, entry.tile, level);
            map.SetTileGroupHeight(at.x, at.y, level);
            RecordFillEdgeHit(context, key, x, y);
        }
    }
    // Waits until the whole room is tiled, so that the neighbours inside the room are already on
    // the map.
    for (const AutoCorrectRequest& request : corrections) AutoCorrectNeighbours(state, request.cell, request.key, request.sides);
}

}  // namespace Terrain::Generation::Dungeon
