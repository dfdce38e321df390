#include "terrain/outdoor/Heights.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "terrain/GenerationErrors.h"
#include "terrain/TileFixture.h"

using namespace Terrain;
using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;

namespace {

class OutdoorHeights : public ::testing::Test {
protected:
    OutdoorHeights()
    {
        // Rock's raised corners are not accepted: its corners carry no height across.
        files_.Add(L"Metadata/rock.gt", L"Rock 0 1 1 0");
        flat_ = TerrainTest::MakeTileFile(files_, L"Art/flat.tdt", 1, 1);
        // One height up from the left side to the right one.
        slope_ = TerrainTest::MakeTileFile(files_, L"Art/slope.tdt", 1, 1, [](Tile& t) {
            t.cornerHeights = {0, 1, 0, 1};
        });
        rock_ = TerrainTest::MakeTileFile(files_, L"Art/rock.tdt", 1, 1, [](Tile& t) {
            t.cornerGroundTypes.assign(4, GetGroundTypeResource(L"Metadata/rock.gt"));
        });
    }
    void Map(int32_t w, int32_t h)
    {
        map_.SetSize(w, h);
        view_ = TileMapView{&map_, 0, 0, w, h};
    }
    std::vector<int32_t> Levels() const
    {
        std::vector<int32_t> levels;
        for (int32_t y = 0; y < map_.Height(); ++y)
            for (int32_t x = 0; x < map_.Width(); ++x) levels.push_back(map_.GetHeightLevel(x, y));
        return levels;
    }
    std::vector<int32_t> CornerRow(int32_t y) const
    {
        std::vector<int32_t> heights;
        for (int32_t x = 0; x <= map_.Width(); ++x) heights.push_back(map_.Corner(x, y).height);
        return heights;
    }
    std::string Run()
    {
        HeightContext context(view_);
        try {
            PlaceOutdoorHeights(context);
        } catch (const CriticalTerrainGenerationError& error) {
            return Platform::Utf8FromWide(error.Details());
        }
        return "";
    }

