/*
 * Checks the view that places tiles relative to an origin in the map, and the placing of a room's
 * feature cells at a graph node. The Views fixture supplies the files and a 5 x 5 map; a test lays
 * a smaller view over it and compares view positions with map cells. For rooms, a NodeRoomPlacer
 * joins the view, the tile set and a recorder that notes each reported placement.
 */
#include "terrain/dungeon/NodeRooms.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/RoomFixture.h"
#include "terrain/TileFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using Utility::Point;

namespace {

class Record : public NodeRoomRecord {
public:
    bool RecordNodeRoom(const GraphNode& node, Point position, const RoomHandle&, uint32_t orientation) override
    {
        // Of the node just x is kept, so the test gives it a value, 7, that can't be mistaken for
        // the position.
        seen.push_back({node.x, position.x, position.y, int32_t(orientation)});
        return true;
    }
    std::vector<std::array<int32_t, 4>> seen;
};

class Views : public ::testing::Test {
protected:
    Views()
    {
        TerrainTest::AddRoomTypes(files_);
        files_.Add(L"Metadata/wild.et", L"WildcardEdge wildcard wildcard 0 1 0");
        files_.Add(L"Metadata/floor.gt", L"Floor 0 0");
        map_.SetSize(5, 5);
    }
    std::wstring TileAt(int32_t x, int32_t y) const { return TerrainTest::TileNameAt(map_, x, y); }

    TerrainTest::PackedFiles files_;
    TileMap map_;
};

}  // namespace

TEST_F(Views, AViewPlacesRelativeToItsOriginAndKnowsWhatIsFree)
{
    const TileHandle floor = TerrainTest::MakeTileFile(files_, L"Art/floor.tdt", 1, 1);
    TileMapView view{&map_, 2, 1, 3, 3};
    // The arguments are width, x, y and height, with x and y counted from the view's origin.
    EXPECT_TRUE(view.IsAreaFree(3, 0, 0, 3));
    // Map column 1 exists, but it lies left of the view and so doesn't count as free.
    EXPECT_FALSE(view.IsAreaFree(1, -1, 0, 1));
    EXPECT_FALSE(view.IsAreaFree(2, 2, 0, 1));
    view.PlaceTile(0, 1, 1, floor, 0);
    EXPECT_FALSE(view.flag);
    EXPECT_EQ(TileAt(3, 2), L"Art/floor.tdt");
    // The area covers view cells (0, 0) to (1, 1), the last of which was just taken.
    EXPECT_FALSE(view.IsAreaFree(2, 0, 0, 2));
    EXPECT_TRUE(view.IsAreaFree(3, 0, 2, 1));
    view.PlaceTile(0, 0, 0, floor, -1);
    // Placing at level 0 left the flag down; level -1 raises it.
    EXPECT_TRUE(view.flag);
    map_.SetCorner(2, 1, GetGroundTypeResource(L"Metadata/floor.gt"), true);
    EXPECT_EQ(view.GetCorner(0, 0), GetGroundTypeResource(L"Metadata/floor.gt"));
    EXPECT_FALSE(view.GetCorner(1, 0));
}

