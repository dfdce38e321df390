/*
 * Runs the tiling passes on small maps and compares the tile names, group origins, heights and
 * error texts they leave behind. A fixture writes its own edge and tile files, fills the shared
 * tile set and hands a pass the context, which points at that tile set and at the view. The cases
 * go from single placements and edge offsets on a view, through the outer ring, the black fill and
 * the door runs, to TileDungeon on a whole grid. Random draws come from one global state, so a
 * test whose result depends on them sets that state first.
 */
#include <gtest/gtest.h>

#include "app/Wrap32.h"
#include "terrain/dungeon/Draws.h"
#include "terrain/dungeon/TilingFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using DungeonTest::DetailsOf;
using DungeonTest::FloorGt;
using DungeonTest::HallEt;
using DungeonTest::StoneGt;
using DungeonTest::TileSpec;
using Utility::Point;

namespace {


// The seed from which the first RandomBelow(n) gives `value`.
uint32_t SeedDrawing(uint32_t n, uint32_t value)
{
    // The search has no upper limit, so value must lie below n or the loop would not end. It
    // leaves the global state one draw past the seed, so a caller has to set the returned seed
    // again before using it.
    for (uint32_t seed = 1;; ++seed) {
        Utility::SetRandomState(seed);
        if (Utility::RandomBelow(n) == value) return seed;
    }
}

class TileViews : public DungeonTest::Tiling {};

}  // namespace

TEST_F(TileViews, OnlyWildcardEdgesMayTouchTheBorder)
{
    files_.Add(L"Metadata/wild.et", L"WildcardEdge Metadata/floor.gt Metadata/floor.gt 0 1 0");
    // The view starts at map cell (2, 2), so a mix-up of view and map coordinates shows in the
    // checks below.
    view_ = TileMapView{&map_, 2, 2, 4, 4};
    const TileKey wild = Key({L"", 1, 1, {L"", L"Metadata/wild.et", L"", L""}, {0, 1, 0, 0}});
    const TileKey hall = Key({L"", 1, 1, {L"", HallEt, L"", L""}, {0, 1, 0, 0}});
    // Cell (3, 1) is in the view's last column, so side 1, the right one, lies on the border. The
    // two keys differ in the type of that edge alone.
    EXPECT_TRUE(view_.CanPlaceTile(3, 1, wild));
    EXPECT_FALSE(view_.CanPlaceTile(3, 1, hall));
    // One column further left the same hall edge faces a cell inside the view and is allowed.
    EXPECT_TRUE(view_.CanPlaceTile(2, 1, hall));
    // Map cell (4, 3) less the origin (2, 2) is view cell (2, 1). The hall key that fitted there a
    // moment ago is refused now that the cell is taken.
    map_.PlaceTileGroup(4, 3, AddTile({L"Art/plain.tdt", 1, 1}), 0, 0);
    EXPECT_FALSE(view_.CanPlaceTile(2, 1, hall));
    EXPECT_TRUE(view_.HasTile(2, 1));
    view_.ExcludeCorner(1, 1);
    EXPECT_TRUE(map_.IsCornerExtended(3, 3));
    EXPECT_TRUE(view_.IsCornerExcluded(1, 1));
    // The clamps work in finer units, 23 to a cell: the 4-cell view ends at 4 * 23 = 92. The inner
    // clamp keeps 0 to 91, the outer one also admits one step beyond either end, -1 to 92.
    EXPECT_EQ(ClampToView(view_, {-5, 200}), (Point{0, 91}));
    EXPECT_EQ(ClampToViewOuter(view_, {-5, 200}), (Point{-1, 92}));
}

