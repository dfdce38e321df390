/*
 * Checks how two touching rooms find their shared border and open doors in it. Border slots are
 * numbered clockwise from the top left corner: top, right, bottom from right to left, then left
 * from bottom to top. Facing slots therefore run in opposite directions, and the expected numbers
 * follow from that. FindSharedBorder picks the slots of the first room that qualify,
 * OppositeBorderSlot gives the partner in the second, and OpenDoors writes the edge type into
 * both.
 */
#include "terrain/dungeon/Doors.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/RoomFixture.h"
#include "terrain/dungeon/Draws.h"

using namespace Terrain;
using namespace Terrain::Generation::Dungeon;
using Utility::Point;

namespace {

// Leaves the room handle empty and the slots without edge types, so position and size alone decide
// which slots are shared until a test sets more.
RoomInstance Instance(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    RoomInstance instance;
    instance.x = x;
    instance.y = y;
    instance.widthUnits = w;
    instance.heightUnits = h;
    instance.doors = RoomEdges::Empty(w, h);
    return instance;
}

// The right and bottom limits are exclusive: a room at x 2 with width 2 covers columns 2 and 3.
bool Inside(Point p, const RoomInstance& r)
{
    return p.x >= int32_t(r.x) && p.y >= int32_t(r.y) && p.x < int32_t(r.x + r.widthUnits) &&
           p.y < int32_t(r.y + r.heightUnits);
}

// Supplies the edge types and one room file. The tests rely on spiral being chiral and hall being
// plain.
class RoomsWithDoors : public ::testing::Test {
protected:
    RoomsWithDoors()
    {
        TerrainTest::AddRoomTypes(files_);
        files_.Add(L"Metadata/room.arm", TerrainTest::RoomText().Text());
    }
    static RoomHandle Room() { return GetRoomResource(L"Metadata/room.arm"); }
    static EdgeTypeHandle Spiral() { return GetEdgeTypeResource(L"Metadata/spiral.et"); }
    static EdgeTypeHandle Hall() { return GetEdgeTypeResource(L"Metadata/hall.et"); }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST(Doors, SharedBorderSlotsFaceEachOther)
{
    // A is 2 x 2 at (2, 2); B lies against each side of it, offset by one unit.
    const RoomInstance a = Instance(2, 2, 2, 2);
    const struct {
        RoomInstance b;
        std::vector<uint32_t> slots;
        std::vector<uint32_t> facing;
    } cases[] = {
        {Instance(2, 0, 2, 2), {0, 1}, {5, 4}},     // above, aligned
        {Instance(3, 0, 3, 2), {1}, {7}},           // above, shifted
        {Instance(1, 4, 2, 3), {5}, {1}},           // below
        {Instance(0, 3, 2, 1), {6}, {2}},           // left
        {Instance(4, 1, 1, 4), {2, 3}, {8, 7}},     // right
    };
    for (const auto& c : cases) {
        // An empty edge type asks for no particular door, so this is pure geometry. In the last
        // case B covers rows 1 to 4 and A rows 2 and 3; B's left side counts upwards from slot 6
        // at row 4, so rows 2 and 3 are slots 8 and 7.
        const std::vector<uint32_t> slots = FindSharedBorder(a, c.b, EdgeTypeHandle(), 0);
        EXPECT_EQ(slots, c.slots) << c.b.x << "," << c.b.y;
        for (size_t i = 0; i < slots.size() && i < c.facing.size(); ++i) {
            const uint32_t facing = OppositeBorderSlot(a, c.b, slots[i]);
            EXPECT_EQ(facing, c.facing[i]);
            // Each slot stands for a cell of the other room.
            EXPECT_TRUE(Inside(RoomBorderPosition(slots[i], {2, 2}, 2, 2), c.b)) << slots[i];
            EXPECT_TRUE(Inside(RoomBorderPosition(facing, {int32_t(c.b.x), int32_t(c.b.y)}, c.b.widthUnits,
                                                  c.b.heightUnits),
                               a))
                << facing;
        }
    }
}

TEST_F(RoomsWithDoors, OnlySlotsCarryingTheDoorOnBothSidesQualify)
{
    RoomInstance a = Instance(0, 2, 3, 2);
    RoomInstance b = Instance(0, 0, 3, 2);
    a.room = b.room = Room();
    // A's top slots 0-2 face B's bottom slots 7, 6, 5.
    a.doors.slots[0].SetEdgeType(Hall(), 0);
    a.doors.slots[1].SetEdgeType(Hall(), 0);
    a.doors.slots[2].SetEdgeType(Spiral(), 1);
    b.doors.slots[7].SetEdgeType(Hall(), 0);
    b.doors.slots[5].SetEdgeType(Spiral(), 0);
    // Slot 1 drops out because B's slot 6, which faces it, carries no door.
    EXPECT_EQ(FindSharedBorder(a, b, Hall(), 0), (std::vector<uint32_t>{0}));
    // A chiral door wants A's chirality to be the opposite of c and B's to be c.
    EXPECT_EQ(FindSharedBorder(a, b, Spiral(), 0), (std::vector<uint32_t>{2}));
    EXPECT_TRUE(FindSharedBorder(a, b, Spiral(), 1).empty());
    // Without a room, B takes any slot on its side of the check.
    b.room = RoomHandle();
    // Slot 1 now passes, but slot 2 still fails: A has a room, and its slot there carries the
    // spiral edge.
    EXPECT_EQ(FindSharedBorder(a, b, Hall(), 0), (std::vector<uint32_t>{0, 1}));
}

TEST_F(RoomsWithDoors, OpeningShufflesOnceAndDrawsAPercentPerFurtherSlot)
{
    // The first slot after the shuffle opens regardless of the percent, so 0 gives one door and
    // 100 gives three. The percent draws happen in both cases, which keeps the generator's state
    // independent of the outcome.
    for (const uint32_t percent : {0u, 100u}) {
        RoomInstance a = Instance(0, 2, 3, 2);
        RoomInstance b = Instance(0, 0, 3, 2);
        const DungeonTest::DrawCheck draws;
        OpenDoors(b, a, percent, Hall(), 1);
        // Three shared slots: RandomBelow(3), RandomBelow(2), then 100 twice.
        EXPECT_TRUE(draws.Drew({3, 2, 100, 100})) << percent;
        uint32_t opened = 0;
        for (uint32_t k = 0; k < 3; ++k) {
            const RoomEdgeSlot& slot = a.doors.slots[k];
            // A's top runs left to right and B's bottom right to left, so slot k faces slot 7 - k.
            const RoomEdgeSlot& facing = b.doors.slots[7 - k];
            EXPECT_EQ(bool(slot.edgeType), bool(facing.edgeType));
            // The plain door edge keeps no chirality.
            EXPECT_EQ(facing.chirality, 0);
            opened += slot.edgeType ? 1 : 0;
        }
        EXPECT_EQ(opened, percent == 0 ? 1u : 3u);
    }
    // Two 2 x 2 rooms, B above A: slots 0 and 1 face 5 and 4; one shuffle draw, one
    // percent draw.
    RoomInstance a2 = Instance(0, 2, 2, 2);
    RoomInstance b2 = Instance(0, 0, 2, 2);
    // Reseeds, so the draws of the loop above do not count here.
    const DungeonTest::DrawCheck draws;
    OpenDoors(b2, a2, 100, Hall(), 0);
    EXPECT_TRUE(draws.Drew({2, 100}));
    EXPECT_TRUE(a2.doors.slots[0].edgeType && a2.doors.slots[1].edgeType);
    EXPECT_TRUE(b2.doors.slots[5].edgeType && b2.doors.slots[4].edgeType);
    RoomInstance a = Instance(0, 2, 1, 1);
    RoomInstance b = Instance(0, 0, 1, 2);
    // With a single shared slot the choice is fixed. The chirality passed, 1, goes to B, the first
    // argument, and A gets the opposite, 0. FindSharedBorder expects the same pairing.
    OpenDoors(b, a, 0, Spiral(), 1);
    EXPECT_EQ(a.doors.slots[0].chirality, 0);
    EXPECT_EQ(b.doors.slots[3].chirality, 1);
    EXPECT_EQ(b.doors.slots[3].edgeType, Spiral());
}

TEST_F(RoomsWithDoors, NoQualifyingSlotIsACriticalError)
{
    RoomInstance a = Instance(0, 2, 2, 2);
    RoomInstance b = Instance(0, 0, 2, 2);
    // Giving A a room makes its slots count, and none of them carries the hall edge. Without a
    // room they would all qualify, as in the test above.
    a.room = Room();
    const DungeonTest::DrawCheck draws;
    try {
        OpenDoors(b, a, 50, Hall(), 0);
        FAIL();
    } catch (const Generation::CriticalTerrainGenerationError& error) {
        EXPECT_EQ(error.Details(), L"Could not open doors!?");
    }
    // The error comes before the shuffle, so a failed opening leaves the generator where it was.
    EXPECT_TRUE(draws.Drew({}));
}
