/*
 * Follows a room's stored cells until they become tiles. TileRoom turns and moves the cells of a
 * placed room, then lays a tile, queues a fill for plain ground, or leaves a border cell in the
 * overlap map of RoomTilingState. MergeOverlapCell gathers the claims of several rooms on one cell
 * there and collects door runs, and TileOverlaps later lays what has been gathered. The tests also
 * call these steps singly with hand-made state, so one can fail without the others.
 */
#include <gtest/gtest.h>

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


// A room tile record with dictionary indices (0 none; 2 floor, 3 "pillar", 5 hall,
// 6 stone); offsets are A per side, B the side's full length.
std::wstring KeyRecord(int32_t w, int32_t h, std::array<int, 4> edges, std::array<int, 4> grounds,
                       std::array<int, 4> heights = {}, int feature = 0, int corner = 0,
                       std::array<int, 4> offsets = {})
{
    // The order of the fields is fixed by the room format: size, edges, offset pairs, grounds,
    // heights, feature, corner.
    std::wstring s = L"k " + std::to_wstring(w) + L" " + std::to_wstring(h);
    for (int e : edges) s += L" " + std::to_wstring(e);
    // A side has 3 units per cell. Even sides (top, bottom) take the width and odd ones the
    // height, so a 2 x 1 cell gets 6, 3, 6, 3.
    for (uint32_t n = 0; n < 4; ++n)
        s += L" " + std::to_wstring(offsets[n]) + L" " + std::to_wstring(3 * ((n & 1) ? h : w));
    for (int g : grounds) s += L" " + std::to_wstring(g);
    for (int v : heights) s += L" " + std::to_wstring(v);
    return s + L" " + std::to_wstring(feature) + L" " + std::to_wstring(corner);
}

// A room of w x h tiles whose cells are excluded except the listed ones.
TerrainTest::RoomText TiledRoom(int32_t w, int32_t h, const std::vector<std::pair<Point, std::wstring>>& cells)
{
    TerrainTest::RoomText text;
    text.dictionary += L" \"Metadata/stone.gt\"";
    // The dictionary text opens with its entry count, a single digit, which has to grow along with
    // the entry appended above.
    text.dictionary[0] = L'6';
    text.key = KeyRecord(w, h, {0, 0, 0, 0}, {0, 0, 0, 0});
    // A record "n" excludes its cell. Cells are stored row by row, so (x, y) is at x + y * w.
    std::vector<std::wstring> records(size_t(w * h), L"n");
    for (const auto& [at, record] : cells) records[size_t(at.x + at.y * w)] = record;
    text.tiles.clear();
    for (const std::wstring& record : records) text.tiles += record + L"\r\n";
    return text;
}

class RoomTiling : public DungeonTest::Tiling {
protected:
    RoomHandle AddRoom(const std::wstring& path, const TerrainTest::RoomText& text)
    {
        files_.Add(path, text.Text());
        return GetRoomResource(path);
    }
    // Adds the room in the grid's first slot with no doors open. The reference is to the copy in
    // grid_.rooms, so changes made through it reach the grid, and clearing the list ends its life.
    RoomInstance& Place(const RoomHandle& room, uint32_t orientation, int32_t height = 0)
    {
        RoomInstance instance;
        instance.room = room;
        instance.orientation = orientation;
        instance.heightOffset = height;
        instance.widthUnits = instance.heightUnits = 1;
        instance.doors = RoomEdges::Empty(1, 1);
        grid_.rooms.push_back(instance);
        return grid_.rooms.back();
    }

    // No overlap by default, so no cell is shared between rooms; tests of border cells set it to
    // 1.
    RoomList grid_ = MakeRoomGrid(L"graph", 2, 2, 5, 0);
};

}  // namespace