TEST_F(TileViews, FloatingEdgesMeetTheNeighbourOrJitter)
{
    files_.Add(L"Metadata/float.et", L"Float Metadata/floor.gt Metadata/floor.gt 0 1 0 1");
    files_.Add(L"Metadata/centre.et", L"Centre Metadata/floor.gt Metadata/floor.gt 0 3 1");
    // The neighbour left of (1, 0) has its right edge at offset 0 (top third); the new
    // tile's left side runs upwards, so the edge sits at its offset 2.
    const TileHandle left = AddTile({L"Art/left.tdt", 1, 1, {L"", HallEt, L"", L""}, {0, 0, 0, 0}});
    map_.PlaceTileGroup(0, 0, left, 0, 0);
    // Facing sides count in opposite directions, so offset 0 on a side of 3 becomes 3 - 1 - 0 = 2.
    EXPECT_EQ(ConnectEdgeOffset(view_, {0, 0}, {1, 0}, 3, 1), 2);
    // Mirrored (FI) the neighbour's edge is on its left: nothing faces the new tile.
    map_.PlaceTileGroup(0, 0, left, 0, 4);
    EXPECT_EQ(DetailsOf([&] { ConnectEdgeOffset(view_, {0, 0}, {1, 0}, 3, 1); }), L"Could not connect edge tiles");
    EXPECT_EQ(DetailsOf([&] { ConnectEdgeOffset(view_, {5, 5}, {6, 5}, 3, 1); }), L"Neighbour does not exist");

    // Putting the unmirrored tile back gives the floating edge something to meet again.
    map_.PlaceTileGroup(0, 0, left, 0, 0);
    TileKey key = Key({L"", 1, 1, {L"", L"", L"", L"Metadata/float.et"}, {0, 0, 0, 0}});
    AdjustFloatingEdges(view_, key, {1, 0});
    EXPECT_EQ(key.offsetA[3], 2);
    // No neighbour: the coordinate jitter, the same every time.
    TileKey lone = Key({L"", 1, 1, {L"", L"", L"", L"Metadata/float.et"}, {0, 0, 0, 0}});
    AdjustFloatingEdges(view_, lone, {6, 6});
    // The expected value comes from the jitter function itself, so this pins the side, cell and
    // size handed to it rather than a number.
    EXPECT_EQ(lone.offsetA[3], int32_t(Utility::CoordinateJitter(3, 6, 6, 1)));

    // The top and bottom sides are 9 long, with their middle at 9 / 2 = 4. The top edge moves
    // there from 1; the bottom one is there already and is reported as not moved. The hall edge on
    // the left is not a centring type and keeps its 0.
    TileKey centred = Key({L"", 3, 1, {L"Metadata/centre.et", L"", L"Metadata/centre.et", HallEt}, {1, 0, 4, 0}});
    EXPECT_EQ(CentreFloatingEdges(centred), (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(centred.offsetA[0], 4);
    EXPECT_EQ(centred.offsetA[3], 0);
}

TEST(WeightedDraws, OneDrawWalksTheWeightsInOrder)
{
    WeightedList<TileChoice> list;
    for (uint32_t weight : {3u, 0u, 5u}) list.Add(TileChoice{{}, weight, weight});
    // The weights add up to 8. Draws 0 to 2 fall to the entry of weight 3 and draws 3 to 7 to the
    // one of weight 5; draw 3 is the boundary, where the entry of weight 0 must be stepped over.
    const struct {
        uint32_t draw;
        uint32_t chosen;
    } cases[] = {{3, 5}, {2, 3}, {0, 3}, {7, 5}};
    for (const auto& c : cases) {
        const uint32_t seed = SeedDrawing(8, c.draw);
        // The search has already used up this seed's draw, so the state goes back to it before the
        // pick.
        Utility::SetRandomState(seed);
        EXPECT_EQ(list.PickRandom().weight, c.chosen) << c.draw;
    }
    WeightedList<TileChoice> none;
    // Orientation 4 marks the stored entry. With a total weight of 0 an empty choice of
    // orientation 0 comes back instead, and no draw is spent: the state stays at 99.
    none.Add(TileChoice{{}, 4, 0});
    Utility::SetRandomState(99);
    EXPECT_EQ(none.PickRandom().orientation, 0u);
    EXPECT_EQ(Utility::GetRandomState(), 99u);
}

namespace {

// Straight and corner pieces of 3 x 3 cells whose edges sit at offset 4, the middle of a side of 9
// (0 to 8). The middle is the same from both ends, so turned and mirrored pieces still join.
class OuterEdges : public DungeonTest::Tiling {
protected:
    OuterEdges()
    {
        // Size 3; the walkable floor lies outside.
        files_.Add(L"Metadata/outer.et", L"Outer Metadata/floor.gt Metadata/stone.gt 0 3 0");
        AddTile({L"Art/straight.tdt", 3, 3, {L"", L"Metadata/outer.et", L"", L"Metadata/outer.et"}, {0, 4, 0, 4},
                 {FloorGt, FloorGt, StoneGt, StoneGt}});
        // Stone is at the bottom right corner alone, so the unturned piece is the ring's top left
        // corner with the stone facing inwards.
        AddTile({L"Art/corner.tdt", 3, 3, {L"", L"Metadata/outer.et", L"Metadata/outer.et", L""}, {0, 4, 4, 0},
                 {FloorGt, FloorGt, StoneGt, FloorGt}});
        context_.outerEdgeType = GetEdgeTypeResource(L"Metadata/outer.et");
    }
};

}  // namespace

TEST_F(OuterEdges, TheRingSitsAtTheInsetAndItsMarginsQueueFills)
{
    // The inset k is (unit - 3 - 1) mod 3, with 3 the edge's size: unit 5 gives 1 mod 3 = 1 and
    // unit 7 gives 3 mod 3 = 0.
    const struct {
        int32_t unit;
        int32_t k;
    } cases[] = {{5, 1}, {7, 0}};
    for (const auto& c : cases) {
        map_.SetSize(16, 16);
        // The queue grows from one pass to the next; without this the count of the second case
        // would include the first one's requests.
        context_.fillRequests.clear();
        context_.roomUnitSize = c.unit;
        view_ = TileMapView{&map_, 1, 1, 11, 11};
        BuildOuterEdge(context_);
        const int32_t far = 1 + 11 - c.k - 3;
        for (const Point p : {Point{1 + c.k, 1 + c.k}, Point{far, 1 + c.k}, Point{far, far}, Point{1 + c.k, far}}) {
            EXPECT_EQ(TileAt(p.x, p.y), L"Art/corner.tdt") << c.unit;
            // The far cell of the 3 x 3 block still belongs to the group at p, so no later piece
            // has overwritten part of the corner.
            EXPECT_EQ(map_.GetGroupOrigin(p.x + 2, p.y + 2), p) << c.unit;
        }
        // Column 5 suits both cases: the first straight piece covers columns 5 to 7 at inset 1 and
        // 4 to 6 at inset 0.
        EXPECT_EQ(TileAt(5, 1 + c.k), L"Art/straight.tdt") << c.unit;
        // The straight piece reads the same mirrored, so the draw may give either turn of it.
        const uint32_t bottom = map_.GetOrientation(5, far);
        EXPECT_TRUE(bottom == 2u || bottom == 6u) << c.unit << " " << bottom;
        // Margins: k columns and rows inside the border and (k - 11) mod 3 at the far end.
        const int32_t m = (3 + (c.k - 11) % 3) % 3;
        // The first product counts the margin rows at full width, the second the margin columns in
        // the remaining rows, so no cell counts twice. For k = 1, m = 2 that is 33 + 24 = 57; for
        // k = 0, m = 1 it is 11 + 10 = 21.
        const size_t expected = size_t(11 * (c.k + m) + (11 - c.k - m) * (c.k + m));
        EXPECT_EQ(context_.fillRequests.size(), expected) << c.unit;
        // EXPECT_EQ does not stop the test, so an empty queue must not be indexed.
        if (!context_.fillRequests.empty()) {
            // The margins take the ground on the ring's outer side, floor, not the stone within
            // it.
            EXPECT_EQ(context_.fillRequests[0].ground, GetGroundTypeResource(FloorGt));
            EXPECT_EQ(context_.fillRequests[0].flag, 1);
        }
    }
    // Three cells wide: no straight piece fits along the top.
    map_.SetSize(16, 16);
    context_.roomUnitSize = 7;
    // At inset 0 the left and right corner columns both start at x = 0, while the 9 rows leave
    // room for one straight piece between the corners.
    view_ = TileMapView{&map_, 0, 0, 3, 9};
    BuildOuterEdge(context_);
    EXPECT_EQ(TileAt(0, 0), L"Art/corner.tdt");
    EXPECT_EQ(TileAt(0, 3), L"Art/straight.tdt");
    EXPECT_EQ(map_.GetGroupOrigin(1, 1), (Point{0, 0}));

    // No tile in the set carries a hall edge, so the search for ring pieces comes back empty.
    context_.outerEdgeType = GetEdgeTypeResource(HallEt);
    EXPECT_EQ(DetailsOf([&] { BuildOuterEdge(context_); }), L"No tiles found to create outer edge");
}

namespace {

// The ground and black tiles have equal keys, so their names alone tell a filled cell from one
// that was laid before the fill.
class BlackFills : public DungeonTest::Tiling {
protected:
    BlackFills()
    {
        AddTile({L"Art/ground.tdt", 1, 1, {}, {}, {FloorGt, FloorGt, FloorGt, FloorGt}});
        AddTile({L"Art/black.tdt", 1, 1, {}, {}, {FloorGt, FloorGt, FloorGt, FloorGt}});
        AddTile({L"Art/wide.tdt", 3, 1, {}, {}, {StoneGt, StoneGt, StoneGt, StoneGt}});
        // A section is headed by the name of a ground type: stone.gt was written as "Stone", so a
        // stone fill uses the tile three cells wide.
        files_.Add(L"Metadata/fill.gft", L"version 2\r\n\"Floor\"\r\n1 \"Art/black.tdt\" I\r\n\"Stone\"\r\n1 \"Art/wide.tdt\" I\r\n");
    }
    // Lays a ground tile at the given level. The name hides the base fixture's Ground(path) in
    // this class, which is why the tests fetch ground types through GetGroundTypeResource.
    void Ground(int32_t x, int32_t level)
    {
        map_.PlaceTileGroup(x, 0, GetTileResource(L"Art/ground.tdt"), level, 0);
        map_.SetTileGroupHeight(x, 0, level);
    }
};

}  // namespace

TEST_F(BlackFills, HeightsSpreadFromTheTiledCellsAndSmooth)
{
    const GroundTypeHandle floor = GetGroundTypeResource(FloorGt);
    map_.SetSize(5, 1);
    view_ = TileMapView{&map_, 0, 0, 5, 1};
    // Before the fill the row stands at 0, empty, 3, black at 5, and 1.
    Ground(0, 0);
    Ground(2, 3);
    map_.PlaceTileGroup(3, 0, GetTileResource(L"Art/black.tdt"), 5, 0);
    Ground(4, 1);
    FillDungeonOutside(floor, view_, L"Metadata/fill.gft", true);
    // (0 + 3) / 2; and 5 between 3 and 1 moves to 2 in one pass.
    EXPECT_EQ(TileAt(1, 0), L"Art/black.tdt");
    EXPECT_EQ(map_.GetHeightLevel(1, 0), 1);
    EXPECT_EQ(map_.GetHeightLevel(3, 0), 2);

    map_.SetSize(3, 1);
    view_ = TileMapView{&map_, 0, 0, 3, 1};
    // With no tiled cell in the view there is no height to spread from.
    EXPECT_EQ(DetailsOf([&] { FillDungeonOutside(floor, view_, L"Metadata/fill.gft", true); }),
              L"Could not fix heights in dungeon");
    // A set corner of another ground type refuses the black.
    map_.SetCorner(1, 0, GetGroundTypeResource(StoneGt), true);
    // Heights are off here, since on this untiled map the height error above would come first.
    EXPECT_EQ(DetailsOf([&] { FillDungeonOutside(floor, view_, L"Metadata/fill.gft", false); }),
              L"Ground-type mismatch filling black at (1, 0)");
}

TEST_F(BlackFills, TheFlatFillCoversWholeTilesOnly)
{
    map_.SetSize(10, 2);
    view_ = TileMapView{&map_, 0, 0, 10, 2};
    // Stone is height-linked: flat, even with heights.
    FillDungeonOutside(GetGroundTypeResource(StoneGt), view_, L"Metadata/fill.gft", true);
    for (int32_t y = 0; y < 2; ++y) {
        // Three tiles cover columns 0 to 8. A fourth would need columns 9 to 11 of a map 10 wide,
        // so the last column stays empty.
        for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(TileAt(x, y), L"Art/wide.tdt") << x;
        EXPECT_EQ(TileAt(9, y), L"");
    }
}

namespace {

class DoorRuns : public DungeonTest::Tiling {
protected:
    DoorRuns()
    {
        // Rooms of 5 cells that share 1 repeat every 4 cells, so column 8 is a border between
        // rooms and column 10 is not.
        grid_.roomUnitSize = 5;
        grid_.roomOverlap = 1;
        // Orientation 0 registers the tile unturned, so a vertical wall cannot stand in for a
        // horizontal one.
        AddTile({L"Art/wall.tdt", 1, 1, {HallEt, L"", HallEt, L""}, {1, 0, 1, 0}}, 0);
        AddTile({L"Art/wallx.tdt", 1, 1, {L"", HallEt, L"", HallEt}, {0, 1, 0, 1}}, 0);
    }
    void Walls(const std::vector<Point>& cells, const wchar_t* tile = L"Art/wall.tdt")
    {
        // Level 2 instead of 0 lets a test see that a door takes over the height of the wall it
        // replaces.
        for (const Point& p : cells) map_.PlaceTileGroup(p.x, p.y, GetTileResource(tile), 2, 0);
    }

    RoomList grid_;
};

}  // namespace

TEST_F(DoorRuns, RunsFindTheirDirectionAndPlaceTheDoorAlongThem)
{
    AddTile({L"Art/door.tdt", 1, 1, {HallEt, L"", HallEt, L""}, {1, 0, 1, 0}, {}, {}, L"door"}, 0);
    AddTile({L"Art/doorx.tdt", 1, 1, {L"", HallEt, L"", HallEt}, {0, 1, 0, 1}, {}, {}, L"door"}, 0);
    Walls({{8, 2}, {8, 3}, {8, 4}, {8, 5}});
    Walls({{8, 9}, {9, 9}, {10, 11}, {11, 11}});
    RoomTilingState state(context_, grid_);
    // A vertical run of 4: a 1-cell door at offset 2. (8, 9), (9, 9) is vertical by its
    // first cell's x; (10, 11), (11, 11) horizontal: its door goes at offset 1 along x.
    state.doorRuns = {{{8, 3}, {8, 2}, {8, 4}, {8, 5}}, {{8, 9}, {9, 9}}, {{10, 11}, {11, 11}}};
    // Created after the set-up, so that it covers the draws of TileDoors alone.
    const DungeonTest::DrawCheck draws;
    TileDoors(state);
    EXPECT_TRUE(draws.Drew({}));
    // The run lists (8, 3) first, yet the offset counts from its topmost cell: 2 + 2 = 4.
    EXPECT_EQ(TileAt(8, 4), L"Art/door.tdt");
    EXPECT_EQ(TileAt(8, 3), L"Art/wall.tdt");
    EXPECT_EQ(map_.GetHeightLevel(8, 4), 2);
    // Offset 1 is taken downwards from (8, 9), so the door lands on a cell that the run itself
    // does not list.
    EXPECT_EQ(TileAt(8, 10), L"Art/door.tdt");
    // The door follows the edges of the wall tile, not the run's direction: this run stands on
    // wall.tdt and gets door.tdt, not doorx.tdt.
    EXPECT_EQ(TileAt(11, 11), L"Art/door.tdt");
    EXPECT_TRUE(view_.flag);
}

TEST_F(DoorRuns, ADoorAsLongAsTheRunDrawsNothingAndTooLargeDoorsFail)
{
    AddTile({L"Art/long.tdt", 1, 3, {HallEt, L"", HallEt, L""}, {1, 0, 1, 0}, {}, {}, L"door"}, 0);
    Walls({{3, 0}, {3, 1}, {3, 2}});
    RoomTilingState state(context_, grid_);
    state.doorRuns = {{{3, 0}, {3, 1}, {3, 2}}};
    const DungeonTest::DrawCheck draws;
    TileDoors(state);
    EXPECT_TRUE(draws.Drew({}));
    EXPECT_EQ(TileAt(3, 2), L"Art/long.tdt");
    // One group reaches from (3, 0) to (3, 2): the door is 3 long, as is the run, so its offset is
    // 0.
    EXPECT_EQ(map_.GetGroupOrigin(3, 2), (Point{3, 0}));

    Walls({{3, 5}, {3, 6}});
    state.doorRuns = {{{3, 6}, {3, 5}}};
    // The sole door is 3 long and the run 2. The message names the cell the run lists first, (3,
    // 6), not the topmost one.
    EXPECT_EQ(DetailsOf([&] { TileDoors(state); }), L"No door found that fits 1x2 at location (3, 6)");
    // A wall whose key lists no door sizes is passed over.
    Walls({{6, 5}, {7, 5}}, L"Art/wallx.tdt");
    state.doorRuns = {{{6, 5}, {7, 5}}};
    TileDoors(state);
    EXPECT_EQ(TileAt(6, 5), L"Art/wallx.tdt");
}

namespace {

// Two one-unit rooms of 3 x 3 tiles side by side: walls run down both side columns, the
// middle column is plain floor; both rooms open their right and left slots.
class TwoRooms : public DungeonTest::Tiling {
protected:
    TwoRooms()
    {
        // A record holds the size, four edges, an offset pair for each side, four corner grounds,
        // four heights and two more fields. Here hall edges (5) cross the top and bottom at offset
        // 1 of 3, with floor (2) at the corners.
        const std::wstring wall = L"k 1 1 5 0 5 0 1 3 3 3 1 3 3 3 2 2 2 2 0 0 0 0 0 0";
        const std::wstring plain = L"k 1 1 0 0 0 0 3 3 3 3 3 3 3 3 2 2 2 2 0 0 0 0 0 0";
        TerrainTest::RoomText text;
        text.sizes = L"3 3 1 1 1";
        text.key = L"k 3 3 0 0 0 0 9 9 9 9 9 9 9 9 0 0 0 0 0 0 0 0 0 0";
        text.exits = L"0 0 5 0 0 0 5 0";
        text.tiles.clear();
        for (int i = 0; i < 3; ++i) text.tiles += wall + L"\r\n" + plain + L"\r\n" + wall + L"\r\n";
        files_.Add(L"Rooms/hall.arm", text.Text());
        // Both rooms claim the shared column. Hall with hall must be listed as giving hall, or the
        // merged cells would lose their edge and no wall would be left for the door.
        files_.Add(L"Metadata/walls.ecf", L"version 1\r\n\"Metadata/hall.et\" \"Metadata/hall.et\" \"Metadata/hall.et\"\r\n");
        files_.Add(L"Metadata/fill.gft", L"version 2\r\n\"Floor\"\r\n1 \"Art/floor.tdt\" I\r\n");
        // Two wall tiles share one key with weights 3 and 2, so choosing between them costs a draw
        // and the result depends on the seed.
        AddTile({L"Art/wall.tdt", 1, 1, {HallEt, L"", HallEt, L""}, {1, 0, 1, 0},
                 {FloorGt, FloorGt, FloorGt, FloorGt}},
                8, 3);
        AddTile({L"Art/wall2.tdt", 1, 1, {HallEt, L"", HallEt, L""}, {1, 0, 1, 0},
                 {FloorGt, FloorGt, FloorGt, FloorGt}},
                8, 2);
        AddTile({L"Art/door.tdt", 1, 1, {HallEt, L"", HallEt, L""}, {1, 0, 1, 0},
                 {FloorGt, FloorGt, FloorGt, FloorGt}, {}, L"door"},
                0);
        AddTile({L"Art/floor.tdt", 1, 1, {}, {}, {FloorGt, FloorGt, FloorGt, FloorGt}});
        // Two rooms of 3 cells sharing one column take 3 + 3 - 1 = 5 cells; the shared column is x
        // = 2.
        map_.SetSize(5, 3);
        view_ = TileMapView{&map_, 0, 0, 5, 3};
        context_.roomUnitSize = 3;
        context_.roomOverlap = 1;
        context_.edgeCombination = GetEdgeCombinationResource(L"Metadata/walls.ecf");
        grid_ = MakeRoomGrid(L"list", 2, 1, 3, 1);
        const RoomHandle room = GetRoomResource(L"Rooms/hall.arm");
        PlaceRoom(grid_, RoomPlacement{room, 0, 1, 1}, 0, 0, {});
        PlaceRoom(grid_, RoomPlacement{room, 0, 1, 1}, 1, 0, {});
    }
    std::vector<std::wstring> Row(int32_t y) const
    {
        std::vector<std::wstring> names;
        // Drops the "Art/" prefix. An untiled cell has an empty name, for which substr(4) throws,
        // so a gap in the row ends the test.
        for (int32_t x = 0; x < 5; ++x) names.push_back(TileAt(x, y).substr(4));
        return names;
    }

    RoomList grid_;
};

}  // namespace

TEST_F(TwoRooms, TheSharedWallOpensADoorAndThePlainCellsFill)
{
    Utility::SetRandomState(7);
    TileDungeon(context_, grid_, L"Metadata/fill.gft");
    const uint32_t after = Utility::GetRandomState();
    EXPECT_EQ(Row(1)[1], L"floor.tdt");
    // Corner cells take no door, which leaves (2, 1) as the one cell of the shared column that
    // can.
    EXPECT_EQ(Row(1)[2], L"door.tdt");
    EXPECT_EQ(Row(1)[3], L"floor.tdt");
    for (int32_t y = 0; y < 3; ++y) {
        // Either wall tile may be drawn, so the check looks for the part their names share.
        for (int32_t x : {0, 4}) EXPECT_NE(Row(y)[size_t(x)].find(L"wall"), std::wstring::npos) << x << ", " << y;
        if (y != 1) EXPECT_NE(Row(y)[2].find(L"wall"), std::wstring::npos) << y;
    }
    EXPECT_TRUE(map_.Corner(1, 1).isSet);
    // Every draw comes in a fixed order: the same seed, the same map and the same state.
    EXPECT_NE(after, 7u);
    const uint32_t hash = map_.ComputeTileHash();
    // The map, both fill lists and the random state return to their starting values; anything left
    // over from the first run could change the second.
    map_.SetSize(5, 3);
    context_.fillRequests.clear();
    context_.fillEdgeHits.clear();
    Utility::SetRandomState(7);
    TileDungeon(context_, grid_, L"Metadata/fill.gft");
    EXPECT_EQ(map_.ComputeTileHash(), hash);
    EXPECT_EQ(Utility::GetRandomState(), after);
}

TEST(Wrap32, WrapsLikeThirtyTwoBitArithmetic)
{
    // 2^31 is one past the largest signed value and wraps to the smallest.
    EXPECT_EQ(Utility::Wrap32(0x7fffffffLL + 1), INT32_MIN);
    EXPECT_EQ(Utility::Wrap32(-1), -1);
    // The low 32 bits are kept: 2^32 + 5 leaves 5.
    EXPECT_EQ(Utility::Wrap32(0x100000005LL), 5);
    // An inset of a unit size smaller than the edge: 1 - 3 - 1 wraps before the
    // remainder, so it is 1, not the 0 that -3 mod 3 would give.
    EXPECT_EQ(static_cast<uint32_t>(Utility::Wrap32(1 - 3 - 1)) % 3u, 1u);
}
