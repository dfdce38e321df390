// Quest, world map and vote tables written at their offsets: quest states, the
// tracker, rewards, reward lines, vote texts, pins, connections and routes.
#include "data/QuestTables.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "TableFixtures.h"

namespace Data {
namespace {

using Testing::FlagsWith;
using Testing::QuestStateRows;
using Testing::Tables;


// Stats: row 0 "life" (kind 0), row 1 "resist" (kind 1, a percentage), row 2 kind 5.
void LoadStats(Tables& tables)
{
    // Rewards refer to these rows by index, so their order matters, and the tests load them before
    // the rewards. The offsets must match the 28-byte layout that Stats_Row reads.
    TableWriter w(28);
    const struct {
        const wchar_t* id;
        uint32_t kind;
        const wchar_t* text;
    } stats[] = {{L"life", 0, L"to maximum Life"}, {L"resist", 1, L"to Fire Resistance"}, {L"speed", 5, L"faster"}};
    for (const auto& s : stats) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, s.id);
        w.U32(r, 7, s.kind);
        w.String(r, 12, s.text);
        w.U32(r, 19, NoRowIndex);
        w.U32(r, 23, NoRowIndex);
    }
    tables.Put<Stats_Row>(w);
}

// The stat and difficulty are row indexes counted from 0, with NoRowIndex for no stat.
// StaticRewardFor takes a difficulty number counted from 1, so index 1 here is difficulty 2 there.
struct RewardRow {
    uint32_t flag;
    int32_t points;
    uint32_t stat;
    int32_t value;
    uint32_t difficulty;
};

// Rows are written in the order given, which the tests rely on: of two rows with the same flag and
// difficulty, the first is found. Each reference takes eight bytes, so the stat at 8 is followed
// by the value at 16.
TableHandle<QuestStaticRewards_Row> LoadRewards(Tables& tables, const std::vector<RewardRow>& rows)
{
    TableWriter w(28);
    for (const RewardRow& rw : rows) {
        const uint32_t r = w.AddRow();
        w.U32(r, 0, rw.flag);
        w.I32(r, 4, rw.points);
        w.Ref(r, 8, rw.stat);
        w.I32(r, 16, rw.value);
        w.Ref(r, 20, rw.difficulty);
    }
    return tables.Put<QuestStaticRewards_Row>(w);
}

TEST(QuestStates, CurrentStateWalksNumbersUntilTheFirstGap)
{
    Tables tables;
    const auto quests = tables.Put<Quest_Row>(Testing::IdRows(20, {L"q0", L"q1"}));
    // The columns are the quest's row, the state number, the flags that must be set, the flags
    // that must not be set, and the text. Number 2 is left out of q0 on purpose, and number 1
    // appears twice.
    const auto states = tables.Put<QuestStates_Row>(QuestStateRows({
        {0, 0, {10}, {}, L"zero"},
        {0, 1, {}, {11}, L"one"},
        {0, 3, {}, {}, L"three"},
        {0, 1, {}, {}, L"one again"},
        {1, 0, {}, {}, L"other quest"},
    }));
    const RowRef<Quest_Row> q0 = quests->RowAt(0);
    // Flag 10 satisfies state 0. Without it the walk moves on to state 1, which holds as long as
    // flag 11 is unset.
    EXPECT_EQ(CurrentQuestState(*states, q0, FlagsWith({10}))->Text, L"zero");
    EXPECT_EQ(CurrentQuestState(*states, q0, FlagsWith({}))->Text, L"one");
    // State 0 lacks flag 10, state 1 is forbidden by 11, and number 2 does not exist, so the walk
    // ends with no state although state 3 asks for nothing.
    EXPECT_FALSE(CurrentQuestState(*states, q0, FlagsWith({11})));  // state 3 is never reached
    // Of two rows with the same quest and number, the first is found.
    EXPECT_EQ(states->FindByRowAndNumber(q0, 1)->Text, L"one");
    EXPECT_EQ(CurrentQuestState(*states, quests->RowAt(1), FlagsWith({}))->Text, L"other quest");
}

