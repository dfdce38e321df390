/*
 * Checks the room grid, where every cell holds one number: 0 when free, a reserved mark, or the
 * index of a room instance plus 2. Placing a room writes that number into the cells it covers and
 * fills the instance's edge slots, turned to its orientation. Reservations, area checks and
 * neighbour visits all read these cells, so the tests compare cell numbers as well as instances.
 * Fill instances are kept in a list of their own.
 */
#include "terrain/dungeon/RoomGrid.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/RoomFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using TerrainTest::ErrorOf;
using TerrainTest::RoomText;
using Utility::Point;

namespace {

class RoomGrids : public ::testing::Test {
protected:
    RoomGrids() { TerrainTest::AddRoomTypes(files_); }
    RoomHandle AddRoom(const std::wstring& path, const RoomText& text)
    {
        files_.Add(path, text.Text());
        return GetRoomResource(path);
    }

    TerrainTest::PackedFiles files_;
    RoomList grid_ = MakeRoomGrid(L"graph", 4, 3, 10, 1);
};

// Keeps the visits in call order, so the tests also pin the order. Here n is the number stored in
// the cells, not the instance index.
std::vector<std::pair<Point, uint32_t>> Visits(const RoomList& grid, uint32_t n, bool corners)
{
    std::vector<std::pair<Point, uint32_t>> seen;
    auto visit = [&](Point p, uint32_t value) { seen.emplace_back(p, value); };
    if (corners)
        VisitSidesAndCorners(grid, n, visit);
    else
        VisitSides(grid, n, visit);
    return seen;
}

}  // namespace

TEST_F(RoomGrids, AnUnfurnishedPlacementStartsAnInstanceThatARoomCompletesOnce)
{
    PlaceRoom(grid_, RoomPlacement{{}, 0, 2, 1}, 1, 1, RoomInstanceSettings{});
    ASSERT_EQ(grid_.rooms.size(), 1u);
    EXPECT_EQ(GridCell(grid_, 1, 1), 2u);
    EXPECT_EQ(GridCell(grid_, 2, 1), 2u);
    EXPECT_EQ(GridCell(grid_, 3, 1), FreeCell);
    // One slot for each cell side around the block: 2 x (2 + 1) = 6. They stay without an edge
    // type until a room is placed.
    ASSERT_EQ(grid_.rooms[0].doors.slots.size(), 6u);
    for (const RoomEdgeSlot& slot : grid_.rooms[0].doors.slots) EXPECT_FALSE(slot.edgeType);

    const RoomHandle room = AddRoom(L"Rooms/wide.arm", RoomText::Sized(2, 1, {5, 0, 0, 0, 0, 0}));
    RoomInstanceSettings settings;
    settings.height = 3;
    settings.descriptions = {L"boss"};
    settings.accessible = 1;
    // The same cells and size as the unfurnished instance, so the room completes that instance and
    // no second one is added.
    PlaceRoom(grid_, RoomPlacement{room, 0, 2, 1}, 1, 1, settings);
    ASSERT_EQ(grid_.rooms.size(), 1u);
    const RoomInstance& placed = grid_.rooms[0];
    EXPECT_EQ(placed.room, room);
    EXPECT_EQ(placed.heightOffset, 3);
    EXPECT_EQ(placed.names, std::vector<std::wstring>{L"boss"});
    EXPECT_EQ(placed.accessible, 1);
    EXPECT_TRUE(placed.doors.slots[0].edgeType);

    // The block would cover (2, 1), which the furnished instance holds, and the free (3, 1). One
    // taken cell is enough to refuse it.
    EXPECT_NE(ErrorOf([&] { PlaceRoom(grid_, RoomPlacement{room, 0, 2, 1}, 2, 1, settings); })
                  .find("Overlapping dungeon rooms!?"),
              std::string::npos);
    EXPECT_THROW(PlaceRoomInGrid(grid_, RoomPlacement{room, 0, 2, 1}, 2, settings), CriticalTerrainGenerationError);
}

