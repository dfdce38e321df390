/*
 * Checks how room text is read into a Room and how its exit perimeter is turned. The reading tests
 * start from the valid default RoomText, replace some parts and read the joined text. Parts are
 * read in file order and earlier ones shape later ones: the version picks the layout, the unit
 * size sets the number of exit slots, and the key size sets the number of tiles. Numbers that name
 * dictionary entries count from 1, with 0 for none, and the ground and edge files behind them come
 * from the fixture's packed files.
 */
#include "terrain/Room.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terrain/RoomFixture.h"
#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;
using TerrainTest::RoomText;

namespace {

class RoomFiles : public ::testing::Test {
protected:
    RoomFiles()
    {
        TerrainTest::AddRoomTypes(files_);
    }
    // The name room.arm is not a packed file; it is passed along with the stream and comes back in
    // error messages.
    static Room Read(const TerrainTest::RoomText& text)
    {
        std::wistringstream in(text.Text());
        return Room::Read(in, L"room.arm");
    }
    static std::string Error(const TerrainTest::RoomText& text)
    {
        return ErrorOf([&] { Read(text); });
    }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(RoomFiles, ReadsEveryPartOfAVersion22Room)
{
    RoomText text;
    // Reference size 10 x 12, overlap 2, then 2 x 1 units, which makes (2 + 1) x 2 = 6 exit slots.
    text.sizes = L"10 12 2 2 1";
    // A 2 x 2 key: side 0 has the default exit edge, side 1 none (its two numbers are
    // still read), corner heights 5 3 4 3.
    text.key = L"k 2 2 1 0 0 0  1 9  7 7  9 9  9 9  2 2 2 2  5 3 4 3  3 6";
    // Six slots of a 2 x 1 room; slot 1 is chiral and reads its chirality.
    text.exits = L"1 0  4 -2 1  0 0  0 0  0 0  0 0";
    // Ten blocks, each a count followed by two numbers, a direction and an id per spawn. The order
    // of blocks is not the order of slots: the third block, "big", lands in slot 9 and the ninth,
    // "default", in slot 7.
    text.spawns = L"1 4 5 0.5 \"door\"  1 1 1 0 \"\"  1 2 2 0 \"big\"  0 0 0 0 0  1 0 0 0 \"default\"  0";
    // Four tiles for the 2 x 2 key, row by row. The k tile ends with four corner heights, a name
    // entry (0, none) and its corner number 7; "f 3" takes its name from dictionary entry 3,
    // "pillar".
    text.tiles = L"k 1 1 0 0 0 0 0 0 0 0 0 0 0 0 2 2 2 2 -1 -1 -1 -1 0 7  f 3  n  o";
    // The tail holds counted doodads, counted decals, a 1 with four special tile names, and the
    // inner corner grounds. A 2 x 2 key has a single inner corner, so one number, entry 2, ends
    // the file.
    text.tail = L"1  3 4 0.25 0 0 0.5 1 0 0 1.5 \"rock.sm\" \"Metadata/Doodad\"\r\n"
                L"1  1 2 0.5 1 2 \"atlas\" \"group\"\r\n"
                L"1 \"a\" \"\" \"c\" \"d\"\r\n"
                L"2";
    const Room room = Read(text);
    EXPECT_EQ(room.referenceSizeX, 10u);
    EXPECT_EQ(room.referenceSizeY, 12u);
    EXPECT_EQ(room.unitOverlap, 2u);
    EXPECT_EQ(room.sizeX, 2u);
    EXPECT_EQ(room.sizeY, 1u);
    EXPECT_EQ(room.roomType, L"hall");
    EXPECT_EQ(room.allowRandomMonsters, 1);
    ASSERT_EQ(room.Width(), 2);
    ASSERT_EQ(room.Height(), 2);
    EXPECT_EQ(room.key.edges[0]->Name(), L"Metadata/Terrain/Dungeon/rooms.et");
    EXPECT_FALSE(room.key.edges[1]);
    EXPECT_EQ(room.key.offsetA[0], 1);
    EXPECT_EQ(room.key.offsetB[0], 6);
    EXPECT_EQ(room.key.offsetA[1], 6);
    EXPECT_EQ(room.key.offsetB[1], 6);
    // Heights are kept relative to the lowest corner: 5 3 4 3 less 3 gives 2 0 1 0.
    EXPECT_EQ(std::vector<int>(room.key.cornerHeights, room.key.cornerHeights + 4), (std::vector<int>{2, 0, 1, 0}));
    EXPECT_EQ(room.key.groundTypes[3]->Name(), L"Metadata/floor.gt");
    ASSERT_EQ(room.exits.slots.size(), 6u);
    EXPECT_EQ(room.exits.slots[0].edgeType->Name(), L"Metadata/Terrain/Dungeon/rooms.et");
    EXPECT_EQ(room.exits.slots[1].edgeType->Name(), L"Metadata/spiral.et");
    EXPECT_EQ(room.exits.slots[1].height, -2);
    // The third number of an exit is read just for a chiral edge. The other slots have two
    // numbers, so reading it there would shift everything after it.
    EXPECT_EQ(room.exits.slots[1].chirality, 1);
    EXPECT_FALSE(room.exits.slots[2].edgeType);
    EXPECT_EQ(room.exitEdgeType->Name(), L"Metadata/Terrain/Dungeon/rooms.et");
    EXPECT_EQ(room.spawnLists[0][0].id, L"door");
    EXPECT_EQ(room.spawnLists[0][0].direction, 0.5f);
    EXPECT_EQ(room.spawnLists[1].size(), 1u);
    EXPECT_EQ(room.spawnLists[9][0].id, L"big");
    // Blocks after 1 and 9 fill slots 2, 4, 3, 5, 6, 7, 8.
    EXPECT_EQ(room.spawnLists[2].size(), 0u);
    ASSERT_EQ(room.spawnLists[7].size(), 1u);
    EXPECT_EQ(room.spawnLists[7][0].id, L"default");
    ASSERT_EQ(room.tiles.size(), 4u);
    // All four corners lie at -1, so the lowest height, -1, becomes the base.
    EXPECT_EQ(room.tiles[0].baseHeight, -1);
    EXPECT_EQ(room.tiles[0].corner, 7u);
    EXPECT_EQ(room.tiles[1].name, L"pillar");
    EXPECT_EQ(room.tiles[2].flagN, 1);
    EXPECT_EQ(room.tiles[3].flagO, 1);
    ASSERT_EQ(room.doodads.size(), 1u);
    const DoodadPlacement& doodad = room.doodads[0];
    EXPECT_EQ(doodad.x, 3);
    EXPECT_EQ(doodad.y, 4);
    EXPECT_EQ(doodad.rotation[2], 0.5f);
    EXPECT_EQ(doodad.rotation[3], 1.0f);
    EXPECT_EQ(doodad.scale, 1.5f);
    EXPECT_EQ(doodad.filename, L"rock.sm");
    EXPECT_EQ(doodad.objectTypePath, L"Metadata/Doodad");
    ASSERT_EQ(room.decals.size(), 1u);
    EXPECT_EQ(room.decals[0].flipped, 1);
    EXPECT_EQ(room.decals[0].size, 2.0f);
    EXPECT_EQ(room.decals[0].group, L"group");
    EXPECT_EQ(room.specialTileNames, (std::vector<std::wstring>{L"a", L"", L"c", L"d"}));
    EXPECT_EQ(room.GetInnerCornerGroundType(1, 1)->Name(), L"Metadata/floor.gt");
    // A corner on the key's border is not an inner one, and asking for it gives an empty handle.
    EXPECT_FALSE(room.GetInnerCornerGroundType(0, 1));
    EXPECT_FALSE(room.isPlain);
}

TEST_F(RoomFiles, OlderVersionsReadTheirOwnLayouts)
{
    // Version 11: exit widths give the default exit edge; no overlap, no random monster
    // flag, a chest block, object kinds, no doodad scale or quaternion, no special tiles.
    RoomText v11;
    v11.version = 11;
    // No overlap number here, so the unit count follows the reference size directly and the
    // overlap falls back to 1.
    v11.sizes = L"8 8 1 1";
    v11.type = L"\"hall\" 1";
    // Each pair is a width and a height. Width 3 in slot 1 is no dictionary entry; being nonzero,
    // it puts the default exit edge there.
    v11.exits = L"0 0  3 1  0 0  0 0";
    // Nine blocks instead of ten. The second is the chest block, whose three entries are split by
    // name: one of the two named chests goes to slot 9 and the other stays in slot 1, both with an
    // empty id, while "Gold" keeps its name.
    v11.spawns = L"0  3 0 0 0 \"Large Chest\" 1 1 0 \"Small Chest\" 2 2 0 \"Gold\"  0 0 0 0 0 0 0";
    v11.tail = L"1  0 0 0 0 0 \"x.sm\" 2\r\n0";
    const Room old = Read(v11);
    EXPECT_EQ(old.unitOverlap, 1u);
    EXPECT_EQ(old.allowRandomMonsters, 1);
    EXPECT_EQ(old.isUnique, 1);
    EXPECT_EQ(old.exits.slots[1].edgeType->Name(), L"Metadata/Terrain/Dungeon/rooms.et");
    EXPECT_EQ(old.exits.slots[1].height, 1);
    ASSERT_EQ(old.spawnLists[9].size(), 1u);
    EXPECT_EQ(old.spawnLists[9][0].id, L"");
    ASSERT_EQ(old.spawnLists[1].size(), 2u);
    EXPECT_EQ(old.spawnLists[1][0].id, L"");
    EXPECT_EQ(old.spawnLists[1][1].id, L"Gold");
    // The kind number 2 after the file name is turned into an object path.
    EXPECT_EQ(old.doodads[0].objectTypePath, L"Metadata/MiscellaneousObjects/Fountain");
    EXPECT_EQ(old.doodads[0].scale, 1.0f);
    EXPECT_TRUE(old.specialTileNames.empty());
    EXPECT_TRUE(old.innerCornerGroundTypes.empty());
    EXPECT_EQ(old.exitEdgeType->Name(), L"Metadata/Terrain/Dungeon/rooms.et");

    // Version 21: no overlap yet, chirality read; a key that is not "k" gives 1 x 1.
    RoomText v21;
    v21.version = 21;
    v21.sizes = L"8 8 1 1";
    v21.exits = L"4 0 0  0 0  0 0  0 0";
    const Room r21 = Read(v21);
    EXPECT_EQ(r21.unitOverlap, 1u);
    EXPECT_EQ(r21.Width(), 1);
    EXPECT_EQ(r21.exits.slots[0].chirality, 0);
    // The room's exit edge is taken from its one filled slot, here the chiral edge, rather than
    // from the default.
    EXPECT_EQ(r21.exitEdgeType->Name(), L"Metadata/spiral.et");
}

TEST_F(RoomFiles, SpecialRoomTypes)
{
    // Each row gives the type text, then the expected special flag, number and kept type. The
    // match is case sensitive, so "Special3" stays an ordinary type. A special room loses its type
    // name, and -1 stands for no number.
    const std::tuple<const wchar_t*, uint8_t, int32_t, const wchar_t*> cases[] = {
        {L"\"special\"", 1, -1, L""},
        {L"\"special3\"", 1, 3, L""},
        {L"\"Special3\"", 0, -1, L"Special3"},
        {L"\"\"", 0, -1, L""},
    };
    for (const auto& [type, special, index, kept] : cases) {
        RoomText text;
        text.type = std::wstring(type) + L" 0 1";
        const Room room = Read(text);
        EXPECT_EQ(room.isSpecial, special) << type;
        EXPECT_EQ(room.specialIndex, index) << type;
        EXPECT_EQ(room.roomType, kept) << type;
    }
    // A plain room: no type, one ground on every key corner, no exits.
    RoomText plain;
    plain.type = L"\"\" 0 1";
    // After "k 1 1" come four edges, eight offsets, four grounds (entry 2, the floor), four corner
    // heights, the name entry and the corner number.
    plain.key = L"k 1 1 0 0 0 0 0 0 0 0 0 0 0 0 2 2 2 2 0 0 0 0 0 0";
    EXPECT_EQ(Read(plain).isPlain, 1);
}

TEST_F(RoomFiles, BadFilesFailWithTheirStepsMessage)
{
    // Each change breaks one part, and the message names the step that stopped. Parts have no end
    // mark of their own: with seven exit numbers, the last height is looked for in the spawn text
    // and meets "x". The dictionary has five entries, so 9 and 7 are out of range. A 1 x 1 key has
    // no inner corners, so a single trailing 2 is already too many.
    const std::pair<std::function<void(RoomText&)>, std::string> cases[] = {
        {[](RoomText& t) { t.version = 10; }, "Invalid version number. Expected: [11-22]  Actual: 10"},
        {[](RoomText& t) { t.version = 23; }, "Invalid version number. Expected: [11-22]  Actual: 23"},
        {[](RoomText& t) { t.dictionary = L"9 \"a\""; }, "Cannot read in dictionary"},
        {[](RoomText& t) { t.type = L"hall 0 1"; }, "Cannot read in room type"},
        {[](RoomText& t) { t.exits = L"9 0 0 0 0 0 0 0"; }, "Cannot read door type index of exit data"},
        {[](RoomText& t) { t.exits = L"0 0 0 0 0 0 0"; t.spawns = L"x"; }, "Cannot read height of exit data"},
        {[](RoomText& t) { t.key = L"k 1 1 9 0 0 0"; }, "Bad tile data (k method: edges)"},
        {[](RoomText& t) { t.key = L"k 65 1"; }, "Room key larger than 64 x 64 tiles"},
        {[](RoomText& t) { t.tiles = L"f 7"; }, "Bad tile data (f method)"},
        {[](RoomText& t) { t.spawns = L"1 0 0 0 nope"; }, "Cannot read spawn id"},
        {[](RoomText& t) { t.sizes = L"10 10 11 1 1"; }, "Unit room overlap larger than the reference room size"},
        {[](RoomText& t) { t.version = 12; t.sizes = L"8 8 1 1"; t.type = L"\"\" 0";
                           // The spawns and tail must follow the older layout, with nine blocks
                           // and a kind number after the file name, for the read to get as far as
                           // the refused kind 8.
                           t.spawns = L"0 0 0 0 0 0 0 0 0"; t.tail = L"1 0 0 0 0 0 \"x\" 8"; },
         "Could not read doodad type (.ot enum)"},
        {[](RoomText& t) { t.tail = L"0 0 1 b"; }, "Could not read special tile 0"},
        {[](RoomText& t) { t.tail = L"0 0 0 2"; }, "Too many inner corners or an inner corner beyond the dictionary"},
    };
    for (const auto& [change, message] : cases) {
        RoomText text;
        change(text);
        EXPECT_EQ(Error(text), "\"room.arm\": " + message) << message;
    }
    // A dictionary entry loaded as a ground type and then named as an exit's edge type.
    RoomText mixed;
    mixed.key = L"k 1 1 0 0 0 0 0 0 0 0 0 0 0 0 2 2 2 2 0 0 0 0 0 0";
    // The key is read before the exits, so entry 2 is already loaded as a ground type when slot 0
    // asks for it as an edge. The error carries the path of that file, not of the room.
    mixed.exits = L"2 0 0 0 0 0 0 0";
    EXPECT_EQ(Error(mixed), "\"Metadata/floor.gt\": Already loaded as another kind of terrain file");
}

TEST_F(RoomFiles, InnerCornersAndPlainTiles)
{
    RoomText text;
    text.key = L"k 2 3 0 0 0 0 0 0 0 0 0 0 0 0 2 2 2 2 0 0 0 0 0 0";
    // Row by row: o, n, plain floor, a named floor, plain floor, s.
    const std::wstring floor = L"k 1 1 0 0 0 0 0 0 0 0 0 0 0 0 2 2 2 2 0 0 0 0 ";
    // The last two numbers of each floor tile are added here: "0 0" leaves it without a name, "3
    // 0" names it after entry 3.
    text.tiles = L"o n " + floor + L"0 0 " + floor + L"3 0 " + floor + L"0 0 s";
    // Inner corners of a 2 x 3 key: (1, 1) then (1, 2); the zero leaves (1, 1) null.
    text.tail = L"0 0 0 0 2";
    const Room room = Read(text);
    EXPECT_FALSE(room.GetInnerCornerGroundType(1, 1));
    EXPECT_EQ(room.GetInnerCornerGroundType(1, 2)->Name(), L"Metadata/floor.gt");
    EXPECT_FALSE(room.GetInnerCornerGroundType(2, 2));
    // Identity: (0, 0) o, (1, 0) n, (0, 1) floor, (1, 1) named, (0, 2) floor, (1, 2) s.
    const bool expected[3][2] = {{true, false}, {true, false}, {true, false}};
    // The o tile and the unnamed floor count as plain; the n and s tiles do not, nor does the same
    // floor once it has a name.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(room.IsPlainTileAt(0, x, y), expected[y][x]) << x << "," << y;
    // Turned a quarter (3 x 2 placed), the stored (0, 0) o tile shows at placed (2, 0).
    EXPECT_TRUE(room.IsPlainTileAt(1, 2, 0));
    // Under the same turn, placed (2, 1) shows the stored (1, 0), the n tile.
    EXPECT_FALSE(room.IsPlainTileAt(1, 2, 1));
}

TEST_F(RoomFiles, OrientingAPerimeterMovesAndReversesItsSlots)
{
    const EdgeTypeHandle spiral = GetEdgeTypeResource(L"Metadata/spiral.et");
    RoomEdges edges = RoomEdges::Empty(2, 1);
    edges.slots[0].SetEdgeType(spiral, 1);
    edges.slots[0].height = 4;
    edges.slots[1].SetEdgeType(GetRoomExitEdgeType(), 1);
    // The default exit edge is not chiral, so the chirality 1 passed in is dropped to 0.
    EXPECT_EQ(edges.slots[1].chirality, 0);

    // A quarter turn makes 2 x 1 into 1 x 2 and carries the top side to the right side. The new
    // top has one slot, so old slots 0 and 1 become 1 and 2; height and chirality stay as they
    // were.
    const RoomEdges turned = edges.Orient(1);
    EXPECT_EQ(turned.width, 1u);
    EXPECT_EQ(turned.height, 2u);
    EXPECT_EQ(turned.slots[1].edgeType, spiral);
    EXPECT_EQ(turned.slots[1].height, 4);
    EXPECT_EQ(turned.slots[1].chirality, 1);
    EXPECT_TRUE(turned.slots[2].edgeType);

    // Orientation 4 mirrors: the size stays 2 x 1, the two top slots change places, and the
    // chirality flips from 1 to 0.
    const RoomEdges mirrored = edges.Orient(4);
    EXPECT_EQ(mirrored.slots[1].edgeType, spiral);
    EXPECT_EQ(mirrored.slots[1].chirality, 0);
    EXPECT_TRUE(mirrored.slots[0].edgeType);
    EXPECT_FALSE(mirrored.slots[5].edgeType);
    // Every orientation turned back by its inverse gives the perimeter again.
    for (uint32_t o = 0; o < 8; ++o) {
        // Orient leaves its own perimeter unchanged, so every pass starts from the same edges and
        // can be compared with them.
        const RoomEdges back = edges.Orient(o).Orient(Utility::InverseOrientation(o));
        EXPECT_EQ(back.slots, edges.slots) << o;
    }
}