TEST(QuestStates, FlagIdsOutsideTheSetAreDataErrors)
{
    Tables tables;
    const auto quests = tables.Put<Quest_Row>(Testing::IdRows(20, {L"q"}));
    const auto states = tables.Put<QuestStates_Row>(QuestStateRows({{0, 0, {0}}, {0, 1, {513}}, {0, 2, {}, {0}, L"two"}}));
    // The states' own ids outside the set count as unset: required ones never hold,
    // forbidden ones never forbid.
    EXPECT_EQ(CurrentQuestState(*states, quests->RowAt(0), FlagsWith({}))->Text, L"two");
    // 1 and 512 are the lowest and highest ids the set can hold. Asking for an id beyond them
    // directly throws, unlike the state walk above, which carries on.
    const auto flags = FlagsWith({1, 512});
    EXPECT_TRUE(HasQuestFlag(flags, 1));
    EXPECT_TRUE(HasQuestFlag(flags, 512));
    EXPECT_FALSE(HasQuestFlag(flags, 2));
    EXPECT_THROW(HasQuestFlag(flags, 0), std::out_of_range);
    EXPECT_THROW(HasQuestFlag(flags, 513), std::out_of_range);
}

TEST(QuestTracker, ShowsANoticeOncePerNewStateWithTheRightSound)
{
    Tables tables;
    const auto quests = tables.Put<Quest_Row>(Testing::IdRows(20, {L"q0", L"q1"}));
    // After the text come the completion mark, the notice text and its time in milliseconds. The
    // flags lead q0 from state 0 through 1 to 2, while the second quest stays in its single state.
    const auto states = tables.Put<QuestStates_Row>(QuestStateRows({
        {0, 0, {}, {1}, L"", false, L"Find the key", 4000},
        {0, 1, {1}, {2}, L"", false, L"", 0},
        {0, 2, {2}, {}, L"", true, L"Done", 2500},
        {1, 0, {}, {}, L"", false, L"Other", 100},
    }));
    // The tracker remembers the state last seen for each quest, so the updates below depend on
    // each other and must run in this order on one tracker.
    QuestTracker tracker;
    auto notices = tracker.Update(*quests, *states, FlagsWith({}));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, L"Find the key");
    EXPECT_EQ(notices[0].milliseconds, 4000u);
    EXPECT_EQ(notices[0].sound, QuestStateAdvanceSound);
    EXPECT_EQ(notices[1].text, L"Other");
    EXPECT_TRUE(tracker.Update(*quests, *states, FlagsWith({})).empty());
    EXPECT_TRUE(tracker.Update(*quests, *states, FlagsWith({1})).empty());  // no notice text
    // Flag 2 rules out state 1 and satisfies state 2, whose completion mark selects the other
    // sound. The second quest has not changed and adds no notice.
    notices = tracker.Update(*quests, *states, FlagsWith({1, 2}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].sound, QuestStateCompleteSound);
}

TEST(QuestRewards, DifficultyFallsBackToTheFirstAndKeysKeepTheFirstRow)
{
    Tables tables;
    LoadStats(tables);
    const auto difficulties = tables.Put<Difficulties_Row>(Testing::IdRows(12, {L"Normal", L"Cruel", L"Merciless"}));
    // Flag 7 has rows for the first two difficulties, the second one twice, and flag 8 has a row
    // for the third only.
    const auto rewards = LoadRewards(tables, {{7, 1, NoRowIndex, 0, 0}, {7, 2, NoRowIndex, 0, 1}, {7, 9, NoRowIndex, 0, 1},
                                              {8, 0, 0, 5, 2}});
    EXPECT_EQ(StaticRewardFor(*rewards, *difficulties, 7, 1)->PassiveSkillPoints, 1);
    // The row with 2 points comes before the one with 9 for the same flag and difficulty, so 2 is
    // kept.
    EXPECT_EQ(StaticRewardFor(*rewards, *difficulties, 7, 2)->PassiveSkillPoints, 2);
    // Difficulty 3 has no row for flag 7, and 0 and 99 are not difficulties at all; each falls
    // back to the first difficulty's row, worth 1 point.
    EXPECT_EQ(StaticRewardFor(*rewards, *difficulties, 7, 3)->PassiveSkillPoints, 1);
    EXPECT_EQ(StaticRewardFor(*rewards, *difficulties, 7, 0)->PassiveSkillPoints, 1);
    EXPECT_EQ(StaticRewardFor(*rewards, *difficulties, 7, 99)->PassiveSkillPoints, 1);
    // The fallback goes only to the first difficulty. Flag 8 has no row there, so the result is
    // empty even though the third difficulty has one.
    EXPECT_FALSE(StaticRewardFor(*rewards, *difficulties, 8, 1));
    EXPECT_EQ(StaticRewardFor(*rewards, *difficulties, 8, 3)->StatValue, 5);
}

