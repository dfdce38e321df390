/*
 * Checks how tiles and their object lists are read from files. The fixture builds a tile in
 * memory, writes it in a chosen file version and reads it back through the resource loader, so the
 * tests compare what went in with what came out. Tile groups have no such file and are put
 * together from the names of their part files. The refusal tests take the bytes of one good file
 * and change a single place in each case. Object lists are read both through a tile and directly.
 */
#include "terrain/Tile.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;
using Utility::Point;

namespace {

class Tiles : public ::testing::Test {
protected:
    Tiles()
    {
        files_.Add(L"Metadata/g.gt", L"G");
        files_.Add(L"Metadata/h.gt", L"H");
        files_.Add(L"Metadata/e.et", L"Plain Metadata/g.gt Metadata/g.gt 0 1 0");
        // The virtual edge names the plain one, and the tests use the pair to tell the two offset
        // rules apart: a virtual edge keeps two offsets, a plain edge one.
        files_.Add(L"Metadata/v.et", L"Virt Metadata/g.gt Metadata/g.gt 0 1 0 virtual Metadata/e.et 0 Metadata/e.et 0 0 0");
    }

    // A w x h tile with nothing blocked, named by `name`, parts `name`_<i>.
    static Tile Blank(const std::wstring& name, int32_t w, int32_t h)
    {
        Tile tile;
        tile.name = name;
        tile.label = L"label";
        tile.key.width = w;
        tile.key.height = h;
        // A side is 3 units long per cell, so 6 for a side of two cells. Both offsets at the side
        // length is also how a side without an edge reads back.
        for (uint32_t n = 0; n < 4; ++n) tile.key.offsetA[n] = tile.key.offsetB[n] = tile.key.SideLength(n);
        tile.subTiles.resize(static_cast<size_t>(w * h));
        for (size_t i = 0; i < tile.subTiles.size(); ++i) {
            // Each byte holds one value per layer, layer 0 in the low four bits and layer 1 in the
            // high four. 5 is fully open and 0 is blocked.
            tile.subTiles[i].passability.fill(0x55);
            tile.subTiles[i].flags = 3 | SubTile::NoObjectList;
            // The part path does not depend on `name`. BadTileFilesAreRefused counts its byte
            // offsets from the length of this string and of the label, so changing either moves
            // them.
            tile.subTiles[i].partName = L"Art/t/part_" + std::to_wstring(i) + L".tdt";
        }
        // Corners are the grid's vertices, one more than the cells each way, stored row by row:
        // corner (x, y) is at x + (w + 1) * y.
        tile.cornerGroundTypes.resize(static_cast<size_t>((w + 1) * (h + 1)));
        tile.cornerHeights.assign(tile.cornerGroundTypes.size(), 0);
        return tile;
    }

    void AddTile(const std::wstring& path, const Tile& tile, int32_t version = 3)
    {
        files_.AddBytes(path, WriteTileData(tile, version));
    }
    // One byte is enough for files whose presence alone matters to the tests, such as group parts
    // and .ao files.
    void Touch(const std::wstring& path) { files_.AddBytes(path, {0}); }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(Tiles, TileGroupsAreNamedByTheirParts)
{
    Touch(L"Art/a.tgt");
    Touch(L"Art/a_c1r1.tgt");
    // The file under the tile's own name wins over its _c1r1 part, so this is one cell named after
    // itself.
    const TileHandle own = GetTileResource(L"Art/a.tgt");
    EXPECT_EQ(own->data.Width() * own->data.Height(), 1);
    EXPECT_EQ(own->data.subTiles[0].partName, L"Art/a.tgt");

    for (const wchar_t* part : {L"Art/b_c1r1.tgt", L"Art/b_c2r1.tgt", L"Art/b_c1r2.tgt", L"Art/b_c2r2.tgt"}) Touch(part);
    const TileHandle bHandle = GetTileResource(L"Art/b.tgt");
    const Tile& b = bHandle->data;
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 2);
    // Part rows count from the far side: in a group of two rows, r2 fills y = 0 (indices 0 and 1)
    // and r1 fills y = 1 (indices 2 and 3).
    EXPECT_EQ(b.subTiles[0].partName, L"Art/b_c1r2.tgt");
    EXPECT_EQ(b.subTiles[2].partName, L"Art/b_c1r1.tgt");
    for (const SubTile& sub : b.subTiles) {
        EXPECT_EQ(sub.flags, 7);
        EXPECT_EQ(sub.passability[0], 0x55);
        // The back pointer must lead to the tile held by the resource, not to a copy used while
        // loading.
        EXPECT_EQ(sub.tile, &b);
    }
    EXPECT_EQ(b.key.offsetA[0], 6);
    EXPECT_EQ(b.key.offsetB[1], 6);
    EXPECT_FALSE(b.key.edges[0]);
    EXPECT_EQ(b.cornerGroundTypes.size(), 9u);
    // The list takes the stem of the part name, with _c1r2 dropped.
    EXPECT_EQ(GetTileObjectListFile(b), L"Art/b.tmd");

