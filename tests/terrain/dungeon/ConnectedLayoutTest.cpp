// Room placement as a whole over the connection steps: node areas joined through a
// corridor, every linked area furnished, the delayed mark gone.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "terrain/MasterFile.h"
#include "terrain/dungeon/LayoutStepsFixture.h"
#include "terrain/dungeon/RoomPlacer.h"

using namespace Terrain;
using namespace Terrain::Generation::Dungeon;
using DungeonTest::Hall;

namespace {

class ConnectedLayout : public DungeonTest::LayoutSteps {
protected:
    ConnectedLayout()
    {
        // Hall rooms of one cell: a dead end and a straight pass.
        AddRoom(L"Rooms/end.arm", 1, 1, {Hall});
        AddRoom(L"Rooms/pass.arm", 1, 1, {Hall, 0, Hall, 0});
        UseRoomSet(L"\"Rooms/end.arm\"\r\n\"Rooms/pass.arm\"\r\n");
        master_.roomUnitSize = 10;
        master_.roomOverlap = 1;
    }

    MasterFile master_;
};

}  // namespace

TEST_F(ConnectedLayout, TwoNodeAreasJoinThroughAFurnishedCorridor)
{
    MakeGraph(5, 1);
    // Nodes made one statement at a time: the grid's golden cells name them in order.
    DungeonNode* const left = Node(0, 0);
    DungeonNode* const right = Node(2, 0);
    DungeonEdge& edge = AddEdge(left, right, L"Metadata/hall.et");
    edge.fuzzyPercent = 0;
    // A void edge between void nodes closes the cells to the right.
    DungeonNode* from = Node(3, 0);
    DungeonNode* to = Node(4, 0);
    from->isVoid = to->isVoid = 1;
    AddEdge(from, to, L"Metadata/hall.et").isVoid = 1;
    for (const uint32_t seed : {1u, 2u, 3u}) {
        Utility::SetRandomState(seed);
        DungeonRoomPlacer placer(graph_, master_, layout_.roomSet, 100, {0, 0}, L"graph");
        const std::shared_ptr<RoomList> grid = PlaceDungeonRooms(placer);
        ASSERT_FALSE(placer.failed) << Platform::Utf8FromWide(placer.failMessage);
        ASSERT_EQ(grid->rooms.size(), 3u) << seed;
        // Node areas first, the corridor between them after; the void cells are free
        // again once placement is done.
        EXPECT_EQ(grid->cells, (std::vector<uint32_t>{2, 4, 3, 0, 0})) << seed;
        const RoomInstance& corridor = grid->rooms[2];
        EXPECT_EQ(corridor.room, GetRoomResource(L"Rooms/pass.arm")) << seed;
        EXPECT_EQ(corridor.orientation % 2, 1u) << seed;
        EXPECT_EQ(corridor.accessible, 1);
        for (const RoomInstance& r : grid->rooms) {
            EXPECT_TRUE(r.names.empty()) << seed;
            EXPECT_TRUE(r.room) << seed;
        }
        EXPECT_EQ(grid->rooms[0].room, GetRoomResource(L"Rooms/end.arm")) << seed;
        // The first area opens to the right, the second to the left.
        EXPECT_EQ(grid->rooms[0].doors.slots[1].edgeType, Edge(L"Metadata/hall.et")) << seed;
        EXPECT_EQ(grid->rooms[1].doors.slots[3].edgeType, Edge(L"Metadata/hall.et")) << seed;
    }
}
