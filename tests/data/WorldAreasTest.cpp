// The world area table from rows written at its offsets: unaligned columns, pointers
// into its own rows, the hash index, and the rules read from an area row.
#include "data/WorldAreas.h"

#include <gtest/gtest.h>

#include "Resource/Exception.h"
#include "TableFixtures.h"
#include "app/Random.h"

namespace Data {
namespace {

using Testing::AreaRow;
using Testing::AreaRows;
using Testing::Tables;

// Writes small world area tables with AreaRows, loads them through the Tables fixture and checks
// the lookups, the links between rows and the functions that take an area row. Tables that areas
// refer to, such as topologies and difficulties, must be put first, or the fixture loads them
// empty. The tests that choose or roll at random set the shared random state beforehand, so their
// results repeat. The last test checks topology files and their environments without any area.
TEST(WorldAreas, UnalignedHashIndexKeepsEveryRowAndFindsTheFirst)
{
    Tables tables;
    const auto areas = tables.Put<WorldAreas_Row>(AreaRows({{L"a", 0x11223344}, {L"b", 0xCAFEBABE}, {L"c", 0x11223344}}));
    EXPECT_EQ(areas->Rows()[1].Hash, 0xCAFEBABEu);
    EXPECT_EQ(areas->FindByKey32(0x11223344).Index(), 0u);
    EXPECT_EQ(areas->FindByKey32(0xCAFEBABE)->Id, L"b");
    EXPECT_EQ(areas->AllInIndex<0>(0x11223344u).size(), 2u);
    // The first key with its bytes reversed, which must not match: a lookup that mixed up the byte
    // order would find a row here.
    EXPECT_FALSE(areas->FindByKey32(0x44332211));
}

TEST(WorldAreas, SelfPointersResolveIntoTheSameRowsAndNoneOrPastTheEndIsNull)
{
    Tables tables;
    // With three rows, 3 is the first number past the end. The list mixes a valid row, none, past
    // the end and the row itself, and the bad entries must stay in place as nulls so that the list
    // still has four.
    const auto areas = tables.Put<WorldAreas_Row>(AreaRows({
        {.id = L"a", .hash = 1, .worldArea = 2, .worldAreas = {1, NoRowIndex, 3, 0}},
        {.id = L"b", .hash = 2, .worldArea = NoRowIndex},
        {.id = L"c", .hash = 3, .worldArea = 3},
    }));
    const auto rows = areas->Rows();
    EXPECT_EQ(rows[0].WorldArea, &rows[2]);
    EXPECT_EQ(rows[1].WorldArea, nullptr);
    EXPECT_EQ(rows[2].WorldArea, nullptr);  // index equal to the row count
    ASSERT_EQ(rows[0].WorldAreas.size(), 4u);
    EXPECT_EQ(rows[0].WorldAreas[0], &rows[1]);
    EXPECT_EQ(rows[0].WorldAreas[1], nullptr);
    EXPECT_EQ(rows[0].WorldAreas[2], nullptr);
    EXPECT_EQ(rows[0].WorldAreas[3], &rows[0]);
}

// The opposite of the hash index, which gives the first of several equal keys. The earlier row can
// still be reached by its number.
TEST(WorldAreas, DuplicateIdFindsTheLaterRow)
{
    Tables tables;
    const auto areas = tables.Put<WorldAreas_Row>(AreaRows({{L"same", 1}, {L"same", 2}}));
    EXPECT_EQ(areas->FindById(L"same")->Hash, 2u);
    EXPECT_EQ(areas->RowAt(0)->Hash, 1u);
}

TEST(WorldAreas, TheHudsTeamAndPartyFlagsAreTwoBytesOfTheirOwn)
{
    Tables tables;
    // Each flag is set alone in one row, so swapped columns would show. The last row sets both
    // together with the town flag.
    const auto areas = tables.Put<WorldAreas_Row>(AreaRows({
        {.id = L"open", .hash = 1},
        {.id = L"teams", .hash = 2, .teamMode = true},
        {.id = L"party", .hash = 3, .partyOnly = true},
        {.id = L"both", .hash = 4, .town = true, .teamMode = true, .partyOnly = true},
    }));
    const struct {
        bool teamMode, partyOnly, town;
    } expected[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (uint32_t i = 0; i < 4; ++i) {
        const WorldAreas_Row& row = *areas->RowAt(i);
        EXPECT_EQ(row.TeamMode, expected[i].teamMode) << i;
        EXPECT_EQ(row.PartyOnly, expected[i].partyOnly) << i;
        // The columns around them keep their own values.
        EXPECT_EQ(row.IsTown, expected[i].town) << i;
        EXPECT_FALSE(row.Difficulty) << i;
        // This byte is never written. It lies just before the golden chest chance at 124, so a
        // column that strayed into it would show.
        EXPECT_EQ(row.Byte123, 0u) << i;
        EXPECT_EQ(row.Hash, i + 1) << i;
    }
}

TEST(WorldAreas, TopologyChoiceNeedsTopologiesAndIsSeeded)
{
    Tables tables;
    TableWriter topologies(28);
    for (const wchar_t* id : {L"t0", L"t1", L"t2"}) {
        const uint32_t r = topologies.AddRow();
        topologies.String(r, 0, id);
        topologies.String(r, 4, std::wstring(L"Metadata/Terrain/") + id + L".tgr");
        topologies.Ref(r, 20, NoRowIndex);
    }
    // Put before the areas, whose own Put would otherwise load an empty topology table and leave
    // the lists below without rows to point at.
    tables.Put<Topologies_Row>(topologies);
    const auto areas = tables.Put<WorldAreas_Row>(AreaRows({
        {.id = L"none", .hash = 1},
        {.id = L"one", .hash = 2, .topologies = {1}},
        {.id = L"three", .hash = 3, .topologies = {0, 1, 2}},
    }));

    try {
        ChooseTopology(areas->Rows()[0]);
        // Reached only if nothing was thrown. FAIL also leaves the test at once.
        FAIL() << "an area without topologies was generated";
    } catch (const Resource::Exception& e) {
        EXPECT_EQ(e.Name(), L"none");
        EXPECT_EQ(e.Details(), NoTopologiesMessage);
    }
    // With a single topology the seed must not matter. It is row 1 and not row 0, so returning the
    // table's first row would be noticed.
    for (uint32_t seed : {1u, 77u, 123456u}) {
        Utility::SetRandomState(seed);
        EXPECT_EQ(ChooseTopology(areas->Rows()[1])->Id, L"t1");
    }
    // One draw of RandomBelow(3) from state 42 picks the same row as the generator does.
    Utility::SetRandomState(42);
    const uint32_t expected = Utility::RandomBelow(3);
    // The draw above moved the state on, so it is set back for the choice to start from the same
    // place.
    Utility::SetRandomState(42);
    // The area lists the topologies as 0, 1, 2, so the position drawn is also the row number.
    EXPECT_EQ(ChooseTopology(areas->Rows()[2]).Index(), expected);
    EXPECT_EQ(Utility::GetRandomState(), [] {
        Utility::SetRandomState(42);
        Utility::RandomBelow(3);
        return Utility::GetRandomState();
    }());
}

TEST(WorldAreas, GoldenChestChanceZeroNeverHundredAlways)
{
    Tables tables;
    const auto areas = tables.Put<WorldAreas_Row>(
        AreaRows({{.id = L"never", .hash = 1, .goldenChest = 0}, {.id = L"always", .hash = 2, .goldenChest = 100}}));
    // A fixed state makes the 200 rounds the same in every run.
    Utility::SetRandomState(5);
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(RollGoldenChest(areas->Rows()[0]));
        EXPECT_TRUE(RollGoldenChest(areas->Rows()[1]));
    }
}

TEST(WorldAreas, TransitionLabelNamesAnotherDifficultyAndLevelLineNamesTowns)
{
    Tables tables;
    // Loaded first so that difficulty 0 resolves to Normal and 1 to Cruel.
    tables.Put<Difficulties_Row>(Testing::IdRows(12, {L"Normal", L"Cruel"}));
    const auto areas = tables.Put<WorldAreas_Row>(AreaRows({
        {.id = L"town", .hash = 1, .difficulty = 0, .monsterLevel = 3, .town = true},
        {.id = L"field", .hash = 2, .difficulty = 0, .monsterLevel = 7},
        {.id = L"cruel", .hash = 3, .difficulty = 1, .monsterLevel = 40},
        {.id = L"nowhere", .hash = 4},
    }));
    const auto rows = areas->Rows();
    EXPECT_EQ(AreaTransitionLabel(rows[1], &rows[0]), L"Name of field");
    // The difficulty is put in front only when it differs from that of the area the player is in.
    // With no current area, as in the null case below, it is always shown if the target has one;
    // the last area has none and gets its bare name.
    EXPECT_EQ(AreaTransitionLabel(rows[2], &rows[0]), L"Cruel Name of cruel");
    EXPECT_EQ(AreaTransitionLabel(rows[3], &rows[0]), L"Name of nowhere");
    EXPECT_EQ(AreaTransitionLabel(rows[1], nullptr), L"Normal Name of field");
    // The town has monster level 3, yet the town text takes precedence over the level.
    EXPECT_EQ(AreaLevelLine(rows[0]), L"Town");
    EXPECT_EQ(AreaLevelLine(rows[1]), L"Monster level: 7");
}

TEST(Topologies, FileExtensionChoosesTheGeneratorAndNoneEnvironmentIsNull)
{
    // Only the last extension counts, so x.dgr.txt is unknown, and case is ignored, so .TGR is
    // outdoor.
    const struct {
        const wchar_t* file;
        TopologyKind kind;
    } cases[] = {{L"a/b.dgr", TopologyKind::Dungeon}, {L"a/b.TGR", TopologyKind::Outdoor},
                 {L"x.arl", TopologyKind::Arl},       {L"x.dgr.txt", TopologyKind::Unknown},
                 {L"nodot", TopologyKind::Unknown}};
    for (const auto& c : cases) EXPECT_EQ(TopologyKindOf(c.file), c.kind) << c.file;

    Tables tables;
    tables.Put<Environments_Row>(Testing::IdRows(36, {L"env"}));
    TableWriter w(28);
    w.String(w.AddRow(), 0, L"none");
    w.Ref(0, 20, NoRowIndex);
    w.String(w.AddRow(), 0, L"some");
    w.Ref(1, 20, 0);
    const auto topologies = tables.Put<Topologies_Row>(w);
    EXPECT_FALSE(topologies->Rows()[0].Environment);
    EXPECT_EQ(topologies->Rows()[1].Environment->Id, L"env");
}

}  // namespace
}  // namespace Data
