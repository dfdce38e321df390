/*
 * Builds the bytes a server would send, reads them into real objects, and compares the resulting
 * pools, buff states, listener calls and script marks with worked numbers. WriteBuff and
 * WritePools fix the byte order of the two records; Spawn wraps them into a full state and Delta
 * into a change message, and both check that the reader used up the stream. Buff definitions are
 * named by their row number in Definitions, so the tables have to be registered before the first
 * buff is read. Buffs made by Spawn get the ids 100, 101 and so on, which later deltas and lookups
 * rely on.
 */
#include "data/TableWriter.h"
#include "support/MemoryStream.h"
#include "objects/Life.h"
#include "objects/Stats.h"
#include "ScriptFixture.h"
#include "StatsTableFixture.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

using namespace TestObjects;
using Strings = std::vector<std::string>;

namespace {

// Buff definitions: Id, stat rows (stat id = row + 1), StackingKind, ReplaceGroup.
struct Definition {
    const wchar_t* id;
    // The number of rows here also fixes how many values a buff record carries, because the stream
    // holds no count of its own.
    std::vector<uint32_t> statRows;
    // As the tests below show, 3 keeps the largest value active and suppresses the rest, 5 lets
    // one buff run while the other waits, and 0 leaves a buff on its own.
    uint32_t stacking;
    uint32_t group;
};
// The position in this array is the row number that the tests write into their buff records, so
// new entries belong at the end.
const Definition Definitions[] = {
    {L"longest", {9}, 3, 2},      // 0
    {L"summed", {10}, 5, 2},      // 1
    {L"plain", {}, 0, 2},         // 2
    {L"degen", {359}, 0, 2},      // 3: stat 360
    {L"groupA", {11}, 3, 7},      // 4
    {L"groupB", {11}, 3, 7},      // 5
    {L"flask_effect_life", {}, 0, 2},
};

// The buff table (and the rows it refers to) in the default manager while the handles
// are held; the stat table stays for the whole run.
std::vector<Resource::ResourceHandle> RegisterTables()
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    RegisterStatsTable();
    // The caller has to keep these handles for as long as buffs are read; dropping them lets the
    // manager release the tables.
    std::vector<Resource::ResourceHandle> held;
    // The buff table refers to these rows too.
    Data::TableWriter misc(8);
    // This table has no rows. It only has to exist so that the buff table's references to it can
    // be resolved.
    held.push_back(Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, misc.Bytes()));
    Data::TableWriter buffs(75);
    // Rows are added in array order, which makes the row number equal to the index in Definitions.
    for (const Definition& d : Definitions) {
        const uint32_t row = buffs.AddRow();
        buffs.String(row, 0, d.id);
        // BuffSourceName is expected to return this text, so it differs from the id to show which
        // of the two columns was read.
        buffs.String(row, 10, std::wstring(L"Name of ") + d.id);
        buffs.RefList(row, 18, d.statRows);
        buffs.U32(row, 31, d.stacking);
        // These three references point at no row, which keeps the definitions independent of
        // further table contents.
        buffs.Ref(row, 37, Data::NoRowIndex);
        buffs.Ref(row, 45, Data::NoRowIndex);
        buffs.Ref(row, 54, Data::NoRowIndex);
        buffs.U32(row, 71, d.group);
    }
    held.push_back(Data::GetTableFromBytes<Data::BuffDefinitions_Row>(manager, buffs.Bytes()));
    return held;
}

// One buff as a test describes it. The values must match the definition's statRows in number:
// definition 0 takes one value, definition 2 takes none.
struct BuffRecord {
    uint32_t definition;
    float timeLeft;
    uint32_t owner;
    std::vector<int32_t> values;
    uint8_t flag = 0;
};

// Writes the record in the order ReadBuff takes it. The fixed part is 21 bytes: four 4-byte
// fields, a 2-byte one, the flag byte and another 2-byte one. Each value adds 4 bytes.
void WriteBuff(Network::SocketStream& out, const BuffRecord& b)
{
    out.WriteU32(b.definition);
    out.WriteF32(b.timeLeft);
    // The constants 0x22, 3 and 4 differ from one another so that BuffRecords can tell whether two
    // fields were swapped.
    out.WriteU32(0x22);
    out.WriteU32(b.owner);
    out.WriteU16(3);
    out.WriteU8(b.flag);
    out.WriteU16(4);
    // No count precedes the values. The reader has to take it from the definition, so a wrong
    // number here shifts everything that follows in the stream.
    for (int32_t v : b.values) out.WriteI32(v);
}

