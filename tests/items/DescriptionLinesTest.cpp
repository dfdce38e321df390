// Description line records and the checked cost lists of a base item type.
#include "items/DescriptionLines.h"

#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Items {
namespace {

// Checks how description lines colour their values and how the cost lists of a base item type
// guard their indexes. The cost test builds a two-row table, looks the sword up by its id and asks
// for costs inside and outside each list.
TEST(DescriptionLine, ValueColoursFollowTheFlags)
{
    // Both flags give colour kind 2, the first alone gives 1, and the progress line further down,
    // built with false, gives 0.
    const DescriptionLine both(DescriptionLine::Attribute, L"Str", L"10", true, true);
    EXPECT_EQ(both.values.at(0).colourKind, 2);
    EXPECT_EQ(DescriptionLine(0, L"Quality", L"+20%", true, false).values.at(0).colourKind, 1);
    const DescriptionLine progress(L"Experience", L"1/2", 0.5f, false);
    EXPECT_EQ(progress.kind, DescriptionLine::Progress);
    EXPECT_EQ(progress.progress, 0.5f);
    EXPECT_EQ(progress.values.at(0).colourKind, 0);
    EXPECT_TRUE(DescriptionLine(DescriptionLine::Template, L"Lasts %0").values.empty());
}

TEST(CostLists, IndexesAreCheckedAgainstEachList)
{
    Data::Testing::Tables tables;
    Data::TableWriter types(128);
    for (int i = 0; i < 2; ++i) {
        const uint32_t r = types.AddRow();
        for (uint32_t at : {0u, 16u, 20u}) types.String(r, at, i == 0 ? L"Metadata/Items/Sword" : L"Metadata/Items/Shard");
        for (uint32_t at : {28u, 56u, 64u, 116u}) types.Ref(r, at, Data::NoRowIndex);
        for (uint32_t at : {36u, 104u}) types.RefList(r, at, {});
        // The sword's item lists hold row index 1, which is the shard, and its magic quantity is
        // 3. Its normal quantities at offset 80 stay empty although there is a normal item.
        const std::vector<uint32_t> one{1}, none;
        types.U32List(r, 72, i == 0 ? one : none);
        types.U32List(r, 80, none);
        types.U32List(r, 88, i == 0 ? one : none);
        types.U32List(r, 96, std::vector<uint32_t>{i == 0 ? 3u : 0u});
    }
    const auto table = tables.Put<Data::BaseItemTypes_Row>(types);
    const auto& sword = *table->FindById(L"Metadata/Items/Sword");
    EXPECT_EQ(NormalCostItem(sword, 0)->Id, L"Metadata/Items/Shard");
    EXPECT_EQ(MagicCostItem(sword, 0)->Id, L"Metadata/Items/Shard");
    EXPECT_EQ(MagicCostQuantity(sword, 0), 3u);
    // The empty quantity list already fails at index 0; the other three have one entry and fail at
    // 1. Each message names its own list, so a check against the wrong list would show.
    const struct {
        std::function<void()> ask;
        const char* message;
    } cases[] = {
        {[&] { NormalCostQuantity(sword, 0); }, "Attempted to get invalid index for '_normal_cost_quantities'"},
        {[&] { NormalCostItem(sword, 1); }, "Attempted to get invalid index for '_normal_cost_items'"},
        {[&] { MagicCostItem(sword, 1); }, "Attempted to get invalid index for '_magic_cost_items'"},
        {[&] { MagicCostQuantity(sword, 1); }, "Attempted to get invalid index for '_magic_cost_quantities'"},
    };
    for (const auto& c : cases) {
        try {
            c.ask();
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << c.message;
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace Items
