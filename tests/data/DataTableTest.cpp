// The table engine over files made in memory: every column kind, the key kinds and
// their duplicate rules, references and their lifetimes, and corrupt files.
#include "data/DataTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "data/TableWriter.h"
#include "data/Tables.h"
#include "file/Exceptions.h"
#include "file/PackFile.h"

#include <filesystem>
#include "app/Strings.h"
#include "support/TestSupport.h"
#include "LoadHelpers.h"

namespace Data {

// Test-only row types. The fixtures below write rows from these offsets by hand.
#define DKR_PROBE_TARGET_COLUMNS(C)                                                                  \
    C(0, String, Id)                                                                                \
    C(4, U32, Value)
DKR_DECLARE_ROW(ProbeTarget, 8, DKR_PROBE_TARGET_COLUMNS);
// With IdKey a later row with the same id replaces the earlier one in the lookup.
DKR_TABLE_KEYS(ProbeTarget, IdKey<&ProbeTarget_Row::Id>)

#define DKR_PROBE_COLUMNS(C)                                                                         \
    C(0, String, Id)                                                                                \
    C(4, U8, Small)                                                                                 \
    C(5, Bytes<3>, Raw)                                                                             \
    C(8, Bool, Flag)                                                                                \
    C(9, I16, Signed16)                                                                             \
    C(11, U16, Unsigned16)                                                                          \
    C(13, I32, Signed32)                                                                            \
    C(17, U32, Unsigned32)                                                                          \
    C(21, F32, Real)                                                                                \
    C(25, Offset, Blob)                                                                             \
    C(29, Ref<ProbeTarget_Row>, Target)                                                             \
    C(37, Ptr<Probe_Row>, Sibling)                                                                  \
    C(41, List<Col::U32>, Numbers)                                                                       \
    C(49, List<Col::I32>, Signed)                                                                        \
    C(57, List<Col::F32>, Reals)                                                                         \
    C(65, List<Col::Ref<ProbeTarget_Row>>, Targets)                                                 \
    C(73, List<Col::Ptr<Probe_Row>>, Siblings)                                                      \
    C(81, String, Label)
DKR_DECLARE_ROW(Probe, 85, DKR_PROBE_COLUMNS);
// The columns are packed without padding: the 3 raw bytes at 5 push what follows onto odd offsets.
// A reference takes 8 bytes, a link within the table 4, and a list 8 for its count and offset, so
// the label at 81 ends the row at 85. The further key answers FindByKey32 and is index 0 for
// AllInIndex.
DKR_TABLE_KEYS(Probe, IdKey<&Probe_Row::Id>, FurtherKey<&Probe_Row::Unsigned32>)

#define DKR_KEYED_COLUMNS(C)                                                                         \
    C(0, Ref<ProbeTarget_Row>, Key)                                                                 \
    C(8, U32, Number)                                                                               \
    C(12, String, Name)
DKR_DECLARE_ROW(ByRef, 16, DKR_KEYED_COLUMNS);
// This type and the next two share one column layout and differ only in their key, so the same
// file can be loaded as each of them to compare the duplicate rules.
DKR_TABLE_KEYS(ByRef, RowRefKey<&ByRef_Row::Key>)
DKR_DECLARE_ROW(ByRefAndNumber, 16, DKR_KEYED_COLUMNS);
DKR_TABLE_KEYS(ByRefAndNumber, RowRefAndNumberKey<&ByRefAndNumber_Row::Key, &ByRefAndNumber_Row::Number>)
DKR_DECLARE_ROW(ByComposite, 16, DKR_KEYED_COLUMNS);
DKR_TABLE_KEYS(ByComposite, CompositeKey<&ByComposite_Row::Number, &ByComposite_Row::Name>)

// A table whose target has no file anywhere.
#define DKR_ORPHAN_TARGET_COLUMNS(C) C(0, String, Id)
DKR_DECLARE_ROW(OrphanTarget, 4, DKR_ORPHAN_TARGET_COLUMNS);
// No test writes this table, so a load that refers to it has to look for a file and fails.
DKR_TABLE_KEYS(OrphanTarget, IdKey<&OrphanTarget_Row::Id>)
#define DKR_ORPHAN_COLUMNS(C)                                                                        \
    C(0, String, Id)                                                                                \
    C(4, Ref<OrphanTarget_Row>, Target)
DKR_DECLARE_ROW(Orphan, 12, DKR_ORPHAN_COLUMNS);
DKR_TABLE_KEYS(Orphan, IdKey<&Orphan_Row::Id>)

DKR_INSTANTIATE_TABLE(ProbeTarget)
DKR_INSTANTIATE_TABLE(Probe)
DKR_INSTANTIATE_TABLE(ByRef)
DKR_INSTANTIATE_TABLE(ByRefAndNumber)
DKR_INSTANTIATE_TABLE(ByComposite)
DKR_INSTANTIATE_TABLE(OrphanTarget)
DKR_INSTANTIATE_TABLE(Orphan)

namespace {

using namespace EngineTesting;

// Three target rows: "t0" 10, "t1" 11, "t2" 12.
TableHandle<ProbeTarget_Row> LoadTargets()
{
    // Tests that load a table with references to ProbeTarget call this first. Without it the load
    // would look for the target's file on disk. They keep the handle, so that the target stays
    // loaded.
    TableWriter w(8);
    for (uint32_t i = 0; i < 3; ++i) {
        w.AddRow();
        w.String(i, 0, L"t" + std::to_wstring(i));
        w.U32(i, 4, 10 + i);
    }
    return Load<ProbeTarget_Row>(w);
}

using DataTableTest = TableTest;

// Runs the load and gives the details of the exception it throws. If name is not null, it receives
// the name held by the exception.
std::wstring Details(const std::function<void()>& load, std::wstring* name = nullptr)
{
    return ExceptionDetails(load, name);
}

}  // namespace

// Each column of row 0 gets a value that would come out differently if it were read from the wrong
// offset, with the wrong width or with the wrong sign. Row 1 covers the empty and missing values.
TEST_F(DataTableTest, DecodesEveryColumnKindFromItsOffset)
{
    const TableHandle<ProbeTarget_Row> targets = LoadTargets();
    TableWriter w(85);
    w.AddRow();
    w.AddRow();
    w.String(0, 0, L"first");
    w.U8(0, 4, 0xF1);
    w.U8(0, 5, 1);
    w.U8(0, 6, 2);
    w.U8(0, 7, 3);
    w.U8(0, 8, 2);  // any non-zero byte is true
    // 0xFFFE is -2 when read as a signed 16-bit number; read without the sign it would be 65534.
    w.U16(0, 9, 0xFFFE);
    w.U16(0, 11, 0xBEEF);
    w.I32(0, 13, -123456789);
    w.U32(0, 17, 0xDEADBEEF);
    w.F32(0, 21, 2.5f);
    w.U32(0, 25, 0x12345678);
    w.Ref(0, 29, 2);
    w.U32(0, 37, 1);
    const std::vector<uint32_t> numbers = {7, 0xFFFFFFFF, 9};
    w.U32List(0, 41, numbers);
    const std::vector<uint32_t> negative = {static_cast<uint32_t>(-5)};
    w.U32List(0, 49, negative);
    // The writer takes 32-bit numbers, so the floats are passed as their bit patterns.
    const std::vector<uint32_t> reals = {std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(-8.0f)};
    w.U32List(0, 57, reals);
    // The target has rows 0 to 2, so 3 is one past its end and must read as none, just like
    // NoRowIndex.
    const std::vector<uint32_t> refs = {1, NoRowIndex, 3, 0};
    w.RefList(0, 65, refs);
    // This table has two rows, so 2 is already past the end. Entry 1 points back at the row
    // itself.
    const std::vector<uint32_t> siblings = {1, 0, NoRowIndex, 2};
    w.U32List(0, 73, siblings);
    // A string at an odd offset of the variable data.
    const uint8_t pad = 0;
    w.AddBytes({&pad, 1});
    w.String(0, 81, L"odd \u00e9\u4e2d");
    w.String(1, 0, L"second");
    // Row number 0 is a real row, so a missing reference has to be written out as NoRowIndex.
    w.Ref(1, 29, NoRowIndex);
    w.U32(1, 37, NoRowIndex);
    w.String(1, 81, L"");

    const TableHandle<Probe_Row> table = Load<Probe_Row>(w);
    ASSERT_EQ(table->RowCount(), 2u);
    const Probe_Row& r = table->Rows()[0];
    EXPECT_EQ(r.Id, L"first");
    EXPECT_EQ(r.Small, 0xF1);
    EXPECT_EQ(r.Raw, (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_TRUE(r.Flag);
    EXPECT_EQ(r.Signed16, -2);
    EXPECT_EQ(r.Unsigned16, 0xBEEF);
    EXPECT_EQ(r.Signed32, -123456789);
    EXPECT_EQ(r.Unsigned32, 0xDEADBEEFu);
    EXPECT_EQ(r.Real, 2.5f);
    EXPECT_EQ(r.Blob, 0x12345678u);
    ASSERT_TRUE(r.Target);
    EXPECT_EQ(r.Target->Id, L"t2");
    EXPECT_EQ(r.Target.Index(), 2u);
    // A link within the table is the address of the row in the table's own storage. It holds no
    // count and is usable only as long as the table is.
    EXPECT_EQ(r.Sibling, &table->Rows()[1]);
    EXPECT_EQ(std::vector<uint32_t>(r.Numbers.begin(), r.Numbers.end()), numbers);
    ASSERT_EQ(r.Signed.size(), 1u);
    EXPECT_EQ(r.Signed[0], -5);
    ASSERT_EQ(r.Reals.size(), 2u);
    EXPECT_EQ(r.Reals[0], 0.25f);
    EXPECT_EQ(r.Reals[1], -8.0f);
    ASSERT_EQ(r.Targets.size(), 4u);
    EXPECT_EQ(r.Targets[0]->Value, 11u);
    EXPECT_FALSE(r.Targets[1]);  // none
    EXPECT_FALSE(r.Targets[2]);  // past the end of the target: none
    EXPECT_EQ(r.Targets[3]->Value, 10u);
    ASSERT_EQ(r.Siblings.size(), 4u);
    EXPECT_EQ(r.Siblings[0], &table->Rows()[1]);
    EXPECT_EQ(r.Siblings[1], &table->Rows()[0]);
    EXPECT_EQ(r.Siblings[2], nullptr);
    EXPECT_EQ(r.Siblings[3], nullptr);  // past the end of the table
    EXPECT_EQ(r.Label, L"odd \u00e9\u4e2d");

    const Probe_Row& s = table->Rows()[1];
    EXPECT_EQ(s.Id, L"second");
    EXPECT_FALSE(s.Target);
    EXPECT_EQ(s.Sibling, nullptr);
    // The list cells of this row were not written, and they read as lists of length 0.
    EXPECT_TRUE(s.Numbers.empty());
    EXPECT_TRUE(s.Targets.empty());
    EXPECT_EQ(s.Label, L"");
}

TEST_F(DataTableTest, ReferenceIndexAtTheEdgesOfTheTarget)
{
    const TableHandle<ProbeTarget_Row> targets = LoadTargets();
    TableWriter w(16);
    // Around the end of the three-row target: 2 is the last valid row and 3 the first invalid one.
    // 0x7FFFFFFF checks that a huge positive number is rejected as well, not just the marker for
    // none.
    const uint32_t cases[] = {0, 2, 3, NoRowIndex, 0x7FFFFFFF};
    for (uint32_t index : cases) {
        const uint32_t row = w.AddRow();
        w.Ref(row, 0, index);
        w.String(row, 12, L"");
    }
    const TableHandle<ByRef_Row> table = Load<ByRef_Row>(w);
    // Compares addresses, so the reference must lead to the very rows of the table that is already
    // loaded and not to a second copy.
    EXPECT_EQ(table->Rows()[0].Key.Get(), targets->RowPointer(0));
    EXPECT_EQ(table->Rows()[1].Key.Get(), targets->RowPointer(2));  // count - 1: the last row
    EXPECT_FALSE(table->Rows()[2].Key);                               // count: none
    EXPECT_FALSE(table->Rows()[3].Key);
    EXPECT_FALSE(table->Rows()[4].Key);
}

TEST_F(DataTableTest, IdKeyFindsTheLaterOfTwoDuplicates)
{
    const TableHandle<ProbeTarget_Row> targets = LoadTargets();
    TableWriter w(85);
    const wchar_t* ids[] = {L"a", L"b", L"a"};
    for (uint32_t i = 0; i < 3; ++i) {
        w.AddRow();
        w.String(i, 0, ids[i]);
        // Gives the keys 40, 41 and 40. The same rows thus test a repeated id and a repeated
        // further key at once, and the two follow opposite rules.
        w.U32(i, 17, 40 + (i == 2 ? 0 : i));  // rows 0 and 2 share the further key 40
        w.Ref(i, 29, NoRowIndex);
        w.U32(i, 37, NoRowIndex);
        w.String(i, 81, L"");
    }
    const TableHandle<Probe_Row> table = Load<Probe_Row>(w);
    EXPECT_EQ(table->FindById(L"a").Index(), 2u);
    EXPECT_EQ(table->FindById(L"b").Index(), 1u);
    // Ids are compared with their case.
    EXPECT_FALSE(table->FindById(L"A"));
    EXPECT_FALSE(table->FindById(L""));
    // Both duplicates stay reachable by position.
    EXPECT_EQ(table->RowAt(0)->Id, L"a");
    // The further index finds the first row with the key and keeps every row.
    EXPECT_EQ(table->FindByKey32(40).Index(), 0u);
    EXPECT_EQ(table->FindByKey32(41).Index(), 1u);
    EXPECT_FALSE(table->FindByKey32(42));
    // Gives the rows in file order, with both duplicates present.
    const std::vector<RowRef<Probe_Row>> all = table->AllInIndex<0>(40u);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Index(), 0u);
    EXPECT_EQ(all[1].Index(), 2u);
}

TEST_F(DataTableTest, EachKeyKindKeepsItsDuplicateRule)
{
    const TableHandle<ProbeTarget_Row> targets = LoadTargets();
    // Rows: (t1, 5, "x"), (t1, 5, "x"), (t2, 5, "y"), (none, 6, "x")
    TableWriter w(16);
    const struct {
        uint32_t ref;
        uint32_t number;
        const wchar_t* name;
    } rows[] = {{1, 5, L"x"}, {1, 5, L"x"}, {2, 5, L"y"}, {NoRowIndex, 6, L"x"}};
    for (const auto& r : rows) {
        const uint32_t i = w.AddRow();
        w.Ref(i, 0, r.ref);
        w.U32(i, 8, r.number);
        w.String(i, 12, r.name);
    }
    // The same bytes are read as three row types, so differences between the results come from the
    // key kind alone.
    const TableHandle<ByRef_Row> byRef = Load<ByRef_Row>(w);
    const TableHandle<ByRefAndNumber_Row> byRefAndNumber = Load<ByRefAndNumber_Row>(w);
    const TableHandle<ByComposite_Row> byComposite = Load<ByComposite_Row>(w);
    const RowRef<ProbeTarget_Row> t1 = targets->RowAt(1);
    const RowRef<ProbeTarget_Row> t2 = targets->RowAt(2);

    EXPECT_EQ(byRef->FindByRowRef(t1).Index(), 1u);  // a later row replaces an earlier one
    EXPECT_EQ(byRef->FindByRowRef(t2).Index(), 2u);
    // A search without a match gives an empty reference, whose Index() is NoRowIndex.
    EXPECT_EQ(byRef->FindByRowRef(targets->RowAt(0)).Index(), NoRowIndex);
    // Rows 0 and 1 have the same pair, and here the earlier one stays, unlike in the lookup by
    // reference alone.
    EXPECT_EQ(byRefAndNumber->FindByRowAndNumber(t1, 5).Index(), 0u);  // the first row is kept
    EXPECT_FALSE(byRefAndNumber->FindByRowAndNumber(t1, 6));
    // An empty reference can be part of a key: the row with no target is found with it and its
    // number.
    EXPECT_EQ(byRefAndNumber->FindByRowAndNumber(RowRef<ProbeTarget_Row>(), 6).Index(), 3u);
    EXPECT_EQ(byComposite->FindByKey(5u, std::wstring_view(L"x")).Index(), 0u);
    EXPECT_EQ(byComposite->FindByKey(5u, std::wstring_view(L"y")).Index(), 2u);
    EXPECT_EQ(byComposite->FindByKey(6u, std::wstring_view(L"x")).Index(), 3u);
    // Both parts must match in one row. 6 and "y" each occur, but not together.
    EXPECT_FALSE(byComposite->FindByKey(6u, std::wstring_view(L"y")));
}

TEST_F(DataTableTest, StringsKeepTheirTextAcrossPiecesParitiesAndSharedOffsets)
{
    // Strings are widened piece by piece as rows reach them, and lately found ones are
    // remembered by offset: a file of many pieces, with strings at odd offsets, strings
    // longer than a piece, offsets shared by several rows and many offsets that share
    // a remembered slot, must give every row its own text.
    TableWriter w(8);
    std::vector<std::wstring> expected;
    std::vector<uint32_t> offsets;
    // Each round first settles the text and its offset in the variable data, and only then adds
    // the row that points there. Both lists grow by one each round, so entry i belongs to row i.
    for (uint32_t i = 0; i < 400; ++i) {
        uint32_t offset;
        std::wstring text;
        // Rows 6, 13, 20 and so on take the offset of the row three before. That row leaves a
        // remainder of 3 and so has a text of its own, which means an offset is shared by two rows
        // at most.
        if (i % 7 == 6) {
            offset = offsets[i - 3];  // shared with an earlier row
            text = expected[i - 3];
        } else {
            // Lengths vary from 0 to below 300: row 10 gets 370 % 300, which is 70 letters. Rows
            // 150 and 151 get 9000 to be longer than a piece.
            const size_t length = i == 150 || i == 151 ? 9000 : (i * 37) % 300;
            // The number at the front makes each new text unique, so a row that is given another
            // row's text is noticed.
            text = L"s" + std::to_wstring(i) + std::wstring(length, static_cast<wchar_t>(L'a' + i % 26));
            // Adds one byte when the next offset has the wrong parity. Rows divisible by 5 start
            // at an odd offset and the other new texts at an even one.
            if ((i % 5 == 0) == (w.BlockSize() % 2 == 0)) {
                const uint8_t pad = 0x7F;
                w.AddBytes({&pad, 1});
            }
            offset = w.AddText(text);
        }
        const uint32_t row = w.AddRow();
        // The string column holds a plain offset, so it is written as a number. Writing it as a
        // string would store the text again and lose the chosen offset.
        w.U32(row, 0, offset);
        w.U32(row, 4, i);
        expected.push_back(text);
        offsets.push_back(offset);
    }
    // Guards the setup: 150 is divisible by 5 and must be odd, 151 is not and must be even. If the
    // writer changed, the test would otherwise pass without covering both.
    ASSERT_EQ(offsets[150] % 2, 1u);  // the two long strings, one at each parity
    ASSERT_EQ(offsets[151] % 2, 0u);

    const TableHandle<ProbeTarget_Row> table = Load<ProbeTarget_Row>(w);
    ASSERT_EQ(table->RowCount(), 400u);
    for (uint32_t i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table->RowAt(i)->Id, expected[i]);
        // The key index finds the last row with the text.
        const uint32_t last = i % 7 == 3 && i + 3 < 400 ? i + 3 : i;
        EXPECT_EQ(table->FindById(expected[i]).Index(), last);
    }
    // Row 1 begins with "s1" but goes on with 37 letters, so a match on the beginning alone would
    // be wrong. The next check does the same for a long text cut short.
    EXPECT_FALSE(table->FindById(L"s1"));
    EXPECT_FALSE(table->FindById(expected[150].substr(0, 8999)));
}

TEST_F(DataTableTest, EmptyTableLoadsAndFindsNothing)
{
    const TableHandle<ProbeTarget_Row> targets = LoadTargets();
    // A file without rows still loads, and both kinds of key lookup and the access by position
    // have to cope with it.
    const TableHandle<Probe_Row> table = Load<Probe_Row>(TableWriter(85));
    EXPECT_EQ(table->RowCount(), 0u);
    EXPECT_FALSE(table->RowAt(0));
    EXPECT_FALSE(table->FindById(L""));
    EXPECT_FALSE(table->FindByKey32(0));
}

TEST_F(DataTableTest, RowRefKeepsItsTableAlive)
{
    // Declared outside the block, so that it outlives the table handle and is the only thing left
    // holding the table.
    RowRef<ProbeTarget_Row> kept;
    {
        const TableHandle<ProbeTarget_Row> targets = LoadTargets();
        kept = targets->FindById(L"t1");
        // One count for the handle and one for the row reference.
        EXPECT_EQ(targets->References(), 2);
    }
    Resource::CollectGarbage(0);
    // The collection frees what nobody refers to, so the table must still be registered here.
    ASSERT_NE(Default().Find(std::wstring(ProbeTarget_Row::FilePath)), nullptr);
    // Looking at the table through the reference adds no count of its own.
    EXPECT_EQ(kept.Table()->References(), 1);
    EXPECT_EQ(kept->Id, L"t1");
    EXPECT_EQ(kept->Value, 11u);
    RowRef<ProbeTarget_Row> copy = kept;
    EXPECT_EQ(kept.Table()->References(), 2);
    EXPECT_TRUE(copy == kept);
    // Both references have to go before the collection can free the table; one left over would
    // keep it registered.
    copy.Release();
    kept.Release();
    Resource::CollectGarbage(0);
    EXPECT_EQ(Default().Find(std::wstring(ProbeTarget_Row::FilePath)), nullptr);
}

TEST_F(DataTableTest, ReferringTableKeepsItsTargetLoaded)
{
    // Declared before the handle, so that the manager is destroyed after it.
    Resource::ResourceManager own;
    TableHandle<ByRef_Row> referring;
    {
        const TableHandle<ProbeTarget_Row> targets = LoadTargets();
        TableWriter w(16);
        w.Ref(w.AddRow(), 0, 1);
        w.String(0, 12, L"");
        // Loaded for another manager: its references still live in the default one.
        referring = LoadInto<ByRef_Row>(own, w);
        // Only the referring table is counted here. Its target was registered with the default
        // manager and is not loaded a second time.
        EXPECT_EQ(own.ResourceCount(), 1u);
    }
    Resource::CollectGarbage(0);
    // The test's own handle to the target is gone, so the reference inside the loaded row is what
    // keeps it.
    EXPECT_NE(Default().Find(std::wstring(ProbeTarget_Row::FilePath)), nullptr);
    EXPECT_EQ(referring->Rows()[0].Key->Value, 11u);
    // Once the last handle is released, the collection empties the separate manager too, so it is
    // not limited to the default one.
    referring.Release();
    Resource::CollectGarbage(0);
    EXPECT_EQ(own.ResourceCount(), 0u);
}

TEST_F(DataTableTest, UnreferencedTargetGoesBackAfterTheLoad)
{
    const TableHandle<ProbeTarget_Row> targets = LoadTargets();
    TableWriter w(16);
    // The only row refers to nothing, so no row reference is left to hold the target after the
    // load.
    w.Ref(w.AddRow(), 0, NoRowIndex);
    w.String(0, 12, L"");
    const TableHandle<ByRef_Row> table = Load<ByRef_Row>(w);
    // Only the handle of this test holds the target: the load's own handle is gone.
    EXPECT_EQ(targets->References(), 1);
}

TEST_F(DataTableTest, GettingATableTwiceLoadsItOnce)
{
    const TableHandle<ProbeTarget_Row> first = LoadTargets();
    // No file for this table exists on disk, so the call can only succeed by finding the table
    // that is already registered.
    const TableHandle<ProbeTarget_Row> second = GetTable<ProbeTarget_Row>(Default());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->References(), 2);
}