TEST(QuestRewards, RewardLineAndVoteText)
{
    Tables tables;
    LoadStats(tables);
    const auto difficulties = tables.Put<Difficulties_Row>(Testing::IdRows(12, {L"Normal", L"Cruel"}));
    const auto rewards = LoadRewards(tables, {
        {20, 0, 0, 40, 0},          // +40 to maximum Life
        {21, 0, 1, -10, 0},         // -10% to Fire Resistance
        {22, 0, NoRowIndex, 0, 0},  // nothing
        {23, 2, 2, 3, 0},           // passive points win over the stat
        {24, 0, 2, 0, 0},           // a stat of 0
        {25, 0, 2, 7, 1},           // only in difficulty 2
    });
    const auto quests = tables.Put<Quest_Row>(Testing::IdRows(20, {L"a", L"b", L"c", L"d", L"e", L"f"}));
    const auto states = tables.Put<QuestStates_Row>(QuestStateRows({
        {0, 0, {20}, {}, L"Reward: %d %s."},
        {1, 0, {21}, {}, L"Reward: %d %s."},
        {2, 0, {22}, {}, L"Reward: %d %s."},
        {3, 0, {20, 21}, {}, L"Two flags: %d %s"},
        {4, 0, {24}, {}, L"Zero: %d %s"},
        {5, 0, {20}, {}, L"No placeholder"},
        {5, 1, {}, {}, L"Later %d %s"},
    }));
    // The row counts through all the states in the table, not within a quest: rows 5 and 6 are
    // both states of the last quest.
    const auto line = [&](uint32_t row, uint32_t difficulty) {
        return QuestRewardLine(states->Rows()[row], *states, *rewards, *difficulties, difficulty);
    };
    EXPECT_EQ(line(0, 1), L"Reward: +40 to maximum Life.");
    // A stat of kind 1 adds a percent sign after the number, which kind 0 does not, and a negative
    // value brings its own minus in place of the plus.
    EXPECT_EQ(line(1, 1), L"Reward: -10% to Fire Resistance.");
    // With no stat, with two required flags, or with a value of 0, the text comes back with its
    // placeholders still in it.
    EXPECT_EQ(line(2, 1), L"Reward: %d %s.");
    EXPECT_EQ(line(3, 1), L"Two flags: %d %s");
    EXPECT_EQ(line(4, 1), L"Zero: %d %s");
    EXPECT_EQ(line(5, 1), L"No placeholder");
    EXPECT_EQ(line(6, 1), L"Later +40 to maximum Life");  // state 0 of the quest holds the flag

    TableWriter votes(20);
    const struct {
        const wchar_t* text;
        uint32_t flag;
    } voteRows[] = {{L"Give %d %s?", 20}, {L"Give %d %s?", 22}, {L"Give %d %s?", 23},
                    {L"Take %d of %s", 21}, {L"%s first %d", 25}, {L"Plain", 20}};
    // Vote numbers count from 1, so the first row written here is vote 1. The flag at offset 16
    // chooses the reward that fills the text.
    for (const auto& v : voteRows) {
        const uint32_t r = votes.AddRow();
        votes.String(r, 0, L"vote");
        votes.String(r, 4, v.text);
        votes.String(r, 8, L"Yes");
        votes.String(r, 12, L"No");
        votes.U32(r, 16, v.flag);
    }
    const auto voteTypes = tables.Put<VoteType_Row>(votes);
    const auto vote = [&](uint32_t number, uint32_t difficulty) {
        return VoteText(*VoteTypeByNumber(*voteTypes, number), *rewards, *difficulties, difficulty);
    };
    EXPECT_EQ(vote(1, 1), L"Give +40 to maximum Life?");
    // Unlike a reward line, a vote text always has its placeholders filled: a reward that gives
    // nothing reads as +0 and nothing.
    EXPECT_EQ(vote(2, 1), L"Give +0 nothing?");
    // Points are written without a plus sign, and the stat in the same reward row is ignored.
    EXPECT_EQ(vote(3, 1), L"Give 2 Passive Skill Points?");
    EXPECT_EQ(vote(4, 1), L"Take -10% of to Fire Resistance");
    // The placeholders are filled by kind and not by position, so %s may come first. Kind 5 shows
    // a percent sign as kind 1 does.
    EXPECT_EQ(vote(5, 2), L"faster first +7%");
    // Flag 25 has a reward in difficulty 2 only, and there is none in the first to fall back to.
    EXPECT_EQ(vote(5, 1), L"nothing first +0");
    EXPECT_EQ(vote(6, 1), L"Plain");
    EXPECT_FALSE(VoteTypeByNumber(*voteTypes, 0));
    EXPECT_FALSE(VoteTypeByNumber(*voteTypes, 7));
}

