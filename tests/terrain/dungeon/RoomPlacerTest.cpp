#include "terrain/dungeon/RoomPlacer.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Draws.h"
#include "terrain/dungeon/PlacementFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using TerrainTest::RoomText;

namespace {

class RoomPlacers : public DungeonTest::PlacementFixture {
protected:
    RoomPlacers()
    {
        // Rooms of the default exit edge: one exit on the right, a straight one, and one
        // open on every side (only such rooms give the edge its corridor sizes).
        files_.Add(L"Rooms/door.arm", RoomText::Sized(1, 1, {0, 1}).Text());
        files_.Add(L"Rooms/through.arm", RoomText::Sized(1, 1, {0, 1, 0, 1}).Text());
        files_.Add(L"Rooms/cross.arm", RoomText::Sized(1, 1, {1, 1, 1, 1}).Text());
        RoomText special = RoomText::Sized(1, 1, {0, 0, 0, 0});
        special.type = L"\"special\" 0 1";
        files_.Add(L"Rooms/special.arm", special.Text());
        // A room of the hall edge with a default exit on its left.
        files_.Add(L"Rooms/lone.arm", RoomText::Sized(1, 1, {5, 0, 0, 1}).Text());
        master_.roomUnitSize = 10;
        master_.roomOverlap = 1;
    }
    RoomSetHandle CorridorSet(bool withSpecial)
    {
        return AddSet(std::wstring(L"\"Rooms/door.arm\"\r\n\"Rooms/through.arm\"\r\n\"Rooms/cross.arm\"\r\n") +
                      (withSpecial ? L"\"Rooms/special.arm\"\r\n" : L""));
    }

    MasterFile master_;
};

}  // namespace

TEST_F(RoomPlacers, TwoNodesAreJoinedThroughCorridorRoomsAndEveryCellIsPlaced)
{
    graph_.width = graph_.xResolution = 4;
    graph_.height = graph_.yResolution = 1;
    DungeonNode& a = Node(0, 0);
    DungeonNode& b = Node(3, 0);
    Edge(a, 0, b, 0, std::wstring(RoomExitEdgeTypePath));
    DungeonRoomPlacer placer(graph_, master_, CorridorSet(false), 100, {1, 1}, L"graph");
    Utility::SetRandomState(1);
    const std::shared_ptr<RoomList> grid = PlaceDungeonRooms(placer);
    EXPECT_FALSE(placer.failed) << std::string(placer.failMessage.begin(), placer.failMessage.end());
    EXPECT_FALSE(grid->connectFailed);
    ASSERT_EQ(grid->rooms.size(), 4u);
    // Every room is furnished with a room whose exits run through the chain.
    for (uint32_t x = 0; x < 4; ++x) {
        const uint32_t n = GridCell(*grid, int32_t(x), 0);
        ASSERT_GE(n, FirstInstanceCell);
        const RoomInstance& room = grid->rooms[n - FirstInstanceCell];
        EXPECT_TRUE(room.room) << x;
        ASSERT_EQ(room.doors.slots.size(), 4u);
        if (x < 3) EXPECT_EQ(ResourcePath(room.doors.slots[1].edgeType), RoomExitEdgeTypePath) << x;
        if (x > 0) EXPECT_EQ(ResourcePath(room.doors.slots[3].edgeType), RoomExitEdgeTypePath) << x;
    }
    EXPECT_EQ(grid->path, L"graph");
    EXPECT_EQ(grid->roomUnitSize, 10u);
}