TEST_F(RoomGrids, ARoomOfAnotherUnitSizeAlongEitherAxisIsRefused)
{
    for (const wchar_t* sizes : {L"10 9 1 1 1", L"9 10 1 1 1"}) {
        RoomText text;
        text.sizes = sizes;
        // The fourth character is 9 for the first text and 0 for the second, which gives each room
        // a path of its own.
        const RoomHandle room = AddRoom(std::wstring(L"Rooms/odd") + sizes[3] + L".arm", text);
        RoomList grid = MakeRoomGrid(L"graph", 2, 2, 10, 1);
        const std::string error = ErrorOf([&] { PlaceRoom(grid, RoomPlacement{room, 0, 1, 1}, 0, 0, {}); });
        EXPECT_NE(error.find("': it has the wrong unit size"), std::string::npos) << error;
        EXPECT_NE(error.find("Cannot place room 'Rooms/odd"), std::string::npos) << error;
    }
}

TEST_F(RoomGrids, SlotsTurnAndMirrorWithTheOrientation)
{
    // A 1 x 2 room whose slot 4 (the lower cell of its left side) is the only exit; the
    // spiral edge (chiral) on slot 1 shows the mirror's chirality toggle.
    const RoomHandle room = AddRoom(L"Rooms/tall.arm", RoomText::Sized(1, 2, {0, 4, 0, 0, 5, 0}));
    // The hall and spiral fields are the instance slots where room slots 4 and 1 must end up.
    // Slots run clockwise from the top left. Unmirrored, slot i reads room slot (i + start) mod 6:
    // a quarter turn has start 4, so slot 0 reads 4 and slot 3 reads 1. Mirrored orientation 4 has
    // start 1, so slot 2 reads (6 - 2 + 1 - 1) mod 6 = 4.
    const struct {
        uint32_t orientation;
        size_t hall;
        size_t spiral;
        uint8_t chirality;
    } cases[] = {
        {0, 4, 1, 0},
        // Turned a quarter clockwise: 2 x 1, the left side becomes the top, read left to right.
        {1, 0, 3, 0},
        {2, 1, 4, 0},
        // Mirrored: slot i reads room slot (P - i + start - 1) mod P, chirality flips.
        {4, 2, 5, 1},
    };
    for (const auto& c : cases) {
        RoomList grid = MakeRoomGrid(L"graph", 2, 2, 10, 1);
        // Odd orientations lay the 1 x 2 room on its side, so the block is 2 x 1.
        const uint32_t w = (c.orientation & 1) ? 2 : 1;
        PlaceRoom(grid, RoomPlacement{room, c.orientation, w, 3 - w}, 0, 0, {});
        const std::vector<RoomEdgeSlot>& slots = grid.rooms[0].doors.slots;
        ASSERT_EQ(slots.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(bool(slots[i].edgeType), i == c.hall || i == c.spiral) << c.orientation << " slot " << i;
        }
        EXPECT_EQ(slots[c.hall].edgeType->Name(), L"Metadata/hall.et") << c.orientation;
        EXPECT_EQ(slots[c.spiral].chirality, c.chirality) << c.orientation;
    }
}