// Current amounts of the three pools. The defaults leave life unreserved, so most tests give just
// the first three numbers.
struct Pools {
    int32_t life, mana, shield;
    int32_t lifeFlat = 0;
    uint8_t lifePercent = 0;
};

// Each pool is its current amount, a flat reservation and a percentage reservation, 9 bytes
// together. Three pools, a float and the flags byte make 32 bytes. Maximums are not sent; they
// come from the object's stats.
void WritePools(Network::SocketStream& out, const Pools& p, uint8_t flags = 1)
{
    out.WriteI32(p.life);
    out.WriteI32(p.lifeFlat);
    out.WriteU8(p.lifePercent);
    out.WriteI32(p.mana);
    out.WriteI32(0);
    out.WriteU8(0);
    out.WriteI32(p.shield);
    out.WriteI32(0);
    out.WriteU8(0);
    out.WriteF32(0.0f);
    out.WriteU8(flags);
}

// Turns callbacks into strings, so that a test can compare both the calls and their order in one
// expectation. Pool changes are only counted, since they come with ordinary ticks and would
// clutter the list. A test removes its recorder before leaving, because the recorder is a local
// variable and the object may outlive it.
class LifeRecorder : public Game::LifeListener {
public:
    void OnDeath(Game::Life&, uint32_t killer) override { calls.push_back("death " + std::to_string(killer)); }
    void OnRevive(Game::Life&) override { calls.push_back("revive"); }
    void OnPoolsChanged(Game::Life&) override { ++poolChanges; }
    void OnBuffAdded(Game::Life&, const Game::BuffEntry& e) override { calls.push_back("added " + Text(e)); }
    void OnBuffRemoved(Game::Life&, const Game::BuffEntry& e) override { calls.push_back("removed " + Text(e)); }
    void OnBuffReplaced(Game::Life&, const Game::BuffEntry& e) override { calls.push_back("replaced " + Text(e)); }

    Strings calls;
    int poolChanges = 0;

private:
    // Gives "id/state", with the state as it is during the callback: "1/0" is buff 1 active, "1/1"
    // the same buff after a stronger one suppressed it.
    static std::string Text(const Game::BuffEntry& e)
    {
        return std::to_string(e.id) + "/" + std::to_string(int(e.state));
    }
};

class Lives : public ::testing::Test, public WorldFixture, public ScriptFixture {
protected:
    // The suite's tables go when it ends, so that other suites can put theirs.
    static void SetUpTestSuite() { tables_ = RegisterTables(); }
    static void TearDownTestSuite()
    {
        // The handles have to go before the collection, or the tables would still be in use and
        // stay behind.
        tables_.clear();
        Resource::CollectGarbage(0);
    }
    // Static, so the tables are built once for the suite and not for each test.
    static inline std::vector<Resource::ResourceHandle> tables_;

    Lives()
    {
        // Stats 248 and 249 give the maximums the tests calculate with: 1000 life and 500 mana.
        // The three scripts leave different marks, so a test can tell a death from an object that
        // arrives already dead.
        type_ = Type("Metadata/Hurtable", L"Stats { stat_248 = 1000 stat_249 = 500 stat_250 = 200 }\r\n"
                                          L"Life { on_death = \"Mark(death);\" on_spawned_dead = \"Mark(spawned);\" "
                                          L"on_revive = \"Mark(revive);\" }");
    }