    // Counting stops at the first missing column of row 1.
    Touch(L"Art/c_c1r1.tgt");
    Touch(L"Art/c_c3r1.tgt");
    // c3r1 exists but is not counted, since c2r1 is missing.
    EXPECT_EQ(GetTileResource(L"Art/c.tgt")->data.Width(), 1);

    // Neither the name nor its first part: refused like a missing file.
    const TerrainTest::ReportedErrors reported;
    EXPECT_THROW(GetTileResource(L"Art/none.tgt"), File::FileNotFound);
}

TEST_F(Tiles, VersionThreeReadsBackAndNormalisesOffsets)
{
    Tile tile = Blank(L"Art/t.tdt", 2, 1);
    tile.key.edges[1] = GetEdgeTypeResource(L"Metadata/e.et");
    tile.key.offsetA[1] = 1;
    tile.key.offsetB[1] = 0;  // a plain edge has no second offset: read as the side length
    tile.key.edges[0] = GetEdgeTypeResource(L"Metadata/v.et");
    tile.key.offsetA[0] = 4;
    tile.key.offsetB[0] = 1;  // a virtual edge's pair is put in order
    tile.key.groundTypes[2] = GetGroundTypeResource(L"Metadata/g.gt");
    tile.key.cornerHeights[3] = -2;
    // The tile has 3 x 2 corners, so index 4 is corner (1, 1) and index 5 is corner (2, 1).
    tile.cornerGroundTypes[4] = GetGroundTypeResource(L"Metadata/h.gt");
    tile.cornerHeights[5] = 7;
    tile.subTiles[1].heights[22] = -5;
    // Index 100 is 7 + 31 * 3, which is the point (3, -1) in the border around the cell. 0x31 is
    // value 1 in layer 0 and 3 in layer 1.
    tile.subTiles[1].passability[100] = 0x31;
    tile.subTiles[0].flags |= SubTile::HasExtra;
    tile.extra = std::make_unique<TileExtra>();
    tile.extra->name = L"extra";
    tile.extra->values[3] = 2.5f;
    AddTile(L"Art/t.tdt", tile);

    const TileHandle readHandle = GetTileResource(L"Art/t.tdt");
    const Tile& read = readHandle->data;
    EXPECT_EQ(read.label, L"label");
    EXPECT_EQ(read.key.edges[1], tile.key.edges[1]);
    EXPECT_EQ(read.key.offsetA[1], 1);
    // Side 1 of a 2 x 1 tile is one cell long, hence 3.
    EXPECT_EQ(read.key.offsetB[1], 3);
    EXPECT_EQ(read.key.offsetA[0], 1);
    EXPECT_EQ(read.key.offsetB[0], 4);
    EXPECT_EQ(read.key.offsetA[2], 6);  // no edge: both offsets the side length
    EXPECT_EQ(read.key.groundTypes[2], tile.key.groundTypes[2]);
    EXPECT_EQ(read.key.cornerHeights[3], -2);
    EXPECT_EQ(read.GetCornerGroundType(1, 1), tile.cornerGroundTypes[4]);
    EXPECT_EQ(read.cornerHeights[5], 7);
    EXPECT_EQ(read.subTiles[1].heights[22], -5);
    EXPECT_EQ(read.subTiles[1].passability[100], 0x31);
    EXPECT_EQ(read.subTiles[1].partName, L"Art/t/part_1.tdt");
    ASSERT_TRUE(read.extra);
    EXPECT_EQ(read.extra->name, L"extra");
    EXPECT_EQ(read.extra->values[3], 2.5f);
    // A value that was never set comes back as 1.
    EXPECT_EQ(read.extra->values[4], 1.0f);
    EXPECT_FALSE(read.objects);

    const SubTileRef ref = read.GetSubTileRef(1, 0);
    EXPECT_EQ(ref.subTile, &read.subTiles[1]);
    // The reference holds the same tile resource, so its sub-tile pointer and its tile belong
    // together.
    EXPECT_EQ(&ref.tile->data, &read);
}

TEST_F(Tiles, OlderVersionsTakeOuterCornersFromTheKeyAndBuildPassability)
{
    Tile tile = Blank(L"Art/v1.tdt", 1, 1);
    // Key corners run (0, 0), (w, 0), (w, h), (0, h), while the tile's own corners run row by row.
    // Key corner 2 of a one-cell tile is therefore corner (1, 1), and key corner 1 is corner (1,
    // 0) at index 1.
    tile.key.groundTypes[2] = GetGroundTypeResource(L"Metadata/g.gt");
    tile.key.cornerHeights[1] = 3;
    tile.key.offsetA[0] = 2;
    tile.key.offsetB[0] = 1;
    // Set in the grid but not in the key, so both older versions must read this corner back as
    // unset.
    tile.cornerGroundTypes[0] = GetGroundTypeResource(L"Metadata/h.gt");
    // One blocked point at (0, 0) in layer 0; layer 1 open.
    tile.subTiles[0].passability[(0 + 4) + 31 * (0 + 4)] = 0x50;
    // The same tile goes out in both versions, so any difference between the two reads comes from
    // the version's own rules.
    AddTile(L"Art/v1.tdt", tile, 1);
    AddTile(L"Art/v2.tdt", tile, 2);

    const TileHandle v1Handle = GetTileResource(L"Art/v1.tdt");
    const Tile& v1 = v1Handle->data;
    const SubTile& sub = v1.subTiles[0];
    // The flags stored by Blank are not kept. Layer 1 is 5 everywhere, while the blocked point
    // makes layer 0 vary, so one uniform flag remains.
    EXPECT_EQ(sub.flags, SubTile::UniformLayer1);
    // Version 1 values are worked out from the blocked points: the larger of the x and y
    // distances, up to 5. The point (4, 2) gives 4, and (-4, -4) in the border also gives 4.
    const std::pair<Point, int> expected[] = {{{0, 0}, 0}, {{1, 1}, 1}, {{-1, 0}, 1}, {{4, 2}, 4}, {{5, 0}, 5}, {{-4, -4}, 4}};
    for (const auto& [p, value] : expected) {
        EXPECT_EQ(sub.StoredPassability(p.x, p.y, 0), value) << p.x << "," << p.y;
        EXPECT_EQ(sub.StoredPassability(p.x, p.y, 1), 5);
    }
    // Offsets stay as stored; only the outer corners come from the key.
    EXPECT_EQ(v1.key.offsetA[0], 2);
    EXPECT_EQ(v1.key.offsetB[0], 1);
    EXPECT_FALSE(v1.GetCornerGroundType(0, 0));
    EXPECT_EQ(v1.GetCornerGroundType(1, 1), tile.key.groundTypes[2]);
    EXPECT_EQ(v1.cornerHeights[1], 3);

    const TileHandle v2Handle = GetTileResource(L"Art/v2.tdt");
    const Tile& v2 = v2Handle->data;
    EXPECT_FALSE(v2.GetCornerGroundType(0, 0));  // corner 0 overwritten from the key
    EXPECT_EQ(v2.GetCornerGroundType(1, 1), tile.key.groundTypes[2]);
    // Version 2 keeps the stored bytes, so the single blocked point is not spread to its
    // neighbours.
    EXPECT_EQ(v2.subTiles[0].passability, tile.subTiles[0].passability);
}

TEST_F(Tiles, BadTileFilesAreRefused)
{
    const TerrainTest::ReportedErrors reported;
    const std::vector<uint8_t> good = WriteTileData(Blank(L"x", 1, 1));
    // Overwrites four bytes with the value, lowest byte first, in a fresh copy of the good file.
    auto patched = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    // The string table holds "label\0Art/t/part_0.tdt\0": 23 units after 8 bytes.
    const size_t label = 8 + 46;
    const size_t key = label + 4;
    std::vector<uint8_t> unterminated = good;
    // The last two bytes before the label reference are the table's final 0; changing one leaves
    // the last string open.
    unterminated[label - 2] = 'x';
    const size_t count = key + 76;
    const struct {
        const wchar_t* path;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {L"Art/ver.tdt", patched(0, 4), "Error: Expected binary version 3"},
        {L"Art/w0.tdt", patched(key + 16, 0), "Tile size outside 1 to 64 cells"},
        {L"Art/w65.tdt", patched(key + 16, 65), "Tile size outside 1 to 64 cells"},
        {L"Art/count.tdt", patched(count, 2), "Sub-tile count is not width x height"},
        {L"Art/ref.tdt", patched(label, 23), "String reference outside the string table"},
        {L"Art/negref.tdt", patched(label, -1), "String reference outside the string table"},
        {L"Art/table.tdt", unterminated, "String without its terminating 0"},
        {L"Art/edge.tdt", patched(key, 6), "Failed to load edge/ground types"},
        {L"Art/short.tdt", std::vector<uint8_t>(good.begin(), good.end() - 3), "Unexpected end of file"},
        {L"Art/hugetable.tdt", patched(4, 0x7fffffff), "Unexpected end of file"},
    };
    // The cases patch known places: the version at 0, the table length at 4, the label reference
    // after the table, then the key, whose width follows four 4-byte edge references. The table
    // has units 0 to 22, so reference 23 is the first one outside. Reference 6 is valid but gives
    // the part path, which is no edge type.
    for (const auto& c : cases) {
        files_.AddBytes(c.path, c.bytes);
        const std::string error = ErrorOf([&] { GetTileResource(c.path); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find(Platform::Utf8FromWide(c.path)), std::string::npos) << error;
    }
    // These bytes are the start of the UTF-16 text "v1", where a binary version number is
    // expected.
    files_.AddBytes(L"Art/old.tdt", {'v', 0, '1', 0});
    EXPECT_THROW(GetTileResource(L"Art/old.tdt"), std::runtime_error);
}

TEST_F(Tiles, TileObjectListsBesideTiles)
{
    Tile tile = Blank(L"Art/o/t.tdt", 2, 1);
    // Without NoObjectList the loader looks for a list, here Art/o/t.tmd from the stem of the
    // first part's name.
    tile.subTiles[0].flags = 3;
    tile.subTiles[0].partName = L"Art/o/t_c1r1.tgt";
    AddTile(L"Art/o/t.tdt", tile);
    Touch(L"Art/o/torch.ao");
    files_.AddBytes(L"Art/o/t.tmd", WriteTileObjectList(3, {{250.0f, -10.0f, 1.0f, 2.0f, L"zz", L"m.fmt", L"Z"},
                                                            {23.0f, 0.0f, 0.0f, 0.0f, L"torch", L"", L"T"}}));
    const TileHandle readHandle = GetTileResource(L"Art/o/t.tdt");
    const Tile& read = readHandle->data;
    ASSERT_TRUE(read.objects);
    ASSERT_EQ(read.objects->size(), 2u);
    // Entries are ordered by type path, so torch comes before zz although it was written second.
    const TileObjectEntry& torch = (*read.objects)[0];
    EXPECT_EQ(torch.typePath, L"Art/o/torch.ao");
    EXPECT_EQ(torch.typeName, L"T");
    const TileObjectEntry& zz = (*read.objects)[1];
    EXPECT_EQ(zz.typePath, L"Art/o/zz.ao");
    // 250 render units are 23 points. The y of -10 gives -0.92, which is cut towards zero to 0 and
    // not rounded down to -1.
    EXPECT_EQ(zz.worldX, 23);
    EXPECT_EQ(zz.worldY, 0);
    EXPECT_EQ(zz.value4, 2.0f);

    // The no-object-list flag keeps a version 3 tile from looking.
    tile.subTiles[0].flags |= SubTile::NoObjectList;
    // The part name still leads to the existing t.tmd, so the flag alone explains the missing
    // list.
    AddTile(L"Art/o/u.tdt", tile);
    EXPECT_FALSE(GetTileResource(L"Art/o/u.tdt")->data.objects);
}

TEST_F(Tiles, TileObjectListRulesAndBadLists)
{
    const struct {
        const wchar_t* base;
        const wchar_t* alias;
    } aliases[] = {
        {L"my_chest_01", L"Metadata/Chests/Chest"},
        {L"stash_chest", L"Metadata/MiscellaneousObjects/Stash"},
        {L"Chest", L"Metadata/MiscellaneousObjects/Doodad"},
        {L"beachtown_south_entrance_area_transition", L"Metadata/QuestObjects/SouthBeachTownEntrance"},
        {L"big_transition", L"Metadata/MiscellaneousObjects/AreaTransition"},
    };
    // Names that fit several rules show their order: the south entrance also ends in transition,
    // and stash_chest also ends in chest, yet both get their special alias. Chest on its own falls
    // through to the plain doodad.
    for (const auto& a : aliases) EXPECT_EQ(AliasTileObjectName(a.base), a.alias) << a.base;

    std::vector<std::array<std::wstring, 3>> skinned;
    // The makers are shared state, and this one refers to the local vector. They must be reset
    // before the test ends.
    SetTileObjectTypeMakers({{}, {}, [&](const std::array<std::wstring, 3>& pieces, const std::wstring&) {
                                 skinned.push_back(pieces);
                                 return Resource::ResourceHandle();
                             }});
    Touch(L"Art/torch.ao");
    // The first record has no type name, so it takes the alias of its base name. The second starts
    // with the prefix passed below, which is cut off: abctorch becomes torch.
    files_.AddBytes(L"Art/l.tmd", WriteTileObjectList(1, {{0, 0, 0, 0, L"my_chest", L"a.amd; b.ast; c.sm; ", L""},
                                                          {0, 0, 0, 0, L"abctorch", L"", L""}}));
    std::vector<TileObjectEntry> entries;
    ReadTileObjectList(L"Art/l.tmd", entries, L"Art/", L"abc");
    SetTileObjectTypeMakers({});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].typePath, L"Art/my_chest.ao");
    EXPECT_EQ(entries[0].typeName, L"Metadata/Chests/Chest");
    EXPECT_EQ(entries[1].typePath, L"Art/torch.ao");
    ASSERT_EQ(skinned.size(), 1u);
    // The second piece first, then the first and the third.
    EXPECT_EQ(skinned[0], (std::array<std::wstring, 3>{L"b.ast", L"a.amd", L"c.sm"}));