TEST_F(RoomTiling, CellsMoveThroughTheAnchorCornerAndTheOrientation)
{
    // A 1 x 1 cell at (0, 0) and a 2 x 1 cell stored at its top-right corner (5, 0).
    const RoomHandle room = AddRoom(L"Rooms/wide.arm", TiledRoom(9, 5, {{{0, 0}, KeyRecord(1, 1, {0, 0, 0, 0}, {2, 2, 6, 2})},
                                                                       {{5, 0}, KeyRecord(2, 1, {0, 0, 0, 0}, {2, 2, 2, 6}, {}, 0, 1)}}));
    AddTile({L"Art/one.tdt", 1, 1, {}, {}, {FloorGt, FloorGt, StoneGt, FloorGt}});
    AddTile({L"Art/two.tdt", 2, 1, {}, {}, {FloorGt, FloorGt, FloorGt, StoneGt}});
    // The last field of the second record is 1, the top right corner, so the 2 x 1 cell stored at
    // (5, 0) covers (4, 0) and (5, 0). Under R90 these go to (4, 4) and (4, 5).
    const struct {
        uint32_t orientation;
        Point one, two, twoEnd;
    } cases[] = {
        {0, {0, 0}, {4, 0}, {5, 0}},
        // Turned by R90 the room is 5 x 9: (x, y) goes to (4 - y, x).
        {1, {4, 0}, {4, 4}, {4, 5}},
    };
    for (const auto& c : cases) {
        // Tiles and rooms of the previous orientation must go, or they could satisfy the checks of
        // this one.
        map_.SetSize(16, 16);
        grid_.rooms.clear();
        RoomTilingState state(context_, grid_);
        TileRoom(state, Place(room, c.orientation));
        EXPECT_EQ(TileAt(c.one.x, c.one.y), L"Art/one.tdt") << c.orientation;
        EXPECT_EQ(TileAt(c.two.x, c.two.y), L"Art/two.tdt") << c.orientation;
        EXPECT_EQ(TileAt(c.twoEnd.x, c.twoEnd.y), L"Art/two.tdt") << c.orientation;
        EXPECT_EQ(map_.GetGroupOrigin(c.twoEnd.x, c.twoEnd.y), c.two) << c.orientation;
        EXPECT_TRUE(state.overlaps.empty());
    }
}

TEST_F(RoomTiling, AMissingRaisedKeyIsLookedUpFlatWithTheLinkedHeightAdded)
{
    // Floor is not height-linked, stone is: corner 2 gives the raise of 2.
    const RoomHandle room =
        AddRoom(L"Rooms/slope.arm", TiledRoom(3, 3, {{{1, 1}, KeyRecord(1, 1, {0, 0, 0, 0}, {2, 2, 6, 2}, {0, 1, 2, 1})}}));
    // Its corner heights are all 0, so the room's key with heights 0, 1, 2, 1 does not match it
    // directly.
    AddTile({L"Art/flat.tdt", 1, 1, {}, {}, {FloorGt, FloorGt, StoneGt, FloorGt}});
    RoomTilingState state(context_, grid_);
    TileRoom(state, Place(room, 0, 3));
    EXPECT_EQ(TileAt(1, 1), L"Art/flat.tdt");
    // The room's offset 3 plus the stone corner's 2; the floor corners' heights of 1 add nothing.
    EXPECT_EQ(map_.GetHeightLevel(1, 1), 5);
    EXPECT_TRUE(view_.flag);
}

TEST_F(RoomTiling, PlainCellsQueueFillsAndBadRoomsFail)
{
    const RoomHandle room = AddRoom(
        L"Rooms/plain.arm", TiledRoom(3, 3, {{{0, 0}, KeyRecord(2, 1, {0, 0, 0, 0}, {2, 2, 2, 2})},
                                             {{2, 2}, KeyRecord(1, 1, {5, 0, 0, 0}, {2, 2, 2, 2}, {}, 0, 0, {1, 0, 0, 0})}}));
    RoomTilingState state(context_, grid_);
    RoomInstance& instance = Place(room, 0, -1);
    // This value comes back as the flag of the queued fills, and the room's height of -1 as their
    // level.
    instance.accessible = 1;
    // The plain 2 x 1 cell queues its two cells before the edge cell finds no tile.
    EXPECT_EQ(DetailsOf([&] { TileRoom(state, instance); }), L"Could not find matching tile at (2, 2)");
    // ASSERT stops here if the queue is short, as the next lines index into it.
    ASSERT_EQ(context_.fillRequests.size(), 2u);
    EXPECT_EQ(context_.fillRequests[1].x, 1);
    EXPECT_EQ(context_.fillRequests[1].ground, GetGroundTypeResource(FloorGt));
    EXPECT_EQ(context_.fillRequests[1].flag, 1);
    EXPECT_EQ(context_.fillRequests[1].level, -1);
    EXPECT_EQ(map_.Corner(2, 1).height, -1);

    // Orientations run from 0 to 7, so 8 stands for one that was not set.
    instance.orientation = 8;
    EXPECT_EQ(DetailsOf([&] { TileRoom(state, instance); }),
              L"RoomTiliser detected bad RoomInstance: No orientation was set");
    instance.orientation = 0;
    // x counts grid slots of 5 cells, so slot 4 starts at column 20 of a map 16 wide.
    instance.x = 4;
    EXPECT_EQ(DetailsOf([&] { TileRoom(state, instance); }), L"Room tile hanging off of tile map");
}

