/*
 * Checks how using an aura decides between casting, recasting and switching off. FindAuraBuff
 * picks the user's buff by definition row and owner, and DecideAuraUse then compares the skill
 * stored in it: the same skill toggles off, another recasts, no buff casts. The last test checks
 * the fixed list of aura names.
 */
#include "ActionTestTables.h"
#include "actions/AuraAction.h"
#include "objects/Life.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The definition is read from the registered tables, so RegisterTables has to run first. value4
// holds the skill id that DecideAuraUse compares.
Game::BuffEntry Entry(uint32_t row, uint32_t owner, uint16_t skill)
{
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    auto buff = std::make_unique<Game::Buff>();
    buff->definition = table->RowAt(row);
    buff->ownerId = owner;
    buff->value4 = skill;
    return {row, std::move(buff)};
}

TEST(Auras, TheToggleTable)
{
    ActionTests::RegisterTables();
    std::vector<Game::BuffEntry> buffs;
    buffs.push_back(Entry(2, 5, 40));   // another row
    buffs.push_back(Entry(0, 9, 40));   // the right row, another owner
    buffs.push_back(Entry(1, 5, 41));   // armour aura of skill 41
    buffs.push_back(Entry(0, 5, 40));   // speed aura of skill 40
    struct Case {
        const wchar_t* auraId;
        uint16_t skill;
        Actions::AuraUse use;
    };
    const Case cases[] = {
        {L"player_aura_speed", 40, Actions::AuraUse::ToggleOff},
        {L"player_aura_speed", 42, Actions::AuraUse::Recast},
        {L"player_aura_armour", 41, Actions::AuraUse::ToggleOff},
        {L"player_aura_evasion", 40, Actions::AuraUse::Cast},  // no such buff on the user
        {L"no_such_row", 40, Actions::AuraUse::Cast},          // no row: never matches
    };
    for (const Case& c : cases) {
        const Game::Buff* found = Actions::FindAuraBuff(buffs, c.auraId, 5);
        // A failure prints the length of the id: 17 for speed, 18 for armour, 19 for evasion and
        // 11 for the unknown row.
        EXPECT_EQ(Actions::DecideAuraUse(found, c.skill), c.use) << std::wstring(c.auraId).size();
    }
    // The buff another object applied does not count for this owner.
    EXPECT_EQ(Actions::FindAuraBuff(buffs, L"player_aura_speed", 9), buffs[1].buff.get());
    // Two speed auras are present, but neither belongs to owner 6.
    EXPECT_EQ(Actions::FindAuraBuff(buffs, L"player_aura_speed", 6), nullptr);
}

TEST(Auras, ThirteenNamesEachWithItsOwnBuff)
{
    ASSERT_EQ(Actions::AuraNames.size(), 13u);
    std::set<std::wstring_view> ids;
    for (const auto& aura : Actions::AuraNames) ids.insert(aura.buffId);
    // The set drops duplicates, so a shared buff id would make it smaller than 13.
    EXPECT_EQ(ids.size(), 13u);
    EXPECT_EQ(Actions::AuraNames[1].name, "CastAuraSpeed");
    EXPECT_EQ(Actions::AuraNames[1].buffId, L"player_aura_speed");
    EXPECT_EQ(Actions::AuraNames[12].buffId, L"totem_aura_life_regen");
}

}  // namespace
