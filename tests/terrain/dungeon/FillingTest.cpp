/*
 * Checks how empty map cells are covered: picking and composing orientations, filling one cell,
 * filling all cells left over, filling beside placed tiles, and laying fill rooms. The Fills
 * fixture ties a map, a view of it, a tile set and a recorder into one context, and a test loads
 * its fill table with UseFill before calling a filling function. Random draws are part of the
 * expected result: a DrawCheck is created just before the call, and Drew compares the bounds of
 * the draws made since then.
 */
#include "terrain/dungeon/Filling.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/RoomFixture.h"
#include "terrain/TileFixture.h"
#include "terrain/dungeon/Draws.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Dungeon;
using Utility::Point;

namespace {

class Recorder : public RoomPlacementListener {
public:
    // Packs a placement into four integers (x, y, orientation, level) so that a test compares the
    // whole list at once. The room handle is dropped, so the record doesn't tell which room was
    // reported.
    void RoomPlaced(const RoomHandle&, Point position, uint32_t orientation, int32_t level) override
    {
        placed.push_back({position.x, position.y, int32_t(orientation), level});
    }
    std::vector<std::array<int32_t, 4>> placed;
};

class Fills : public ::testing::Test {
protected:
    Fills()
    {
        TerrainTest::AddRoomTypes(files_);
        files_.Add(L"Metadata/soft.gt", L"Soft");
        TerrainTest::MakeTileFile(files_, L"Art/floor.tdt", 1, 1);
        TerrainTest::MakeTileFile(files_, L"Art/big.tdt", 2, 2);
        // Two edges carry the hall type, the count for which neighbours get filled; the junction
        // below has three.
        TerrainTest::MakeTileFile(files_, L"Art/corridor.tdt", 1, 1, [](Tile& t) {
            t.key.edges[1] = t.key.edges[3] = GetEdgeTypeResource(L"Metadata/hall.et");
        });
        TerrainTest::MakeTileFile(files_, L"Art/junction.tdt", 1, 1, [](Tile& t) {
            t.key.edges[0] = t.key.edges[1] = t.key.edges[3] = GetEdgeTypeResource(L"Metadata/hall.et");
        });
        map_.SetSize(4, 4);
        view_ = TileMapView{&map_, 0, 0, 4, 4};
        // The context holds the address of view_, so a test that assigns a new TileMapView to
        // view_ changes what the filling functions see.
        context_.view = &view_;
        context_.tileSet = &tileSet_;
        context_.listeners.push_back(&recorder_);
    }
    // The file is added before the handle is fetched, because the resource is looked up by that
    // path.
    void UseFill(const std::wstring& text)
    {
        files_.Add(L"Metadata/fill.gft", text);
        context_.fillTiles = GetFillTilesResource(L"Metadata/fill.gft");
    }
    std::wstring TileAt(int32_t x, int32_t y) const { return TerrainTest::TileNameAt(map_, x, y); }
    // Writes straight to the map, so x and y are map cells and not relative to view_.
    void Place(const wchar_t* tile, int32_t x, int32_t y, uint32_t orientation = 0)
    {
        map_.PlaceTileGroup(x, y, GetTileResource(tile), 0, orientation);
    }

    TerrainTest::PackedFiles files_;
    TileMap map_;
    TileMapView view_;
    TileSet tileSet_;
    Recorder recorder_;
    FillContext context_;
};

}  // namespace