// The area fields are row indexes into the areas that MapFixture writes. The defaults describe a
// pin with no areas and no reveal flags, visited once flag 1 is set, so a test lists only what it
// varies.
struct PinRow {
    const wchar_t* id;
    int32_t act;
    int32_t x;
    int32_t y;
    std::vector<uint32_t> areas1 = {};
    uint32_t area1 = NoRowIndex;
    std::vector<uint32_t> reveal = {};
    uint32_t visit = 1;
    std::vector<uint32_t> areas2 = {};
    uint32_t area2 = NoRowIndex;
};

// Loads the areas first and then the pins that refer to them. The tables member is declared before
// the handles, so the handles are destroyed first.
struct MapFixture {
    Tables tables;
    TableHandle<WorldAreas_Row> areas;
    TableHandle<MapPins_Row> pins;

    explicit MapFixture(const std::vector<PinRow>& rows)
    {
        TableWriter a(128);
        // Pins name these by index 0 to 2. Index 1 makes a pin a ladder; index 2 does not, since
        // its id has one character too many at the end.
        for (const wchar_t* id : {L"1_1_1", L"2_3_10_1", L"1_3_10_1x"}) {
            const uint32_t r = a.AddRow();
            a.String(r, 0, id);
            a.Ref(r, 83, NoRowIndex);
        }
        areas = tables.Put<WorldAreas_Row>(a);
        TableWriter w(88);
        for (const PinRow& p : rows) {
            const uint32_t r = w.AddRow();
            w.String(r, 0, p.id);
            w.I32(r, 4, p.x);
            w.I32(r, 8, p.y);
            w.Ref(r, 12, p.area1);
            w.RefList(r, 20, p.areas1);
            w.U32List(r, 36, p.reveal);
            w.U32(r, 44, p.visit);
            w.I32(r, 48, p.act);
            // The columns at 52 and 76 stay empty for every pin, but they are still written.
            w.RefList(r, 52, {});
            w.RefList(r, 60, p.areas2);
            w.Ref(r, 68, p.area2);
            w.Ref(r, 76, NoRowIndex);
        }
        pins = tables.Put<MapPins_Row>(w);
    }
};