TEST_F(RoomTiling, BorderCellsMergeIntoOneKeyWithTheLowestHeightMovedOut)
{
    grid_.roomOverlap = 1;
    RoomTilingState state(context_, grid_);
    TileKey first = Key({L"", 1, 1, {}, {}, {FloorGt, FloorGt, FloorGt, FloorGt}});
    TileKey second = Key({L"", 1, 1, {}, {}, {StoneGt, StoneGt, StoneGt, StoneGt}, {0, 1, 0, 2}});
    MergeOverlapCell(state, first, {3, 0}, 2, 0, 0, 0, {});
    // Class (0, 0) claims all four sides and so every corner.
    MergeOverlapCell(state, second, {3, 0}, 0, 0, 2, 1, {});
    ASSERT_EQ(state.overlaps.size(), 1u);
    const OverlapRecord& record = state.overlaps.begin()->second;
    // At level 2 the second key's corners stand at 2, 3, 2 and 4. The lowest becomes the record's
    // level and the corners keep the remainder: 0, 1, 0, 2.
    EXPECT_EQ(record.level, 2);
    EXPECT_EQ(std::vector<int>(record.key.cornerHeights, record.key.cornerHeights + 4), (std::vector<int>{0, 1, 0, 2}));
    // The second claim covers every corner, so its stone replaces the floor of the first.
    EXPECT_EQ(record.key.groundTypes[0], GetGroundTypeResource(StoneGt));
    EXPECT_EQ(record.flags, 1 | TopBit | RightBit | BottomBit | LeftBit);
}

TEST_F(RoomTiling, SidesBothRoomsClaimCombineThroughTheTable)
{
    TileKey a = Key({L"", 1, 1, {HallEt, L"", L"", L""}, {1, 0, 0, 0}, {FloorGt, FloorGt, FloorGt, FloorGt}});
    const Point at{5, 6};
    EXPECT_EQ(DetailsOf([&] { CombineTileKeys(nullptr, a, a, 0, 0, TopBit, TopBit, at); }),
              L"No EdgeTypeCombiner specified");
    TileKey wide = a;
    wide.width = 2;
    // The table is null here too, yet the size error is the one reported: sizes are compared
    // first.
    EXPECT_EQ(DetailsOf([&] { CombineTileKeys(nullptr, a, wide, 0, 0, TopBit, TopBit, at); }),
              L"Cannot combine tile keys of different sizes at (5, 6)");
    // No combination listed: the side loses its edge.
    EdgeCombinationTable table;
    TileKey combined = CombineTileKeys(&table, a, a, 0, 0, TopBit | LeftBit, TopBit, at);
    EXPECT_FALSE(combined.edges[0]);
    // A side without an edge holds its full length as offset, 3 for one cell, just as the Key
    // helper sets it.
    EXPECT_EQ(combined.offsetA[0], 3);
    table.combinations[{HallEt, HallEt}] = L"Metadata/spiral.et";
    TileKey shifted = a;
    shifted.offsetA[0] = 2;
    combined = CombineTileKeys(&table, a, shifted, 0, 0, TopBit, TopBit, at);
    EXPECT_EQ(combined.edges[0], GetEdgeTypeResource(L"Metadata/spiral.et"));
    EXPECT_EQ(combined.offsetA[0], 1);  // the offsets disagree: 3 / 2
    // A ground type that is not handed on leaves the corner open.
    files_.Add(L"Metadata/ghost.gt", L"Ghost 1 1 1 1 1");
    // The two keys differ at corner 0 alone, so the ghost type must be what opens it.
    TileKey ghost = Key({L"", 1, 1, {}, {}, {L"Metadata/ghost.gt", FloorGt, FloorGt, FloorGt}});
    combined = CombineTileKeys(&table, a, ghost, 0, 0, TopBit | LeftBit, 0, at);
    EXPECT_FALSE(combined.groundTypes[0]);
    EXPECT_EQ(combined.groundTypes[1], GetGroundTypeResource(FloorGt));
}

