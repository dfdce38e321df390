/*
 * Checks how stats get into a type, how they are layered on an object, and how hit rolls use them.
 * Text keys such as "stat_5" fill the type's base stats, server pairs lie over those on the client
 * component, and the roll functions read the result through a lookup. Hit rolls also share state
 * kept in the target's stats component: an accumulator and the time of the last roll. Tests place
 * that state with SetRollState and pass in their own times, so each outcome can be worked out by
 * hand. The stats table has to be registered before a type with stats is made.
 */
#include "WorldFixture.h"
#include "StatsTableFixture.h"
#include "objects/HitRolls.h"
#include "objects/Stats.h"
#include "support/MemoryStream.h"
#include "stats/HitChance.h"

#include <gtest/gtest.h>

using namespace TestObjects;

namespace {

class StatsBlocks : public ::testing::Test {
protected:
    // Returns the whole entry and not just its total, so a test can tell a replaced value from an
    // added one by the number of contributions.
    const Stats::StatValue& Value(Stats::StatId id) { return stats_.BaseStats().FindEntryInChain(id); }

    // The table before the type: the type's stat set takes it when it is made.
    bool registered_ = (RegisterStatsTable(), true);
    // Must stay above stats_, which is built from a reference to it; members are made in the order
    // they are declared.
    Game::ObjectType owner_{L"Metadata/Statted"};
    Game::StatsType stats_{owner_};
};

}  // namespace

TEST_F(StatsBlocks, LinesAddUpAndSetReplaces)
{
    EXPECT_TRUE(stats_.SetInt("stat_5", 2));
    EXPECT_TRUE(stats_.SetInt("stat_5", 3));
    EXPECT_EQ(Value(5).total, 5);
    EXPECT_EQ(Value(5).contributions.size(), 2u);
    // The prefix drops both earlier contributions, 2 and 3, and leaves a single one of 7. Without
    // it the total would be 12.
    EXPECT_TRUE(stats_.SetInt("set_stat_5", 7));
    EXPECT_EQ(Value(5).total, 7);
    ASSERT_EQ(Value(5).contributions.size(), 1u);
    EXPECT_EQ(Value(5).contributions[0].source, Stats::BaseStatSource);
    // Setting zero still leaves one contribution behind: the entry is kept with the value 0 and is
    // not removed.
    EXPECT_TRUE(stats_.SetInt("set_stat_5", 0));
    EXPECT_EQ(Value(5).total, 0);
    EXPECT_EQ(Value(5).contributions.size(), 1u);

    // Keys naming no stat are refused and change nothing.
    stats_.SetInt("stat_6", 4);
    // The prefix is matched by case, the name after it must exist, and a bare id is not a name.
    // Stat 6 is read after each key to show that its 4 was neither added to nor replaced.
    for (const char* key : {"Set_stat_6", "set_nosuch", "nosuch", "set_", "", "6"}) {
        EXPECT_FALSE(stats_.SetInt(key, 9)) << key;
        EXPECT_EQ(Value(6).total, 4) << key;
    }
    // The name is a registered one here, so it is the kind of value that is refused: stats take
    // integers only.
    EXPECT_FALSE(stats_.SetFloat("stat_6", 1.5f));
    EXPECT_FALSE(stats_.SetBool("stat_6", true));
    EXPECT_FALSE(stats_.SetString("stat_6", L"1"));
}

namespace {

class Rolls : public ::testing::Test, public WorldFixture {
protected:
    Rolls() { RegisterStatsTable(); }
    Game::GameObject& Target(const std::wstring& stats)
    {
        // The counter gives each target a type path of its own, so the stats of one case cannot
        // end up in the type of another.
        return Make(Type("Metadata/Target" + std::to_string(count_++), L"Stats { " + stats + L" }\r\n"));
    }
    static Stats::SortedStatList Attacker(std::vector<std::pair<Stats::StatId, int32_t>> pairs)
    {
        Stats::SortedStatList list;
        for (auto [id, value] : pairs) list.Set(id, value);
        return list;
    }
    int count_ = 0;
};

}  // namespace