    // An object from the server with the given buffs and pools.
    Game::GameObject& Spawn(uint32_t id, const std::vector<BuffRecord>& buffs, const Pools& pools)
    {
        // The order of the writes is the order in which creation reads them: the object's header,
        // then Positioned, then the buffs and pools of Life. A component added to the type that
        // reads from the stream needs its bytes here too.
        auto out = TestSupport::WriteStream();
        out->WriteU32(id);
        out->WriteU8(0);
        out->WriteI32(10);  // Positioned: x, y, rotation, flags, scale
        out->WriteI32(10);
        out->WriteF32(0.0f);
        out->WriteU32LittleEndian(0);
        out->WriteF32(1.0f);
        out->WriteU32(static_cast<uint32_t>(buffs.size()));
        for (uint32_t i = 0; i < buffs.size(); ++i) {
            // Ids start at 100, which keeps them apart from the small ids that tests choose for
            // buffs added by a delta.
            out->WriteU32(100 + i);
            WriteBuff(*out, buffs[i]);
        }
        WritePools(*out, pools);
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        Game::GameObject& object = Game::GameObject::CreateFromStream(world_, type_, *in);
        // Bytes left over mean that the writer and the reader disagree about the layout, even if
        // the values read so far look right.
        EXPECT_EQ(in->Remaining(), 0u);
        return object;
    }
    static Game::Life& LifeOf(Game::GameObject& object) { return *Game::GetLifeComponent(object); }
    static void SetStat(Game::GameObject& object, uint32_t id, int32_t value)
    {
        // Sets the base value on the live object, so a test can change a stat after the spawn
        // without defining another type.
        SetBaseStat(*Game::GetStatsComponent(object), static_cast<Stats::StatId>(id), value);
    }
    // Sends one change message: buffs added or refreshed by id, ids to remove, then the pools in
    // full. Buffs that are not mentioned stay as they are, but the pools are overwritten, so a
    // test has to repeat the amounts it wants to keep.
    void Delta(Game::Life& life, const std::vector<std::pair<uint32_t, BuffRecord>>& changed,
               const std::vector<uint32_t>& removed, const Pools& pools)
    {
        auto out = TestSupport::WriteStream();
        out->WriteU32(static_cast<uint32_t>(changed.size()));
        for (const auto& [id, buff] : changed) {
            out->WriteU32(id);
            WriteBuff(*out, buff);
        }
        out->WriteU32(static_cast<uint32_t>(removed.size()));
        for (uint32_t id : removed) out->WriteU32(id);
        WritePools(*out, pools);
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        life.ReadDelta(*in);
        EXPECT_EQ(in->Remaining(), 0u);
    }

    Game::GameObjectTypeHandle type_;
};

}  // namespace

TEST_F(Lives, ReservationLimitsRegeneration)
{
    // Half of the 1000 maximum and another flat 100 are reserved, which leaves 1000 - 500 - 100 =
    // 400 for use.
    Game::GameObject& object = Spawn(1, {}, {390, 100, 50, 100, 50});
    Game::Life& life = LifeOf(object);
    EXPECT_EQ(life.LifeOf().Maximum(), 1000);
    EXPECT_EQ(life.LifeOf().Unreserved(), 400);
    SetStat(object, Game::LifeStats::LifeRegeneration, 600);  // 10 per second
    life.Tick(0.5f);
    EXPECT_EQ(life.LifeOf().Current(), 395);
    // Two seconds would add 20 and reach 415, so regeneration stops at the unreserved 400 and
    // drops the fraction instead of saving it up.
    life.Tick(2.0f);
    EXPECT_EQ(life.LifeOf().Current(), 400);
    EXPECT_EQ(life.LifeOf().Fraction(), 0.0f);
    // The percentage is taken from the full maximum, 400 of 1000, so a pool filled to its
    // reservation does not show 100.
    EXPECT_EQ(life.LifeOf().GetPercent(), 40);
    EXPECT_TRUE(life.LifeOf().IsUsable());
}

TEST_F(Lives, FractionsAccumulateAcrossTicks)
{
    Game::GameObject& object = Spawn(1, {}, {100, 100, 50});
    Game::Life& life = LifeOf(object);
    SetStat(object, Game::LifeStats::ManaRegeneration, 30);  // one every two seconds
    LifeRecorder recorder;
    life.AddListener(&recorder);
    // The stat counts per minute: 30 gives 0.5 per second, so each half-second tick adds 0.25 and
    // three of them make 0.75.
    for (int i = 0; i < 3; ++i) life.Tick(0.5f);
    EXPECT_EQ(life.Mana().Current(), 100);
    EXPECT_FLOAT_EQ(life.Mana().Fraction(), 0.75f);
    life.Tick(0.5f);
    EXPECT_EQ(life.Mana().Current(), 101);
    // Four ticks give four notifications although the whole number moved only once. Listeners must
    // not take a call as a sign that Current() changed.
    EXPECT_EQ(recorder.poolChanges, 4);
    life.RemoveListener(&recorder);
}

