#include "terrain/dungeon/RoomFitting.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/dungeon/Draws.h"
#include "terrain/dungeon/LayoutStepsFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using DungeonTest::Floor;
using DungeonTest::Hall;
using DungeonTest::Rock;
using TerrainTest::ErrorOf;

namespace {

class RoomFitting : public DungeonTest::LayoutSteps {
protected:
    RoomFitting()
    {
        end_ = UseHallEndRoom();
        MakeGrid(3, 2);
    }
    // An unfurnished 1 x 1 instance at (x, y) asking for the hall on its top slot; its
    // index.
    uint32_t Unfurnished(uint32_t x, uint32_t y, const EdgeTypeHandle& edge)
    {
        RoomInstanceSettings settings;
        settings.height = 4;
        settings.edgeType = edge;
        settings.accessible = 1;
        PlaceRoom(Grid(), RoomPlacement{{}, 0, 1, 1}, x, y, settings);
        const uint32_t n = GridCell(Grid(), int32_t(x), int32_t(y)) - FirstInstanceCell;
        Grid().rooms[n].doors.slots[0].edgeType = Edge(L"Metadata/hall.et");
        return n;
    }

    RoomHandle end_;
};

}  // namespace

TEST_F(RoomFitting, AnUnfurnishedInstanceTakesARoomMatchingItsSlots)
{
    const struct {
        bool sameRoomBeside;
        std::vector<uint32_t> draws;
    } cases[] = {
        // The end room under 0 and 4 weighs (3 x 10 + 1): one pick, one orientation.
        {false, {31, 2}},
        // The same room on the left: a second pick is kept.
        {true, {31, 31, 2}},
    };
    for (const auto& c : cases) {
        MakeGrid(3, 2);
        if (c.sameRoomBeside) PlaceRoom(Grid(), RoomPlacement{end_, 0, 1, 1}, 0, 1, {});
        const uint32_t n = Unfurnished(1, 1, Edge(L"Metadata/hall.et"));
        const DungeonTest::DrawCheck draws;
        FitRoom(layout_, n);
        EXPECT_TRUE(draws.Drew(c.draws)) << c.sameRoomBeside;
        const RoomInstance& fitted = Grid().rooms[n];
        EXPECT_EQ(fitted.room, end_);
        EXPECT_TRUE(fitted.orientation == 0 || fitted.orientation == 4) << fitted.orientation;
        EXPECT_EQ(fitted.heightOffset, 4);
        EXPECT_EQ(fitted.accessible, 1);
        EXPECT_EQ(fitted.edgeType, Edge(L"Metadata/hall.et"));
        EXPECT_EQ(fitted.doors.slots[0].edgeType, Edge(L"Metadata/hall.et"));
    }
}

TEST_F(RoomFitting, FurnishedDescribedOrEdgelessInstancesAreLeftAlone)
{
    PlaceRoom(Grid(), RoomPlacement{end_, 0, 1, 1}, 0, 0, {});
    const uint32_t furnished = 0;
    const uint32_t described = Unfurnished(1, 0, Edge(L"Metadata/hall.et"));
    Grid().rooms[described].names = {L"Graphs/cave.dgr"};
    const uint32_t edgeless = Unfurnished(2, 0, EdgeTypeHandle());
    const DungeonTest::DrawCheck draws;
    for (const uint32_t n : {furnished, described, edgeless}) FitRoom(layout_, n);
    EXPECT_TRUE(draws.Drew({}));
    EXPECT_FALSE(Grid().rooms[described].room);
    EXPECT_FALSE(Grid().rooms[edgeless].room);
}

TEST_F(RoomFitting, NoRoomForTheSlotsNamesTheCellAndTheTileAtItsCentre)
{
    layout_.offsetX = 5;
    layout_.offsetY = 7;
    // No room of the set is filed under the spiral edge.
    const uint32_t n = Unfurnished(1, 1, Edge(L"Metadata/spiral.et"));
    const std::string error = ErrorOf([&] { FitRoom(layout_, n); });
    // Tile (9 x (1 + 2) / 2 + 5, 9 x (1 + 2) / 2 + 7).
    EXPECT_NE(error.find("Failed to find room that fits at (1, 1) tile index=(18, 20)"), std::string::npos) << error;
    EXPECT_THROW(FitRoom(layout_, n), CriticalTerrainGenerationError);
}