TEST_F(Rolls, TheAccumulatorCarriesBetweenRollsAndReseedsAfterAPause)
{
    Game::GameObject& target = Target(L"");
    Game::StatsComponent& stats = *Game::GetStatsComponent(target);
    const auto attacker = Attacker({});  // no ratings at all: chance 0.95, 94 per roll
    const Game::HitRollInputs inputs{1, 77, 0, 0, false};
    stats.SetRollState(10, 1000);
    // 10 + 94 = 104 reaches 100, so this is a hit and 4 is carried over. The next roll makes 4 +
    // 94 = 98, a miss, and all 98 stay for the roll after it.
    EXPECT_TRUE(Game::RollHitChance(target, inputs, attacker, 1500));
    EXPECT_EQ(stats.RollAccumulator(), 4u);
    EXPECT_FALSE(Game::RollHitChance(target, inputs, attacker, 1600));
    EXPECT_EQ(stats.RollAccumulator(), 98u);
    // More than three seconds later the accumulator starts again from the ids.
    EXPECT_TRUE(stats.RollEntropy(0, 77, 4601) == false);
    // The time since the roll at 1600 is 3001, just over the limit. The chance of 0 adds nothing,
    // so the accumulator shows the bare seed value.
    const uint32_t seed = 77u + 436u * target.Id();
    EXPECT_EQ(stats.RollAccumulator(), Stats::PMStep(static_cast<int32_t>(seed)) % 100);
}

TEST_F(Rolls, PercentsOfTheAccuracyTest)
{
    struct Case {
        const wchar_t* target;
        std::vector<std::pair<Stats::StatId, int32_t>> attacker;
        Game::HitRollInputs inputs;
        uint32_t percent;
    };
    // The first input picks the hand: 1 reads the attacker's stat 295 and 0 reads 296. Stat 556
    // counts on the projectile path or when the attacker has stat 3 or 507; otherwise the result
    // stays 71, as if it were not there. The doubled miss works on the unrounded chance: with a
    // whole 71 the miss would be 29 and the result 42, not 43.
    const Case cases[] = {
        {L"stat_287 = 400", {{295, 100}}, {1, 1, 0, 0, false}, 71},
        {L"stat_287 = 400", {{296, 100}}, {0, 1, 0, 0, false}, 71},
        {L"stat_287 = 400", {{295, 100}}, {0, 1, 0, 0, false}, 5},  // the off hand's rating is 0
        // Projectile path: stat 556 of 50 makes the evasion 0.
        {L"stat_287 = 400 stat_556 = 50", {{295, 100}}, {1, 1, 0, 0, true}, 94},
        {L"stat_287 = 400 stat_556 = 50", {{295, 100}, {3, 9}}, {1, 1, 0, 0, false}, 94},
        {L"stat_287 = 400 stat_556 = 50", {{295, 100}, {507, 1}}, {1, 1, 0, 0, false}, 94},
        {L"stat_287 = 400 stat_556 = 50", {{295, 100}}, {1, 1, 0, 0, false}, 71},
        // A raised miss chance on the projectile path doubles the miss.
        {L"stat_287 = 400 stat_865 = 100", {{295, 100}}, {1, 1, 0, 0, true}, 43},
        {L"stat_287 = 400", {{295, 100}, {997, 1}}, {1, 1, 0, 0, false}, 17},
    };
    for (const Case& c : cases) {
        Game::GameObject& target = Target(c.target);
        EXPECT_EQ(Game::HitPercent(Game::GetStatsComponent(target)->Lookup(), c.inputs, Attacker(c.attacker)), c.percent)
            << Platform::Utf8FromWide(c.target);
    }
}

TEST_F(Rolls, SkippedAccuracyAndTheSecondTest)
{
    // The seed packs the sequence id over the two bytes; high sequence ids go negative.
    EXPECT_EQ(Game::HitRollSeed(0x8001, 2, 3), static_cast<int32_t>(0x80010203u));
    Game::GameObject& sure = Target(L"stat_706 = 100");
    Game::GameObject& never = Target(L"stat_712 = 1");
    const Game::HitRollInputs off{0, 0x8001, 2, 3, false};
    // Always hitting (the attacker's 702 for the off hand, or the target's 712) leaves
    // the accumulator alone and decides by the second test only.
    Game::GetStatsComponent(sure)->SetRollState(0, 100);
    // The attacker's 702 skips the accuracy test, yet the target's 706 of 100 makes the second
    // test fail, so the roll is a miss. The other target has nothing that fails the second test
    // and is hit. An ordinary roll without ratings would have added 94, so an accumulator still at
    // 0 shows that the first test was left out.
    EXPECT_FALSE(Game::RollHitChance(sure, off, Attacker({{702, 1}}), 200));
    EXPECT_EQ(Game::GetStatsComponent(sure)->RollAccumulator(), 0u);
    Game::GetStatsComponent(never)->SetRollState(0, 100);
    EXPECT_TRUE(Game::RollHitChance(never, off, Attacker({}), 200));
    EXPECT_EQ(Game::GetStatsComponent(never)->RollAccumulator(), 0u);

    // The same seed gives the same roll, so the test can work the roll out first and put the stat
    // on either side of it. The hit is avoided when the roll is below stat 861: a value equal to
    // the roll still lets it through, one more stops it. True means that the hit was not avoided.
    const int32_t seed = Game::HitRollSeed(0x8001, 2, 3);
    const int32_t roll = static_cast<int32_t>(Stats::PMStep(seed) % 100);
    Game::GameObject& avoider = Target(L"stat_861 = " + std::to_wstring(roll));
    Game::GameObject& better = Target(L"stat_861 = " + std::to_wstring(roll + 1));
    EXPECT_TRUE(Game::RollAvoidChance(avoider, 0x8001, 2, 3));
    EXPECT_FALSE(Game::RollAvoidChance(better, 0x8001, 2, 3));
    EXPECT_TRUE(Game::RollAvoidChance(Target(L""), 0x8001, 2, 3));
}

