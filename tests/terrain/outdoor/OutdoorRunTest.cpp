// The whole outdoor layout on small graphs built in code: what Run leaves behind
// whatever the graph, and that a seed gives one map.
#include "terrain/outdoor/OutdoorGenerator.h"

#include "terrain/FillTiles.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TileFixture.h"
#include "terrain/outdoor/GeneratorFixture.h"

using namespace Terrain::Generation;
using namespace Terrain::Generation::Outdoor;

namespace OutdoorTest {
namespace {

class OutdoorRun : public Generator {
protected:
    OutdoorRun()
    {
        files_.Add(L"Metadata/top.gt", L"Top 1 1 1 0");
        files_.Add(L"Metadata/bottom.gt", L"Bottom 1 1 1 0");
        files_.Add(L"Metadata/Terrain/impassable_ground.gt", L"Impassable 1 1 0");
        // Two grass tiles: which one fills a cell is drawn.
        for (const wchar_t* name : {L"Art/grass.tdt", L"Art/meadow.tdt"})
            TerrainTest::MakeTileFile(files_, name, 1, 1, [](Terrain::Tile& t) {
                t.cornerGroundTypes.assign(4, GetGroundTypeResource(L"Metadata/grass.gt"));
            });
        files_.Add(L"Metadata/fill.gft", L"version 2\r\n\"default\"\r\n1 \"Art/grass.tdt\"\r\n1 \"Art/meadow.tdt\"\r\n");
    }

    // A 6 x 6 graph with top, default and bottom ground types and two nodes without
    // edges, one of which may not exist.
    void BuildGraph()
    {
        graph_.Clear();
        graph_.width = 6;
        graph_.height = 6;
        graph_.xResolution = graph_.yResolution = 6;
        graph_.topGroundType = GetGroundTypeResource(L"Metadata/top.gt");
        graph_.bottomGroundType = GetGroundTypeResource(L"Metadata/bottom.gt");
        graph_.defaultGroundType = GetGroundTypeResource(L"Metadata/grass.gt");
        Node(1, 1);
        Node(4, 4, 50);
    }
    OutdoorGenerator& MakeRunGenerator()
    {
        MakeGenerator();
        generator_ = std::make_unique<OutdoorGenerator>(GetFillTilesResource(L"Metadata/fill.gft"), tileSet_, graph_,
                                                        view_, RoomSetHandle());
        return *generator_;
    }
    // The tile names row by row, and the tile hash.
    std::pair<std::wstring, uint32_t> Run(uint32_t seed)
    {
        BuildGraph();
        OutdoorGenerator& generator = MakeRunGenerator();
        Utility::SetRandomState(seed);
        generator.Run();
        std::wstring names;
        for (int32_t y = 0; y < map_.Height(); ++y)
            for (int32_t x = 0; x < map_.Width(); ++x) names += TerrainTest::TileNameAt(map_, x, y) + L" ";
        return {names, map_.ComputeTileHash()};
    }
};

TEST_F(OutdoorRun, AGraphWithoutWidthOrHeightFailsBeforeAnyDraw)
{
    for (const auto& [w, h] : {std::pair{0u, 6u}, std::pair{6u, 0u}}) {
        BuildGraph();
        graph_.width = w;
        graph_.height = h;
        OutdoorGenerator& generator = MakeRunGenerator();
        Utility::SetRandomState(77);
        try {
            generator.Run();
            ADD_FAILURE() << w << " x " << h;
        } catch (const CriticalTerrainGenerationError& error) {
            EXPECT_EQ(error.Details(), L"Graph has zero size!");
        }
        EXPECT_EQ(Utility::GetRandomState(), 77u);
    }
}

TEST_F(OutdoorRun, LeavesEveryCornerSetAndUnfixedAndNoLinksBehind)
{
    Run(1);
    // A flat map: neither the top nor the bottom ground type is used.
    for (int32_t y = 0; y <= map_.Height(); ++y)
        for (int32_t x = 0; x <= map_.Width(); ++x) {
            const TileCorner& corner = map_.Corner(x, y);
            EXPECT_TRUE(corner.isSet) << x << ", " << y;
            EXPECT_FALSE(corner.isFixed) << x << ", " << y;
            ASSERT_TRUE(corner.groundType) << x << ", " << y;
            EXPECT_EQ(corner.groundType->data.name, L"Grass") << x << ", " << y;
        }
    for (int32_t y = 0; y < map_.Height(); ++y)
        for (int32_t x = 0; x < map_.Width(); ++x) EXPECT_TRUE(map_.GetTile(x, y)) << x << ", " << y;
    EXPECT_TRUE(generator_->logicalLinks.empty());
    for (const auto& node : graph_.nodes) {
        const auto& links = static_cast<const OutdoorNode&>(*node).links;
        EXPECT_EQ(links[0], -1);
        EXPECT_EQ(links[1], -1);
    }
}

TEST_F(OutdoorRun, OneSeedGivesOneMap)
{
    const auto first = Run(5);
    EXPECT_EQ(Run(5), first);
    EXPECT_NE(Run(6).first, first.first);
}

}  // namespace
}  // namespace OutdoorTest