// Damage is passed as a negative amount. The last three cases all deal 500 to a pool of 100 and
// differ only in whether something prevents the death.
TEST_F(Lives, DamageArithmetic)
{
    struct Case {
        const char* name;
        int32_t cannotDie;
        bool nonLethal;
        float damage;
        int32_t life;
        bool dies;
    };
    const Case cases[] = {
        {"plain", 0, false, -30.5f, 70, false},  // and a fraction of -0.5
        {"lethal", 0, false, -500.0f, 0, true},
        {"stat 406 keeps one", 1, false, -500.0f, 1, false},
        {"non-lethal keeps one", 0, true, -500.0f, 1, false},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one list of marks, so what an earlier death left behind has to be
        // cleared first.
        Marks().clear();
        Game::GameObject& object = Spawn(id++, {}, {100, 10, 0});
        Game::Life& life = LifeOf(object);
        SetStat(object, Game::LifeStats::CannotDie, c.cannotDie);
        LifeRecorder recorder;
        life.AddListener(&recorder);
        const float overflow = life.LifeOf().ApplyDamage(c.damage, c.nonLethal);
        EXPECT_EQ(life.LifeOf().Current(), c.life);
        // The killer is 0 because the object carries no buff that could name one.
        EXPECT_EQ(recorder.calls, c.dies ? Strings{"death 0"} : Strings{});
        EXPECT_EQ(Marks(), c.dies ? Strings{"death@" + std::to_string(object.Id())} : Strings{});
        // Damage beyond the pool is returned only on death: 100 - 500 leaves -400. When one life
        // is kept, the excess is swallowed and 0 comes back.
        EXPECT_FLOAT_EQ(overflow, c.dies ? -400.0f : 0.0f);
        life.RemoveListener(&recorder);
    }
}

TEST_F(Lives, EnergyShieldTakesDamageFirstAndPassesTheRestOn)
{
    Game::GameObject& object = Spawn(1, {}, {100, 10, 50});
    Game::Life& life = LifeOf(object);
    // The shield holds 50 of the 80, and the remaining 30 bring life from 100 to 70.
    life.EnergyShield().ApplyDamage(-80.0f, false);
    EXPECT_EQ(life.EnergyShield().Current(), 0);
    EXPECT_EQ(life.LifeOf().Current(), 70);
    life.LifeOf().Change(-20, 0);
    EXPECT_EQ(life.LifeOf().Current(), 50);
    EXPECT_FLOAT_EQ(life.EnergyShield().RechargeDelay(), 6.0f);
    life.Mana().Change(1000, 0);
    EXPECT_EQ(life.Mana().Current(), 500);  // clamped to the unreserved maximum
}

TEST_F(Lives, DeltaKillsWithTheDegenerationBuffsOwnerAndRevives)
{
    // The killer is a real object in the world, so that the id 77 in the buff can be resolved when
    // the death script runs.
    Game::GameObject& killer = Spawn(77, {}, {100, 10, 0});
    // Definition 3 carries the degeneration stat. The delta itself names no killer; it is taken
    // from the owner of this buff.
    Game::GameObject& object = Spawn(1, {{3, 5.0f, 77, {12}}}, {10, 10, 0});
    Game::Life& life = LifeOf(object);
    LifeRecorder recorder;
    life.AddListener(&recorder);
    Marks().clear();
    Delta(life, {}, {}, {0, 10, 0});
    EXPECT_EQ(recorder.calls, Strings{"death 77"});
    // The script ran with the killer as triggerer; "Mark" without a target runs on the object.
    EXPECT_EQ(Marks(), Strings{"death@1"});
    EXPECT_FALSE(life.IsAlive());
    life.Tick(1.0f);  // dead: no regeneration, but buffs keep ageing
    EXPECT_FLOAT_EQ(life.Buffs()[0].buff->timeLeft, 4.0f);
    // Life above zero in a later delta is what revives the object; the message has no separate
    // sign for it.
    Delta(life, {}, {}, {50, 10, 0});
    EXPECT_EQ(recorder.calls, (Strings{"death 77", "revive"}));
    EXPECT_EQ(Marks(), (Strings{"death@1", "revive@1"}));
    life.RemoveListener(&recorder);
    (void)killer;
}

