/*
 * Builds a small pack holding two rooms, a room list and a room set, then runs the dkrterrain
 * program's check verb on them and compares the printed fields. The list and the set refer to the
 * rooms by pack path, so the rooms and the types they use have to be in the same pack. A second
 * group of checks runs the walk verb, which needs no files and prints the grid cells along a line.
 */
#include <gtest/gtest.h>

#include "file/PackFile.h"
#include "support/TestSupport.h"
#include "terrain/RoomFixture.h"
#include "terrain/TerrainFixture.h"

namespace {

class DkrterrainRooms : public ::testing::Test {
protected:
    // The tool opens the pack itself: it is written and closed before any run.
    struct PackWriter {
        File::PackFile& pack;
        // Gives AddRoomTypes and the constructor one way to add a file from plain text; TextFile
        // turns the text into the bytes stored.
        void Add(const std::wstring& path, const std::wstring& text) { pack.WriteFile(path, TerrainTest::TextFile(text)); }
    };

    DkrterrainRooms()
    {
        // The handle is local to the constructor, so the pack is closed when the constructor
        // returns and before a test body starts the tool. Keeping it as a member would leave it
        // open during the runs.
        const auto pack = File::PackFile::Open((dir_.Path() / "Content.dskp").wstring(), true);
        PackWriter files_{*pack};
        TerrainTest::AddRoomTypes(files_);
        // Two cells wide and one high, so that turning the room changes its size and the list and
        // set below can show it.
        TerrainTest::RoomText hall = TerrainTest::RoomText::Sized(2, 1, {5, 0, 0, 1, 0, 0});
        hall.key = L"k 2 1 5 0 0 0  1 9  7 7  9 9  9 9  2 2 2 2  5 3 4 3  3 6";
        // The 0.5 after the position is read but not printed: check reports this spawn as
        // 4:5:door.
        hall.spawns = L"1 4 5 0.5 \"door\" 0 0 0 0 0 0 0 1 1 2 0 \"default\" 0";
        hall.tiles = L"f 3 o";
        hall.tail = L"1 3 4 0.25 0 0 0.5 1 0 0 1.5 \"rock.sm\" \"Metadata/Doodad\" 0 0";
        files_.Add(L"Rooms/hall.arm", hall.Text());
        TerrainTest::RoomText special;
        // The set reports a room of this type under special[1] and not under a type[...] line.
        special.type = L"\"special1\" 0 1";
        files_.Add(L"Rooms/special.arm", special.Text());
        // R90 places the hall turned by one step, so its 2 x 1 cells become 1 x 2 at (0, 0), at
        // height -2.
        files_.Add(L"Rooms/list.arl", L"version 1 2 \"Rooms/hall.arm\" 0 0 -2 R90 5 2 0 5 \"Rooms/special.arm\" 1 0 0 I 1 0");
        files_.Add(L"Rooms/set.rs", L"version 2\r\n3 \"Rooms/hall.arm\"\r\n\"Rooms/special.arm\"\r\n");
    }
    TestSupport::ProgramRun Check(const std::string& path)
    {
        return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain",
                                       {"check", "--pack", "Content.dskp", path}, dir_.Path());
    }

    TestSupport::TempDir dir_;
};

}  // namespace

