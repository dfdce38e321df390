/*
 * Checks how a room list text becomes room instances placed on a grid of units. The list names its
 * rooms by path, so the fixture packs the room files before a test reads the list from a string
 * stream. The results are then compared in terms of the turned rooms: their sizes, their door
 * slots and the grid cells they cover.
 */
#include "terrain/RoomList.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terrain/RoomFixture.h"
#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;
using TerrainTest::RoomText;

namespace {

class RoomListFiles : public ::testing::Test {
protected:
    RoomListFiles()
    {
        TerrainTest::AddRoomTypes(files_);
        RoomText wide = RoomText::Sized(2, 1, {});
        // Slot 7 is the ninth spawn block of a version 22 room.
        wide.spawns = L"0 0 0 0 0 0 0 0 2 0 0 0 \"default\" 1 1 0 \"default\" 0";
        files_.Add(L"Rooms/wide.arm", wide.Text());
        files_.Add(L"Rooms/small.arm", RoomText().Text());
    }
    static RoomList Read(const std::wstring& text)
    {
        std::wistringstream in(text);
        return RoomList::Read(in, L"list.arl");
    }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(RoomListFiles, PlacesRoomsOnTheGridInFileOrder)
{
    // After the path come the grid x and y, height offset, orientation, monster level and door
    // count, then that many door indices.
    const RoomList list = Read(L"version 1 3\r\n"
                               L"\"Rooms/wide.arm\" 0 0 -2 R90 5 2 0 5\r\n"
                               L"\"Rooms/small.arm\" 0 1 0 I 1 0\r\n"
                               L"\"Rooms/small.arm\" 1 0 3 sideways 1 1 3\r\n");
    EXPECT_EQ(list.path, L"list.arl");
    // The unit size and overlap are not in the list; they come from the rooms' own sizes, "10 10
    // 1".
    EXPECT_EQ(list.roomUnitSize, 10u);
    EXPECT_EQ(list.roomOverlap, 1u);
    EXPECT_EQ(list.gridWidth, 2u);
    EXPECT_EQ(list.gridHeight, 2u);
    // The wide room turned covers (0, 0) and (0, 1); the second room overwrites (0, 1).
    EXPECT_EQ(list.cells, (std::vector<uint32_t>{2, 4, 3, 0}));
    ASSERT_EQ(list.rooms.size(), 3u);
    const RoomInstance& wide = list.rooms[0];
    EXPECT_EQ(wide.orientation, 1u);
    EXPECT_EQ(wide.heightOffset, -2);
    EXPECT_EQ(wide.widthUnits, 1u);
    EXPECT_EQ(wide.heightUnits, 2u);
    // Two spawns share the id "default", but the name is kept once.
    EXPECT_EQ(wide.names, (std::vector<std::wstring>{L"default"}));
    ASSERT_EQ(wide.doors.slots.size(), 6u);
    // Door indices 0 and 5 fill exactly those slots, with no shift for the turn.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(bool(wide.doors.slots[i].edgeType), i == 0 || i == 5) << i;
    EXPECT_EQ(wide.doors.slots[5].edgeType->Name(), L"Metadata/Terrain/Dungeon/rooms.et");
    // One loaded room serves both listings; no doors leaves every slot empty.
    EXPECT_EQ(list.rooms[1].room, list.rooms[2].room);
    EXPECT_TRUE(list.rooms[1].names.empty());
    for (const RoomEdgeSlot& slot : list.rooms[1].doors.slots) EXPECT_FALSE(slot.edgeType);
    // An unknown orientation word does not fail the list; it gives 8, one past the turns 0 to 7.
    EXPECT_EQ(list.rooms[2].orientation, 8u);
    EXPECT_EQ(list.rooms[2].heightOffset, 3);
}

TEST_F(RoomListFiles, BadListsFail)
{
    const std::pair<const wchar_t*, std::string> cases[] = {
        {L"versions 1 0", "Bad start of file"},
        {L"version 01 0", "Invalid version number"},
        {L"version 2 0", "Invalid version number"},
        {L"version 1 x", "Could not read number of rooms"},
        {L"version 1 1 Rooms/small.arm", "Could not read .arm filename"},
        {L"version 1 1 \"Rooms/small.arm", "Could not read .arm filename"},
        {L"version 1 1 \"Rooms/small.arm\" 0 -1 0", "Could not read room location"},
        {L"version 1 1 \"Rooms/small.arm\" 0 0 0 I", "Could not read monster level."},
        {L"version 1 1 \"Rooms/small.arm\" 0 0 0 I 1 2 0", "Could not read door index"},
        // Door indices stop at the slot count; the grid stops at 4096 units a side.
        {L"version 1 1 \"Rooms/small.arm\" 0 0 0 I 1 1 4", "Could not read door index"},
        {L"version 1 1 \"Rooms/small.arm\" 4096 0 0 I 1 0", "Room grid larger than 4096 x 4096"},
    };
    for (const auto& [text, message] : cases) {
        const std::wstring file = text;
        EXPECT_EQ(ErrorOf([&] { Read(file); }), "\"list.arl\": " + message) << message;
    }
    // A list of no rooms is valid and gives an empty grid.
    EXPECT_EQ(Read(L"version 1 0").cells.size(), 0u);
}
