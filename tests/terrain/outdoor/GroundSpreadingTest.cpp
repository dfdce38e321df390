#include "terrain/outdoor/GroundSpreading.h"

#include "terrain/GenerationErrors.h"
#include "terrain/TileFixture.h"
#include "terrain/outdoor/GeneratorFixture.h"

using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;

namespace OutdoorTest {
namespace {

class GroundSpreading : public Generator {
protected:
    GroundSpreading()
    {
        // Flags: raised corners, spreads, walkable, meets any other ground.
        files_.Add(L"Metadata/still.gt", L"Still 1 0 1 0");
        files_.Add(L"Metadata/moss.gt", L"Moss 1 1 1 1");
        files_.Add(L"Metadata/top.gt", L"Top 1 1 1 0");
        files_.Add(L"Metadata/bottom.gt", L"Bottom 1 1 1 0");
    }
    static GroundTypeHandle Ground(const std::wstring& name) { return GetGroundTypeResource(L"Metadata/" + name + L".gt"); }
    // A 1 x 1 tile with the ground on all four corners and the path edge (in the
    // cell's middle) on the listed sides.
    TileHandle Tile(const std::wstring& name, const GroundTypeHandle& ground, std::initializer_list<uint32_t> sides = {})
    {
        return TerrainTest::MakeTileFile(files_, L"Art/" + name + L".tdt", 1, 1, [&](Terrain::Tile& t) {
            t.cornerGroundTypes.assign(4, ground);
            for (uint32_t side : sides) {
                t.key.edges[side] = Type(L"path");
                t.key.offsetA[side] = 1;
            }
        });
    }
    // A w x 1 view over a map of the same size.
    void Row(int32_t w)
    {
        graph_.width = static_cast<uint32_t>(w);
        graph_.height = 1;
        MakeGenerator();
    }
    std::wstring Name(int32_t x, int32_t y) const
    {
        const GroundTypeHandle g = map_.GetCorner(x, y);
        if (!map_.Corner(x, y).isSet) return L"-";
        return g ? g->data.name : L"0";
    }
    // The corner rows top to bottom, one name (or "-" unset, "0" set bare) per corner.
    std::wstring Corners() const
    {
        std::wstring text;
        for (int32_t y = 0; y <= map_.Height(); ++y) {
            for (int32_t x = 0; x <= map_.Width(); ++x) text += (x ? L" " : L"") + Name(x, y);
            text += L"\n";
        }
        return text;
    }
};

TEST_F(GroundSpreading, TileGroundsFlowIntoUnsetCornersUpToOtherTiles)
{
    Row(6);
    map_.PlaceTileGroup(0, 0, Tile(L"floor", Ground(L"floor")), 0, 0);
    map_.PlaceTileGroup(4, 0, Tile(L"still", Ground(L"still")), 0, 0);
    SpreadTileGroundTypes(*generator_);
    // The still ground never spreads: the corner beyond it waits for the default.
    EXPECT_EQ(Corners(), L"Floor Floor Floor Floor Still Still -\n"
                         L"Floor Floor Floor Floor Still Still -\n");
}

TEST_F(GroundSpreading, AFloodStopsAtATileEdgeAndFillsBareCornersOnlyWhenItMeetsAny)
{
    struct Case {
        const wchar_t* ground;
        bool edges;
        const wchar_t* corners;
    };
    // A source tile, an empty cell and a tile with bare corners, with or without the
    // path along its top and bottom sides.
    const Case cases[] = {
        {L"moss", true, L"Moss Moss Moss 0 -\nMoss Moss Moss 0 -\n"},
        {L"moss", false, L"Moss Moss Moss Moss Moss\nMoss Moss Moss Moss Moss\n"},
        {L"floor", true, L"Floor Floor 0 0 -\nFloor Floor 0 0 -\n"},
        {L"floor", false, L"Floor Floor 0 0 -\nFloor Floor 0 0 -\n"},
    };
    for (const Case& c : cases) {
        Row(4);
        map_.PlaceTileGroup(0, 0, Tile(L"source_" + std::wstring(c.ground), Ground(c.ground)), 0, 0);
        if (c.edges)
            map_.PlaceTileGroup(2, 0, Tile(L"band", {}, {0, 2}), 0, 0);
        else
            map_.PlaceTileGroup(2, 0, Tile(L"bare", {}), 0, 0);
        SpreadTileGroundTypes(*generator_);
        EXPECT_EQ(Corners(), c.corners) << c.ground << c.edges;
    }
}

TEST_F(GroundSpreading, TopAndBottomGroundsNeedHeightsAndTheDefaultFillsTheRest)
{
    struct Case {
        bool heights;
        bool top;
        bool bottom;
        int32_t high;
        int32_t low;
        const wchar_t* atHigh;
        const wchar_t* atLow;
    };
    const Case cases[] = {
        {false, true, true, 4, -2, L"Grass", L"Grass"},
        {true, true, true, 4, -2, L"Top", L"Bottom"},
        {true, true, false, 4, -2, L"Top", L"Grass"},
        {true, false, true, 4, -2, L"Grass", L"Bottom"},
        // The top needs a highest height other than 0, the bottom alone a positive one.
        {true, true, true, 0, -2, L"Grass", L"Grass"},
        {true, false, true, 0, -2, L"Grass", L"Grass"},
    };
    for (const Case& c : cases) {
        Row(3);
        map_.SetCornerHeight(1, 0, c.high);
        map_.SetCornerHeight(2, 1, c.low);
        view_.flag = c.heights;
        graph_.topGroundType = c.top ? Ground(L"top") : GroundTypeHandle();
        graph_.bottomGroundType = c.bottom ? Ground(L"bottom") : GroundTypeHandle();
        graph_.defaultGroundType = Ground(L"grass");
        ApplyGraphGroundTypes(*generator_);
        const std::wstring expected = std::wstring(L"Grass ") + c.atHigh + L" Grass Grass\nGrass Grass " + c.atLow + L" Grass\n";
        EXPECT_EQ(Corners(), expected) << c.heights << c.top << c.bottom << c.high;
    }
}

TEST_F(GroundSpreading, AProtectedCornerRefusesTheTopGround)
{
    Row(3);
    map_.SetCornerHeight(1, 0, 4);
    map_.SetCornerFixed(1, 0, true);
    view_.flag = true;
    graph_.topGroundType = Ground(L"top");
    try {
        ApplyGraphGroundTypes(*generator_);
        FAIL() << "no failure";
    } catch (const TerrainGenerationFailure& failure) {
        EXPECT_EQ(failure.Details(), L"Mismatching ground types at (1, 0)");
    }
    // A ground that meets any other is taken.
    graph_.topGroundType = Ground(L"moss");
    graph_.defaultGroundType = Ground(L"grass");
    ApplyGraphGroundTypes(*generator_);
    EXPECT_EQ(Name(1, 0), L"Moss");
    EXPECT_EQ(Name(0, 0), L"Grass");
}

}  // namespace
}  // namespace OutdoorTest
