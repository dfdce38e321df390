// Class, passive skill, difficulty and realm tables written at their offsets; the
// per-class tables, the gateway box and the seeded gateway choice.
#include "data/CharacterTables.h"

#include <gtest/gtest.h>

#include "Resource/Exception.h"
#include "TableFixtures.h"

namespace Data {
namespace {

using Testing::Tables;

struct ClassRow {
    const wchar_t* id;
    // Goes into the class index column, and the three value columns are derived from it as 100,
    // 200 and 300 plus the index. Values below 0 or from the row count upwards are allowed here to
    // test how they are skipped.
    int32_t classIndex;
    // The stored size is one higher than the result of ClassActorSize: 2 in the file gives 1.
    int32_t actorSize = 2;
    std::vector<uint32_t> skills = {};
    uint32_t blood = NoRowIndex;
};

TableHandle<Characters_Row> LoadClasses(Tables& tables, const std::vector<ClassRow>& rows)
{
    TableWriter w(100);
    for (const ClassRow& c : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, c.id);
        w.String(r, 4, std::wstring(L"Name ") + c.id);
        w.I32(r, 44, c.classIndex);
        w.I32(r, 48, 100 + c.classIndex);
        w.I32(r, 52, 200 + c.classIndex);
        w.I32(r, 56, 300 + c.classIndex);
        w.RefList(r, 60, c.skills);
        w.String(r, 68, L"");
        w.Ref(r, 72, NoRowIndex);
        w.Ref(r, 80, c.blood);
        w.I32(r, 96, c.actorSize);
    }
    return tables.Put<Characters_Row>(w);
}

// Kept at namespace scope because the error callback is a plain function and cannot carry state. A
// test has to clear it before use.
std::vector<std::wstring> reported;
void Record(const std::exception& e)
{
    // Only resource exceptions carry Details(); other exceptions are not counted.
    if (const auto* r = dynamic_cast<const Resource::Exception*>(&e)) reported.push_back(r->Details());
}

TEST(Characters, ColumnsAndPerClassTablesSkipBadClassIndexes)
{
    Tables tables;
    tables.Put<BloodTypes_Row>(Testing::IdRows(44, {L"red"}));
    // The row order differs from the class indexes on purpose: "first" is in row 1 but has index
    // 0, so a table filled by row number would fail.
    const auto classes = LoadClasses(tables, {
        {L"second", 1, 2, {}, 0},
        {L"first", 0, 1},
        {L"negative", -1},
        {L"past", 5},  // the row count: one past the tables
        {L"last", 2, 4},
    });
    const auto rows = classes->Rows();
    EXPECT_EQ(ClassActorSize(rows[0]), 1);  // Medium
    EXPECT_EQ(ClassActorSize(rows[4]), 3);  // Epic
    EXPECT_EQ(rows[0].BloodType->Id, L"red");
    EXPECT_FALSE(rows[1].BloodType);
    EXPECT_TRUE(rows[1].StartingSkills.empty());

    reported.clear();
    // The callback is global, so the old one is put back right after the call under test.
    // Otherwise later tests would report into this list.
    const auto saved = ErrorCallback;
    ErrorCallback = &Record;
    const PerClassTables perClass = BuildPerClassTables(*classes);
    ErrorCallback = saved;
    // The tables have one slot per row, so five rows allow indexes 0 to 4. Index -1 lies before
    // the first slot and 5 just past the last.
    ASSERT_EQ(perClass.names.size(), 5u);
    EXPECT_EQ(perClass.names[0], L"Name first");
    EXPECT_EQ(perClass.names[1], L"Name second");
    EXPECT_EQ(perClass.names[2], L"Name last");
    // No row has class index 3, and its slot stays empty.
    EXPECT_EQ(perClass.names[3], L"");
    // Class 2 has 100 + 2 in the first value column and 300 + 2 in the third.
    EXPECT_EQ(perClass.values[2].value1, 102);
    EXPECT_EQ(perClass.values[2].value3, 302);
    EXPECT_EQ(reported.size(), 2u);  // "negative" and "past" get no entry
}

TEST(PassiveSkills, PackedRowsReadUnalignedColumnsOfLaterRows)
{
    Tables tables;
    tables.Put<Stats_Row>(Testing::IdRows(28, {L"s"}));
    // The starting classes are references to this table, so it is loaded before the skills.
    LoadClasses(tables, {{L"c0", 0}, {L"c1", 1}});
    // Rows of 55 bytes are packed without padding, so the 4-byte columns of the second row fall on
    // unaligned addresses. The column at 50 is itself not a multiple of 4.
    TableWriter w(55);
    for (const wchar_t* id : {L"ROOT", L"node"}) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, id);
        w.String(r, 4, L"icon");
        w.RefList(r, 8, {});
        w.U32(r, 32, 1000 + r);
        w.String(r, 36, L"");
        const std::vector<uint32_t> starts = {1};
        // Both branches have to be spans of one type. The vector stays alive until the list has
        // been written.
        w.RefList(r, 40, r == 1 ? std::span<const uint32_t>(starts) : std::span<const uint32_t>{});
        // Byte 48 is set for the second row only and byte 49 for neither, while byte 54 is set for
        // both. A flag read from a neighbouring byte would therefore show.
        w.U8(r, 48, r == 1);
        w.U8(r, 49, 0);
        w.String(r, 50, std::wstring(L"second text of ") + id);
        w.U8(r, 54, 1);
    }
    const std::vector<uint8_t> bytes = w.Bytes();
    // The string of the second row at byte 50 sits at 4 + 55 + 50 of the file.
    const uint32_t at = 4 + 55 + 50;
    // Puts the little-endian offset together byte by byte, because the address is unaligned. The
    // top byte is widened to unsigned first, so that the shift by 24 cannot run into a sign bit.
    const uint32_t offset = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
    std::wstring inFile;
    // Offsets count from the start of the variable data, after the 4-byte row count and two rows
    // of 55 bytes, so from byte 114. Reading stops at the first 16-bit unit that is zero.
    for (size_t b = 4 + 110 + offset; bytes[b] | bytes[b + 1]; b += 2) inFile += static_cast<wchar_t>(bytes[b] | bytes[b + 1] << 8);
    // Confirms what the writer put in the file before the loader is judged against it.
    ASSERT_EQ(inFile, L"second text of node");
    const auto passives = tables.Put<PassiveSkills_Row>(w);
    const PassiveSkills_Row& node = passives->Rows()[1];
    EXPECT_EQ(node.Text2, inFile);
    EXPECT_EQ(passives->Rows()[0].Text2, L"second text of ROOT");
    EXPECT_EQ(node.GraphId, 1001u);
    EXPECT_TRUE(node.IsKeystone);
    EXPECT_TRUE(node.IconOnly);
    // The node's list names row 1 of the class table, so class 1 starts here and class 0 does not.
    EXPECT_TRUE(IsStartingNodeFor(node, 1));
    EXPECT_FALSE(IsStartingNodeFor(node, 0));
    EXPECT_EQ(passives->FindById(PassiveRootId)->GraphId, 1000u);
}