    TerrainTest::PackedFiles files_;
    TileHandle flat_, slope_, rock_;
    TileMap map_;
    TileMapView view_;
};

TEST_F(OutdoorHeights, AChainStepsUpAcrossASlopeAndTheLowestLevelEndsAtZero)
{
    struct Case {
        uint32_t slopeOrientation;
        std::vector<int32_t> levels;
        std::vector<int32_t> corners;
    };
    // Turned half way the slope falls to the right: the chain goes one level down, and
    // the tiles are lifted until the lowest stands at 0. The empty cell takes the level
    // of the flat tile beside it.
    const Case cases[] = {
        {0, {0, 0, 1}, {0, 0, 1, 1, 1}},
        {2, {1, 0, 0}, {1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Flat, slope, flat and an empty cell, which is levelled with its neighbour.
        Map(4, 1);
        map_.PlaceTileGroup(0, 0, flat_, 0, 0);
        map_.PlaceTileGroup(1, 0, slope_, 0, c.slopeOrientation);
        map_.PlaceTileGroup(2, 0, flat_, 0, 0);
        EXPECT_EQ(Run(), "");
        EXPECT_TRUE(view_.flag);
        const std::vector<int32_t> levels = Levels();
        EXPECT_EQ(std::vector<int32_t>(levels.begin(), levels.begin() + 3), c.levels) << c.slopeOrientation;
        EXPECT_EQ(CornerRow(0), c.corners) << c.slopeOrientation;
        EXPECT_EQ(CornerRow(1), c.corners) << c.slopeOrientation;
    }
    EXPECT_EQ(Levels(), (std::vector<int32_t>{1, 0, 0, -1})) << "the empty cell keeps its level when lifted";
}

TEST_F(OutdoorHeights, ALoopThatComesBackAtAnotherLevelIsAMismatch)
{
    // The slope's right side stands one above its left; the flat tiles below lead
    // round from one to the other.
    Map(2, 2);
    map_.PlaceTileGroup(0, 0, slope_, 0, 0);
    map_.PlaceTileGroup(1, 0, flat_, 0, 0);
    map_.PlaceTileGroup(0, 1, flat_, 0, 0);
    map_.PlaceTileGroup(1, 1, flat_, 0, 0);
    EXPECT_EQ(Run(), "Mismatched heights found during height fix-ups at (0, 1)");
}

TEST_F(OutdoorHeights, NeighboursAcrossLinkedSegmentsComeInOrderOfXThenY)
{
    // A 2 x 2 tile whose top row of corners is rock: the top segments link nothing, the
    // sides still link through their lower corners.
    const TileHandle big = TerrainTest::MakeTileFile(files_, L"Art/big.tdt", 2, 2, [](Tile& t) {
        for (size_t i = 0; i < 3; ++i) t.cornerGroundTypes[i] = GetGroundTypeResource(L"Metadata/rock.gt");
    });
    Map(4, 4);
    map_.PlaceTileGroup(1, 1, big, 0, 0);
    const HeightContext context(view_);
    std::vector<Utility::Point> seen;
    for (const Utility::Point cell : {Utility::Point{2, 2}, Utility::Point{3, 3}})
        ForEachLinkedNeighbour(context, cell, [&](Utility::Point origin) { seen.push_back(origin); });
    EXPECT_EQ(seen, (std::vector<Utility::Point>{{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 1}, {3, 2}, {2, 3}, {3, 2}}));
}

TEST_F(OutdoorHeights, AnEmptyCellsNeighboursComeInOrderOfXThenYWhereverTheirOriginsLie)
{
    // A 2 x 2 tile at (1, 1): the sides of an empty cell that fall in it give its origin.
    Map(6, 6);
    const TileHandle big = TerrainTest::MakeTileFile(files_, L"Art/big.tdt", 2, 2);
    map_.PlaceTileGroup(1, 1, big, 0, 0);
    const struct {
        Utility::Point cell;
        std::vector<Utility::Point> neighbours;
    } cases[] = {
        {{0, 0}, {{0, 1}, {1, 0}}},
        {{4, 3}, {{3, 3}, {4, 2}, {4, 4}, {5, 3}}},
        {{5, 5}, {{4, 5}, {5, 4}}},
        {{0, 2}, {{0, 1}, {0, 3}, {1, 1}}},
        {{2, 0}, {{1, 0}, {1, 1}, {3, 0}}},
        {{3, 1}, {{1, 1}, {3, 0}, {3, 2}, {4, 1}}},
        {{1, 3}, {{0, 3}, {1, 1}, {1, 4}, {2, 3}}},
    };
    const HeightContext context(view_);
    for (const auto& c : cases) {
        std::vector<Utility::Point> seen;
        CollectLinkedNeighbours(context, c.cell, seen);
        EXPECT_EQ(seen, c.neighbours) << c.cell.x << ", " << c.cell.y;
    }
}

TEST_F(OutdoorHeights, CellsAndCornersOutsideTheViewAreDoneAndNeverMarked)
{
    const struct {
        int32_t w, h;
        Utility::Point cell, corner;
        bool cellInside, cornerInside;
    } cases[] = {
        {3, 2, {2, 1}, {3, 2}, true, true},
        {3, 2, {3, 1}, {4, 2}, false, false},
        {3, 2, {-1, 0}, {0, -1}, false, false},
        // No cells, but a column or row of corners.
        {0, 2, {0, 0}, {0, 2}, false, true},
        {3, 0, {0, 0}, {3, 0}, false, true},
        {0, 0, {0, 0}, {0, 0}, false, true},
    };
    for (const auto& c : cases) {
        map_.SetSize(std::max(c.w, 1), std::max(c.h, 1));
        view_ = TileMapView{&map_, 0, 0, c.w, c.h};
        HeightContext context(view_);
        EXPECT_EQ(context.IsCellDone(c.cell.x, c.cell.y), !c.cellInside) << c.w << " x " << c.h;
        context.MarkCellDone(c.cell.x, c.cell.y);
        EXPECT_TRUE(context.IsCellDone(c.cell.x, c.cell.y)) << c.w << " x " << c.h;
        EXPECT_EQ(std::count(context.cellDone.begin(), context.cellDone.end(), 1), c.cellInside ? 1 : 0);
        EXPECT_FALSE(context.IsCornerDone(c.corner.x, c.corner.y)) << c.w << " x " << c.h;
        context.MarkCornerDone(c.corner.x, c.corner.y);
        EXPECT_EQ(context.IsCornerDone(c.corner.x, c.corner.y), c.cornerInside) << c.w << " x " << c.h;
        EXPECT_EQ(std::count(context.cornerDone.begin(), context.cornerDone.end(), 1), c.cornerInside ? 1 : 0);
    }
}

TEST_F(OutdoorHeights, FreeCornersAreFilledOnlyWhenTheAreaHasHeights)
{
    // A rock tile links nothing, so the empty cell beside it is never levelled and its
    // far corners stay free.
    for (const bool heights : {false, true}) {
        Map(2, 1);
        map_.PlaceTileGroup(0, 0, rock_, 0, 0);
        map_.SetCornerHeight(2, 0, 7);
        view_.flag = heights;
        EXPECT_EQ(Run(), "");
        EXPECT_EQ(CornerRow(0), (std::vector<int32_t>{0, 0, heights ? 0 : 7})) << heights;
    }
}

TEST_F(OutdoorHeights, AFreeCornerTakesTheMidpointRoundedUpOfItsDoneNeighbours)
{
    struct Case {
        std::vector<std::pair<Utility::Point, int32_t>> done;
        int32_t expected;
    };
    const Case cases[] = {
        {{{{0, 0}, 0}, {{2, 0}, 3}}, 2},
        {{{{0, 0}, 1}, {{2, 0}, 2}}, 2},
        {{{{0, 0}, 2}, {{2, 0}, 2}, {{1, 1}, 5}}, 4},
    };
    for (const Case& c : cases) {
        Map(3, 1);
        HeightContext context(view_);
        for (const auto& [corner, height] : c.done) {
            map_.SetCornerHeight(corner.x, corner.y, height);
            context.MarkCornerDone(corner.x, corner.y);
        }
        FillFreeCornerHeights(context);
        EXPECT_EQ(map_.Corner(1, 0).height, c.expected) << c.expected;
        EXPECT_TRUE(view_.flag);
    }
    // Corners set in one sweep count only from the next: (1, 1) sees (0, 1) = 0, (1, 0)
    // = 2 and (2, 1) = 3 together, not the first two alone.
    Map(3, 1);
    HeightContext context(view_);
    map_.SetCornerHeight(2, 0, 3);
    context.MarkCornerDone(0, 0);
    context.MarkCornerDone(2, 0);
    FillFreeCornerHeights(context);
    EXPECT_EQ(CornerRow(0), (std::vector<int32_t>{0, 2, 3, 3}));
    EXPECT_EQ(CornerRow(1), (std::vector<int32_t>{0, 2, 3, 3}));
}

}  // namespace