TEST_F(DataTableTest, MissingReferencedTableFailsBothLoadsAndIsReportedTwice)
{
    // Static, because the callback is a plain function pointer: a lambda that captures a local
    // could not be converted to it. It is cleared on the next line since it outlasts a run of the
    // test.
    static std::vector<std::string> reported;
    reported.clear();
    const ErrorCallbackFunction saved = ErrorCallback;
    ErrorCallback = [](const std::exception& e) { reported.emplace_back(e.what()); };
    TableWriter w(12);
    w.AddRow();
    w.String(0, 0, L"x");
    // Refers to row 0 of a table that has no file, so loading this table starts the load of the
    // other, which fails.
    w.Ref(0, 4, 0);
    EXPECT_THROW(Load<Orphan_Row>(w), File::FileNotFound);
    // Put back before the checks, because a failing ASSERT leaves the function at once and would
    // skip it.
    ErrorCallback = saved;
    ASSERT_EQ(reported.size(), 2u);
    // Both reports carry the same text, which names the missing target: the inner error is passed
    // on by the outer load and not replaced.
    EXPECT_EQ(reported[0], reported[1]);
    EXPECT_NE(reported[0].find("Data/OrphanTarget.dat"), std::string::npos) << reported[0];
    // A failed load leaves no trace: neither table is registered.
    EXPECT_EQ(Default().Find(std::wstring(Orphan_Row::FilePath)), nullptr);
    EXPECT_EQ(Default().Find(std::wstring(OrphanTarget_Row::FilePath)), nullptr);
}

