/*
 * Checks how a tile set turns a text list into lookups by oriented key, by edges and size, and by
 * label. The fixture writes two small tiles and the type files they name; a test then adds a list,
 * loads it and asks with keys taken from the loaded tiles. A key finds its tile only once its
 * ground type 1 is cleared, because the set indexes that one as unset. Loading a different list
 * replaces the index.
 */
#include "terrain/TileSet.h"

#include <gtest/gtest.h>

#include "terrain/TerrainFixture.h"

using namespace Terrain;

namespace {

class TileSets : public ::testing::Test {
protected:
    TileSets()
    {
        // The type files go in before the tiles, because Write loads the edge and ground types by
        // these paths.
        files_.Add(L"Metadata/g.gt", L"G");
        files_.Add(L"Metadata/loose.gt", L"Loose 1 1 1 1 1");  // flag 5: indexed as unset
        files_.Add(L"Metadata/e.et", L"Plain Metadata/g.gt Metadata/g.gt 0 1 0");
        Write(L"Art/a.tdt", 1, 2, L"room");
        Write(L"Art/b.tdt", 1, 1, L"room");
    }
    void Write(const std::wstring& path, int32_t w, int32_t h, const std::wstring& label)
    {
        Tile tile;
        tile.name = path;
        tile.label = label;
        tile.key.width = w;
        tile.key.height = h;
        for (uint32_t n = 0; n < 4; ++n) tile.key.offsetA[n] = tile.key.offsetB[n] = tile.key.SideLength(n);
        tile.key.edges[0] = GetEdgeTypeResource(L"Metadata/e.et");
        tile.key.offsetA[0] = 1;
        tile.key.groundTypes[1] = GetGroundTypeResource(L"Metadata/loose.gt");
        tile.subTiles.resize(static_cast<size_t>(w * h));
        for (SubTile& sub : tile.subTiles) {
            // Keeps the loader from looking for an object list beside the tile.
            sub.flags = SubTile::NoObjectList;
            sub.partName = path;
        }
        tile.cornerGroundTypes.resize(static_cast<size_t>((w + 1) * (h + 1)));
        tile.cornerHeights.assign(tile.cornerGroundTypes.size(), 0);
        files_.AddBytes(path, WriteTileData(tile));
    }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(TileSets, ListsIndexTilesByOrientedKeyLabelAndSize)
{
    // A line holds an optional weight, a quoted path and an optional orientation. The missing tile
    // does not stop the load.
    files_.Add(L"Metadata/list.txt",
               L"4 \"Art/a.tdt\" I\r\n"
               L"Art/b.tdt without quotes\r\n"
               L"\"Art/b.tdt\"\r\n"
               L"2 \"Art/missing.tdt\"\r\n"
               L"\"Art/b.tdt\" R45\r\n");
    TileSet set;
    const TerrainTest::ReportedErrors reported;
    set.Load(L"Metadata/list.txt");
    // A 1 x 2 tile fixed to I still gives both sizes to the set of all sizes.
    EXPECT_EQ(set.AllSizes(), (TileSizes{{1, 1}, {1, 2}, {2, 1}}));
    EXPECT_EQ(*set.SizesByLabel(L"room"), (TileSizes{{1, 1}, {1, 2}}));

    const TileHandle a = GetTileResource(L"Art/a.tdt");
    TileKey key = a->data.key;
    key.groundTypes[1] = GroundTypeHandle();  // flag 5 counts as unset
    const TileChoices* fixed = set.FindTiles(MakeOrientedTileKey(key, 0), L"room");
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(fixed->Entries().size(), 1u);
    EXPECT_EQ(fixed->Total(), 4u);
    EXPECT_EQ(set.FindTiles(MakeOrientedTileKey(key, 1), L"room"), nullptr);
    EXPECT_EQ(set.FindTiles(a->data.key, L"room"), nullptr);

    // b: once without an orientation (all eight), once with a name that is none (also all).
    const TileHandle b = GetTileResource(L"Art/b.tdt");
    TileKey bKey = b->data.key;
    bKey.groundTypes[1] = GroundTypeHandle();
    for (uint32_t o = 0; o < 8; ++o) {
        const TileChoices* choices = set.FindTiles(MakeOrientedTileKey(bKey, o), L"room");
        ASSERT_NE(choices, nullptr) << o;
        // Two lines of weight 1 give each orientation at least 2. It can be more: offset 1 on a
        // side of 3 mirrors to 3 - 1 - 1 = 1, so a mirrored key can equal an unmirrored one.
        EXPECT_GE(choices->Total(), 2u);
    }
    const TileChoices* turned = set.FindByEdgesAndSize(MakeOrientedTileKey(bKey, 1));
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->Entries().front().orientation, 1u);
    // A quarter turn brings b's stored side 0 to side 1. Tile a keeps its edge on side 0, so its 1
    // x 2 size is not found.
    const EdgeTypeHandle edges[4] = {{}, GetEdgeTypeResource(L"Metadata/e.et"), {}, {}};
    EXPECT_EQ(set.FindSizes(edges, L"room"), (TileSizes{{1, 1}}));
    EXPECT_TRUE(set.FindSizes(edges, L"other").empty());

    // The same list again changes nothing; another list and back rebuilds it.
    set.Load(L"Metadata/list.txt");
    EXPECT_EQ(set.FindTiles(MakeOrientedTileKey(key, 0), L"room")->Total(), 4u);
    files_.Add(L"Metadata/other.txt", L"\"Art/b.tdt\" FI\n");
    set.Load(L"Metadata/other.txt");
    EXPECT_EQ(set.FindTiles(MakeOrientedTileKey(key, 0), L"room"), nullptr);
    set.Load(L"Metadata/list.txt");
    EXPECT_EQ(set.FindTiles(MakeOrientedTileKey(key, 0), L"room")->Total(), 4u);

    EXPECT_THROW(set.Load(L"Metadata/none.txt"), File::FileNotFound);
}

TEST_F(TileSets, WeightTotalsStayBelowTwoToThe31)
{
    // 2147483000 + 1000 would pass 2147483647, so the second line is left out; the third still
    // fits, as 2147483000 + 647 is exactly the limit.
    files_.Add(L"Metadata/heavy.txt", L"2147483000 \"Art/b.tdt\" I\n1000 \"Art/b.tdt\" I\n647 \"Art/b.tdt\" I\n");
    TileSet set;
    set.Load(L"Metadata/heavy.txt");
    TileKey key = GetTileResource(L"Art/b.tdt")->data.key;
    key.groundTypes[1] = GroundTypeHandle();
    const TileChoices* choices = set.FindTiles(key, L"room");
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->Total(), 2147483647u);
    EXPECT_EQ(choices->Entries().size(), 2u);
}
