/*
 * Runs the corridor steps on small grids whose results can be checked by hand: branching chains
 * into further rooms, discarding unlinked rooms, reserving cells along void edges and releasing
 * the delayed mark. Apart from the void edge test, each test lays out rooms, builds an
 * EdgeConnector over them, runs one step and compares the grid with the connector's records. A
 * record belongs to the room instance with the same index, so both lists have to shrink and
 * renumber together.
 */
#include "terrain/dungeon/Corridors.h"

#include <gtest/gtest.h>

#include "terrain/dungeon/ConnectionSteps.h"
#include "terrain/dungeon/Draws.h"
#include "terrain/dungeon/LayoutStepsFixture.h"

using namespace Terrain;
using namespace Terrain::Generation::Dungeon;
using DungeonTest::Hall;
using DungeonTest::HallPath;

namespace {


class Corridors : public DungeonTest::LayoutSteps {
protected:
    Corridors() { UseHallEndRoom(); }
};

// Columns in instance order. With one room per column they tell which instances survived and which
// index each has now.
std::vector<uint32_t> Xs(const RoomList& grid)
{
    std::vector<uint32_t> xs;
    for (const RoomInstance& r : grid.rooms) xs.push_back(r.x);
    return xs;
}

}  // namespace

TEST_F(Corridors, ChainsBranchIntoCorridorRoomsThatAskTheirHeight)
{
    const struct {
        uint32_t factor, percent;
        std::vector<uint32_t> draws;
        size_t kept;
    } cases[] = {
        // Factor 0: no draw at all.
        {0, 100, {}, 3},
        // Always one draw for the chain's percent.
        {100, 0, {100}, 3},
        // The room below the middle asks the chain height (its corner), is claimed, and
        // hands the height to its own neighbours, which are claimed in turn.
        {100, 100, {100, 100, 100, 100}, 6},
    };
    for (const auto& c : cases) {
        // Node areas in the top corners of a 3 x 2 grid, hall corridors in the rest.
        MakeGrid(3, 2);
        MakeGraph(3, 2);
        Unfurnished(0, 0);
        Unfurnished(2, 0);
        // Built while only the two node areas exist, so their records start linked. The corridor
        // rooms get theirs from PrepareConnector and start unlinked, which is what lets the
        // discard at the end tell them apart.
        EdgeConnector connector(graph_, Grid());
        FillFreeCells(layout_, Edge(HallPath));
        PrepareConnector(connector, layout_);
        DungeonEdge& edge = AddEdge(Node(0, 0), Node(2, 0), HallPath);
        edge.branchingFactor = c.factor;
        edge.branchingPercent = c.percent;
        ASSERT_TRUE(ConnectDungeonEdge(connector, edge));
        EXPECT_EQ(connector.chains[0].instances, (std::vector<uint32_t>{1, 2, 0}));
        // The middle room, instance 2 at (1, 0), touches instance 4 at (1, 1), which therefore
        // receives the chain height 0. Instance 3 at (0, 1) lies under an end of the chain and is
        // asked nothing.
        EXPECT_EQ(connector.records[4].heights, std::set<int32_t>{0});
        EXPECT_TRUE(connector.records[3].heights.empty());

        // Created only now because it reseeds the generator: draws made while preparing and
        // connecting must not count.
        const DungeonTest::DrawCheck draws;
        BranchChains(connector, 1, 20);
        EXPECT_TRUE(draws.Drew(c.draws)) << c.factor << " " << c.percent;
        EXPECT_TRUE(connector.chains.empty());
        if (c.kept == 6) {
            for (const uint32_t n : {3u, 4u, 5u}) {
                EXPECT_EQ(Grid().rooms[n].accessible, 1) << n;
                EXPECT_EQ(Grid().rooms[n].impenetrable, 1) << n;
                EXPECT_EQ(connector.records[n].cost, 20) << n;
                EXPECT_EQ(connector.records[n].blocked, 1) << n;
            }
            // The claimed room below has its door to the chain's middle room on top.
            EXPECT_EQ(Grid().rooms[4].doors.slots[0].edgeType, Edge(HallPath));
        }
        // Without branching the two node areas and the middle room stay, 3 in all. Claimed rooms
        // count as linked, so a full branch keeps all 6.
        DiscardUnlinkedRooms(connector);
        EXPECT_EQ(Grid().rooms.size(), c.kept);
        EXPECT_EQ(connector.records.size(), c.kept);
    }
}

// A chain of two rooms has no middle room to branch from. Its percent is still drawn, but nothing
// is claimed even though room 1 already asks the chain's height.
TEST_F(Corridors, AChainOfTwoRoomsQueuesNothing)
{
    MakeGrid(2, 1);
    Unfurnished(0, 0);
    Unfurnished(1, 0);
    MakeGraph(2, 1);
    EdgeConnector connector(graph_, Grid());
    // Cleared so that a claim, which links the room, would show in the last check.
    for (ConnectorRecord& record : connector.records) record.linked = 0;
    connector.records[1].heights = {0};
    ConnectorChain chain;
    chain.instances = {1, 0};
    chain.branchingFactor = 100;
    chain.branchingPercent = 100;
    connector.chains.push_back(chain);
    const DungeonTest::DrawCheck draws;
    BranchChains(connector, 0, 0);
    EXPECT_TRUE(draws.Drew({100}));
    EXPECT_EQ(connector.records[1].linked, 0);
}