struct CorruptCase {
    const char* what;
    // Applied to a fresh, well-formed table of two rows, so a case shows the effect of its one
    // change.
    std::function<void(TableWriter&)> corrupt;
    bool namedByPath;            // else named by the row type
    // A bare pointer, so the text behind it has to live as long as the cases do.
    const wchar_t* detailsStart;  // the details begin with this
};

// The list cases work out the size from count times entry size. A count of 0x40000000 with 4-byte
// entries needs 4294967296 bytes, which would wrap to 0 in 32 bits and look as if it fitted. Three
// references of 8 bytes need 24, but only 16 are left at their offset.
TEST_F(DataTableTest, CorruptFilesAreRejectedWithClearErrors)
{
    const TableHandle<ProbeTarget_Row> targets = LoadTargets();
    // Fills the columns that the cases damage, so that each error comes from the damage. Row 0 and
    // the list entry 1 are valid in both tables.
    const auto wellFormed = [] {
        TableWriter w(85);
        for (uint32_t i = 0; i < 2; ++i) {
            w.AddRow();
            w.String(i, 0, L"row");
            w.Ref(i, 29, 0);
            w.U32(i, 37, 0);
            const std::vector<uint32_t> one = {1};
            w.U32List(i, 41, one);
            w.RefList(i, 65, one);
            w.String(i, 81, L"label");
        }
        return w;
    };
    // These two strings own the texts that the cases point into with c_str(), so they must stay in
    // scope until the loop has ended.
    const std::wstring tooSmall(TooSmallMessage);
    const std::wstring outOfDate(OutOfDateMessage);
    // The row count is checked against the file size before rows are read. For 0x03030304 rows of
    // 85 bytes the product is 4294967380, which is 84 more than 32 bits can hold. A 32-bit
    // calculation would see 84 bytes and accept the file, so the size has to be worked out with
    // more bits.
    const std::vector<CorruptCase> cases = {
        {"count promises one more row", [](TableWriter& w) { w.OverrideRowCount(3); }, true, tooSmall.c_str()},
        {"count whose rows overflow 32 bits", [](TableWriter& w) { w.OverrideRowCount(0xFFFFFFFF); }, true,
         tooSmall.c_str()},
        {"count 0x3030304 whose rows wrap to a small size in 32 bits",
         [](TableWriter& w) { w.OverrideRowCount(0x03030304); }, true, tooSmall.c_str()},
        {"no variable data", [](TableWriter& w) { w.TruncateBlock(0); }, false, outOfDate.c_str()},
        {"seven signature bytes", [](TableWriter& w) { w.TruncateBlock(7); }, false, outOfDate.c_str()},
        {"signature byte 7 wrong", [](TableWriter& w) { w.SetBlockByte(7, 0xBA); }, false, outOfDate.c_str()},
        {"string past the end", [](TableWriter& w) { w.U32(1, 0, w.BlockSize()); }, false, L"string starts past"},
        {"string far past the end", [](TableWriter& w) { w.U32(0, 81, 0xFFFFFFFF); }, false, L"string starts past"},
        {"string without terminator",
         [](TableWriter& w) {
             // Two characters of two bytes each with no zero unit after them. The bytes go to the
             // end of the block, so nothing that follows can end the string by chance.
             const uint8_t open[] = {'a', 0, 'b', 0};
             w.U32(1, 81, w.AddBytes(open));
         },
         false, L"string has no terminator"},
        {"string in the last byte",
         [](TableWriter& w) {
             // A single byte is only half a character. The offset lies inside the block, so the
             // test for the start passes and the search for the terminator must stop before
             // reading past the end.
             const uint8_t last = 'z';
             w.U32(0, 0, w.AddBytes({&last, 1}));
         },
         false, L"string has no terminator"},
        {"list running past the end", [](TableWriter& w) { w.ListAt(1, 41, 2, w.BlockSize() - 4); }, false,
         L"needs 8 bytes"},
        {"list count wrapping in 32 bits", [](TableWriter& w) { w.ListAt(0, 49, 0x40000000, 8); }, false,
         L"needs 4294967296 bytes"},
        {"list offset past the end", [](TableWriter& w) { w.ListAt(0, 57, 1, 0xFFFFFFF0); }, false, L"needs 4 bytes"},
        {"reference list past the end", [](TableWriter& w) { w.ListAt(1, 65, 3, w.BlockSize() - 16); }, false, L"needs 24 bytes"},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that the damage does not add up.
        TableWriter w = wellFormed();
        c.corrupt(w);
        std::wstring name;
        const std::wstring details = Details([&] { Load<Probe_Row>(w); }, &name);
        // Errors about the size of the whole file carry its path; errors found in the variable
        // data carry the name of the row type.
        EXPECT_EQ(name, c.namedByPath ? std::wstring(Probe_Row::FilePath) : std::wstring(Probe_Row::RowTypeName));
        // Searching backwards from position 0 can only match at the very start, so this checks the
        // beginning of the text and leaves the details after it free.
        EXPECT_EQ(details.rfind(c.detailsStart, 0), 0u) << Utility::NarrowString(details);
        // A table whose load failed must not stay registered, or the next case would be given the
        // broken one without loading its own file.
        EXPECT_EQ(Default().Find(std::wstring(Probe_Row::FilePath)), nullptr);
    }
    // The column and the row are named for a bad string or list.
    TableWriter w = wellFormed();
    w.U32(1, 81, 0xFFFFFFFF);
    EXPECT_NE(Details([&] { Load<Probe_Row>(w); }).find(L"in column Label of row 1"), std::wstring::npos);
    w = wellFormed();
    // Nine references of 8 bytes need 72 bytes from offset 8, which is more than this small block
    // has left.
    w.ListAt(0, 65, 9, 8);
    EXPECT_NE(Details([&] { Load<Probe_Row>(w); }).find(L"in column Targets of row 0"), std::wstring::npos);
}