TEST(FillOrientation, AnyTurnsTheLongerSideAlongTheFilledSide)
{
    // An orientation of 8 means any. A 2 x 1 tile on side 1 must become 1 x 2, so the result is
    // odd; on side 0 it keeps its size and the result is even. Either way one of four orientations
    // is drawn, while a square tile draws from all eight. A fixed orientation draws nothing and
    // swaps the size just when it is odd.
    const struct {
        uint32_t orientation;
        int32_t w, h;
        uint32_t side;
        std::vector<uint32_t> draws;
        bool odd;
        int32_t outW, outH;
    } cases[] = {
        {8, 1, 2, 1, {4}, false, 1, 2},
        {8, 2, 1, 1, {4}, true, 1, 2},
        {8, 2, 1, 0, {4}, false, 2, 1},
        {8, 2, 2, 3, {8}, false, 2, 2},
        {3, 1, 2, 0, {}, true, 2, 1},
        {2, 1, 2, 0, {}, false, 1, 2},
    };
    for (const auto& c : cases) {
        int32_t w = c.w, h = c.h;
        const DungeonTest::DrawCheck draws;
        const uint32_t o = ChooseFillOrientation(c.orientation, w, h, c.side);
        EXPECT_TRUE(draws.Drew(c.draws)) << c.orientation << " " << c.w << "x" << c.h;
        // A square tile may come out odd or even depending on the draw, so its parity is not
        // checked.
        if (c.orientation != 8 || c.w != c.h) EXPECT_EQ((o & 1) != 0, c.odd);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
}

TEST(FillOrientation, CompositionFollowsTheTable)
{
    EXPECT_EQ(ComposeOrientations(1, 1), 2u);
    // The rows fit 0 to 3 as quarter turns and 4 to 7 as their mirrored forms. A mirror in the
    // second operand reverses the turn of the first, so 1 with 4 gives 4 + 3 = 7, and two mirrors
    // cancel, so 5 with 4 gives 3.
    EXPECT_EQ(ComposeOrientations(1, 4), 7u);
    EXPECT_EQ(ComposeOrientations(5, 4), 3u);
    EXPECT_EQ(ComposeOrientations(7, 7), 0u);
    // The value 8 is no single orientation; with it on either side the first operand comes back
    // unchanged.
    EXPECT_EQ(ComposeOrientations(3, 8), 3u);
    EXPECT_EQ(ComposeOrientations(8, 2), 8u);
}

TEST_F(Fills, ACellDrawsAnOrientationPerTryAndFallsBackToTheDefaultTile)
{
    // The default tile is first (weight 0, named R90); the 2 x 2 item never fits a 1 x 1 map.
    UseFill(L"version 2\r\n\"Soft\"\r\n0 \"Art/floor.tdt\" R90\r\n3 \"Art/big.tdt\"\r\n");
    map_.SetSize(1, 1);
    // The view carries its own size, so it has to be rebuilt after the map shrinks.
    view_ = TileMapView{&map_, 0, 0, 1, 1};
    const GroundTypeHandle soft = GetGroundTypeResource(L"Metadata/soft.gt");
    const DungeonTest::DrawCheck draws;
    EXPECT_EQ(FillCellWithConstantHeight(context_, 0, 0, soft, 2), 1);
    std::vector<uint32_t> expected;
    // Eight tries, each drawing an item below the total weight 0 + 3 and then one of eight
    // orientations for the square tile.
    for (int i = 0; i < 8; ++i) expected.insert(expected.end(), {3, 8});
    EXPECT_TRUE(draws.Drew(expected));
    EXPECT_EQ(TileAt(0, 0), L"Art/floor.tdt");
    // The default tile goes down upright, although its line in the table says R90.
    EXPECT_EQ(map_.GetOrientation(0, 0), 0u);
    EXPECT_EQ(map_.GetHeightLevel(0, 0), 2);
    EXPECT_TRUE(view_.flag);
    // Now nothing fits, not even the default tile.
    try {
        // The cell still holds the tile from the first call, so the fallback has no room either.
        FillCellWithConstantHeight(context_, 0, 0, soft, 0);
        FAIL();
    } catch (const CriticalTerrainGenerationError& error) {
        EXPECT_EQ(error.Details(), L"Tried to fill with default fill tile but failed. (0, 0)");
    }
}

TEST_F(Fills, RemainingCellsFillWhereTheTopLeftCornerIsSet)
{
    // The table has no list for Soft, so the default list serves the soft corners.
    UseFill(L"version 2\r\n\"default\"\r\n1 \"Art/floor.tdt\" I\r\n");
    const GroundTypeHandle soft = GetGroundTypeResource(L"Metadata/soft.gt");
    // A map of 4 x 4 cells has 5 x 5 corners, hence the inclusive bounds.
    for (int32_t y = 0; y <= 4; ++y)
        for (int32_t x = 0; x <= 4; ++x)
            if (x != 0 || y != 0) map_.SetCorner(x, y, soft, true);
    map_.SetCornerHeight(0, 2, 3);
    map_.SetCornerHeight(1, 2, 3);
    // The cell's upper corners are at 0 and its lower ones at 3; the midpoint 1.5 rounds up to 2.
    EXPECT_EQ(CornerMidpointHeight(view_, 0, 1, 1, 1), 2);
    Place(L"Art/floor.tdt", 2, 2);
    FillRemainingCells(context_);
    EXPECT_TRUE(map_.cornerCheck);
    // Cells are visited down each column; no cell fills the corner of (0, 0).
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(TileAt(x, y).empty(), x == 0 && y == 0) << x << "," << y;
    EXPECT_EQ(map_.GetHeightLevel(0, 1), 2);
    EXPECT_EQ(map_.GetHeightLevel(1, 0), 0);
}

TEST_F(Fills, NeighboursOfTilesWithTwoRuleEdgesAreFilled)
{
    // Rule 0: the hall edge, kind 2; rule 1: kind 0; rule 2: an edge without entries.
    UseFill(L"version 2\r\n\"default\"\r\n1 \"Art/floor.tdt\" I\r\n\"Metadata/hall.et\" 2\r\n1 \"Art/floor.tdt\" I\r\n"
            L"\"Metadata/hall.et\" 0\r\n1 \"Art/floor.tdt\" I\r\n\"Metadata/spiral.et\" 2\r\n");
    Place(L"Art/corridor.tdt", 1, 1);
    Place(L"Art/junction.tdt", 2, 2);
    // A view of the corridor's cell only: kind 2 leaves the view, kind 0 does not.
    view_ = TileMapView{&map_, 1, 1, 1, 1};
    // The last number is the index of a rule. The corridor is cell (0, 0) of the view, so its
    // neighbours above and below lie outside the view, and rule 1 leaves them empty.
    FillTileNeighbours(context_, {{0, 0, 1}});
    EXPECT_TRUE(TileAt(1, 0).empty());
    FillTileNeighbours(context_, {{0, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(TileAt(1, 0), L"Art/floor.tdt");
    EXPECT_EQ(TileAt(1, 2), L"Art/floor.tdt");
    // Three sides of the edge: nothing beside the junction.
    EXPECT_TRUE(TileAt(2, 3).empty());
    EXPECT_TRUE(map_.cornerCheck);
    try {
        // Rule 2 has no weighted lines, so there is nothing to choose from; the error gives the
        // edge type's name, not its path.
        FillNeighbourCell(context_, 2, -1, GroundTypeHandle(), context_.fillTiles->data.edgeRules[2], 0, 0, 2);
        FAIL();
    } catch (const CriticalTerrainGenerationError& error) {
        EXPECT_EQ(error.Details(), L"No fill tiles/rooms found for edge type Spiral");
    }
}

TEST_F(Fills, FillRoomsCoverPlainCellsWithFillTilesAndTheRestFromTheTileSet)
{
    UseFill(L"version 2\r\n\"default\"\r\n1 \"Art/floor.tdt\"\r\n");
    TerrainTest::RoomText text;
    text.key = L"k 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    // Cells are listed row by row, and n marks one that is skipped. With R90, cell (x, y) of this
    // room lands at (1 - y, x), so the skipped (0, 1) lands on the room's origin and map cell (1,
    // 1) stays empty.
    text.tiles = L"s s n s";
    files_.Add(L"Metadata/plain.arm", text.Text());
    text.tiles = L"f 3 s s s";
    files_.Add(L"Metadata/pillar.arm", text.Text());
    const RoomHandle plain = GetRoomResource(L"Metadata/plain.arm");
    const GroundTypeHandle soft = GetGroundTypeResource(L"Metadata/soft.gt");
    for (const bool prefilled : {false, true}) {
        // Setting the size again empties the map, which gives each round a fresh start.
        map_.SetSize(4, 4);
        recorder_.placed.clear();
        // The 2 x 2 tile takes (2, 2) to (3, 3), so one of the room's three plain cells is already
        // covered.
        if (prefilled) Place(L"Art/big.tdt", 2, 2);
        const DungeonTest::DrawCheck draws;
        // Turned R90 at (1, 1): cells (0, 0), (1, 0), (1, 1) land on (2, 1), (2, 2), (1, 2).
        PlaceFillRoom(context_, 1, 1, plain, 1, 5, soft);
        // A weight-1 pick draws nothing; the orientation is drawn per plain cell, and
        // not for a cell already filled.
        EXPECT_TRUE(draws.Drew(prefilled ? std::vector<uint32_t>{8, 8} : std::vector<uint32_t>{8, 8, 8}));
        EXPECT_EQ(TileAt(2, 1), L"Art/floor.tdt");
        EXPECT_EQ(TileAt(1, 2), L"Art/floor.tdt");
        EXPECT_EQ(TileAt(2, 2), prefilled ? L"Art/big.tdt" : L"Art/floor.tdt");
        EXPECT_TRUE(TileAt(1, 1).empty());
        EXPECT_EQ(map_.GetHeightLevel(2, 1), 5);
        // The ground type reaches the outer corners too: two cells from (1, 1) span corners (1, 1)
        // to (3, 3).
        EXPECT_EQ(map_.GetCorner(1, 1), soft);
        EXPECT_EQ(map_.GetCorner(3, 3), soft);
        EXPECT_EQ(recorder_.placed, (std::vector<std::array<int32_t, 4>>{{1, 1, 1, 5}}));
    }
    map_.SetSize(4, 4);
    const RoomHandle pillar = GetRoomResource(L"Metadata/pillar.arm");
    try {
        // The first cell asks for the label pillar, which no tile in the still empty tile set has.
        PlaceFillRoom(context_, 1, 0, pillar, 0, 0, soft);
        FAIL();
    } catch (const CriticalTerrainGenerationError& error) {
        EXPECT_EQ(error.Details(), L"Could not find matching fill tile at (1, 0)");
    }
    TerrainTest::MakeTileFile(files_, L"Art/pillar.tdt", 1, 1, [](Tile& t) {
        t.label = L"pillar";
        NormaliseEdgeOffsets(t.key);
    });
    tileSet_.AddTile(L"Art/pillar.tdt", 1, 0);
    // The same call now succeeds on the same map, so the failed attempt left nothing in the way at
    // (1, 0).
    PlaceFillRoom(context_, 1, 0, pillar, 0, 0, soft);
    EXPECT_EQ(TileAt(1, 0), L"Art/pillar.tdt");
    EXPECT_EQ(TileAt(2, 1), L"Art/floor.tdt");
}