TEST_F(RoomGrids, ReservationsTakeOnlyFreeCellsInsideTheGrid)
{
    ClearReservations(grid_);
    EXPECT_TRUE(IsAreaFree(grid_, 0, 0, 4, 3));
    EXPECT_TRUE(Reserve(grid_, 0, 0));
    EXPECT_FALSE(Reserve(grid_, 0, 0));
    // Cells outside the grid are refused with false, not with an error.
    EXPECT_FALSE(Reserve(grid_, -1, 0));
    EXPECT_FALSE(Reserve(grid_, 4, 0));
    PlaceRoom(grid_, RoomPlacement{{}, 0, 1, 1}, 1, 0, {});
    EXPECT_FALSE(Reserve(grid_, 1, 0));
    EXPECT_FALSE(IsAreaFree(grid_, 0, 0, 1, 1));
    // The reserved (0, 0) passes this looser check, while the next area fails because (1, 0)
    // belongs to an instance.
    EXPECT_TRUE(IsAreaFreeOrReserved(grid_, 0, 0, 1, 3));
    EXPECT_FALSE(IsAreaFreeOrReserved(grid_, 0, 0, 2, 1));
    // An area of height 0 covers no cells, so it counts as free even though (0, 0) and (1, 0) are
    // taken.
    EXPECT_TRUE(IsAreaFree(grid_, 0, 0, 4, 0));
    ClearReservations(grid_);
    EXPECT_EQ(GridCell(grid_, 0, 0), FreeCell);
    EXPECT_EQ(GridCell(grid_, 1, 0), 2u);
}

TEST_F(RoomGrids, SideVisitsSkipPastNeighboursAndCornersNeedBothSidesToDiffer)
{
    // Row 0: A A B D   Row 1: C X X .   Row 2: . X X .
    RoomList grid = MakeRoomGrid(L"graph", 4, 3, 10, 1);
    PlaceRoom(grid, RoomPlacement{{}, 0, 2, 1}, 0, 0, {});  // A = 2
    PlaceRoom(grid, RoomPlacement{{}, 0, 1, 1}, 2, 0, {});  // B = 3
    PlaceRoom(grid, RoomPlacement{{}, 0, 1, 1}, 0, 1, {});  // C = 4
    PlaceRoom(grid, RoomPlacement{{}, 0, 2, 2}, 1, 1, {});  // X = 5
    PlaceRoom(grid, RoomPlacement{{}, 0, 1, 1}, 3, 0, {});  // D = 6
    // X is the fourth instance, index 3, so its cells hold 5. The row above comes first, then the
    // left and right columns. The row below lies outside the grid and gives no visits, while free
    // cells are visited with the value 0.
    const std::vector<std::pair<Point, uint32_t>> sides = Visits(grid, 5, false);
    const std::vector<std::pair<Point, uint32_t>> expected = {
        {{1, 0}, 2}, {{2, 0}, 3}, {{0, 1}, 4}, {{0, 2}, 0}, {{3, 1}, 0}, {{3, 2}, 0}};
    EXPECT_EQ(sides, expected);
    std::vector<std::pair<Point, uint32_t>> withCorners = expected;
    // (0, 0) is A like the cell (1, 0) beside it: no visit. D at (3, 0) differs from B
    // and from the free (3, 1). (3, 3) and (0, 3) lie outside.
    withCorners.push_back({{3, 0}, 6});
    EXPECT_EQ(Visits(grid, 5, true), withCorners);
}

TEST_F(RoomGrids, FillInstancesLeaveTheCellsAlone)
{
    const RoomHandle room = AddRoom(L"Rooms/fill.arm", RoomText());
    // The position (7, 8) lies beyond the 4 x 3 grid and is still accepted, because a fill
    // instance is not checked against the cells. Its door slots stay empty although it has a room.
    AddFillInstance(grid_, room, 7, 8, -1, 3, 1);
    ASSERT_EQ(grid_.fillInstances.size(), 1u);
    EXPECT_TRUE(grid_.rooms.empty());
    const RoomInstance& fill = grid_.fillInstances[0];
    EXPECT_EQ(fill.room, room);
    EXPECT_EQ(fill.x, 7u);
    EXPECT_EQ(fill.heightOffset, -1);
    EXPECT_EQ(fill.orientation, 3u);
    EXPECT_EQ(fill.accessible, 1);
    EXPECT_TRUE(fill.doors.slots.empty());
    for (uint32_t cell : grid_.cells) EXPECT_EQ(cell, FreeCell);
}