namespace {

class ClientStatsComponents : public ::testing::Test, public WorldFixture {
protected:
    ClientStatsComponents()
    {
        RegisterStatsTable();
        // Goes in before a test makes its type, so that the "Stats" block gives a ClientStats,
        // which the test casts to.
        ot_.Emplace<Game::SimpleComponentFactory<Game::ClientStatsType>>();
    }
    static std::vector<uint8_t> Pairs(uint16_t count, std::vector<std::pair<uint16_t, int32_t>> pairs)
    {
        const auto outStream = TestSupport::WriteStream();
        Network::SocketStream& out = *outStream;
        // The count is written as given and not taken from the pairs. Each pair then takes six
        // bytes, two for the id and four for the value.
        out.WriteU16(count);
        for (auto [id, value] : pairs) {
            out.WriteU16(id);
            out.WriteI32(value);
        }
        return TestSupport::Written(out);
    }
};

class HeardChanges : public Stats::StatChangeListener {
public:
    // Keeps every call in order, repeats included, so that a listener added twice shows up as
    // doubled ids.
    void StatChanged(const Stats::StatLookup&, Stats::StatId statId) override { stats.push_back(statId); }
    std::vector<Stats::StatId> stats;
};

}  // namespace

TEST_F(ClientStatsComponents, ServerValuesLayerOverTheTypesBaseStats)
{
    Game::GameObject& object = Make(Type("Metadata/Served", L"Stats { stat_10 = 10 stat_11 = 4 }\r\n"));
    auto* stats = dynamic_cast<Game::ClientStats*>(Game::GetStatsComponent(object));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->GetStat(10), 10);
    HeardChanges heard;
    stats->AddListener(&heard);
    stats->AddListener(&heard);

    std::vector<uint8_t> bytes = Pairs(2, {{10, 0}, {12, 7}});
    const auto fullStream = TestSupport::StreamOf(bytes);
    Network::SocketStream& full = *fullStream;
    stats->ReadFull(full);
    EXPECT_EQ(stats->GetStat(10), 0);  // sent as 0 over a base of 10
    EXPECT_EQ(stats->GetStat(12), 7);
    EXPECT_EQ(stats->GetStat(11), 4);  // never sent: the base value
    EXPECT_EQ(heard.stats, (std::vector<Stats::StatId>{10, 10, 12, 12}));

    // One removal takes away one of the two registrations, which is why stat 12 is heard once, not
    // twice, further down.
    stats->RemoveListener(&heard);
    heard.stats.clear();
    const std::vector<uint8_t> none = Pairs(0, {});
    const auto emptyStream = TestSupport::StreamOf(none);
    Network::SocketStream& empty = *emptyStream;
    stats->ReadDelta(empty);
    EXPECT_TRUE(heard.stats.empty());
    // The same value again still tells; a cut pair ends the read with what came before.
    bytes = Pairs(2, {{12, 7}, {13, 1}});
    // Of the 14 bytes 12 are left, so the second pair has its id but only half of its value. Stat
    // 12 is applied and stat 13 stays at 0.
    bytes.resize(bytes.size() - 2);
    const auto cutStream = TestSupport::StreamOf(bytes);
    Network::SocketStream& cut = *cutStream;
    stats->ReadDelta(cut);
    EXPECT_EQ(heard.stats, (std::vector<Stats::StatId>{12}));
    EXPECT_EQ(stats->GetStat(13), 0);
    EXPECT_EQ(stats->GetStat(12), 7);  // a later full state that leaves it out keeps it
}