TEST_F(Views, WildcardSpawnerTilesOnlyTurn)
{
    auto wild = [](Tile& t) {
        for (EdgeTypeHandle& edge : t.key.edges) edge = GetEdgeTypeResource(L"Metadata/wild.et");
        t.subTiles[0].flags = 0;
        // Swaps the four characters of the extension, so Art/spawner.tdt gets the part
        // Art/spawner.tgt, next to the object list of the same base name.
        t.subTiles[0].partName = t.name.substr(0, t.name.size() - 4) + L".tgt";
    };
    files_.AddBytes(L"Art/spawner.tmd", WriteTileObjectList(3, {{0, 0, 0, 1, L"spawner", L"", L"Spawner"}}));
    files_.AddBytes(L"Art/statue.tmd", WriteTileObjectList(3, {{0, 0, 0, 1, L"statue", L"", L"Statue"}}));
    const TileHandle spawner = TerrainTest::MakeTileFile(files_, L"Art/spawner.tdt", 1, 1, wild);
    const TileHandle statue = TerrainTest::MakeTileFile(files_, L"Art/statue.tdt", 1, 1, wild);
    const TileHandle open = TerrainTest::MakeTileFile(files_, L"Art/open.tdt", 1, 1, [&](Tile& t) {
        t.subTiles[0].flags = 0;
        t.subTiles[0].partName = L"Art/spawner.tgt";
    });
    EXPECT_TRUE(IsWildcardSpawnerTile(spawner->data));
    // Wildcard edges alone aren't enough; the tile's object must be a spawner too.
    EXPECT_FALSE(IsWildcardSpawnerTile(statue->data));
    // No edges at all counts as wildcard too.
    EXPECT_TRUE(IsWildcardSpawnerTile(open->data));
    TileMapView view{&map_, 0, 0, 5, 5};
    view.PlaceTile(6, 0, 0, spawner, 0);
    view.PlaceTile(6, 1, 0, statue, 0);
    // Orientation 6 is the mirrored form of 2. The spawner tile loses the mirror and keeps the
    // turn, while the statue below keeps both.
    EXPECT_EQ(map_.GetOrientation(0, 0), 2u);
    EXPECT_EQ(map_.GetOrientation(1, 0), 6u);
}

TEST_F(Views, ANodeRoomPlacesItsFeatureCellsAndStampsInnerCorners)
{
    TerrainTest::MakeTileFile(files_, L"Art/pillar.tdt", 1, 1, [](Tile& t) { t.label = L"pillar"; });
    TileSet tiles;
    tiles.AddTile(L"Art/pillar.tdt", 1, 8);
    // 3 x 2 cells: pillar, plain, skipped / plain, pillar, a name the set lacks; the
    // inner corner (2, 1) is floor.
    TerrainTest::RoomText text;
    text.key = L"k 3 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    text.tiles = L"f 3 s n s f 3 f 4";
    // The last number is the dictionary entry of the floor, given to the second of the two inner
    // corners.
    text.tail = L"0 0 0 0 2";
    files_.Add(L"Metadata/node.arm", text.Text());
    const RoomHandle room = GetRoomResource(L"Metadata/node.arm");
    TileMapView view{&map_, 1, 1, 4, 4};
    Record record;
    NodeRoomPlacer placer{&view, &tiles, &record};
    // With a recorder set, a null node is an error.
    EXPECT_THROW(PlaceRoomAtNode(placer, 0, 0, room, 1, nullptr), CriticalTerrainGenerationError);
    DungeonNode node;
    node.x = 7;
    // Cleared first, so that the check below shows the placement itself turned it on.
    map_.cornerCheck = false;
    // The name without a tile is passed over and the call still succeeds, whereas PlaceFillRoom
    // throws when no tile matches.
    EXPECT_TRUE(PlaceRoomAtNode(placer, 0, 0, room, 1, &node));
    EXPECT_TRUE(map_.cornerCheck);
    // Turned R90: (0, 0) -> (1, 0) and (1, 1) -> (0, 1); plain cells and the unknown name
    // stay empty.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(TileAt(1 + x, 1 + y), (x == 1 && y == 0) || (x == 0 && y == 1) ? L"Art/pillar.tdt" : L"")
                << x << "," << y;
    // Turned R90, inner corner (2, 1) of a room two cells high goes to (2 - 1, 2) = (1, 2), and
    // the view's origin (1, 1) makes that (2, 3). Unturned it would be (3, 2), which must stay
    // empty.
    EXPECT_EQ(map_.GetCorner(2, 3), GetGroundTypeResource(L"Metadata/floor.gt"));
    EXPECT_FALSE(map_.GetCorner(3, 2));
    // The position is relative to the view, so it is (0, 0) and not (1, 1), and the call that
    // threw left no record.
    EXPECT_EQ(record.seen, (std::vector<std::array<int32_t, 4>>{{7, 0, 0, 1}}));
}
