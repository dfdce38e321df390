/*
 * Reads weighted lists of fill tiles for the default, for ground types and for edges, then looks
 * up or randomly picks entries from them. Each section of the text goes into a list of all its
 * entries, and ground types and the default also have a list of tiles only. Lookups by ground type
 * use the tile lists, while picks for an edge draw from the shared random state, so the tests set
 * that state before they pick.
 */
#include "terrain/FillTiles.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/Random.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TerrainFixture.h"

using namespace Terrain;
using TerrainTest::ErrorOf;

namespace {

// Registers the ground types and the edge that the fill texts refer to. A section names a ground
// type by its name, such as Floor, but an edge by its path.
class FillFiles : public ::testing::Test {
protected:
    FillFiles()
    {
        files_.Add(L"Metadata/floor.gt", L"Floor");
        files_.Add(L"Metadata/water.gt", L"Water");
        files_.Add(L"Metadata/shore.et", L"Shore Metadata/floor.gt Metadata/water.gt 0 1 0");
    }
    static FillTiles Read(const std::wstring& text)
    {
        std::wistringstream in(text);
        return FillTiles::Read(in, L"fill.gft");
    }
    // Keeps the order of the list, so comparing the result also checks the order of the entries.
    static std::vector<std::wstring> Paths(const WeightedFillList& list)
    {
        std::vector<std::wstring> paths;
        for (const FillEntry& e : list.Entries()) paths.push_back(e.path);
        return paths;
    }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(FillFiles, SectionsFillTheirListsInFileOrder)
{
    // In this layout a quoted name opens a section, and each entry is a weight, a path and an
    // optional orientation. A number after an edge's path is its side kind.
    const FillTiles fill = Read(L"version 2\r\n"
                                L"\"default\"\r\n3 \"a.tdt\"\r\n1 \"b.tdt\" FR90\r\n2 \"room.arm\"\r\n"
                                L"\"Floor\"\r\n5 \"f.arm\"\t\r\n1 \"g.tdt\" R90\r\n"
                                L"\"Metadata/shore.et\" 2\r\n4 \"s.tdt\"\r\n"
                                L"\"Empty\"\r\n");
    // The .arm entry is not a tile, so its weight counts in the full list only: 3 + 1 = 4 for
    // tiles and 3 + 1 + 2 = 6 for all entries.
    EXPECT_EQ(fill.defaultTiles.Total(), 4u);
    EXPECT_EQ(fill.defaultEntries.Total(), 6u);
    EXPECT_EQ(Paths(fill.defaultEntries), (std::vector<std::wstring>{L"a.tdt", L"b.tdt", L"room.arm"}));
    // An entry without an orientation gets 8, while FR90 reads as 5 and R90 as 1.
    EXPECT_EQ(fill.defaultEntries.Entries()[0].orientation, 8u);
    EXPECT_EQ(fill.defaultEntries.Entries()[1].orientation, 5u);
    EXPECT_EQ(fill.defaultEntries.Entries()[2].orientation, 8u);
    EXPECT_EQ(Paths(fill.tilesByGroundType.at(L"Floor")), (std::vector<std::wstring>{L"g.tdt"}));
    // The tab after f.arm is not taken for an orientation.
    EXPECT_EQ(fill.entriesByGroundType.at(L"Floor").Entries()[0].orientation, 8u);
    EXPECT_EQ(fill.entriesByGroundType.at(L"Floor").Entries()[1].orientation, 1u);
    // A section without entries makes no list here, unlike in version 1.
    EXPECT_EQ(fill.entriesByGroundType.count(L"Empty"), 0u);
    ASSERT_EQ(fill.edgeRules.size(), 1u);
    EXPECT_EQ(fill.edgeRules[0].sideKind, 2u);
    // The key joins the side kind and the path with an underscore, so one edge can have a separate
    // list for each side kind.
    EXPECT_EQ(Paths(fill.entriesByEdge.at(L"2_Metadata/shore.et")), (std::vector<std::wstring>{L"s.tdt"}));
    // "trailing" after the orientation is not a weight.
    // Only one word on an entry's line is its orientation: what follows must be a weight.
    EXPECT_EQ(ErrorOf([] { Read(L"version 2 \"default\" 1 \"a.tdt\" R90 trailing"); }),
              "\"fill.gft\": Could not read weight");
}

TEST_F(FillFiles, LookupsFallBackToTheDefaultAndRefuseANonTileFirst)
{
    // Floor has a usable tile, but only as its second entry. Version 0 is read with the same
    // layout as version 2.
    const FillTiles fill = Read(L"version 0\n\"default\"\n1 \"d.tdt\"\n\"Floor\"\n1 \"f.arm\"\n1 \"f.tdt\"");
    const GroundTypeHandle floor = GetGroundTypeResource(L"Metadata/floor.gt");
    const GroundTypeHandle water = GetGroundTypeResource(L"Metadata/water.gt");
    // Water has no section and so gets the default, as does an unset ground type.
    EXPECT_EQ(fill.GetListFor(water).path, L"d.tdt");
    EXPECT_EQ(fill.GetListFor(GroundTypeHandle()).path, L"d.tdt");
    // A section whose first entry is not a tile is an error: the lookup neither moves on to f.tdt
    // nor falls back to the default. The catch also checks the type of the exception, not just its
    // text.
    try {
        fill.GetListFor(floor);
        FAIL();
    } catch (const Generation::CriticalTerrainGenerationError& error) {
        EXPECT_STREQ(error.what(), "\"Critical Terrain Generation Error\": First fill item for ground type Floor is not a tile");
    }
    // A version 2 file without a default section still loads, and the missing default shows only
    // when a lookup needs it.
    const FillTiles noDefault = Read(L"version 2 \"Floor\" 1 \"f.tdt\"");
    EXPECT_EQ(ErrorOf([&] { noDefault.GetListFor(GroundTypeHandle()); }),
              "\"Critical Terrain Generation Error\": No fill tiles found for default ground type");
}

TEST_F(FillFiles, PicksDrawOnceOverTheTotal)
{
    const FillTiles fill = Read(L"version 2 \"Metadata/shore.et\" 1\n3 \"first.tdt\"\n1 \"second.tdt\"");
    const EdgeTypeHandle shore = GetEdgeTypeResource(L"Metadata/shore.et");
    // From state 1 the first draw of RandomBelow(4) is 16838 & 3 = 2: the first entry.
    Utility::SetRandomState(1);
    EXPECT_EQ(fill.PickEdgeEntry(1, shore).path, L"first.tdt");
    // Draws 0-2 give the first entry, 3 the second.
    int seen[2] = {};
    for (uint32_t seed = 1; seed < 200; ++seed) {
        Utility::SetRandomState(seed);
        const uint32_t draw = Utility::RandomBelow(4);
        // The state is put back after the draw is looked at, so the pick draws the same number.
        // With weights 3 and 1, a draw of 2 still gives the first entry and a draw of 3 the
        // second.
        Utility::SetRandomState(seed);
        const std::wstring picked = fill.PickEdgeEntry(1, shore).path;
        EXPECT_EQ(picked, draw < 3 ? L"first.tdt" : L"second.tdt") << seed;
        ++seen[draw < 3 ? 0 : 1];
    }
    // Both entries must have come up, or the loop would have checked only one side of the
    // boundary.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // An unset edge, another side kind and a list of total 0 give the empty entry without a draw.
    Utility::SetRandomState(77);
    EXPECT_EQ(fill.PickEdgeEntry(1, EdgeTypeHandle()).path, L"");
    EXPECT_EQ(fill.PickEdgeEntry(0, shore).path, L"");
    WeightedFillList zero;
    // An entry of weight 0 can be added but adds nothing to the total, so no draw can reach it.
    ASSERT_TRUE(zero.Add({L"z.tdt", 8, 0}));
    EXPECT_EQ(zero.PickRandom().path, L"");
    // The empty entry has orientation 0, not the 8 that this list's own entry holds.
    EXPECT_EQ(zero.PickRandom().orientation, 0u);
    // The state is still 77, so none of these picks used up a random number.
    EXPECT_EQ(Utility::GetRandomState(), 77u);
}

// Version 1 gives counts instead of relying on layout: 3 lists, then for each its name, its number
// of entries and the pairs of weight and path. An edge has its side kind before the count, so "1
// 0" is side kind 1 with no entries. Lists with a count of 0 are still created.
TEST_F(FillFiles, CountedLayoutOfVersionOne)
{
    const FillTiles fill = Read(L"version 1 3 \"default\" 2 3 \"a.tdt\" 1 \"b.arm\" \"Metadata/shore.et\" 1 0 \"Water\" 0");
    EXPECT_EQ(Paths(fill.defaultEntries), (std::vector<std::wstring>{L"a.tdt", L"b.arm"}));
    EXPECT_EQ(fill.defaultEntries.Entries()[0].orientation, 8u);
    EXPECT_EQ(fill.entriesByEdge.count(L"1_Metadata/shore.et"), 1u);
    EXPECT_EQ(fill.entriesByGroundType.count(L"Water"), 1u);
}

TEST_F(FillFiles, EveryMessage)
{
    // The total weight may reach 2147483647, which the first entry does alone, so the next weight
    // of 1 is refused. In version 1 the default needs at least one tile, and an .arm entry does
    // not count as one.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"", "Could not read version_string"},
        {L"Version 2", "Expected: 'version'"},
        {L"version", "Could not read version_number"},
        {L"version 3", "Wrong version detected. Expected: 2, actual: 3"},
        {L"version 2 \"default\" x", "Could not read weight"},
        {L"version 2 \"default\" 1 a.tdt", "Could not read string tile"},
        {L"version 2 \"default\" 1 \"a.tdt", "Could not read string tile"},
        {L"version 2 \"Metadata/shore.et\" x", "Could not read chirality"},
        {L"version 2 \"default\" 2147483647 \"a.tdt\"\n1 \"b.arm\"",
         "The weights of a fill list add up to more than 2147483647"},
        {L"version 1", "Could not read num_weighted_lists"},
        {L"version 1 1 default", "Could not read string ground_type 0"},
        {L"version 1 1 \"default\"", "Could not read num_tiles 0"},
        {L"version 1 1 \"default\" 1 x", "Could not read tile_weight 0 0"},
        {L"version 1 1 \"default\" 1 1", "Could not read string tile_filename 0 0"},
        // A count past what the file holds ends at its first missing entry.
        {L"version 1 1 \"default\" 4000000000 1", "Could not read string tile_filename 0 0"},
        {L"version 1 0", "Did not load any default fill tiles!"},
        {L"version 1 1 \"default\" 1 1 \"a.arm\"", "Did not load any default fill tiles!"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(ErrorOf([&, text = text] { Read(text); }), "\"fill.gft\": " + std::string(message)) << message;
    // Version 2 makes no such demand and loads with neither a default section nor a tile.
    EXPECT_NO_THROW(Read(L"version 2 \"Floor\" 1 \"a.arm\""));
    EXPECT_EQ(ErrorOf([] { FillTiles::ReadFile(L""); }), "\"\": No .gft file specified");
}