    files_.AddBytes(L"Art/empty.tmd", WriteTileObjectList(2, {}));
    // The vector still holds the two entries read before, so an empty list must also clear old
    // contents.
    ReadTileObjectList(L"Art/empty.tmd", entries, L"Art/", L"");
    EXPECT_TRUE(entries.empty());

    // Layout of this list: a version byte, the entry count at 1, one 24-byte entry at 5 with its
    // string indices from byte 12 of the entry, then the table length at 29. The table "a", "b",
    // "c" has 6 units with the zeros, so index 6 is just outside, and a length of 5 cuts off the
    // last zero.
    std::vector<uint8_t> one = WriteTileObjectList(2, {{0, 0, 0, 0, L"a", L"b", L"c"}});
    auto withU32 = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = one;
        for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    std::vector<uint8_t> badVersion = one;
    badVersion[0] = 4;
    const struct {
        std::vector<uint8_t> bytes;
        const char* error;
    } bad[] = {
        {badVersion, "Expected version 1, 2 or 3 but got 4"},
        {withU32(1, 0x10000000), "Unexpected end of file"},
        {withU32(5 + 24, 0x40000000), "Unexpected end of file"},
        {withU32(5 + 12, 6), "String index beyond the string table"},
        {withU32(5 + 24, 5), "String without its terminating 0"},
    };
    // The cases share one path, which works only because the list is read afresh on each call.
    for (const auto& c : bad) {
        files_.AddBytes(L"Art/bad.tmd", c.bytes);
        const std::string error = ErrorOf([&] { ReadTileObjectList(L"Art/bad.tmd", entries, L"Art/", L""); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