TEST_F(RoomTiling, DoorRunsNeedBothRoomsAndAStraightWallOffTheCorners)
{
    files_.Add(L"Metadata/walls.ecf", L"version 1\r\n\"Metadata/hall.et\" \"Metadata/hall.et\" \"Metadata/hall.et\"\r\n");
    // Two rooms claim the same sides of a cell below, and that needs a combination table.
    context_.edgeCombination = GetEdgeCombinationResource(L"Metadata/walls.ecf");
    RoomTilingState state(context_, grid_);
    const TileKey wall = Key({L"", 1, 1, {L"", HallEt, L"", HallEt}, {0, 1, 0, 1}, {FloorGt, FloorGt, FloorGt, FloorGt}});
    // (4, 0) is listed on purpose, to show that being listed is not enough for a corner cell.
    const std::set<std::pair<int32_t, int32_t>> candidates = {{4, 1}, {5, 1}, {6, 1}, {4, 0}};
    // One room has claimed the three cells so far, and a run starts when a second room joins in.
    for (int32_t x : {4, 5, 6}) MergeOverlapCell(state, wall, {x, 1}, 0, 1, 0, 0, candidates);
    EXPECT_TRUE(state.doorRuns.empty());
    // The second room leaves out (6, 1), which therefore stays out of the run.
    for (int32_t x : {4, 5}) MergeOverlapCell(state, wall, {x, 1}, 0, 2, 0, 0, candidates);
    // A corner cell never becomes a candidate.
    MergeOverlapCell(state, wall, {4, 0}, 1, 1, 0, 0, candidates);
    MergeOverlapCell(state, wall, {4, 0}, 1, 1, 0, 0, candidates);
    ASSERT_EQ(state.doorRuns.size(), 1u);
    // Cells next to each other join into one run instead of forming a run apiece.
    EXPECT_EQ(state.doorRuns[0], (std::vector<Point>{{4, 1}, {5, 1}}));
}

TEST_F(RoomTiling, OverlapsTileXFirstAndCorrectTheirNeighbours)
{
    RoomTilingState state(context_, grid_);
    const TileKey edged = Key({L"", 1, 1, {HallEt, L"", L"", L""}, {1, 0, 0, 0}, {FloorGt, FloorGt, FloorGt, FloorGt}});
    for (const Point p : {Point{1, 0}, Point{0, 9}, Point{0, 5}})
        state.overlaps.emplace(OverlapOrder(p.x, p.y), OverlapRecord{p, edged, 0, 0});
    // The tile set is empty, so the first cell tried is the one named. That is (0, 5), although it
    // went in last and (1, 0) has the smaller y.
    EXPECT_EQ(DetailsOf([&] { TileOverlaps(state); }), L"Could not find matching overlap tile at (0, 5)");

    state.overlaps.clear();
    // Only the right side is marked as moved, so the neighbour to correct is the one starting at x
    // = 0 + 3.
    TileKey big = Key({L"", 3, 3, {L"", HallEt, L"", L""}, {0, 4, 0, 0}});
    state.overlaps.emplace(OverlapOrder(3, 0), OverlapRecord{{3, 0}, Key({L"", 3, 3, {L"", L"", L"", HallEt}}), 0, 0});
    AutoCorrectNeighbours(state, {0, 0}, big, {false, true, false, false});
    // Seen from the other side, offset 4 of 9 is 9 - 1 - 4 = 4; the record's left edge was at 0
    // before.
    EXPECT_EQ(state.overlaps.begin()->second.key.offsetA[3], 4);
    // From (0, 3) the neighbour would be at (3, 3), where there is neither an overlap record nor a
    // tile yet.
    EXPECT_EQ(DetailsOf([&] { AutoCorrectNeighbours(state, {0, 3}, big, {false, true, false, false}); }),
              L"Failed to find neighbouring auto correcting tile");
    // A width of 1 no longer matches the 3 x 3 tile beside it.
    state.overlaps.begin()->second.key.width = 1;
    EXPECT_EQ(DetailsOf([&] { AutoCorrectNeighbours(state, {0, 0}, big, {false, true, false, false}); }),
              L"Neighbouring auto-correcting tile is the wrong size");

    // A placed neighbour already meeting the edge is left alone and draws nothing.
    const TileHandle neighbour = AddTile({L"Art/right.tdt", 3, 3, {L"", L"", L"", HallEt}, {0, 0, 0, 4}});
    map_.PlaceTileGroup(3, 3, neighbour, 0, 0);
    const DungeonTest::DrawCheck draws;
    AutoCorrectNeighbours(state, {0, 3}, big, {false, true, false, false});
    EXPECT_TRUE(draws.Drew({}));
}