TEST_F(RoomFitting, NeighbourFillFollowsTheTurnedCornerGroundTypes)
{
    // A room with floor on its left corners and rock on its right corners; fillers of
    // both ground types (rock is not walkable).
    const RoomHandle split = AddRoom(L"Rooms/split.arm", 1, 1, {}, L"hall", CornerKey(Floor, Rock, Rock, Floor));
    const RoomHandle floorFill = AddFiller(L"Rooms/floor.arm", 1, 1, Floor);
    const RoomHandle rockFill = AddFiller(L"Rooms/rock.arm", 1, 1, Rock);
    UseRoomSet(L"\"Rooms/floor.arm\"\r\n\"Rooms/rock.arm\"\r\n");
    const struct {
        uint32_t orientation;
        RoomHandle left, right;
    } cases[] = {
        {0, floorFill, rockFill},
        // Half a turn puts the rock on the left.
        {2, rockFill, floorFill},
        // A quarter turn puts floor on top and rock below: neither side matches.
        {1, RoomHandle(), RoomHandle()},
        // Mirrored: rock on the left again.
        {4, rockFill, floorFill},
    };
    for (const auto& c : cases) {
        MakeGrid(3, 1);
        PlaceRoom(Grid(), RoomPlacement{split, c.orientation, 1, 1}, 1, 0, {});
        const DungeonTest::DrawCheck draws;
        NeighbourFill(layout_);
        const size_t fills = (c.left ? 1 : 0) + (c.right ? 1 : 0);
        // Each 1 x 1 filler draws only its orientation (sizes and rooms weigh 1).
        EXPECT_TRUE(draws.Drew(std::vector<uint32_t>(fills, 8))) << c.orientation;
        EXPECT_EQ(At(0, 0) ? At(0, 0)->room : RoomHandle(), c.left) << c.orientation;
        EXPECT_EQ(At(2, 0) ? At(2, 0)->room : RoomHandle(), c.right) << c.orientation;
        ASSERT_EQ(Grid().rooms.size(), 1 + fills);
        // The right side is filled before the left.
        if (fills == 2) EXPECT_EQ(GridCell(Grid(), 2, 0), 3u);
        for (size_t i = 1; i < Grid().rooms.size(); ++i)
            EXPECT_EQ(Grid().rooms[i].accessible, Grid().rooms[i].room == floorFill ? 1 : 0);
    }
}

TEST_F(RoomFitting, AFillSizeIsAnchoredUpAndLeftWhenNothingElseFits)
{
    // Floor on the room's left corners only; the only fill size is 2 x 2 at weight 2.
    const RoomHandle room = AddRoom(L"Rooms/left.arm", 1, 1, {}, L"hall", CornerKey(Floor, Rock, Rock, Floor));
    const RoomHandle block = AddFiller(L"Rooms/block.arm", 2, 2, Floor);
    UseRoomSet(L"2 \"Rooms/block.arm\"\r\n");
    MakeGrid(3, 3);
    RoomInstanceSettings settings;
    settings.height = 3;
    PlaceRoom(Grid(), RoomPlacement{room, 0, 1, 1}, 2, 1, settings);
    Grid().rooms[0].doors.slots[3].height = 2;
    ASSERT_TRUE(Reserve(Grid(), 0, 2));
    const DungeonTest::DrawCheck draws;
    NeighbourFill(layout_);
    // (1, 1) takes the block at (0, 0): the anchors (1, 1), (0, 1) and (1, 0) fail.
    EXPECT_EQ(At(0, 0), At(1, 1));
    ASSERT_NE(At(0, 0), nullptr);
    EXPECT_EQ(At(0, 0)->room, block);
    EXPECT_EQ(At(0, 0)->heightOffset, 5);
    // The block is visited in turn: (2, 0) and (1, 2) fit no block, five random sizes
    // each, then the first size without a draw.
    const std::vector<uint32_t> fail(5, 2);
    std::vector<uint32_t> expected{2, 2, 8};
    expected.insert(expected.end(), fail.begin(), fail.end());
    expected.insert(expected.end(), fail.begin(), fail.end());
    EXPECT_TRUE(draws.Drew(expected));
    EXPECT_EQ(GridCell(Grid(), 2, 0), FreeCell);
    EXPECT_EQ(GridCell(Grid(), 1, 2), FreeCell);
    EXPECT_EQ(Grid().rooms.size(), 2u);
}