TEST_F(DataTableTest, GetterReadsThePackBeforeTheDiskAndSkipsAByteOrderMark)
{
    TestSupport::TempDir dir;
    const std::filesystem::path saved = std::filesystem::current_path();
    // Both the table path and the pack name are relative, so the test works in a folder of its
    // own.
    std::filesystem::current_path(dir.Path());
    TableWriter two(8);
    for (uint32_t i = 0; i < 2; ++i) {
        two.AddRow();
        two.String(i, 0, L"disk");
    }
    // The two bytes of a UTF-16 little-endian byte order mark, placed before the row count.
    std::vector<uint8_t> marked = {0xFF, 0xFE};
    const std::vector<uint8_t> bytes = two.Bytes();
    marked.insert(marked.end(), bytes.begin(), bytes.end());
    std::filesystem::create_directories(dir / "Data");
    TestSupport::WriteFileBytes(dir / "Data" / "ProbeTarget.dat", marked);
    {
        // The row count is read from bytes 2 to 5.
        const TableHandle<ProbeTarget_Row> fromDisk = GetTable<ProbeTarget_Row>(Default());
        // Without skipping the mark, the first four bytes FF FE 02 00 would read as 196351 rows,
        // and the file would be rejected as too small.
        EXPECT_EQ(fromDisk->RowCount(), 2u);
        EXPECT_EQ(fromDisk->RowAt(1)->Id, L"disk");
    }
    // The handle is gone, but the table may still be kept. It is collected so that the next
    // request has to read a file again.
    Resource::CollectGarbage(0);
    {
        TableWriter three(8);
        for (uint32_t i = 0; i < 3; ++i) {
            three.AddRow();
            three.String(i, 0, L"pack");
        }
        // The pack opened for writing is a temporary that is closed at the end of this statement,
        // before the next line opens the same file for reading.
        File::PackFile::Open(L"Content.dskp", true)->WriteFile(L"Data/ProbeTarget.dat", three.Bytes());
        const std::unique_ptr<File::PackFile> pack = File::PackFile::Open(L"Content.dskp", false);
        File::SetProcessPack(pack.get());
        {
            const TableHandle<ProbeTarget_Row> fromPack = GetTable<ProbeTarget_Row>(Default());
            // The file on disk is still there with two rows, so a count of three shows that the
            // pack was asked first.
            EXPECT_EQ(fromPack->RowCount(), 3u);
            EXPECT_EQ(fromPack->FindById(L"pack").Index(), 2u);
        }
        Resource::CollectGarbage(0);
        // The process keeps a bare pointer to the pack, which is destroyed at the end of this
        // block, so the pointer is cleared first.
        File::SetProcessPack(nullptr);
    }
    // Goes back before the temporary folder is removed at the end of the function, so that later
    // tests do not run in a folder that no longer exists.
    std::filesystem::current_path(saved);
}

TEST_F(DataTableTest, FilesOfFewerThanFourBytesAreTooSmall)
{
    // The row count alone takes four bytes, so sizes 0 to 3 must be rejected before it is read.
    for (size_t size = 0; size < 4; ++size) {
        const std::vector<uint8_t> bytes(size, 0);
        std::wstring name;
        EXPECT_EQ(Details([&] { GetTableFromBytes<ProbeTarget_Row>(Default(), bytes); }, &name), TooSmallMessage);
        // The file's path is named even though the bytes were passed in directly.
        EXPECT_EQ(name, ProbeTarget_Row::FilePath);
    }
}

}  // namespace Data
