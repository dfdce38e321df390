// Filling the game constants record from the table.
#include "data/GameConstants.h"

#include <gtest/gtest.h>

#include "LoadHelpers.h"

namespace Data {
namespace {

using namespace EngineTesting;
using GameConstantsTest = TableTest;

TableWriter Constants(const std::vector<std::pair<std::wstring, int32_t>>& rows)
{
    TableWriter w(8);
    for (const auto& [name, value] : rows) {
        // AddRow returns the index of the new row, so the rows keep the order of the list, which
        // the duplicate test needs.
        const uint32_t i = w.AddRow();
        w.String(i, 0, name);
        w.I32(i, 4, value);
    }
    return w;
}

// The eight needed constants are out of order and mixed with one that no field takes.
// ItemArmourBase must stay last, since a test below removes it with pop_back, and its -2 checks
// that values are read as signed.
const std::vector<std::pair<std::wstring, int32_t>> kAll = {
    {L"ItemArmourIncremental", 8},        {L"Unused", 99},
    {L"ChanceToDropItemPerSlotChest", 5}, {L"StunDurationMinimum", 3},
    {L"ChanceToDropItemPerSlotMonster", 100}, {L"MonsterLevelImprovement", 6},
    {L"StunDurationDefault", 4},          {L"EnergyShieldRatioOfLife", 7},
    {L"ItemArmourBase", -2},
};

TEST_F(GameConstantsTest, FillsEveryValueByNameInAnyOrder)
{
    const TableHandle<GameConstants_Row> table = Load<GameConstants_Row>(Constants(kAll));
    const GameConstantValues v = ReadGameConstantValues(*table);
    EXPECT_TRUE(v.filled);
    // The two chances are stored as percentages and read as fractions: 100 becomes 1.0. The other
    // values are taken over unchanged.
    EXPECT_EQ(v.chanceToDropItemPerSlotMonster, 1.0f);
    EXPECT_EQ(v.chanceToDropItemPerSlotChest, 5.0f * 0.01f);  // the single-precision 0.01
    EXPECT_EQ(v.stunDurationMinimum, 3);
    EXPECT_EQ(v.stunDurationDefault, 4);
    EXPECT_EQ(v.monsterLevelImprovement, 6);
    EXPECT_EQ(v.energyShieldRatioOfLife, 7);
    EXPECT_EQ(v.itemArmourBase, -2);
    EXPECT_EQ(v.itemArmourIncremental, 8);
}

TEST_F(GameConstantsTest, LaterDuplicateWins)
{
    auto rows = kAll;
    // The first row gives 3 and the appended one 33, so the result shows which row was used.
    rows.emplace_back(L"StunDurationMinimum", 33);
    const TableHandle<GameConstants_Row> table = Load<GameConstants_Row>(Constants(rows));
    EXPECT_EQ(ReadGameConstantValues(*table).stunDurationMinimum, 33);
}

TEST_F(GameConstantsTest, MissingConstantNamesTableAndConstant)
{
    for (size_t skip = 0; skip < kAll.size(); ++skip) {
        // Leaving out this row would not throw, so it cannot be one of the cases.
        if (kAll[skip].first == L"Unused") continue;
        auto rows = kAll;
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(skip));
        const TableHandle<GameConstants_Row> table = Load<GameConstants_Row>(Constants(rows));
        std::wstring name;
        const std::wstring details = ExceptionDetails([&] { ReadGameConstantValues(*table); }, &name);
        EXPECT_EQ(name, L"Data/GameConstants.dat");
        EXPECT_NE(details.find(kAll[skip].first), std::wstring::npos) << kAll[skip].first.size();
    }
}

// The steps depend on their order and on a record not yet filled in this process: once it is
// filled, the call no longer throws.
TEST_F(GameConstantsTest, ProgramRecordIsFilledOnceFromTheDefaultManager)
{
    {
        // Without a table the fill fails and the record stays unfilled.
        auto rows = kAll;
        // This drops ItemArmourBase. One missing constant is enough to make the whole fill fail.
        rows.pop_back();
        const TableHandle<GameConstants_Row> partial = Load<GameConstants_Row>(Constants(rows));
        EXPECT_THROW(GetGameConstantValues(), Resource::Exception);
    }
    // The handle went out of scope above, so the partial table can be collected before the full
    // one is loaded.
    Resource::CollectGarbage(0);
    {
        const TableHandle<GameConstants_Row> table = Load<GameConstants_Row>(Constants(kAll));
        // The earlier failure must not stick: this call tries again and fills the record.
        EXPECT_EQ(GetGameConstantValues().monsterLevelImprovement, 6);
    }
    Resource::CollectGarbage(0);
    // Filled: no table is needed any more, and the fill released every handle it took.
    EXPECT_TRUE(GetGameConstantValues().filled);
    EXPECT_EQ(GetGameConstantValues().energyShieldRatioOfLife, 7);
}

}  // namespace
}  // namespace Data