TEST_F(Lives, FullStateWithoutLifeIsSpawnedDead)
{
    Marks().clear();
    // A full state with zero life runs on_spawned_dead and not on_death, so an object that comes
    // into view as a corpse does not seem to die again.
    Game::GameObject& object = Spawn(5, {}, {0, 10, 0});
    EXPECT_EQ(Marks(), Strings{"spawned@5"});
    EXPECT_FALSE(LifeOf(object).IsAlive());
    EXPECT_TRUE(LifeOf(object).CorpseUsable());
}

TEST_F(Lives, LongestStackingKeepsTheLargestActive)
{
    Game::GameObject& object = Spawn(1, {}, {100, 10, 0});
    Game::Life& life = LifeOf(object);
    LifeRecorder recorder;
    life.AddListener(&recorder);
    // Buff 1 has the longer time and the smaller value, buff 2 the reverse. This separates the two
    // rules: the value decides which one is active, and the time only affects what is shown.
    Delta(life, {{1, {0, 10.0f, 9, {5}}}}, {}, {100, 10, 0});
    Delta(life, {{2, {0, 3.0f, 9, {8}}}}, {}, {100, 10, 0});
    // The old buff is reported as suppressed before the new one is reported as added, so a
    // listener does not see two active buffs of one group.
    EXPECT_EQ(recorder.calls, (Strings{"added 1/0", "replaced 1/1", "added 2/0"}));
    life.Tick(1.0f);
    EXPECT_FLOAT_EQ(life.Buffs()[0].buff->timeLeft, 9.0f);  // suppressed and still ageing
    // The active buff itself has 2 seconds left. The combined value is the longest time in its
    // group, here the 9 seconds of the suppressed one.
    EXPECT_FLOAT_EQ(life.CombinedBuffValue(life.Buffs()[1]), 9.0f);
    Delta(life, {}, {2}, {100, 10, 0});
    EXPECT_EQ(recorder.calls.back(), "replaced 1/0");
    // The removal is reported first, and only then does buff 1 return to the active state.
    EXPECT_EQ(recorder.calls[recorder.calls.size() - 2], "removed 2/0");
    // A weaker newcomer is suppressed at once; a group other than 2 stacks across rows.
    Delta(life, {{3, {4, 1.0f, 9, {7}}}, {4, {5, 1.0f, 9, {6}}}}, {}, {100, 10, 0});
    EXPECT_EQ(life.Buffs()[1].state, Game::BuffEntry::Active);
    EXPECT_EQ(life.Buffs()[2].state, Game::BuffEntry::SuppressedLongest);
    life.RemoveListener(&recorder);
}

TEST_F(Lives, SummedStackingSuppressedBuffsDoNotAgeAndShowTheSum)
{
    // Two buffs of the summed kind and a plain one. Only the first summed buff runs; the second
    // keeps its 6 seconds until its turn.
    Game::GameObject& object = Spawn(1, {{1, 4.0f, 9, {5}}, {1, 6.0f, 9, {3}}, {2, 2.0f, 9, {}}}, {100, 10, 0});
    Game::Life& life = LifeOf(object);
    ASSERT_EQ(life.Buffs().size(), 3u);
    EXPECT_EQ(life.Buffs()[1].state, Game::BuffEntry::SuppressedSum);
    life.Tick(1.0f);
    EXPECT_FLOAT_EQ(life.Buffs()[0].buff->timeLeft, 3.0f);
    EXPECT_FLOAT_EQ(life.Buffs()[1].buff->timeLeft, 6.0f);
    EXPECT_FLOAT_EQ(life.Buffs()[2].buff->timeLeft, 1.0f);
    // The sum is 3 + 6 = 9 seconds. The plain buff is not part of it and shows its own 1 second.
    EXPECT_FLOAT_EQ(life.CombinedBuffValue(life.Buffs()[0]), 9.0f);
    EXPECT_FLOAT_EQ(life.CombinedBuffValue(life.Buffs()[2]), 1.0f);
}

