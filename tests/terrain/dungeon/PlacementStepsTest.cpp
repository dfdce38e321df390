/*
 * Checks single steps of the dungeon room placement on small grids and hand-made graphs, without
 * running the whole placement. The steps are reserving the border, filing edges into groups,
 * recording failures and swapping special rooms in for placed ones. Where a step uses random
 * numbers, the ranges it draws are checked too, since an extra draw would shift later results.
 */
#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Draws.h"
#include "terrain/dungeon/PlacementFixture.h"
#include "terrain/dungeon/RoomPlacer.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using TerrainTest::ErrorOf;
using TerrainTest::RoomText;

namespace {

class PlacementSteps : public DungeonTest::PlacementFixture {
protected:
    PlacementSteps()
    {
        // These have the size and slots of the fixture's hall room and differ from it in their
        // type line, so each can stand in for a placed hall.
        for (const wchar_t* name : {L"a", L"b", L"c"}) {
            RoomText special = RoomText::Sized(2, 1, {5, 5, 0, 0, 5, 0});
            special.type = L"\"special\" 0 1";
            files_.Add(std::wstring(L"Rooms/special_") + name + L".arm", special.Text());
        }
    }
    RoomHandle Special(const wchar_t* name) { return GetRoomResource(std::wstring(L"Rooms/special_") + name + L".arm"); }
};

}  // namespace

TEST_F(PlacementSteps, TheBorderLoopRunsOverTheRowCountForTheTopAndBottomRows)
{
    RoomList grid = MakeRoomGrid(L"graph", 6, 4, 10, 1);
    ReserveBorderCells(grid);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool border = x == 0 || y == 0 || x == 5 || y == 3;
            // With 4 rows, the top and bottom rows are reserved for x from 0 to 3, and column 5
            // belongs to the right side. That leaves (4, 0) and (4, 3) free.
            const bool skipped = x == 4 && (y == 0 || y == 3);
            EXPECT_EQ(GridCell(grid, x, y), border && !skipped ? ReservedCell : FreeCell) << x << "," << y;
        }
}

TEST_F(PlacementSteps, EdgesAreFiledIntoGroupsOfEqualEdges)
{
    DungeonNode& a = Node(0, 0);
    DungeonNode& b = Node(5, 0);
    DungeonEdge& first = Edge(a, 0, b, 0, L"Metadata/hall.et");
    DungeonEdge& corridor = Edge(a, 1, b, 1, std::wstring(RoomExitEdgeTypePath));
    DungeonEdge& hidden = Edge(a, 2, b, 2, L"Metadata/hall.et");
    // The flags on the edges must be set before the registering loop, which picks the list or
    // group from them.
    hidden.isVoid = 1;
    DungeonEdge& second = Edge(a, 3, b, 3, L"Metadata/hall.et");
    // This takes over slot 0 of both nodes from the first edge. The first edge is still filed,
    // because the graph owns it and the loop below goes through the graph's edges, not the node
    // slots.
    DungeonEdge& tough = Edge(b, 0, a, 0, L"Metadata/hall.et");
    tough.impenetrability = 3;
    DungeonEdgeLists lists;
    for (const auto& edge : graph_.edges) RegisterDungeonEdge(lists, static_cast<DungeonEdge&>(*edge));
    EXPECT_EQ(lists.voidEdges, std::vector<DungeonEdge*>{&hidden});
    // The larger impenetrability comes first.
    ASSERT_EQ(lists.groups.m1.size(), 2u);
    EXPECT_EQ(lists.EdgesOf(lists.groups.m1.begin()->second), std::vector<DungeonEdge*>{&tough});
    EXPECT_EQ(lists.EdgesOf(std::next(lists.groups.m1.begin())->second),
              (std::vector<DungeonEdge*>{&first, &second}));
    ASSERT_EQ(lists.groups.m2.size(), 1u);
    EXPECT_EQ(lists.EdgesOf(lists.groups.m2.begin()->second), std::vector<DungeonEdge*>{&corridor});

    // Other edge types shuffle first: 2 entries draw once, singletons never.
    DungeonTest::DrawCheck draws;
    ShuffleEdgeGroups(lists);
    EXPECT_TRUE(draws.Drew({2}));
}

TEST_F(PlacementSteps, TheFirstStepFailureIsKeptAndEveryGroupFailureReplacesIt)
{
    const RoomSetHandle set = AddSet(L"");
    MasterFile master;
    master.roomUnitSize = 7;
    master.roomOverlap = 2;
    DungeonRoomPlacer placer(graph_, master, set, 100, {3, 3}, L"graph");
    EXPECT_EQ(placer.unitSize, 7u);
    EXPECT_FALSE(placer.outerEdgeType);
    placer.FailStep(L"first");
    placer.FailStep(L"second");
    EXPECT_EQ(placer.failMessage, L"first");
    // A group failure overwrites the kept step message, and the step failure after it no longer
    // can.
    placer.FailGroup(L"group");
    placer.FailStep(L"third");
    EXPECT_TRUE(placer.failed);
    EXPECT_EQ(placer.failMessage, L"group");
}

TEST_F(PlacementSteps, ASpecialRoomReplacesAnAccessibleRoomWhoseSlotsItMatches)
{
    RoomList grid = MakeRoomGrid(L"graph", 6, 4, 10, 1);
    const RoomHandle hall = GetRoomResource(L"Rooms/hall.arm");
    // Placed with default settings, this hall is not accessible and so is no candidate, although
    // its slots match as well.
    PlaceRoom(grid, RoomPlacement{hall, 0, 2, 1}, 0, 0, {});
    PlaceRoom(grid, RoomPlacement{hall, 2, 2, 1}, 2, 2, RoomInstanceSettings{0, {}, {}, 1, 0});
    DungeonTest::DrawCheck draws;
    EXPECT_TRUE(PlaceSpecialRoom(grid, Special(L"a")));
    // The choice draws even when there is a single candidate, unlike a shuffle of one entry.
    EXPECT_TRUE(draws.Drew({1}));
    EXPECT_EQ(grid.rooms[0].room, hall);
    EXPECT_EQ(grid.rooms[1].room, Special(L"a"));
    EXPECT_EQ(grid.rooms[1].orientation, 2u);
    // A special room is never replaced in turn.
    EXPECT_FALSE(PlaceSpecialRoom(grid, Special(L"b")));
}

TEST_F(PlacementSteps, SpecialRoomsThatFitNowhereFailWithTheirListsMessage)
{
    RoomSetHandle set = AddSet(L"");
    // The grid holds no rooms, so there is nothing to replace and any special room must fail.
    RoomList grid = MakeRoomGrid(L"graph", 6, 4, 10, 1);
    struct Case {
        std::vector<std::vector<RoomHandle>> lists;
        std::string message;
    };
    // A list with one room names that room in its message. The list of three gives a number
    // instead, and the 1 agrees with its index. Empty lists are passed over, so the last case
    // raises no error.
    const Case cases[] = {
        {{{}, {Special(L"a"), Special(L"b"), Special(L"c")}, {}}, "Failed to place a special1room"},
        {{{Special(L"b")}, {}}, "Failed to place special room Rooms/special_b.arm"},
        {{{}, {Special(L"c")}}, "Failed to place special room Rooms/special_c.arm"},
        {{{}, {}}, ""},
    };
    for (const Case& c : cases) {
        set->data.specialRooms = c.lists;
        const std::string error = ErrorOf([&] { PlaceSpecialRooms(grid, set->data); });
        EXPECT_EQ(error, c.message.empty() ? "" : "\"Terrain Generation Failure\": " + c.message);
    }
}