TEST_F(Corridors, DiscardingKeepsLinkedRoomsNumberedDenselyAndReservationsInPlace)
{
    const struct {
        std::vector<uint8_t> linked;
        // The kept instances' columns, in their new order.
        std::vector<uint32_t> xs;
        // A cell holds the instance index plus 2; 0 is free and 1 reserved. In the first case the
        // room in column 4 becomes instance 1, so its cell changes from 6 to 3.
        std::vector<uint32_t> cells;
    } cases[] = {
        // The last instance moves into the first gap.
        {{1, 0, 1, 0, 1}, {0, 4, 2}, {2, 0, 4, 0, 3, 1}},
        {{0, 0, 0, 0, 0}, {}, {0, 0, 0, 0, 0, 1}},
        {{1, 1, 1, 1, 1}, {0, 1, 2, 3, 4}, {2, 3, 4, 5, 6, 1}},
        // No instances at all.
        {{}, {}, {0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        MakeGrid(6, 1);
        MakeGraph(6, 1);
        for (uint32_t x = 0; x < c.linked.size(); ++x) Unfurnished(x, 0);
        // The reserved cell belongs to no instance and has to read 1 however many rooms go.
        ASSERT_TRUE(Reserve(Grid(), 5, 0));
        EdgeConnector connector(graph_, Grid());
        for (size_t n = 0; n < c.linked.size(); ++n) connector.records[n].linked = c.linked[n];
        DiscardUnlinkedRooms(connector);
        EXPECT_EQ(Xs(Grid()), c.xs);
        EXPECT_EQ(Grid().cells, c.cells);
        EXPECT_EQ(connector.records.size(), c.xs.size());
    }
}

TEST_F(Corridors, VoidEdgesReserveFourConnectedLinesThroughTheirPoints)
{
    MakeGrid(4, 3);
    // 100 resolution units per cell.
    graph_.width = 4;
    graph_.height = 3;
    graph_.xResolution = 400;
    graph_.yResolution = 300;
    // An instance in the way keeps its cell.
    Unfurnished(2, 2);
    // Positions divide by 100 to give cells: (399, 299) falls in (3, 2), and the bend at (150, 0)
    // in (1, 0).
    DungeonEdge& bent = AddEdge(Node(0, 0), Node(399, 299), L"Metadata/hall.et");
    bent.points = {{150, 0}};
    DungeonEdge& slanted = AddEdge(Node(0, 100), Node(220, 250), L"Metadata/hall.et");
    // The line runs (0, 0), (1, 0), (1, 1), (2, 1), (2, 2), (3, 2), with no diagonal step. Cell
    // (2, 2) keeps the 2 of instance 0.
    CarveVoidEdges(graph_, Grid(), {&bent});
    EXPECT_EQ(Grid().cells, (std::vector<uint32_t>{1, 1, 0, 0,  //
                                                   0, 1, 1, 0,  //
                                                   0, 0, 2, 1}));
    // A fresh grid drops the instance at (2, 2), so the slanted line can reserve its last cell.
    MakeGrid(4, 3);
    CarveVoidEdges(graph_, Grid(), {&slanted});
    // From (0, 1) to (2, 2): the cell after each step across rows is taken too.
    EXPECT_EQ(Grid().cells, (std::vector<uint32_t>{0, 0, 0, 0,  //
                                                   1, 1, 0, 0,  //
                                                   0, 1, 1, 0}));
}

// Covers four kinds of room: a linked plain area loses the mark, a linked area naming a graph
// gains it as a last entry, a furnished room keeps its names, and an unlinked area stays delayed.
TEST_F(Corridors, OnlyLinkedNodeAreasLoseTheDelayedMark)
{
    MakeGrid(4, 1);
    MakeGraph(4, 1);
    Unfurnished(0, 0);
    const uint32_t special = Unfurnished(1, 0);
    Grid().rooms[special].names = {L"Graphs/cave.dgr", L"5", L"4"};
    const uint32_t furnished = 2;
    PlaceRoom(Grid(), {GetRoomResource(L"Rooms/end.arm"), 0, 1, 1}, 2, 0, {0, {L"boss"}, {}, 0, 0});
    const uint32_t unlinked = Unfurnished(3, 0);
    EdgeConnector connector(graph_, Grid());
    connector.records[unlinked].linked = 0;
    ReleaseDelayedRooms(Grid(), connector);
    EXPECT_TRUE(Grid().rooms[0].names.empty());
    EXPECT_EQ(Grid().rooms[special].names,
              (std::vector<std::wstring>{L"Graphs/cave.dgr", L"5", L"4", L"delayed"}));
    EXPECT_EQ(Grid().rooms[furnished].names, std::vector<std::wstring>{L"boss"});
    EXPECT_EQ(Grid().rooms[unlinked].names, std::vector<std::wstring>{L"delayed"});
}