// Three rows share the name "Europe", and one differs from it only by a trailing space, which must
// count as a separate name.
TableHandle<Realms_Row> LoadRealms(Tables& tables)
{
    TableWriter w(13);
    const struct {
        const wchar_t* name;
        const wchar_t* server;
    } rows[] = {{L"Europe", L"eu1:20481"}, {L"America", L"us1:20481"}, {L"Europe", L"eu2:20481"},
                {L"Europe", L"eu3:20481"}, {L"Europe ", L"space:1"}};
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, L"realm" + std::to_wstring(r));
        w.String(r, 4, row.name);
        w.String(r, 8, row.server);
    }
    return tables.Put<Realms_Row>(w);
}

TEST(Realms, GatewayBoxListsEachNameOnceInRowOrder)
{
    Tables tables;
    const auto realms = LoadRealms(tables);
    const std::vector<std::wstring_view> expected = {L"Europe", L"America", L"Europe "};
    EXPECT_EQ(GatewayNames(*realms), expected);
    // Realm numbers start at 1, so 2 is the second row. Both 0 and 6, one past the five rows, give
    // "-".
    EXPECT_EQ(RealmNameOf(*realms, 2), L"America");
    EXPECT_EQ(RealmNameOf(*realms, 0), L"-");
    EXPECT_EQ(RealmNameOf(*realms, 6), L"-");
}

TEST(Realms, GatewayChoiceShufflesTheNamesServersWithTheSeededGenerator)
{
    Tables tables;
    const auto realms = LoadRealms(tables);
    // Golden values of the classic generator's shuffle of three servers.
    const struct {
        uint32_t seed;
        const wchar_t* server;
    } cases[] = {{1, L"eu1:20481"}, {3, L"eu2:20481"}, {8, L"eu3:20481"}, {1000, L"eu2:20481"}, {123456, L"eu3:20481"}};
    // The result depends only on the seed and the order of the three "Europe" rows, so changing
    // the shuffle or the row order breaks these values.
    for (const auto& c : cases) EXPECT_EQ(ChooseGatewayServer(*realms, L"Europe", c.seed), c.server) << c.seed;
    // With a single server under the name, the shuffle has nothing to change.
    EXPECT_EQ(ChooseGatewayServer(*realms, L"America", 8), L"us1:20481");
    EXPECT_EQ(ChooseGatewayServer(*realms, L"Europe ", 8), L"space:1");
    // A text that matches no realm name comes back unchanged instead of failing, which lets a
    // server be given directly, as in the last check.
    EXPECT_EQ(ChooseGatewayServer(*realms, L"europe", 8), L"europe");  // exact names only
    EXPECT_EQ(ChooseGatewayServer(*realms, L"10.0.0.1:20481"), L"10.0.0.1:20481");
}

TEST(Difficulties, NumbersAreOneBasedRows)
{
    Tables tables;
    const auto difficulties = tables.Put<Difficulties_Row>(Testing::IdRows(12, {L"Normal", L"Cruel"}));
    // Number 0 means no difficulty and gives an empty reference, as does 3, one past the two rows.
    EXPECT_FALSE(DifficultyByNumber(*difficulties, 0));
    EXPECT_EQ(DifficultyByNumber(*difficulties, 1)->Id, L"Normal");
    EXPECT_EQ(DifficultyByNumber(*difficulties, 2)->Id, L"Cruel");
    EXPECT_FALSE(DifficultyByNumber(*difficulties, 3));
}

}  // namespace
}  // namespace Data