TEST_F(DkrterrainRooms, PrintsRoomsRoomListsAndRoomSets)
{
    const TestSupport::ProgramRun room = Check("Rooms/hall.arm");
    EXPECT_EQ(room.status, 0) << room.err;
    // A hall is not a special room, which shows as is_special=0 together with special_index=-1.
    EXPECT_EQ(room.out,
              "reference_size_x=10\nreference_size_y=10\nunit_overlap=1\nsize_x=2\nsize_y=1\nroom_type=hall\n"
              "is_unique=0\nallow_random_monsters=1\nis_special=0\nspecial_index=-1\nis_plain=0\n"
              "key.edges=[Metadata/hall.et,,,]\nkey.width=2\nkey.height=1\n"
              "key.ground_types=[Metadata/floor.gt,Metadata/floor.gt,Metadata/floor.gt,Metadata/floor.gt]\n"
              "key.corner_heights=[2,0,1,0]\nkey.offset_a=[1,3,6,3]\nkey.offset_b=[6,3,6,3]\n"
              "exit_edge_type=Metadata/hall.et\n"
              "exits=[Metadata/hall.et:0:0,:0:0,:0:0,Metadata/Terrain/Dungeon/rooms.et:0:0,:0:0,:0:0]\n"
              "tile[0]=pillar:0:0:0:0\ntile[1]=:0:1:0:0\n"
              "spawn[0]=[4:5:door]\nspawn[1]=[]\nspawn[2]=[]\nspawn[3]=[]\nspawn[4]=[]\nspawn[5]=[]\nspawn[6]=[]\n"
              "spawn[7]=[1:2:default]\nspawn[8]=[]\nspawn[9]=[]\n"
              "doodads=1\ndecals=0\ninner_corners=[]\n");

    const TestSupport::ProgramRun list = Check("Rooms/list.arl");
    EXPECT_EQ(list.status, 0) << list.err;
    // Cells run row by row and hold the room's index plus 2, with 0 for no room. The turned hall,
    // room 0, covers (0, 0) and (0, 1), giving 2 in cells 0 and 2; the special room, room 1, gives
    // 3 in cell 1; cell 3 stays 0.
    EXPECT_EQ(list.out, "path=Rooms/list.arl\ngrid_width=2\ngrid_height=2\nroom_unit_size=10\nroom_overlap=1\n"
                        "cells=[2,3,2,0]\n"
                        "room[0]=Rooms/hall.arm:0:0:-2:1:1:2:default:0,5\n"
                        "room[1]=Rooms/special.arm:1:0:0:0:1:1::\n");

    const TestSupport::ProgramRun set = Check("Rooms/set.rs");
    EXPECT_EQ(set.status, 0) << set.err;
    // The hall appears in its eight orientations, and the odd ones swap its size from 2x1 to 1x2.
    // The 3 from the set file is printed beside both sizes.
    EXPECT_EQ(set.out,
              "type[hall]=[Rooms/hall.arm:0:2x1,Rooms/hall.arm:1:1x2,Rooms/hall.arm:2:2x1,Rooms/hall.arm:3:1x2,"
              "Rooms/hall.arm:4:2x1,Rooms/hall.arm:5:1x2,Rooms/hall.arm:6:2x1,Rooms/hall.arm:7:1x2,"
              "Rooms/hall.arm:0:2x1,Rooms/hall.arm:1:1x2,Rooms/hall.arm:2:2x1,Rooms/hall.arm:3:1x2,"
              "Rooms/hall.arm:4:2x1,Rooms/hall.arm:5:1x2,Rooms/hall.arm:6:2x1,Rooms/hall.arm:7:1x2]\n"
              "sizes[Metadata/hall.et]=[1x2:3,2x1:3]\n"
              "special[1]=[Rooms/special.arm]\nspecial_unnumbered=[]\n");

    // This path was not written to the pack, so the failure is status 1 and not the usage status
    // 2.
    const TestSupport::ProgramRun bad = Check("Rooms/none.rs");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
}

TEST(DkrterrainWalk, PrintsTheCellsOfALine)
{
    const auto run = [](const std::vector<std::string>& args) {
        return TestSupport::RunProgram(TestSupport::BuildDir() / "tools" / "dkrterrain" / "dkrterrain", args);
    };
    const TestSupport::ProgramRun line = run({"walk", "0", "0", "3", "1"});
    EXPECT_EQ(line.status, 0);
    // Successive cells share a side, so the line takes 3 + 1 steps and prints five cells. Between
    // cell centres it crosses the corner at (1.5, 0.5), and there the expected walk goes through 1
    // 1 before 2 1.
    EXPECT_EQ(line.out, "0 0\n1 0\n1 1\n2 1\n3 1\n");
    // A leading minus must be read as part of a number, not as the start of an option.
    const TestSupport::ProgramRun back = run({"walk", "-1", "2", "-1", "0"});
    EXPECT_EQ(back.out, "-1 2\n-1 1\n-1 0\n");
    // A missing coordinate, a coordinate that is not a number, and one too large for 32 bits.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"walk", "0", "0", "3"},
                                                std::vector<std::string>{"walk", "0", "0", "3", "x"},
                                                std::vector<std::string>{"walk", "0", "0", "3", "9999999999"}}) {
        const TestSupport::ProgramRun refused = run(bad);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
    }
}
