// Each declared table read from a row written at the layout's byte offsets by hand, so
// that a column declared at the wrong offset, width or kind shows up here.
#include <gtest/gtest.h>

#include "data/Tables.h"
#include "LoadHelpers.h"

namespace Data {
namespace {

using namespace EngineTesting;
using TablesTest = TableTest;

// Stats with links: row 0 links to row 1 and none; row 1 links past the end.
TableHandle<Stats_Row> LoadStats()
{
    TableWriter w(28);
    // Both rows exist before they are filled, so the writes below can name them as 0 and 1.
    w.AddRow();
    w.AddRow();
    w.String(0, 0, L"life");
    w.U8(0, 4, 1);
    // Bytes 5 and 11 are the two ends of a seven-byte array. Different values at each end show a
    // wrong start or a wrong length.
    w.U8(0, 5, 0xA5);
    w.U8(0, 11, 0x5A);
    w.String(0, 12, L"Maximum Life");
    w.U8(0, 16, 0x11);
    // Byte 17 is left unwritten on purpose: the test expects it to read as 0 between 0x11 and
    // 0x33.
    w.U8(0, 18, 0x33);
    // Links within the same table are plain four-byte row numbers, at 19 and 23, while a Ref to
    // another table takes eight bytes.
    w.U32(0, 19, 1);
    w.U32(0, 23, NoRowIndex);
    w.U8(0, 27, 0x77);
    w.String(1, 0, L"mana");
    w.String(1, 12, L"");
    // The table has rows 0 and 1, so 2 is the first number outside it.
    w.U32(1, 19, 2);
    w.U32(1, 23, 0);
    return Load<Stats_Row>(w);
}

TEST_F(TablesTest, StatsRowsKeepTheirLinksInsideTheTable)
{
    const TableHandle<Stats_Row> stats = LoadStats();
    const Stats_Row& life = stats->Rows()[0];
    EXPECT_EQ(life.Id, L"life");
    EXPECT_TRUE(life.Flagged);
    EXPECT_EQ(life.Bytes5[0], 0xA5);
    EXPECT_EQ(life.Bytes5[6], 0x5A);
    EXPECT_EQ(life.Text, L"Maximum Life");
    EXPECT_EQ(life.Bytes16, (std::array<uint8_t, 3>{0x11, 0, 0x33}));
    // Compares addresses rather than contents, since a link has to lead to the row stored in this
    // table and not to an equal copy.
    EXPECT_EQ(life.PrimaryLinkedStat, stats->RowPointer(1));
    EXPECT_EQ(life.SecondaryLinkedStat, nullptr);
    EXPECT_EQ(life.Byte27, 0x77);
    const Stats_Row& mana = stats->Rows()[1];
    EXPECT_FALSE(mana.Flagged);
    EXPECT_EQ(mana.PrimaryLinkedStat, nullptr);  // index 2 is past the end
    EXPECT_EQ(mana.SecondaryLinkedStat, &life);
}

TEST_F(TablesTest, BuffDefinitionsResolveStatsAndVisual)
{
    // The buff row refers to stats and to an animated object, so both tables are loaded with real
    // rows before it.
    const TableHandle<Stats_Row> stats = LoadStats();
    TableWriter animated(8);
    animated.AddRow();
    animated.String(0, 0, L"shield");
    animated.String(0, 4, L"Metadata/Effects/Shield.ao");
    const TableHandle<MiscAnimated_Row> misc = Load<MiscAnimated_Row>(animated);

    TableWriter w(75);
    w.AddRow();
    w.String(0, 0, L"fire_shield");
    w.String(0, 4, L"four");
    // Many single bytes in this row hold their own offset, so a column declared one byte off reads
    // a number that tells where it really looked.
    w.U8(0, 8, 8);
    w.U8(0, 9, 9);
    w.String(0, 10, L"Fire Shield");
    w.String(0, 14, L"fourteen");
    // Listed against the table's order, so the result shows that the list keeps its own order:
    // mana first, then life.
    const std::vector<uint32_t> statList = {1, 0};
    // A list column takes eight bytes in the row, here 18 to 25, and the next string starts at 26.
    w.RefList(0, 18, statList);
    w.String(0, 26, L"Metadata/Effects/fire.epk");
    w.U8(0, 30, 30);
    w.U32(0, 31, 5);
    w.U8(0, 35, 35);
    w.U8(0, 36, 36);
    w.Ref(0, 37, 0);
    w.Ref(0, 45, NoRowIndex);
    w.U8(0, 53, 53);
    w.Ref(0, 54, 0);
    w.String(0, 62, L"sixty-two");
    // Only the two ends of the five bytes from 66 to 70 are written, and the three between must
    // read 0. The last number then fills 71 to 74, which completes the 75-byte row.
    w.U8(0, 66, 66);
    w.U8(0, 70, 70);
    w.U32(0, 71, 7);
    const TableHandle<BuffDefinitions_Row> buffs = Load<BuffDefinitions_Row>(w);
    const BuffDefinitions_Row& b = *buffs->FindById(L"fire_shield");
    EXPECT_EQ(b.Text4, L"four");
    EXPECT_EQ(b.Bytes8, (std::array<uint8_t, 2>{8, 9}));
    EXPECT_EQ(b.Name, L"Fire Shield");
    EXPECT_EQ(b.Text14, L"fourteen");
    // An assertion rather than an expectation, because the next lines index the list and would
    // read past its end if it came out shorter.
    ASSERT_EQ(b.Stats.size(), 2u);
    EXPECT_EQ(b.Stats[0]->Id, L"mana");
    EXPECT_EQ(b.Stats[1]->Id, L"life");
    EXPECT_EQ(b.EffectPack, L"Metadata/Effects/fire.epk");
    EXPECT_EQ(b.Byte30, 30);
    EXPECT_EQ(b.StackingKind, 5u);
    EXPECT_EQ(b.Bytes35, (std::array<uint8_t, 2>{35, 36}));
    EXPECT_EQ(b.Stat1->Id, L"life");
    EXPECT_FALSE(b.Stat2);
    EXPECT_EQ(b.Byte53, 53);
    EXPECT_EQ(b.Visual->AnimatedObjectFile, L"Metadata/Effects/Shield.ao");
    EXPECT_EQ(b.Text62, L"sixty-two");
    EXPECT_EQ(b.Bytes66, (std::array<uint8_t, 5>{66, 0, 0, 0, 70}));
    EXPECT_EQ(b.ReplaceGroup, 7u);
}

TEST_F(TablesTest, ChestsAndProjectilesReadEveryOddOffset)
{
    TableWriter c(29);
    c.AddRow();
    c.String(0, 0, L"Metadata/Chests/Barrel");
    c.U8(0, 4, 1);
    // Four-byte numbers start at odd offsets here, 5, 19 and 25, so the loader cannot count on
    // alignment.
    c.I32(0, 5, 3);
    c.String(0, 9, L"Barrel");
    c.String(0, 13, L"Metadata/Chests/Barrel.ao");
    c.U8(0, 17, 1);
    // The one flag written as 0, beside the 1 at byte 17, so a column that read its neighbour
    // would come out true.
    c.U8(0, 18, 0);
    // A negative value shows that the column is read as signed.
    c.I32(0, 19, -4);
    c.U8(0, 23, 1);
    c.U8(0, 24, 1);
    c.I32(0, 25, 150);
    const TableHandle<Chests_Row> chests = Load<Chests_Row>(c);
    const Chests_Row& chest = chests->Rows()[0];
    EXPECT_TRUE(chest.OpeningDestroys);
    EXPECT_EQ(chest.ObjectSize, 3);
    EXPECT_EQ(chest.Name, L"Barrel");
    EXPECT_EQ(chest.AnimatedObjectFile, L"Metadata/Chests/Barrel.ao");
    EXPECT_TRUE(chest.Stompable);
    EXPECT_FALSE(chest.Large);
    EXPECT_EQ(chest.DropSlots, -4);
    EXPECT_TRUE(chest.AxisAligned);
    EXPECT_TRUE(chest.OpenOnDamage);
    EXPECT_EQ(chest.Scale, 150);

    TableWriter p(30);
    p.AddRow();
    p.String(0, 0, L"Metadata/Projectiles/Arrow");
    p.String(0, 4, L"arrow.ao");
    p.String(0, 8, L"eight");
    p.String(0, 12, L"twelve");
    // The number is stored lowest byte first, so 0x04030201 reads back as the bytes 1, 2, 3, 4.
    p.U32(0, 16, 0x04030201);
    p.String(0, 20, L"twenty");
    p.U8(0, 24, 24);
    p.I32(0, 25, 25);
    p.U8(0, 29, 29);
    const TableHandle<Projectiles_Row> projectiles = Load<Projectiles_Row>(p);
    const Projectiles_Row& arrow = projectiles->Rows()[0];
    EXPECT_EQ(arrow.AnimatedObjectFile, L"arrow.ao");
    EXPECT_EQ(arrow.FlightAnimation, L"eight");
    EXPECT_EQ(arrow.ImpactAnimation, L"twelve");
    EXPECT_EQ(arrow.Bytes16, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(arrow.Text20, L"twenty");
    EXPECT_EQ(arrow.Byte24, 24);
    EXPECT_EQ(arrow.Value25, 25);
    EXPECT_EQ(arrow.Byte29, 29);
}

TEST_F(TablesTest, CharacterAudioEventsIndexEveryRowByQuestFlag)
{
    TableWriter w(48);
    // Rows 0 and 2 share flag 485 and row 1 has 12 alone, which covers both a repeated and a
    // single key in the index.
    const uint32_t flags[] = {485, 12, 485};
    for (uint32_t i = 0; i < 3; ++i) {
        w.AddRow();
        // Fills the eight string columns from 0 to 28 with texts that name their offset, such as
        // s16 at byte 16, so two swapped columns show at once.
        for (uint32_t offset = 0; offset <= 28; offset += 4) w.String(i, offset, L"s" + std::to_wstring(offset));
        w.U32(i, 32, flags[i]);
        w.I32(i, 36, 250);
        w.I32(i, 40, 30000);
        w.String(i, 44, L"default");
    }
    // Writes the Id of row 1 a second time, replacing the s0 from the loop. Rows 0 and 2 keep s0.
    w.String(1, 0, L"QuestDone");
    const TableHandle<CharacterAudioEvents_Row> table = Load<CharacterAudioEvents_Row>(w);
    const CharacterAudioEvents_Row& r = table->Rows()[1];
    EXPECT_EQ(r.Id, L"QuestDone");
    EXPECT_EQ(r.StrAudio, L"s4");
    EXPECT_EQ(r.DexAudio, L"s8");
    EXPECT_EQ(r.IntAudio, L"s12");
    EXPECT_EQ(r.StrDexAudio, L"s16");
    EXPECT_EQ(r.DexIntAudio, L"s20");
    EXPECT_EQ(r.StrIntAudio, L"s24");
    EXPECT_EQ(r.StrDexIntAudio, L"s28");
    EXPECT_EQ(r.QuestFlag, 12u);
    EXPECT_EQ(r.StartDelay, 250);
    EXPECT_EQ(r.MinInterval, 30000);
    EXPECT_EQ(r.DefaultAudio, L"default");
    EXPECT_EQ(table->FindByKey32(12).Index(), 1u);
    // The index returns every row with the key, not just the first, and in table order: 0, then 2.
    const auto unflagged = table->AllInIndex<0>(485u);
    ASSERT_EQ(unflagged.size(), 2u);
    EXPECT_EQ(unflagged[0].Index(), 0u);
    EXPECT_EQ(unflagged[1].Index(), 2u);
}

TEST_F(TablesTest, EnvironmentsResolveBothMusicLists)
{
    TableWriter m(8);
    for (uint32_t i = 0; i < 2; ++i) {
        m.AddRow();
        m.String(i, 0, i ? L"Town" : L"Silence");
        m.String(i, 4, i ? L"Audio/Music/town.ogg" : L"");
    }
    const TableHandle<Music_Row> music = Load<Music_Row>(m);
    TableWriter w(36);
    w.AddRow();
    w.String(0, 0, L"town");
    w.String(0, 4, L"ambient");
    // The lists differ in length and content, so reading one in place of the other fails on its
    // size.
    const std::vector<uint32_t> plain = {0, 1};
    const std::vector<uint32_t> alt = {1};
    w.RefList(0, 8, plain);
    w.String(0, 16, L"town_env");
    w.String(0, 20, L"town_alt");
    w.RefList(0, 24, alt);
    w.String(0, 32, L"alt ambient");
    const TableHandle<Environments_Row> envs = Load<Environments_Row>(w);
    const Environments_Row& e = envs->Rows()[0];
    EXPECT_EQ(e.AmbientSound, L"ambient");
    ASSERT_EQ(e.Music.size(), 2u);
    EXPECT_EQ(e.Music[0]->Id, L"Silence");
    EXPECT_EQ(e.Music[1]->Id, L"Town");
    EXPECT_EQ(e.EnvironmentFile, L"town_env");
    EXPECT_EQ(e.AltEnvironmentFile, L"town_alt");
    ASSERT_EQ(e.AltMusic.size(), 1u);
    EXPECT_EQ(e.AltMusic[0]->Path, L"Audio/Music/town.ogg");
    EXPECT_EQ(e.AltAmbientSound, L"alt ambient");
    // Three RowRefs into the music table, plus the handle of this test.
    EXPECT_EQ(music->References(), 4);
}

TEST_F(TablesTest, MonsterTablesReadTheirIntegers)
{
    TableWriter t(41);
    t.AddRow();
    t.String(0, 0, L"Zombie");
    // Each number is ten times its offset, so the column at 12 must read 120. The second group,
    // from byte 25, holds the negated offset and so covers signed values as well.
    for (uint32_t offset : {4u, 8u, 12u, 16u, 20u}) t.I32(0, offset, static_cast<int32_t>(offset) * 10);
    // Written as 2 rather than 1: the flag must be true for a byte other than 1 too.
    t.U8(0, 24, 2);
    for (uint32_t offset : {25u, 29u, 33u, 37u}) t.I32(0, offset, -static_cast<int32_t>(offset));
    const TableHandle<MonsterTypes_Row> types = Load<MonsterTypes_Row>(t);
    const MonsterTypes_Row& z = types->Rows()[0];
    EXPECT_EQ(z.Stat145Base, 40);
    EXPECT_EQ(z.Stat147Base, 80);
    EXPECT_EQ(z.Stat149Base, 120);
    EXPECT_EQ(z.Stat151Base, 160);
    EXPECT_EQ(z.Value20, 200);
    EXPECT_TRUE(z.UseAlternateBase);
    EXPECT_EQ(z.Value25, -25);
    EXPECT_EQ(z.Stat120Percent, -29);
    EXPECT_EQ(z.Stat134Percent, -33);
    EXPECT_EQ(z.Value37, -37);

    TableWriter d(32);
    d.AddRow();
    d.String(0, 0, L"1");
    // The offset plus 1000 goes into each of the seven numbers after the Id, so Damage at byte 4
    // reads 1004 and the last column, at 28, reads 1028.
    for (uint32_t offset = 4; offset < 32; offset += 4) d.I32(0, offset, static_cast<int32_t>(offset) + 1000);
    const TableHandle<DefaultMonsterStats_Row> levels = Load<DefaultMonsterStats_Row>(d);
    const DefaultMonsterStats_Row& l = levels->Rows()[0];
    EXPECT_EQ(l.Damage, 1004);
    EXPECT_EQ(l.Evasion, 1008);
    EXPECT_EQ(l.Accuracy, 1012);
    EXPECT_EQ(l.Stat124Base, 1016);
    EXPECT_EQ(l.Experience, 1020);
    EXPECT_EQ(l.TypeStatPercent, 1024);
    EXPECT_EQ(l.Stat124BaseAlternate, 1028);
}

TEST_F(TablesTest, BloodTypesAllPointingAtOneEmptyStringLoad)
{
    TableWriter w(44);
    w.AddRow();
    // The text is stored once and its position written as a plain number into all eleven string
    // columns. Several columns may therefore share one text, even an empty one.
    const uint32_t empty = w.AddText(L"");
    for (uint32_t offset = 0; offset < 44; offset += 4) w.U32(0, offset, empty);
    const TableHandle<BloodTypes_Row> blood = Load<BloodTypes_Row>(w);
    const BloodTypes_Row& b = blood->Rows()[0];
    EXPECT_TRUE(b.Id.empty());
    EXPECT_TRUE(b.CriticalSound.empty());
    EXPECT_TRUE(b.Text40.empty());
    // An empty Id is still a key that can be looked up.
    EXPECT_EQ(blood->FindById(L"").Index(), 0u);
}

TEST_F(TablesTest, SmallStringTablesReadBothColumns)
{
    // One file serves six tables, since each has eight-byte rows with its second column at byte 4.
    TableWriter w(8);
    w.AddRow();
    w.String(0, 0, L"key");
    w.String(0, 4, L"value");
    // This table's second column is a number, so it reads the text's position instead of the text.
    // The first 4 skips what stands before the rows and the second is the column. One byte is
    // enough to compare because the position in so small a file is below 256.
    EXPECT_EQ(Load<GameConstants_Row>(w)->Rows()[0].Value, static_cast<int32_t>(w.Bytes()[4 + 4] | 0));
    // The temporary handle lives to the end of the whole expression, so the row can still be read
    // while it is compared.
    EXPECT_EQ(Load<Music_Row>(w)->FindById(L"key")->Path, L"value");
    EXPECT_EQ(Load<SoundEffects_Row>(w)->FindById(L"key")->Path, L"value");
    EXPECT_EQ(Load<BackendErrors_Row>(w)->FindById(L"key")->Text, L"value");
    EXPECT_EQ(Load<MiscObjects_Row>(w)->FindById(L"key")->ObjectType, L"value");
    EXPECT_EQ(Load<MiscAnimated_Row>(w)->FindById(L"key")->AnimatedObjectFile, L"value");
}

}  // namespace
}  // namespace Data