TEST_F(RoomTiling, ABorderCellWithAListNameIsTiledAtOnce)
{
    // Without an overlap the side columns would be ordinary cells and nothing would wait for a
    // second room.
    grid_.roomOverlap = 1;
    const RoomHandle room = AddRoom(L"Rooms/pillar.arm",
                                    TiledRoom(3, 3, {{{0, 1}, KeyRecord(1, 1, {0, 0, 0, 0}, {2, 2, 2, 2}, {}, 3)},
                                                     {{2, 1}, KeyRecord(1, 1, {0, 0, 0, 0}, {2, 2, 6, 2})}}));
    // Feature 3 in the record is the dictionary's "pillar", which the tile's label has to match.
    AddTile({L"Art/pillar.tdt", 1, 1, {}, {}, {FloorGt, FloorGt, FloorGt, FloorGt}, {}, L"pillar"});
    RoomTilingState state(context_, grid_);
    TileRoom(state, Place(room, 0));
    EXPECT_EQ(TileAt(0, 1), L"Art/pillar.tdt");
    // The unnamed border cell waits in the overlap map.
    EXPECT_EQ(TileAt(2, 1), L"");
    ASSERT_EQ(state.overlaps.size(), 1u);
    EXPECT_EQ(state.overlaps.begin()->second.cell, (Point{2, 1}));
    // The cell is in the room's last column, so the room claims all sides but the right one, which
    // belongs to whatever lies beyond.
    EXPECT_EQ(state.overlaps.begin()->second.flags, LeftBit | TopBit | BottomBit);
}

TEST_F(RoomTiling, OverlapKeysRelaxTheirUnlinkedHeightsThenGoFlat)
{
    // Stone corners (height-linked) at 3, floor corners at 1.
    const TileKey raised = Key({L"", 1, 1, {}, {}, {StoneGt, StoneGt, FloorGt, FloorGt}, {3, 3, 1, 1}});
    // In the first case the floor corners drop from 1 to 0 while stone keeps its 3, and the tile
    // lies at level 0. In the second that key finds nothing either, so the lookup goes flat and
    // the stone's height 3 becomes the level.
    const struct {
        std::array<int8_t, 4> stored;
        int32_t level;
    } cases[] = {{{3, 3, 0, 0}, 0}, {{0, 0, 0, 0}, 3}};
    for (const auto& c : cases) {
        map_.SetSize(4, 4);
        // A set for each case holds one tile, so the first case's tile cannot answer for the
        // second.
        TileSet tiles;
        context_.tileSet = &tiles;
        const std::wstring path = L"Art/relaxed" + std::to_wstring(c.level) + L".tdt";
        AddTile({path, 1, 1, {}, {}, {StoneGt, StoneGt, FloorGt, FloorGt}, c.stored});
        // AddTile has registered the path in tileSet_, which the context does not use here, so it
        // is added to the local set too.
        tiles.AddTile(path, 1, 8);
        RoomTilingState state(context_, grid_);
        state.overlaps.emplace(OverlapOrder(1, 1), OverlapRecord{{1, 1}, raised, 0, 0});
        TileOverlaps(state);
        EXPECT_EQ(TileAt(1, 1), path);
        EXPECT_EQ(map_.GetHeightLevel(1, 1), c.level);
    }
    // The pointer would otherwise still lead to a set that ended with the loop body.
    context_.tileSet = &tileSet_;
}