TEST(WorldMap, PinStates)
{
    // The third pin has areas only in its second set, which is the one difficulty 2 reads;
    // difficulties 1 and 4 read the first set and find none.
    MapFixture f({
        {L"shown", 1, 10, 20, {0}, 0, {30, 31}, 32},
        {L"other act", 2, 0, 0, {0}, 0},
        {L"hidden in 1", 1, 0, 0, {}, NoRowIndex, {}, 1, {0}, 0},
        {L"ladder", 1, 0, 0, {1}, 1},
        {L"not ladder", 1, 0, 0, {2}, 2},
        {L"bad flag", 1, 0, 0, {0}, 0, {0}},
    });
    const auto rows = f.pins->Rows();
    // A pin is hidden until revealed (it has areas and a reveal flag) or visited (its
    // waypoint is activated or its visit flag set); one without areas is visited and red.
    const struct {
        uint32_t row, difficulty;
        std::initializer_list<uint32_t> flags;
        bool waypoint;
        PinState want;
    } cases[] = {
        {0, 1, {}, false, {true, false, false, false, false, false}},
        {0, 1, {31}, false, {true, true, true, false, false, false}},
        {0, 1, {32}, false, {true, true, false, true, false, false}},
        {0, 1, {}, true, {true, true, false, true, false, false}},
        {1, 1, {1}, true, {false, false, false, true, false, false}},
        {2, 1, {}, false, {true, false, false, false, true, false}},
        {2, 1, {1}, false, {true, true, false, true, true, false}},
        {2, 2, {1}, false, {true, true, false, true, false, false}},
        {2, 4, {1}, false, {true, true, false, true, true, false}},
        {3, 1, {}, true, {true, true, false, true, false, true}},
        {4, 1, {}, true, {true, true, false, true, false, false}},
        // A flag id of 0 counts as unset rather than stopping the update.
        {5, 1, {}, false, {true, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        // The act on view is always 1, so the pin of act 2 is never placed, though it can still
        // count as visited.
        const PinState s = PinStateOf(rows[c.row], 1, c.difficulty, FlagsWith(c.flags), c.waypoint);
        // The trace adds the row and difficulty to any failure below, as the cases share the same
        // checks.
        SCOPED_TRACE(testing::Message() << c.row << " in " << c.difficulty);
        EXPECT_EQ(s.placed, c.want.placed);
        EXPECT_EQ(s.shown, c.want.shown);
        EXPECT_EQ(s.revealed, c.want.revealed);
        EXPECT_EQ(s.visited, c.want.visited);
        EXPECT_EQ(s.noAreas, c.want.noAreas);
        EXPECT_EQ(s.ladder, c.want.ladder);
    }
}

TEST(WorldMap, ConnectionsRoutesAndTooltips)
{
    // The pins are numbered 0 to 4 in this order, and the connections below use those numbers.
    // Only the last one lies in act 2.
    MapFixture f({{L"a", 1, 0, 0}, {L"b", 1, 100, 40}, {L"c", 1, 200, 0}, {L"d", 1, 300, 0}, {L"far", 2, 0, 0}});
    TableWriter w(36);
    const struct {
        // The hide and show flags control the text alone, and the reopen and close flags control
        // the route graph alone. In the table the show flag comes after the name, not next to the
        // hide flag.
        uint32_t pin1, pin2, hide, show, reopen, close;
    } rows[] = {
        {0, 1, 50, 51, NoQuestFlag, NoQuestFlag},  // always in the graph
        {1, 2, 50, 51, NoQuestFlag, 60},           // closed by 60
        {1, 2, 50, 51, 61, 62},                    // duplicate pair: not indexed
        {2, 3, 50, 51, 61, 60},                    // closed by 60 until 61
        {0, 4, 50, 51, NoQuestFlag, NoQuestFlag},  // to another act: never in the act's graph
        {0, 2, 50, 51, 61, 60},                    // a shortcut, closed by 60 until 61
    };
    for (const auto& c : rows) {
        const uint32_t r = w.AddRow();
        w.Ref(r, 0, c.pin1);
        w.Ref(r, 8, c.pin2);
        w.U32(r, 16, c.hide);
        w.String(r, 20, L"road");
        w.U32(r, 24, c.show);
        w.U32(r, 28, c.reopen);
        w.U32(r, 32, c.close);
    }
    const auto connections = f.tables.Put<MapConnections_Row>(w);
    // Rows 1 and 2 join the same pins, and the index keeps the first.
    EXPECT_EQ(connections->FindByKey(f.pins->RowAt(1), f.pins->RowAt(2)).Index(), 1u);

    const auto c = connections->Rows();
    const struct {
        uint32_t row;
        std::initializer_list<uint32_t> flags;
        bool inGraph;
    } graph[] = {{0, {60}, true}, {1, {}, true}, {1, {60}, false}, {1, {60, 61}, false},
                 {3, {60}, false}, {3, {60, 61}, true}, {3, {61}, true}};
    // A set close flag takes the connection out unless its reopen flag is set too. Row 1 names no
    // reopen flag, so 61 does not bring it back, while row 3 returns with it.
    for (const auto& g : graph) EXPECT_EQ(ConnectionInRouteGraph(c[g.row], FlagsWith(g.flags)), g.inGraph) << g.row;
    // The text needs the show flag 51 set and the hide flag 50 unset; hiding wins when both are
    // set.
    EXPECT_TRUE(ConnectionOffersText(c[0], FlagsWith({51})));
    EXPECT_FALSE(ConnectionOffersText(c[0], FlagsWith({50, 51})));
    EXPECT_FALSE(ConnectionOffersText(c[0], FlagsWith({})));

    const auto p = f.pins->Rows();
    // The square about the middle (50, 20): the low edges in, the high edges out.
    const struct {
        // The square reaches 15 each way, so x runs from 35 up to but not including 65, and y from
        // 5 up to but not including 35.
        float x, y;
        bool near;
    } pointers[] = {{50, 20, true}, {35, 5, true}, {64.5f, 34.5f, true}, {65, 20, false},
                    {50, 35, false}, {34.9f, 20, false}, {50, 4.9f, false}};
    for (const auto& at : pointers) EXPECT_EQ(PointerNearConnection(p[0], p[1], at.x, at.y), at.near) << at.x << "," << at.y;

    const auto names = [](const std::vector<const MapPins_Row*>& route) {
        std::wstring out;
        for (const MapPins_Row* pin : route) out += pin->Id;
        return out;
    };
    // The shortcut from a to c is open, so the route skips b.
    EXPECT_EQ(names(FindPinRoute(*connections, 1, p[0], p[3], FlagsWith({}))), L"acd");
    // Flag 60 closes the shortcut and the only way into d, so no route is left and the result is
    // empty.
    EXPECT_EQ(names(FindPinRoute(*connections, 1, p[0], p[3], FlagsWith({60}))), L"");
    // Flag 61 reopens the shortcut and the connection from c to d, but not row 1, and the route is
    // the same as with no flags.
    EXPECT_EQ(names(FindPinRoute(*connections, 1, p[0], p[3], FlagsWith({60, 61}))), L"acd");
    // A route from a pin to itself holds just that pin.
    EXPECT_EQ(names(FindPinRoute(*connections, 1, p[0], p[0], FlagsWith({}))), L"a");
    // Row 4 does join these two pins, but the search covers act 1 and the goal is in act 2.
    EXPECT_EQ(names(FindPinRoute(*connections, 1, p[0], p[4], FlagsWith({}))), L"");
}

TEST(Quest, DuplicateIdsFindTheLaterAndTheFurtherIndexKeepsBoth)
{
    Tables tables;
    TableWriter w(20);
    // Acts 1 and 3 share an id with another row between them, so the result shows which of the two
    // the lookup keeps.
    for (int32_t act : {1, 2, 3}) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, act == 2 ? L"other" : L"same");
        w.I32(r, 4, act);
        w.String(r, 8, L"");
        w.String(r, 16, L"");
    }
    const auto quests = tables.Put<Quest_Row>(w);
    // The later row wins here, whereas quest states, rewards and connections with equal keys keep
    // the first.
    EXPECT_EQ(quests->FindById(L"same")->Act, 3);
    // The index itself drops neither row and returns them in table order.
    const auto all = quests->AllInIndex<0>(std::wstring_view(L"same"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->Act, 1);
    EXPECT_EQ(all[1]->Act, 3);
}

}  // namespace
}  // namespace Data
