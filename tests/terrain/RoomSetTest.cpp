#include "terrain/RoomSet.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terrain/GenerationErrors.h"
#include "terrain/RoomFixture.h"
#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;
using TerrainTest::RoomText;

namespace {

class RoomSetFiles : public ::testing::Test {
protected:
    RoomSetFiles()
    {
        TerrainTest::AddRoomTypes(files_);
        // A plain 2 x 3 filler: no type, floor on every key corner, no exits.
        RoomText filler = RoomText::Sized(2, 3, {});
        filler.type = L"\"\" 0 1";
        filler.key = L"k 1 1 0 0 0 0 0 0 0 0 0 0 0 0 2 2 2 2 0 0 0 0 0 0";
        files_.Add(L"Rooms/filler.arm", filler.Text());
        // A 2 x 1 hall with the plain edge on slots 0, 1 and 4.
        files_.Add(L"Rooms/hall.arm", RoomText::Sized(2, 1, {5, 5, 0, 0, 5, 0}).Text());
        // A 1 x 1 room with the plain edge on its top slot only.
        files_.Add(L"Rooms/end.arm", RoomText::Sized(1, 1, {5}).Text());
        RoomText numbered;
        numbered.type = L"\"special2\" 0 1";
        files_.Add(L"Rooms/special2.arm", numbered.Text());
        RoomText unnumbered;
        unnumbered.type = L"\"special\" 0 1";
        files_.Add(L"Rooms/special.arm", unnumbered.Text());
        RoomText bad;
        bad.version = 10;
        files_.Add(L"Rooms/bad.arm", bad.Text());
    }
    static RoomSet Read(const std::wstring& text)
    {
        std::wistringstream in(text);
        return RoomSet::Read(in, L"set.rs");
    }
    static std::vector<uint32_t> Orientations(const std::vector<OrientedRoomRef>& rooms)
    {
        std::vector<uint32_t> out;
        for (const OrientedRoomRef& r : rooms) out.push_back(r.orientation);
        return out;
    }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(RoomSetFiles, IndexesRoomsByTypeEdgeSizeAndGround)
{
    const RoomSet set = Read(L"version 2\r\n"
                             L"\r\n"
                             L"\"Rooms/filler.arm\"\r\n"
                             L"4 \"Rooms/hall.arm\"\r\n"
                             L"x \"Rooms/end.arm\"\r\n"
                             L"\"Rooms/special2.arm\"\r\n"
                             L"\"Rooms/special.arm\"\r\n");
    const EdgeTypeHandle hall = GetEdgeTypeResource(L"Metadata/hall.et");
    // Three hall slots register the hall room three times.
    EXPECT_EQ(set.roomPaths, (std::vector<std::wstring>{L"Rooms/filler.arm", L"Rooms/hall.arm", L"Rooms/hall.arm",
                                                        L"Rooms/hall.arm", L"Rooms/end.arm"}));
    EXPECT_EQ(set.candidatesByEdge.at(L"Metadata/hall.et").at({2, 1}).size(), 12u);
    EXPECT_EQ(set.candidatesByEdge.at(L"Metadata/hall.et").at({1, 2}).size(), 12u);
    EXPECT_EQ(set.candidatesByEdge.at(L"Metadata/hall.et").at({2, 1})[0].keySlotCount, 3u);
    EXPECT_EQ(set.roomsByType.at(L"hall").size(), 32u);
    // Size weights: the hall three times at weight 4 under both turns, the end room at 1.
    const auto& sizes = set.sizesByEdge.at(L"Metadata/hall.et").Entries();
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(std::make_tuple(sizes[0].width, sizes[0].height, sizes[0].weight), std::make_tuple(1u, 1u, 1u));
    EXPECT_EQ(std::make_tuple(sizes[1].width, sizes[1].height, sizes[1].weight), std::make_tuple(1u, 2u, 12u));
    EXPECT_EQ(std::make_tuple(sizes[2].width, sizes[2].height, sizes[2].weight), std::make_tuple(2u, 1u, 12u));
    // The plain filler, under the floor ground, in its two turns.
    const GroundTypeHandle floor = GetGroundTypeResource(L"Metadata/floor.gt");
    EXPECT_EQ(set.fillerSizesByGround.at(L"Metadata/floor.gt").Total(), 2u);
    const WeightedRoomChoices& upright = set.GetFillerRooms(floor, 2, 3);
    ASSERT_EQ(upright.Entries().size(), 1u);
    EXPECT_EQ(upright.Entries()[0].orientations, (std::vector<uint32_t>{0, 2, 4, 6}));
    EXPECT_EQ(set.GetFillerRooms(floor, 3, 2).Entries()[0].orientations, (std::vector<uint32_t>{1, 3, 5, 7}));
    EXPECT_TRUE(set.GetFillerRooms(floor, 2, 2).IsEmpty());
    // Special rooms by number, the unnumbered ones last.
    ASSERT_EQ(set.specialRooms.size(), 4u);
    EXPECT_TRUE(set.specialRooms[0].empty());
    EXPECT_EQ(set.specialRooms[2][0]->Name(), L"Rooms/special2.arm");
    EXPECT_EQ(set.specialRooms[3][0]->Name(), L"Rooms/special.arm");
    EXPECT_EQ(set.borderEdgeType->Name(), L"Metadata/Terrain/Dungeon/rooms.et");

    // Queries: the end room faces the hall edge on its top side only.
    const EdgeTypeHandle topOnly[4] = {hall, EdgeTypeHandle(), EdgeTypeHandle(), EdgeTypeHandle()};
    EXPECT_EQ(Orientations(set.FindMatchingRooms(L"hall", topOnly)), (std::vector<uint32_t>{0, 4}));
    EXPECT_TRUE(set.FindMatchingRooms(L"none", topOnly).empty());

    // A 1 x 1 ring wanting the hall on top: the end room under 0 and 4, merged, with
    // weight ((4 - 1) x 10 + 1) x 1.
    RoomEdges ring = RoomEdges::Empty(1, 1);
    ring.slots[0].edgeType = hall;
    const WeightedRoomChoices fit = set.FindRoomsForPerimeter(hall, ring);
    ASSERT_EQ(fit.Entries().size(), 1u);
    EXPECT_EQ(fit.Entries()[0].orientations, (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(fit.Total(), 31u);
    // An open ring matches all eight candidates of the end room, in one item.
    EXPECT_EQ(set.FindRoomsForPerimeter(hall, RoomEdges::Empty(1, 1)).Entries()[0].orientations.size(), 8u);
    EXPECT_TRUE(set.FindRoomsForPerimeter(hall, RoomEdges::Empty(3, 3)).IsEmpty());

    // Exits as a multiset: the end room holds one hall slot, the hall room three.
    RoomEdgeSlot slot;
    slot.edgeType = hall;
    EXPECT_EQ(set.FindRoomsWithExits(L"hall", {slot}).size(), 32u);
    EXPECT_EQ(set.FindRoomsWithExits(L"hall", {slot, slot}).size(), 24u);
    EXPECT_EQ(set.FindRoomsWithExits(L"hall", {slot, slot, slot, slot}).size(), 0u);
}

TEST_F(RoomSetFiles, BadRoomsAreReportedTogetherAfterTheRest)
{
    TerrainTest::ReportedErrors reported;
    const std::string error = ErrorOf([] {
        Read(L"version 2\r\n\"Rooms/bad.arm\"\r\n\"Rooms/hall.arm\"\r\n\"Rooms/missing.arm\"\r\n");
    });
    EXPECT_TRUE(error.starts_with("\"set.rs\": Bad rooms in .rs file: \n"
                                  "\"Rooms/bad.arm\": Invalid version number. Expected: [11-22]  Actual: 10\n"))
        << error;
    // Reading went on past the bad room to the missing one.
    EXPECT_NE(error.find("missing.arm"), std::string::npos) << error;

    const std::pair<const wchar_t*, std::string> cases[] = {
        {L"versio 2", "Bad start of file"},
        {L"version 1", "Invalid version number"},
        {L"version 2\n2000000000 \"Rooms/end.arm\"\n2000000000 \"Rooms/end.arm\"\n",
         "The room weights of a room set add up to more than 2147483647"},
    };
    for (const auto& [text, message] : cases) {
        const std::wstring file = text;
        EXPECT_EQ(ErrorOf([&] { Read(file); }), "\"set.rs\": " + message) << message;
    }
}
