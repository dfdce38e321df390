// Strewing a map's doodads: the candidate count, the doodad flag of the cell, later
// sub-graphs, and object sides.
#include <gtest/gtest.h>

#include <cmath>

#include "app/Random.h"
#include "terrain/Doodads.h"
#include "terrain/TileFixture.h"

using namespace Terrain;

// The count is width times height times density: 10 * 10 * 0.05 gives 5, and 3 * 3 * 1 gives 9. A
// density that is zero, negative or not a number gives 0 instead of a meaningless count.
TEST(DoodadGeneration, CandidateCount)
{
    struct Case {
        int32_t w, h;
        float density;
        int32_t expected;
    };
    for (const Case& c : {Case{10, 10, 0.05f, 5}, Case{3, 3, 1.0f, 9}, Case{10, 10, 0.0f, 0},
                          Case{10, 10, std::nanf(""), 0}, Case{4, 4, -1.0f, 0}})
        EXPECT_EQ(DoodadCandidateCount(c.w, c.h, c.density), c.expected) << c.w << " " << c.density;
}

namespace {

// Stands in for the world: it gives one fixed side for every object name and records the file of
// each object asked for. It returns null from CreateObject, so a test counts placements through
// files, not through objects.
class Sided : public MapObjectFactory {
public:
    explicit Sided(ObjectSide side) : side_(side) {}
    ObjectSide SideOf(const std::wstring&) override { return side_; }
    TileObject* CreateObject(const std::wstring&, const Resource::ResourceHandle&, const std::wstring& file,
                             const MapObjectPose&, bool) override
    {
        Utility::RandomBelow(1000);  // made objects draw ids; the map puts the state back
        files.push_back(file);
        return nullptr;
    }
    void ClearObjects() override { files.clear(); }
    std::vector<std::wstring> files;

private:
    ObjectSide side_;
};

// Supplies a tileset whose doodad list holds the single entry a.dd, so each doodad placed has the
// same file and a test needs only the number of files and the hash.
class DoodadMap : public ::testing::Test {
protected:
    DoodadMap()
    {
        files_.Add(L"Metadata/m.tsi", L"version 3\r\nDoodads \"doodads\"\r\n");
        files_.Add(L"Metadata/doodads", L"version 3\r\n1.0\r\nDefault\r\n1 \"a.dd\"\r\n");
    }

    // A 3 x 3 map of the tile, one sub-graph over all of it; gives the doodad hash.
    uint32_t Strew(uint8_t flags, MapObjectFactory* factory, bool clientMap, bool coveredLater = false)
    {
        // The flags are part of the tile's path, so a flagged and an unflagged tile never share
        // one file name within a test.
        const TileHandle tile = TerrainTest::MakeTileFile(files_, L"Art/t" + std::to_wstring(flags) + L".tdt", 1, 1,
                                                          [&](Tile& t) { t.subTiles[0].flags |= flags; });
        TileMap map(3, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) map.PlaceTileGroup(x, y, tile, 0, 0);
        map.BuildPassabilityGrids();
        map.objectFactory = factory;
        map.isClientMap = clientMap;
        GenerationParameters parameters;
        GenerationContext context(map, parameters);
        context.subGraphs.push_back({3, 3, L"g.dgr", GetMasterResource(L"Metadata/m.tsi")});
        parameters.subGraphPlacements.push_back({0, 0, 1});
        // The second sub-graph has the same size and position as the first but no tileset. It
        // covers all nine cells, which leaves the first one's doodads nowhere to stand.
        if (coveredLater) {
            context.subGraphs.push_back({3, 3, L"h.dgr", MasterFileHandle()});
            parameters.subGraphPlacements.push_back({0, 0, 1});
        }
        // Every run starts from the same state, which is what makes the hashes of two runs
        // comparable.
        Utility::SetRandomState(5);
        GenerateDoodads(context);
        return context.doodadHash;
    }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(DoodadMap, DoodadsStandOnFlaggedCellsOutsideLaterSubGraphs)
{
    Sided both(ObjectSide::Both);
    const uint32_t hash = Strew(SubTile::DoodadFlag, &both, false);
    // Nine candidates, every one placed: the list thins nothing out.
    EXPECT_EQ(both.files, std::vector<std::wstring>(9, L"a.dd"));
    // Zero is the hash of a run that placed nothing, so a run with doodads must differ from it.
    EXPECT_NE(hash, 0u);
    // Without a world the same doodads are drawn and hashed.
    EXPECT_EQ(Strew(SubTile::DoodadFlag, nullptr, false), hash);

    // This factory accepts both sides, so the zeros below come from the missing flag and from the
    // covering sub-graph, not from the side.
    Sided none(ObjectSide::Both);
    EXPECT_EQ(Strew(0, &none, false), 0u);
    EXPECT_EQ(Strew(SubTile::DoodadFlag, &none, false, true), 0u);
    EXPECT_TRUE(none.files.empty());
}

TEST_F(DoodadMap, AOneSidedDoodadTypeIsPlacedOnItsSideOnly)
{
    Sided both(ObjectSide::Both);
    const uint32_t hash = Strew(SubTile::DoodadFlag, &both, false);
    Sided client(ObjectSide::ClientOnly);
    // This map is not a client map, so the client-only type is dropped and nothing enters the
    // hash.
    EXPECT_EQ(Strew(SubTile::DoodadFlag, &client, false), 0u);
    EXPECT_TRUE(client.files.empty());
    // Strew seeded the state with 5, and the skipped type leaves it there.
    EXPECT_EQ(Utility::GetRandomState(), 5u);
    // On a client map the same type gives the hash of the two-sided one: the side decides whether
    // doodads are placed, not which or where.
    EXPECT_EQ(Strew(SubTile::DoodadFlag, &client, true), hash);
    EXPECT_EQ(client.files.size(), 9u);
    Sided server(ObjectSide::ServerOnly);
    EXPECT_EQ(Strew(SubTile::DoodadFlag, &server, true), 0u);
}
