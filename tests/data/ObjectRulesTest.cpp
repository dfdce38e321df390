// Chests, buff stacking and numbered rows.
#include "data/ObjectRules.h"

#include <gtest/gtest.h>

#include <limits>

#include "LoadHelpers.h"

namespace Data {
namespace {

using namespace EngineTesting;
using ObjectRulesTest = TableTest;

// Checks how chest rows become placements, when two buff rows count as the same definition, which
// time left a stacked buff shows, and how rows are fetched by number. The chest and buff checks
// work on values built in memory, while the row number check writes a small table and loads it
// through the fixture.
TEST(ObjectRules, ChestPlacementFromItsRow)
{
    // The size is ObjectSize less one and wraps round, so 0 gives -1 and the lowest int32 gives
    // the highest. Scale is a percentage: 150 becomes 1.5.
    const struct {
        int32_t objectSize;
        int32_t scale;
        int32_t size;
        float scaled;
    } cases[] = {
        {1, 100, 0, 1.0f},
        {3, 150, 2, 1.5f},
        {0, 0, -1, 0.0f},
        {std::numeric_limits<int32_t>::min(), 1, std::numeric_limits<int32_t>::max(), 0.01f},
    };
    for (const auto& c : cases) {
        Chests_Row row;
        row.ObjectSize = c.objectSize;
        row.Scale = c.scale;
        const ChestPlacement placement = ChestPlacementOf(row);
        EXPECT_EQ(placement.objectSize, c.size);
        EXPECT_EQ(placement.scale, static_cast<float>(c.scale) * 0.01f);
        EXPECT_NEAR(placement.scale, c.scaled, 1e-6f);
    }
}

TEST(ObjectRules, ReplaceGroupTwoNeverJoinsDefinitions)
{
    // Separate rows of group 2 never match, and a matches only itself, whereas sharing group 7 is
    // enough for c and d.
    BuffDefinitions_Row a, b, c, d;
    a.ReplaceGroup = 2;
    b.ReplaceGroup = 2;
    c.ReplaceGroup = 7;
    d.ReplaceGroup = 7;
    EXPECT_FALSE(SameBuffDefinition(a, b));
    EXPECT_TRUE(SameBuffDefinition(a, a));
    EXPECT_TRUE(SameBuffDefinition(c, d));
    EXPECT_FALSE(SameBuffDefinition(a, c));
}

TEST(ObjectRules, ShownTimeLeftByStackingKind)
{
    const float times[] = {4.0f, 9.0f};
    EXPECT_EQ(ShownBuffTimeLeft(0, 4.0f, times), 4.0f);
    // Kind 3 shows the longest time in the list, and the buff's own time when the list is empty.
    EXPECT_EQ(ShownBuffTimeLeft(3, 4.0f, times), 9.0f);
    EXPECT_EQ(ShownBuffTimeLeft(3, 9.0f, times), 9.0f);
    // Kind 5 adds the list up, 4 + 9 = 13; kinds 0 and 4 show the buff's own time.
    EXPECT_EQ(ShownBuffTimeLeft(5, 4.0f, times), 13.0f);
    EXPECT_EQ(ShownBuffTimeLeft(4, 9.0f, times), 9.0f);
    EXPECT_EQ(ShownBuffTimeLeft(3, 2.0f, {}), 2.0f);
}

TEST_F(ObjectRulesTest, RowNumbersCountFromOne)
{
    TableWriter w(8);
    for (uint32_t i = 0; i < 2; ++i) {
        w.AddRow();
        w.String(i, 0, L"obj" + std::to_wstring(i));
        w.String(i, 4, L"Metadata/Misc/" + std::to_wstring(i));
    }
    const TableHandle<MiscObjects_Row> table = Load<MiscObjects_Row>(w);
    // Number 1 is row index 0, so with two rows both 0 and 3 give an empty reference.
    EXPECT_FALSE(RowByNumber(*table, 0));
    EXPECT_EQ(RowByNumber(*table, 1)->Id, L"obj0");
    EXPECT_EQ(RowByNumber(*table, 2)->ObjectType, L"Metadata/Misc/1");
    EXPECT_FALSE(RowByNumber(*table, 3));
}

}  // namespace
}  // namespace Data