TEST_F(Rolls, AccumulatedHitsFollowTheChanceAndThePauseRule)
{
    Game::GameObject& object = Target(L"");
    Game::StatsComponent& stats = *Game::GetStatsComponent(object);
    // Rolls 100 ms apart: the running sum passes a multiple of 100 as often as the chance says.
    struct Case {
        uint32_t chance;
        uint32_t start;
        int hitsInTen;
    };
    // The hits are the whole hundreds in start plus ten times the chance: 60 + 250 = 310 gives 3,
    // while 0 + 250 gives 2. A chance of 130 still gives 10, as one roll can hit only once.
    for (const Case c : {Case{70, 0, 7}, Case{70, 99, 7}, Case{0, 50, 0}, Case{100, 0, 10}, Case{130, 0, 10},
                         Case{25, 0, 2}, Case{25, 60, 3}}) {
        stats.SetRollState(c.start, 5000);
        int hits = 0, missRun = 0, longestMissRun = 0;
        for (uint32_t i = 1; i <= 10; ++i) {
            const bool hit = stats.RollEntropy(c.chance, 1, 5000 + 100 * i);
            hits += hit ? 1 : 0;
            missRun = hit ? 0 : missRun + 1;
            // Misses before the first hit are left out, because their number depends on the start
            // value.
            if (hits > 0) longestMissRun = std::max(longestMissRun, missRun);
        }
        EXPECT_EQ(hits, c.hitsInTen) << c.chance << " from " << c.start;
        // A miss at 70 leaves at least 70 in the accumulator, so the next roll reaches 140 or more
        // and must hit.
        if (c.chance == 70) EXPECT_LE(longestMissRun, 1) << "from " << c.start;
    }

    // 3000 ms after the last roll the accumulator carries on; 3001 ms after it is seeded anew.
    struct Pause {
        uint32_t gap;
        bool reseeds;
    };
    for (const Pause p : {Pause{3000, false}, Pause{3001, true}, Pause{2999, false}}) {
        stats.SetRollState(42, 0xFFFFF000u);  // the tick count wraps in between
        const uint32_t now = 0xFFFFF000u + p.gap;
        // With a chance of 0 the accumulator can change only by being seeded anew, so 42
        // afterwards means that it carried on.
        stats.RollEntropy(0, 9, now);
        const uint32_t seeded = Stats::PMStep(static_cast<int32_t>(9u + 436u * object.Id())) % 100;
        // If the seeded value happened to be 42 as well, the two outcomes could not be told apart.
        ASSERT_NE(seeded, 42u);
        EXPECT_EQ(stats.RollAccumulator(), p.reseeds ? seeded : 42u) << p.gap;
    }
}

TEST_F(Rolls, EqualSeedsAndOwnersStartAlikeAndChanceZeroAndHundredAreFixed)
{
    Game::GameObject& a = Target(L"");
    Game::StatsComponent& first = *Game::GetStatsComponent(a);
    for (const uint16_t seed : {uint16_t{0}, uint16_t{1}, uint16_t{0xFFFF}}) {
        // A last roll at 0 and a roll at 10000 are more than 3000 ms apart, which forces a new
        // seed. Doing it again at 20000 gives the same value, so the time itself has no part in
        // it.
        first.SetRollState(0, 0);
        first.RollEntropy(0, seed, 10000);
        // The seed is widened without a sign: 0xFFFF counts as 65535 and not as -1.
        const uint32_t expected = Stats::PMStep(static_cast<int32_t>(uint32_t{seed} + 436u * a.Id())) % 100;
        EXPECT_EQ(first.RollAccumulator(), expected) << seed;
        first.SetRollState(0, 0);
        first.RollEntropy(0, seed, 20000);
        EXPECT_EQ(first.RollAccumulator(), expected) << seed;
    }
    // Chance 0 never hits, 100 always, whatever the start.
    for (uint32_t start = 0; start < 100; start += 33) {
        first.SetRollState(start, 1);
        // The rolls are 1 ms apart and begin 1 ms after the stored time, so no pause seeds the
        // accumulator anew and the chosen start holds for all twenty.
        for (uint32_t i = 0; i < 20; ++i) EXPECT_FALSE(first.RollEntropy(0, 3, 2 + i)) << start;
        first.SetRollState(start, 1);
        for (uint32_t i = 0; i < 20; ++i) EXPECT_TRUE(first.RollEntropy(100, 3, 2 + i)) << start;
    }
}

TEST_F(StatsBlocks, UnregisterTakesTheFirstOccurrenceAndKeepsTheOrder)
{
    struct Case {
        std::vector<uint32_t> added;
        uint32_t removed;
        std::vector<uint32_t> left;
    };
    const Case cases[] = {
        {{1, 2, 3, 2}, 2, {1, 3, 2}},
        {{5}, 5, {}},
        {{7, 8, 9}, 9, {7, 8}},
        {{7, 8, 9}, 4, {7, 8, 9}},
        {{}, 4, {}},
    };
    for (const Case& c : cases) {
        // A new type for each case, as the registered values would otherwise pile up. Removing a
        // value that is not in the list leaves the list as it was.
        Game::StatsType type{owner_};
        for (const uint32_t v : c.added) type.Register(v);
        type.Unregister(c.removed);
        EXPECT_EQ(type.Registered(), c.left) << c.removed;
    }
}