TEST_F(Lives, RefreshedBuffKeepsItsEntryQuietly)
{
    Game::GameObject& object = Spawn(1, {{2, 4.0f, 9, {}}}, {100, 10, 0});
    Game::Life& life = LifeOf(object);
    // The address is kept to show that a refresh changes the existing Buff. A replacement would
    // leave pointers and listeners on the old one behind.
    const Game::Buff* before = life.Buffs()[0].buff.get();
    LifeRecorder recorder;
    life.AddListener(&recorder);
    // Id 100 is the buff from the spawn. Id 555 is unknown, and removing it has to pass without a
    // call.
    Delta(life, {{100, {2, 9.0f, 33, {}}}}, {555}, {100, 10, 0});
    EXPECT_TRUE(recorder.calls.empty());
    ASSERT_EQ(life.Buffs().size(), 1u);
    EXPECT_EQ(life.Buffs()[0].buff.get(), before);
    EXPECT_FLOAT_EQ(before->timeLeft, 9.0f);
    EXPECT_EQ(before->ownerId, 33u);
    life.RemoveListener(&recorder);
}

// A delta takes effect as a whole or not at all. The three messages go to the same object in turn,
// so anything one of them applied would also show up in the checks of the next.
TEST_F(Lives, ShortOrBadDeltaAppliesNothing)
{
    Game::GameObject& object = Spawn(1, {}, {100, 10, 0});
    Game::Life& life = LifeOf(object);
    // A definition index past the table, and a cut inside the removed ids.
    auto badDefinition = TestSupport::WriteStream();
    badDefinition->WriteU32(1);
    badDefinition->WriteU32(7);
    WriteBuff(*badDefinition, {9999, 1.0f, 0, {}});
    badDefinition->WriteU32(0);
    // Zero life would kill the object if the pools were applied in spite of the bad buff.
    WritePools(*badDefinition, {0, 0, 0});
    auto cut = TestSupport::WriteStream();
    cut->WriteU32(1);
    cut->WriteU32(7);
    WriteBuff(*cut, {2, 1.0f, 0, {}});
    cut->WriteU32(1);
    // One removed id is announced, but only two of its four bytes follow. The buff before it is
    // complete and still must not be added.
    cut->WriteU16(0);
    // A count far beyond the bytes present is refused before any reading.
    auto huge = TestSupport::WriteStream();
    // Reserving room for this count before comparing it with the stream would ask for billions of
    // entries.
    huge->WriteU32(0xffffffff);
    for (const auto* message : {&badDefinition, &cut, &huge}) {
        auto in = TestSupport::StreamOf(TestSupport::Written(**message));
        life.ReadDelta(*in);
        EXPECT_TRUE(life.Buffs().empty());
        EXPECT_EQ(life.LifeOf().Current(), 100);
    }
}

TEST_F(Lives, StatSourcesNameTheObjectsBuffs)
{
    // The buffs get the ids 100 and 101, so 102 is the first id that finds nothing.
    Game::GameObject& object = Spawn(1, {{2, 4.0f, 9, {}}, {4, 4.0f, 9, {1}}}, {100, 10, 0});
    EXPECT_EQ(Game::BuffSourceName(LifeOf(object), 101), L"Name of groupA");
    EXPECT_EQ(Game::BuffSourceName(LifeOf(object), 102), std::nullopt);
}