TEST_F(RoomPlacers, AFailedGroupKeepsItsMessageWhileTheSpecialRoomsStillRun)
{
    // A void edge down column 2 walls the two nodes apart.
    graph_.width = graph_.xResolution = 5;
    graph_.height = graph_.yResolution = 3;
    DungeonNode& a = Node(0, 1);
    DungeonNode& b = Node(4, 1);
    DungeonNode& top = Node(2, 0);
    DungeonNode& bottom = Node(2, 2);
    top.isVoid = bottom.isVoid = 1;
    Edge(a, 0, b, 0, std::wstring(RoomExitEdgeTypePath));
    Edge(top, 0, bottom, 0, std::wstring(RoomExitEdgeTypePath)).isVoid = 1;
    DungeonRoomPlacer placer(graph_, master_, CorridorSet(true), 100, {1, 1}, L"graph");
    const std::shared_ptr<RoomList> grid = PlaceDungeonRooms(placer);
    EXPECT_TRUE(placer.failed);
    EXPECT_TRUE(grid->connectFailed);
    // The special room found no accessible room, yet the group's message stands.
    EXPECT_EQ(placer.failMessage.rfind(L"Failed to connect edge (0, 1)(4, 1)", 0), 0u)
        << std::string(placer.failMessage.begin(), placer.failMessage.end());
    // Only the reservations went: the carved column is free again, the node rooms stay.
    for (int32_t y = 0; y < 3; ++y) EXPECT_LT(GridCell(*grid, 2, y), FirstInstanceCell);
    EXPECT_GE(GridCell(*grid, 0, 1), FirstInstanceCell);
}

TEST_F(RoomPlacers, AStepErrorIsDeferredAndTheGridReturnedAsItStands)
{
    graph_.width = graph_.xResolution = 4;
    graph_.height = graph_.yResolution = 1;
    Node(1, 0, L"nothing of this type");
    DungeonRoomPlacer placer(graph_, master_, CorridorSet(false), 100, {1, 1}, L"graph");
    const std::shared_ptr<RoomList> grid = PlaceDungeonRooms(placer);
    EXPECT_TRUE(placer.failed);
    EXPECT_TRUE(grid->connectFailed);
    EXPECT_EQ(placer.failMessage,
              L"No suitable match found for room at position (1, 0) with type \"nothing of this type\".");
    EXPECT_TRUE(grid->rooms.empty());

    // Without a room set nothing can be placed.
    DungeonRoomPlacer bare(graph_, master_, RoomSetHandle(), 100, {1, 1}, L"graph");
    PlaceDungeonRooms(bare);
    EXPECT_EQ(bare.failMessage, L"No room set for graph");
}

TEST_F(RoomPlacers, ALoneRoomGetsADoorToAFurnishedNeighbourOfTheDefaultEdge)
{
    RoomList grid = MakeRoomGrid(L"graph", 3, 1, 10, 1);
    const RoomHandle door = GetRoomResource(L"Rooms/door.arm");
    const RoomHandle lone = GetRoomResource(L"Rooms/lone.arm");
    const EdgeTypeHandle hall = GetEdgeTypeResource(L"Metadata/hall.et");
    PlaceRoom(grid, RoomPlacement{door, 0, 1, 1}, 0, 0, RoomInstanceSettings{0, {}, {}, 1, 0});
    PlaceRoom(grid, RoomPlacement{lone, 0, 1, 1}, 1, 0, RoomInstanceSettings{0, {}, hall, 0, 0});
    // A second lone room with nothing furnished beside its default exit.
    PlaceRoom(grid, RoomPlacement{lone, 2, 1, 1}, 2, 0, RoomInstanceSettings{0, {}, hall, 0, 0});
    const RoomEdges before = grid.rooms[0].doors;
    DungeonTest::DrawCheck draws;
    JoinLoneRooms(grid);
    EXPECT_TRUE(draws.Drew({}));
    EXPECT_EQ(grid.rooms[1].accessible, 1);
    EXPECT_EQ(grid.rooms[2].accessible, 0);
    EXPECT_EQ(ResourcePath(grid.rooms[0].doors.slots[1].edgeType), RoomExitEdgeTypePath);
    EXPECT_EQ(ResourcePath(grid.rooms[1].doors.slots[3].edgeType), RoomExitEdgeTypePath);
    EXPECT_EQ(grid.rooms[0].doors.slots, before.slots);
}
