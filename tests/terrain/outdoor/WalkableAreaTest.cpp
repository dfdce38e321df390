#include "terrain/outdoor/WalkableArea.h"

#include <gtest/gtest.h>

#include "terrain/GenerationErrors.h"
#include "terrain/TileFixture.h"
#include "terrain/TileObjectList.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;

namespace {

class WalkableAreas : public ::testing::Test {
protected:
    WalkableAreas()
    {
        files_.Add(L"Metadata/Terrain/impassable_ground.gt", L"Impassable 1 1 0");
        files_.Add(L"Metadata/rock.gt", L"Rock 1 1 0");
        files_.Add(L"Metadata/hall.et", L"Hall Metadata/rock.gt Metadata/rock.gt 0 1 0");
    }
    // Sizes the map; every corner gets the ground (null leaves them unset).
    void Map(int32_t w, int32_t h, const GroundTypeHandle& ground)
    {
        map_.SetSize(w, h);
        view_ = TileMapView{&map_, 0, 0, w, h};
        if (!ground) return;
        for (int32_t y = 0; y <= h; ++y)
            for (int32_t x = 0; x <= w; ++x) map_.SetCorner(x, y, ground, true);
    }
    // A 1 x 1 tile with the hall edge (offset 1) on the listed sides.
    TileHandle EdgeTile(const std::wstring& path, std::initializer_list<uint32_t> sides)
    {
        return TerrainTest::MakeTileFile(files_, path, 1, 1, [&](Tile& t) {
            for (uint32_t n = 0; n < 4; ++n) t.key.offsetA[n] = t.key.offsetB[n] = 3;
            for (uint32_t side : sides) {
                t.key.edges[side] = GetEdgeTypeResource(L"Metadata/hall.et");
                t.key.offsetA[side] = 1;
            }
        });
    }
    std::string Verdict()
    {
        try {
            CheckWalkableArea(view_);
        } catch (const CriticalTerrainGenerationError& error) {
            return Platform::Utf8FromWide(error.Details());
        }
        return "";
    }
    GroundTypeHandle Rock() const { return GetGroundTypeResource(L"Metadata/rock.gt"); }
    GroundTypeHandle Impassable() const { return GetGroundTypeResource(L"Metadata/Terrain/impassable_ground.gt"); }

    TerrainTest::PackedFiles files_;
    TileMap map_;
    TileMapView view_;
};

}  // namespace

TEST_F(WalkableAreas, OneUnreachedWalkableCornerPerHundredCellsIsNeeded)
{
    Map(10, 10, Rock());
    EXPECT_EQ(Verdict(), "");
    Map(11, 10, Rock());
    EXPECT_EQ(Verdict(), "No walkable area in the level");
    // Open ground everywhere: the flood reaches all of it, marks it and grounds the
    // unset corners as impassable.
    Map(11, 10, {});
    EXPECT_EQ(Verdict(), "No walkable area in the level");
    EXPECT_EQ(map_.GetCorner(5, 5), Impassable());
    EXPECT_TRUE(map_.IsCornerExtended(5, 5));
}

TEST_F(WalkableAreas, EdgesAlongTheGridLinesStopTheFlood)
{
    // Edges on all four lines into corner (5, 5): right and bottom of cell (4, 4), top
    // and left of cell (5, 5).
    Map(11, 10, {});
    map_.PlaceTileGroup(4, 4, EdgeTile(L"Art/nw.tdt", {1, 2}), 0, 0);
    map_.PlaceTileGroup(5, 5, EdgeTile(L"Art/se.tdt", {0, 3}), 0, 0);
    EXPECT_EQ(Verdict(), "");
    EXPECT_FALSE(map_.IsCornerExtended(5, 5));
    EXPECT_TRUE(map_.IsCornerExtended(4, 5));
    EXPECT_TRUE(EdgeInTheWay({5, 5}, view_, {5, 4}, 2));
    EXPECT_FALSE(EdgeInTheWay({4, 5}, view_, {4, 4}, 2));
    EXPECT_THROW(EdgeInTheWay({5, 5}, view_, {5, 4}, 4), CriticalTerrainGenerationError);
}

TEST_F(WalkableAreas, ImpassableGroundSeedsUnlessAnAreaTransitionTouchesIt)
{
    files_.AddBytes(L"Metadata/MiscellaneousObjects/exit.tmd",
                    WriteTileObjectList(3, {{0, 0, 0, 1, L"AreaTransition", L"", L"AreaTransition"}}));
    const TileHandle exit = TerrainTest::MakeTileFile(files_, L"Metadata/MiscellaneousObjects/exit.tdt", 1, 1, [](Tile& t) {
        t.subTiles[0].flags = 0;
        t.subTiles[0].partName = L"Metadata/MiscellaneousObjects/exit.tgt";
    });
    for (const bool transition : {false, true}) {
        // Walls everywhere but an impassable corner and an unset one beside it.
        Map(10, 10, Rock());
        map_.SetCorner(5, 5, Impassable(), true);
        map_.SetCorner(6, 5, {}, true);
        if (transition) {
            map_.PlaceTileGroup(4, 4, exit, 0, 0);
            map_.SetCorner(6, 5, {}, true);
        }
        EXPECT_EQ(CornerTouchesObjectOfType(view_, 5, 5, AreaTransitionTypePath), transition);
        EXPECT_EQ(Verdict(), "");
        EXPECT_EQ(map_.IsCornerExtended(6, 5), !transition) << transition;
        // The walls the seed and the flood meet are marked, and what lies around them
        // that is not walkable.
        EXPECT_EQ(map_.IsCornerExtended(5, 4), !transition) << transition;
        EXPECT_EQ(map_.IsCornerExtended(7, 5), !transition) << transition;
        EXPECT_EQ(map_.IsCornerExtended(8, 5), !transition) << transition;
        EXPECT_FALSE(map_.IsCornerExtended(9, 5)) << transition;
    }
}
