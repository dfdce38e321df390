/*
 * Checks how placement entries are gathered into ordered groups and then shuffled inside them.
 * Entries with equal keys share a list in the order they were added, and the groups are walked in
 * key order, whatever order the keys arrived in. Shuffling follows that same walk, so the key
 * order also decides which random draws each group gets.
 */
#include "terrain/dungeon/PlacementGroups.h"

#include <gtest/gtest.h>

#include "terrain/TerrainFixture.h"
#include "terrain/dungeon/Draws.h"

using namespace Terrain;
using namespace Terrain::Generation::Dungeon;

namespace {

class Groups : public ::testing::Test {
protected:
    Groups()
    {
        files_.Add(L"Metadata/Terrain/Dungeon/rooms.et", L"Rooms wildcard wildcard 0 1 0");
        files_.Add(L"Metadata/a.et", L"Alpha wildcard wildcard 0 1 0");
        files_.Add(L"Metadata/b.et", L"Beta wildcard wildcard 0 1 0");
        // Zeta would come last by name. Its first number, 2 against 0 for the others, puts it
        // ahead of Alpha at equal rank, which shows that the name is compared last.
        files_.Add(L"Metadata/steep.et", L"Zeta wildcard wildcard 2 1 0");
    }
    static EdgeTypeHandle Edge(const wchar_t* path) { return GetEdgeTypeResource(path); }
    static PlacementEntry Entry(const wchar_t* edge, int32_t rank, bool priority, uint32_t id)
    {
        return PlacementEntry{Edge(edge), rank, priority, false, id};
    }
    static std::vector<uint32_t> Ids(const std::vector<PlacementEntry>& list)
    {
        std::vector<uint32_t> ids;
        for (const PlacementEntry& e : list) ids.push_back(e.id);
        return ids;
    }

    TerrainTest::PackedFiles files_;
};

}  // namespace

TEST_F(Groups, EntriesShareAGroupByKeyAndGroupsFollowKeyOrder)
{
    PlacementGroups groups;
    // Added out of key order; ids say the expected group order.
    AddPlacementEntry(groups, Entry(L"Metadata/b.et", 0, false, 60));
    AddPlacementEntry(groups, Entry(L"Metadata/a.et", 0, false, 50));
    AddPlacementEntry(groups, Entry(L"Metadata/steep.et", 0, false, 40));
    AddPlacementEntry(groups, Entry(L"Metadata/a.et", 3, false, 30));
    // Priority is compared before rank, so this entry leads the order although its rank of -1 is
    // the lowest.
    AddPlacementEntry(groups, Entry(L"Metadata/b.et", -1, true, 10));
    AddPlacementEntry(groups, Entry(L"Metadata/a.et", 0, false, 51));
    AddPlacementEntry(groups, Entry(L"Metadata/Terrain/Dungeon/rooms.et", 9, true, 90));
    // With the fourth field set, an entry joins no group and is only counted, even though its
    // other key values equal those of entry 50.
    AddPlacementEntry(groups, PlacementEntry{Edge(L"Metadata/a.et"), 0, false, true, 99});
    AddPlacementEntry(groups, PlacementEntry{Edge(L"Metadata/a.et"), 0, false, true, 98});
    EXPECT_EQ(groups.skipped, 2u);
    std::vector<std::vector<uint32_t>> order;
    for (const auto& [key, list] : groups.m1) order.push_back(Ids(list));
    // Priority, then the larger rank, the larger chiral value, the smaller name.
    EXPECT_EQ(order, (std::vector<std::vector<uint32_t>>{{10}, {30}, {40}, {50, 51}, {60}}));
    // The room border edge keeps to the second map, even with priority.
    ASSERT_EQ(groups.m2.size(), 1u);
    EXPECT_EQ(Ids(groups.m2.begin()->second), (std::vector<uint32_t>{90}));
}

TEST_F(Groups, ShufflingDrawsPerGroupFirstMapFirst)
{
    PlacementGroups groups;
    for (uint32_t id = 0; id < 3; ++id) AddPlacementEntry(groups, Entry(L"Metadata/b.et", 0, false, id));
    AddPlacementEntry(groups, Entry(L"Metadata/a.et", 0, false, 10));
    for (uint32_t id = 20; id < 22; ++id)
        AddPlacementEntry(groups, Entry(L"Metadata/Terrain/Dungeon/rooms.et", 0, false, id));
    for (uint32_t id = 30; id < 32; ++id) AddPlacementEntry(groups, Entry(L"Metadata/steep.et", 0, false, id));
    const DungeonTest::DrawCheck draws;
    ShufflePlacementGroups(groups);
    // m1 in key order: steep (2 entries), a (1: no draw), b (3); then m2's two.
    EXPECT_TRUE(draws.Drew({2, 3, 2, 2}));
    // The last key is b. Its order depends on the random state, so the ids are sorted to check
    // only that none was lost or doubled.
    auto sorted = Ids(groups.m1.rbegin()->second);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 2}));
}
