#include "terrain/dungeon/EdgeConnection.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/MasterFile.h"
#include "terrain/dungeon/ConnectionSteps.h"
#include "terrain/dungeon/Draws.h"
#include "terrain/dungeon/LayoutStepsFixture.h"
#include "terrain/dungeon/RoomPlacer.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using DungeonTest::Hall;
using DungeonTest::HallPath;
using DungeonTest::RoomsEdge;
using TerrainTest::ErrorOf;

namespace {

constexpr const wchar_t* RoomsPath = L"Metadata/Terrain/Dungeon/rooms.et";

class EdgeConnection : public DungeonTest::LayoutSteps {
protected:
    EdgeConnection() { UseHallEndRoom(); }
};

}  // namespace

TEST_F(EdgeConnection, TouchingNodeRoomsChainDirectlyWithOneOpeningOfDoors)
{
    // Two 1 x 2 rooms side by side, each with the default room edge on both slots that
    // face the other.
    const RoomHandle left = AddRoom(L"Rooms/left.arm", 1, 2, {0, RoomsEdge, RoomsEdge, 0, 0, 0});
    const RoomHandle right = AddRoom(L"Rooms/right.arm", 1, 2, {0, 0, 0, 0, RoomsEdge, RoomsEdge});
    MakeGrid(2, 2);
    MakeGraph(2, 2);
    PlaceRoom(Grid(), {left, 0, 1, 2}, 0, 0, {});
    PlaceRoom(Grid(), {right, 0, 1, 2}, 1, 0, {});
    DungeonEdge& edge = AddEdge(Node(0, 0), Node(1, 0), RoomsPath);
    edge.extraDoorPercent = 50;
    EdgeConnector connector(graph_, Grid());
    PrepareConnector(connector, layout_);
    const DungeonTest::DrawCheck draws;
    ASSERT_TRUE(ConnectDungeonEdge(connector, edge));
    // One shuffle of the two shared slots and one draw for the extra door.
    EXPECT_TRUE(draws.Drew({2, 100}));
    ASSERT_EQ(connector.chains.size(), 1u);
    EXPECT_EQ(connector.chains[0].instances, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(connector.records[0].heights, std::set<int32_t>{0});
    EXPECT_EQ(connector.records[1].previous, 0);
}

TEST_F(EdgeConnection, TheEstimateTradesDistanceForNoiseWithTheFuzziness)
{
    MakeGrid(3, 1);
    MakeGraph(3, 1);
    for (uint32_t x = 0; x < 3; ++x) Unfurnished(x, 0);
    EdgeConnector connector(graph_, Grid());
    connector.records[1].cost = 50;
    connector.records[1].noise = 7;
    const struct {
        uint32_t fuzzy;
        int32_t h;
    } cases[] = {
        // 100 x (half the doubled-centre distance, 1) + 50 x 128 / 100.
        {0, 164},
        {50, 50 + 64 + 7 * 50},
        // Only the cost and the noise.
        {100, 64 + 700},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(FindRoomChain(connector, 0, 2, 0, c.fuzzy, Edge(HallPath), 0)) << c.fuzzy;
        EXPECT_EQ(connector.records[1].h, c.h) << c.fuzzy;
        EXPECT_EQ(connector.records[1].g, 1) << c.fuzzy;
        EXPECT_EQ(connector.records[2].previous, 3) << c.fuzzy;
        EXPECT_EQ(connector.records[1].previous, 2) << c.fuzzy;
        for (ConnectorRecord& record : connector.records) record.previous = 0;
    }
}

TEST_F(EdgeConnection, TheSearchSkipsBlockedRoomsAndRoomsAskingOtherHeights)
{
    MakeGrid(3, 1);
    MakeGraph(3, 1);
    for (uint32_t x = 0; x < 3; ++x) Unfurnished(x, 0);
    EdgeConnector connector(graph_, Grid());
    for (ConnectorRecord& record : connector.records) record.linked = 0;
    const struct {
        uint8_t linked, blocked;
        std::set<int32_t> heights;
        bool found;
    } cases[] = {
        {0, 1, {}, true},
        {1, 1, {}, false},
        // The hall edge allows no height step: the chain height only.
        {0, 0, {2}, true},
        {0, 0, {2, 3}, false},
        {0, 0, {1}, false},
    };
    for (const auto& c : cases) {
        connector.records[1].linked = c.linked;
        connector.records[1].blocked = c.blocked;
        connector.records[1].heights = c.heights;
        EXPECT_EQ(FindRoomChain(connector, 0, 2, 2, 0, Edge(HallPath), 0), c.found)
            << int(c.linked) << int(c.blocked) << c.heights.size();
        // A blocked room may still be where a search starts or ends.
        EXPECT_TRUE(FindRoomChain(connector, 1, 2, 2, 0, Edge(HallPath), 0));
        EXPECT_TRUE(FindRoomChain(connector, 0, 1, 2, 0, Edge(HallPath), 0));
    }
}

TEST_F(EdgeConnection, ARoomClaimedByAnImpenetrableChainIsNeverCrossedLater)
{
    MakeGrid(3, 1);
    MakeGraph(3, 1);
    // Node areas at both ends, described as node areas are.
    Unfurnished(0, 0);
    Unfurnished(2, 0);
    const DungeonTest::DrawCheck created;
    EdgeConnector connector(graph_, Grid());
    // One noise draw per record.
    EXPECT_TRUE(created.Drew({128, 128}));
    EXPECT_EQ(Grid().rooms[0].names, std::vector<std::wstring>{L"delayed"});
    const DungeonTest::DrawCheck prepared;
    FillFreeCells(layout_, Edge(HallPath));
    PrepareConnector(connector, layout_);
    // The corridor size weighs 1 (no draw); the corridor's new record draws its noise.
    EXPECT_TRUE(prepared.Drew({128}));
    ASSERT_EQ(Grid().rooms.size(), 3u);
    EXPECT_EQ(connector.records[2].linked, 0);
    EXPECT_EQ(connector.records[0].blocked, 1);

    DungeonNode* a = Node(0, 0);
    DungeonNode* b = Node(2, 0);
    DungeonEdge& wall = AddEdge(a, b, HallPath);
    wall.isImpenetrable = 1;
    wall.impenetrability = 30;
    ASSERT_TRUE(ConnectDungeonEdge(connector, wall));
    EXPECT_EQ(connector.chains[0].instances, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(connector.records[2].blocked, 1);
    EXPECT_EQ(connector.records[2].cost, 30);
    // The middle room of an accessible edge becomes accessible; the ends do not change.
    EXPECT_EQ(Grid().rooms[2].accessible, 1);
    EXPECT_EQ(Grid().rooms[0].accessible, 0);

    EXPECT_FALSE(ConnectDungeonEdge(connector, AddEdge(a, b, HallPath)));
    // From the claimed room itself the way is open.
    EXPECT_TRUE(ConnectDungeonEdge(connector, AddEdge(Node(1, 0), b, HallPath)));
}

TEST_F(EdgeConnection, FreeCellsTakeCorridorRoomsOrOneCellImpenetrableRooms)
{
    // A 2 x 2 room with one hall slot: the only hall size, at weight 1 (no draws).
    AddRoom(L"Rooms/square.arm", 2, 2, {Hall});
    UseRoomSet(L"\"Rooms/square.arm\"\r\n");
    const struct {
        uint32_t rows;
        // (x, y, columns, impenetrable) per instance.
        std::vector<std::array<uint32_t, 4>> rooms;
        std::vector<uint32_t> cells;
    } cases[] = {
        // No square fits: a 1 x 1 room, and the scan moves on by the square's columns.
        {1, {{0, 0, 1, 1}, {2, 0, 1, 1}}, {2, 0, 3}},
        {2, {{0, 0, 2, 0}, {2, 0, 1, 1}, {2, 1, 1, 1}}, {2, 2, 3, 2, 2, 4}},
    };
    for (const auto& c : cases) {
        MakeGrid(3, c.rows);
        const DungeonTest::DrawCheck draws;
        FillFreeCells(layout_, Edge(HallPath));
        EXPECT_TRUE(draws.Drew({}));
        ASSERT_EQ(Grid().rooms.size(), c.rooms.size());
        for (size_t i = 0; i < c.rooms.size(); ++i) {
            const RoomInstance& r = Grid().rooms[i];
            EXPECT_EQ((std::array<uint32_t, 4>{r.x, r.y, r.widthUnits, r.impenetrable}), c.rooms[i]) << i;
            EXPECT_EQ(r.edgeType, Edge(HallPath));
            EXPECT_FALSE(r.room);
        }
        EXPECT_EQ(Grid().cells, c.cells);
    }
    // An edge type without sizes leaves the cells free.
    MakeGrid(2, 1);
    FillFreeCells(layout_, Edge(L"Metadata/spiral.et"));
    EXPECT_TRUE(Grid().rooms.empty());
    // A size of no columns would never move the scan on.
    layout_.roomSet->data.sizesByEdge[HallPath].Add(WeightedRoomSize{0, 1, 1});
    EXPECT_NE(ErrorOf([&] { FillFreeCells(layout_, Edge(HallPath)); }).find("Room size without cells for Metadata/hall.et"),
              std::string::npos);
}

TEST_F(EdgeConnection, AGroupThatCannotConnectRecordsTheFailureAndDropsItsCorridors)
{
    MakeGrid(3, 2);
    MakeGraph(3, 2);
    Unfurnished(0, 0);
    Unfurnished(2, 0);
    EdgeConnector connector(graph_, Grid());
    MasterFile master;
    DungeonRoomPlacer placer(graph_, master, layout_.roomSet, 100, {0, 0}, L"graph");
    // The second end lies outside the grid.
    DungeonEdge& outside = AddEdge(Node(0, 0), Node(5, 0), HallPath);
    DungeonEdge& fine = AddEdge(Node(0, 0), Node(2, 0), HallPath);
    ConnectEdgeGroup(placer, Grid(), connector, layout_, {&outside, &fine});
    EXPECT_TRUE(placer.failed);
    EXPECT_TRUE(Grid().connectFailed);
    EXPECT_EQ(placer.failMessage, L"Failed to connect edge (0, 0)(5, 0) of type Metadata/hall.et");
    // The corridor rooms were not taken: only the node areas remain.
    ASSERT_EQ(Grid().rooms.size(), 2u);
    EXPECT_EQ(Grid().cells, (std::vector<uint32_t>{2, 0, 3, 0, 0, 0}));
    EXPECT_TRUE(connector.chains.empty());

    // The group without the bad edge joins the areas through the corridor between them
    // and keeps only that corridor room.
    placer.failed = false;
    placer.failMessage.clear();
    ConnectEdgeGroup(placer, Grid(), connector, layout_, {&fine});
    EXPECT_FALSE(placer.failed);
    ASSERT_EQ(Grid().rooms.size(), 3u);
    EXPECT_EQ(Grid().cells, (std::vector<uint32_t>{2, 4, 3, 0, 0, 0}));
    EXPECT_TRUE(connector.chains.empty());
    EXPECT_EQ(connector.records.size(), 3u);
}

TEST_F(EdgeConnection, AChainAsksItsHeightOfTheCorridorRoomsBesideItsMiddle)
{
    // A chiral edge whose two sides take any ground.
    files_.Add(L"Metadata/ramp.et", L"Ramp wildcard wildcard 1 1 0");
    const struct {
        const wchar_t* edgeType;
        uint32_t overlap;
        uint8_t chirality;
        std::set<int32_t> above, below;
    } cases[] = {
        // A plain edge asks every closed side of the middle room, with overlap only.
        {HallPath, 1, 0, {2}, {2}},
        {HallPath, 0, 0, {}, {}},
        // A chiral edge turns from the sides facing the chain: the top side, and the
        // bottom side's turn stands for the left side, where the door is.
        {L"Metadata/ramp.et", 0, 0, {2}, {}},
        {L"Metadata/ramp.et", 0, 1, {2}, {}},
    };
    for (const auto& c : cases) {
        // Node areas at the middle row's ends, corridors everywhere else.
        MakeGrid(3, 3).roomOverlap = c.overlap;
        graph_.Clear();
        MakeGraph(3, 3);
        Unfurnished(0, 1);
        Unfurnished(2, 1);
        Grid().rooms[0].heightOffset = 2;
        EdgeConnector connector(graph_, Grid());
        FillFreeCells(layout_, Edge(HallPath));
        PrepareConnector(connector, layout_);
        DungeonEdge& edge = AddEdge(Node(0, 1), Node(2, 1), c.edgeType);
        edge.chirality = c.chirality;
        ASSERT_TRUE(ConnectDungeonEdge(connector, edge));
        const uint32_t middle = GridCell(Grid(), 1, 1) - FirstInstanceCell;
        EXPECT_EQ(connector.chains[0].instances, (std::vector<uint32_t>{1, middle, 0}));
        EXPECT_EQ(Grid().rooms[middle].heightOffset, 2);
        EXPECT_EQ(connector.records[GridCell(Grid(), 1, 0) - FirstInstanceCell].heights, c.above);
        EXPECT_EQ(connector.records[GridCell(Grid(), 1, 2) - FirstInstanceCell].heights, c.below);
    }
}
