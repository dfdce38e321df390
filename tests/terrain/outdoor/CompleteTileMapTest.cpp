#include "terrain/outdoor/CompleteTileMap.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/TileFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;

namespace {

class Completions : public ::testing::Test {
protected:
    Completions()
    {
        files_.Add(L"Metadata/stone.gt", L"Stone 1 1 1 0");
        files_.Add(L"Metadata/rock.gt", L"Rock 1 1 1 0");
        files_.Add(L"Metadata/big.et", L"Big Metadata/stone.gt Metadata/stone.gt 0 3 0");
        files_.Add(L"Metadata/fill.gft",
                   L"version 2\r\n\"default\"\r\n1 \"Art/stone.tdt\" I\r\n\"Stone\"\r\n1 \"Art/stone.tdt\" I\r\n\"Rock\"\r\n1 \"Art/rock.tdt\" R90\r\n");
        Tile(L"Art/stone.tdt", 1, {}, Stone());
        Tile(L"Art/rock.tdt", 1, {}, Rock());
        master_.fillTiles = L"Metadata/fill.gft";
    }
    static GroundTypeHandle Stone() { return GetGroundTypeResource(L"Metadata/stone.gt"); }
    static GroundTypeHandle Rock() { return GetGroundTypeResource(L"Metadata/rock.gt"); }
    // A size x size tile of one ground with the big edge on the listed sides at offset 4.
    TileHandle Tile(const std::wstring& path, int32_t size, std::initializer_list<uint32_t> sides,
                    const GroundTypeHandle& ground)
    {
        return TerrainTest::MakeTileFile(files_, path, size, size, [&](Terrain::Tile& t) {
            for (uint32_t n = 0; n < 4; ++n) {
                t.key.offsetA[n] = t.key.offsetB[n] = 3 * size;
                t.key.groundTypes[n] = ground;
            }
            for (uint32_t side : sides) {
                t.key.edges[side] = GetEdgeTypeResource(L"Metadata/big.et");
                t.key.offsetA[side] = 4;
            }
            for (GroundTypeHandle& corner : t.cornerGroundTypes) corner = ground;
        });
    }
    std::wstring TileAt(int32_t x, int32_t y) const { return TerrainTest::TileNameAt(map_, x, y); }

    TerrainTest::PackedFiles files_;
    MasterFile master_;
    TileMap map_;
    TileMapView view_;
    TileSet tileSet_;
};

}  // namespace

TEST_F(Completions, AnEdgeCrossingTheTopRunsStraightOutToTheMapEdge)
{
    Tile(L"Art/source.tdt", 3, {0}, Stone());
    // The band key: the edge on top and bottom, both at 4 (the bottom 3 x 3 - 4 - 1).
    Tile(L"Art/band.tdt", 3, {0, 2}, Stone());
    tileSet_.AddTile(L"Art/band.tdt", 1, 0);
    map_.SetSize(3, 6);
    view_ = TileMapView{&map_, 0, 3, 3, 3};
    map_.PlaceTileGroup(0, 3, GetTileResource(L"Art/source.tdt"), 0, 0);
    CompleteTileMap(master_, view_, tileSet_);
    EXPECT_EQ(TileAt(0, 0), L"Art/band.tdt");
    EXPECT_EQ(map_.GetGroupOrigin(2, 2), (Utility::Point{0, 0}));
    // Carried out of the view's top corners, and marked as outside the level.
    EXPECT_EQ(map_.GetCorner(1, 0), Stone());
    EXPECT_TRUE(map_.IsCornerExtended(1, 0));
    EXPECT_TRUE(map_.IsCornerExtended(1, 3));
    EXPECT_FALSE(map_.IsCornerExtended(1, 4));
    EXPECT_TRUE(map_.cornerCheck);
}

TEST_F(Completions, FillGoesWhereTwoCornersAgreeAndSkipsAColumnWhereTheyDiffer)
{
    map_.SetSize(3, 4);
    view_ = TileMapView{&map_, 0, 1, 3, 3};
    map_.SetCorner(0, 1, Stone(), true);
    for (int32_t x = 1; x <= 3; ++x) map_.SetCorner(x, 1, Rock(), true);
    CompleteTileMap(master_, view_, tileSet_);
    EXPECT_EQ(TileAt(0, 0), L"");
    EXPECT_EQ(TileAt(1, 0), L"Art/rock.tdt");
    EXPECT_EQ(TileAt(2, 0), L"Art/rock.tdt");
    // The top band keeps the fill item's own orientation.
    EXPECT_EQ(map_.GetOrientation(1, 0), 1u);
    EXPECT_EQ(map_.GetCorner(0, 0), Stone());
}

TEST_F(Completions, WithoutFillTilesOrRoomAroundTheViewLittleChanges)
{
    map_.SetSize(3, 4);
    view_ = TileMapView{&map_, 0, 1, 3, 3};
    map_.SetCorner(1, 1, Rock(), true);
    master_.fillTiles.clear();
    CompleteTileMap(master_, view_, tileSet_);
    EXPECT_FALSE(map_.Corner(1, 0).isSet);
    EXPECT_FALSE(map_.IsCornerExtended(1, 1));

    // A view over the whole map changes no cell, marks the outermost corners, and still
    // looks every crossing edge up.
    master_.fillTiles = L"Metadata/fill.gft";
    map_.SetSize(3, 3);
    view_ = TileMapView{&map_, 0, 0, 3, 3};
    map_.PlaceTileGroup(0, 0, Tile(L"Art/plain.tdt", 3, {}, Stone()), 0, 0);
    CompleteTileMap(master_, view_, tileSet_);
    EXPECT_EQ(TileAt(1, 1), L"Art/plain.tdt");
    EXPECT_TRUE(map_.IsCornerExtended(0, 2));
    EXPECT_TRUE(map_.IsCornerExtended(3, 1));
    EXPECT_FALSE(map_.IsCornerExtended(1, 1));
    map_.PlaceTileGroup(0, 0, Tile(L"Art/edged.tdt", 3, {0}, Stone()), 0, 0);
    try {
        CompleteTileMap(master_, view_, tileSet_);
        FAIL();
    } catch (const CriticalTerrainGenerationError& error) {
        EXPECT_EQ(error.Details(), L"Could not find edge tile to expand map view");
    }
    EXPECT_TRUE(map_.cornerCheck);
}

TEST_F(Completions, EdgesAtASidePositionCountClockwise)
{
    map_.SetSize(3, 3);
    map_.PlaceTileGroup(0, 0, Tile(L"Art/bottom.tdt", 3, {2}, Stone()), 0, 0);
    // The caller counts from the left; the bottom side runs from the right, and the
    // size-3 edge at offset 4 (cell 1) covers the cells [p, p + 3).
    for (const int32_t given : {0, 1, 2}) {
        int32_t p = given;
        const bool found = bool(EdgeAtSidePosition(map_, {0, 0}, 2, p));
        EXPECT_EQ(p, 3 - given - 3);
        EXPECT_EQ(found, given < 2) << given;
    }
    int32_t p = 0;
    EXPECT_FALSE(EdgeAtSidePosition(map_, {0, 0}, 0, p));
}
