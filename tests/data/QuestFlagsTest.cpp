// The built-in quest flag table and its lookup.
#include "data/QuestFlags.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Data {
namespace {

// Checks that the built-in flag table is well ordered and that looking up a name gives exactly its
// id. This helper compares names as 16-bit units, whatever the width of wchar_t, and puts a prefix
// before the longer name. The table check uses it on neighbouring entries, and the remaining
// checks go through the lookup with names from the table, near misses and a name cut short by a
// terminator.
bool UnitsBefore(std::wstring_view a, std::wstring_view b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (static_cast<uint16_t>(a[i]) != static_cast<uint16_t>(b[i]))
            return static_cast<uint16_t>(a[i]) < static_cast<uint16_t>(b[i]);
    return a.size() < b.size();
}

TEST(QuestFlags, TableIsSortedByUnitsAndHoldsEachIdOnce)
{
    const auto table = QuestFlagTable();
    ASSERT_EQ(table.size(), 484u);
    std::set<uint32_t> ids;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            // The order is strict, so two entries with equal names fail here too.
            EXPECT_TRUE(UnitsBefore(table[i - 1].name, table[i].name)) << i;
        }
        // With 484 entries, no repeats and a range of 1 to 484, each id in that range is used
        // exactly once.
        EXPECT_TRUE(ids.insert(table[i].id).second) << "duplicate id " << table[i].id;
        EXPECT_GE(table[i].id, 1u);
        EXPECT_LE(table[i].id, 484u);
    }
    EXPECT_EQ(ids.size(), 484u);
}

TEST(QuestFlags, EveryNameFindsItsOwnId)
{
    for (const QuestFlagEntry& entry : QuestFlagTable())
        EXPECT_EQ(QuestFlagIdFromName(entry.name), entry.id) << std::wstring(entry.name).size();
}

TEST(QuestFlags, LookupIsExact)
{
    const struct {
        const wchar_t* name;
        uint32_t id;
    } cases[] = {
        {L"Act2TownLeaderIntroduced", 76},   // first entry
        {L"tempGoldenHandQuestEnabled", 122},  // last entry
        {L"NEVER_SET", 72},
        {L"DifficultyLevelComplete", 12},
        {L"CorvanChatIsoleth", 484},
        {L"", NoQuestFlag},
        {L"act2TownLeaderIntroduced", NoQuestFlag},  // case matters
        {L"Act2TownLeader", NoQuestFlag},            // a prefix only
        {L"NEVER_SET ", NoQuestFlag},                // a trailing blank
        {L"zzz", NoQuestFlag},                       // past the last entry
        {L"A", NoQuestFlag},                         // before the first entry
    };
    for (const auto& c : cases) EXPECT_EQ(QuestFlagIdFromName(c.name), c.id) << std::wstring(c.name).size();
}

TEST(QuestFlags, NameEndsAtItsTerminator)
{
    // The view spans 14 units: nine of the name, the terminator and four of junk. The lookup must
    // stop at the terminator, not at the view's length.
    EXPECT_EQ(QuestFlagIdFromName(std::wstring_view(L"NEVER_SET\0junk", 14)), 72u);
}

TEST(QuestFlags, ChosenNamesOfTheFiveUnnamedIdsAreFound)
{
    std::set<uint32_t> found;
    // The ids come from the lookup, not the entry, so a missing entry or a name that finds another
    // id changes the set.
    for (const QuestFlagEntry& entry : QuestFlagTable())
        if (entry.id == 65 || entry.id == 280 || entry.id == 290 || entry.id == 300 || entry.id == 354)
            found.insert(QuestFlagIdFromName(entry.name));
    EXPECT_EQ(found, (std::set<uint32_t>{65, 280, 290, 300, 354}));
}

}  // namespace
}  // namespace Data