TEST_F(Lives, BuffRecords)
{
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    auto plain = TestSupport::WriteStream();
    WriteBuff(*plain, {2, 1.5f, 9, {}});
    EXPECT_EQ(TestSupport::Written(*plain).size(), 21u);
    auto in = TestSupport::StreamOf(TestSupport::Written(*plain));
    const auto buff = Game::ReadBuff(*in, *table);
    ASSERT_TRUE(buff);
    EXPECT_EQ(buff->flag, 0);
    EXPECT_FLOAT_EQ(buff->timeLeft, 1.5f);
    EXPECT_EQ(buff->ownerId, 9u);
    EXPECT_EQ(buff->value2, 0x22u);
    EXPECT_EQ(buff->value3, 3);
    EXPECT_EQ(buff->value4, 4);
    // This field and the two below are not in the stream; a buff read from it starts without a
    // source object or a reservation.
    EXPECT_EQ(buff->value5, 0);
    EXPECT_EQ(buff->sourceObject, nullptr);
    EXPECT_EQ(buff->reservation.pool, nullptr);

    auto flagged = TestSupport::WriteStream();
    // Definition 0 has one stat row, so exactly one value is read. A negative value shows that it
    // stays signed.
    WriteBuff(*flagged, {0, 1.0f, 9, {-5}, 6});
    auto flaggedIn = TestSupport::StreamOf(TestSupport::Written(*flagged));
    const auto withValue = Game::ReadBuff(*flaggedIn, *table);
    ASSERT_TRUE(withValue);
    EXPECT_EQ(withValue->flag, 6);
    EXPECT_EQ(withValue->values, std::vector<int32_t>{-5});

    std::vector<uint8_t> cut = TestSupport::Written(*flagged);
    // Without its last byte the final value is incomplete, and the whole buff is refused.
    cut.pop_back();
    auto cutIn = TestSupport::StreamOf(cut);
    EXPECT_FALSE(Game::ReadBuff(*cutIn, *table));
    auto outOfRange = TestSupport::WriteStream();
    // The number of definitions is the first index past the table, the closest one that must fail.
    WriteBuff(*outOfRange, {static_cast<uint32_t>(std::size(Definitions)), 1.0f, 9, {}});
    auto rangeIn = TestSupport::StreamOf(TestSupport::Written(*outOfRange));
    EXPECT_FALSE(Game::ReadBuff(*rangeIn, *table));
}

TEST_F(Lives, LocalBuffsGiveTheirReservationBackAndTellTheirListeners)
{
    // Life starts with 50 flat and 10 percent reserved.
    Game::GameObject& object = Spawn(1, {}, {100, 10, 0, 50, 10});
    Game::LifePool& pool = LifeOf(object).LifeOf();
    struct Watcher : Game::BuffListener {
        void OnBuffDestroyed(const Game::Buff& buff) override { heard.push_back(&buff); }
        std::vector<const Game::Buff*> heard;
    } watcher;
    const auto table = Data::GetBuffDefinitionsTable(Resource::GetDefaultResourceManager());
    // Builds a buff on this side instead of reading one. Creating it does not add to the pool's
    // reservation; only its destruction subtracts, so the pool must outlive the buff.
    const auto make = [&](int32_t flat, int32_t percent) {
        return std::make_unique<Game::Buff>(table->RowAt(2), 1.0f, 0u, uint16_t{1}, uint16_t{2}, uint16_t{3}, &object,
                                            Game::BuffReservation{&pool, flat, percent}, std::vector<int32_t>{});
    };
    auto buff = make(20, 5);
    EXPECT_EQ(buff->flag, 1);  // it has a source object
    EXPECT_EQ(buff->value5, 3);
    buff->AddListener(&watcher);
    const Game::Buff* address = buff.get();
    buff.reset();
    // The buff is gone by now, so its address may be compared but not followed.
    EXPECT_EQ(watcher.heard, std::vector<const Game::Buff*>{address});
    // 50 - 20 leaves 30 flat, and 10 - 5 leaves 5 percent.
    EXPECT_EQ(pool.ReservedFlat(), 30);
    EXPECT_EQ(pool.ReservedPercent(), 5);
    // More than the pool still holds on either side: nothing is given back.
    make(40, 0).reset();
    make(0, 6).reset();
    EXPECT_EQ(pool.ReservedFlat(), 30);
    EXPECT_EQ(pool.ReservedPercent(), 5);
    // Exactly what is left may be given back, which brings both sides to zero.
    make(30, 5).reset();
    EXPECT_EQ(pool.ReservedFlat(), 0);
    EXPECT_EQ(pool.ReservedPercent(), 0);
}

TEST_F(Lives, RecoveryBuffsAndCostPool)
{
    Game::GameObject& object = Spawn(1, {}, {100, 10, 0});
    Game::Life& life = LifeOf(object);
    EXPECT_EQ(life.Type().RecoveryBuffs(0).size(), 1u);
    EXPECT_TRUE(life.Type().RecoveryBuffs(1).empty());
    // The addresses are compared because GetCostPool returns the pool itself. The stat is
    // consulted on the call, so a reference kept from before a stat change may name the wrong
    // pool.
    EXPECT_EQ(&life.GetCostPool(), &life.Mana());
    SetStat(object, Game::LifeStats::LifeCostsInsteadOfMana, 1);
    EXPECT_EQ(&life.GetCostPool(), &life.LifeOf());
}
