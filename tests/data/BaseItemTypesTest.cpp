// Base item types, drop pools and pets written at their offsets, and the item type
// register built from the base types.
#include "data/BaseItemTypes.h"

#include <gtest/gtest.h>

#include "TableFixtures.h"
#include "app/Hashes.h"

namespace Data {
namespace {

using Testing::Tables;

struct BaseRow {
    const wchar_t* id;
    const wchar_t* inherits;
    uint32_t itemKey;
    // Row numbers in this same table. They may point forwards or at the row itself, and NoRowIndex
    // stands for a null entry.
    std::vector<uint32_t> types1 = {};
    uint32_t refs = NoRowIndex;  // flavour text, sound, drop pool, visual identity
};

// Writes the 128-byte layout of BaseItemTypes_Row. Columns that no test varies get fixed values,
// such as width 2 and height 3, so that the first test can check them.
TableWriter BaseRows(const std::vector<BaseRow>& rows)
{
    TableWriter w(128);
    for (const BaseRow& b : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, b.id);
        w.I32(r, 8, 2);
        w.I32(r, 12, 3);
        w.String(r, 16, std::wstring(L"Name ") + b.id);
        w.String(r, 20, b.inherits);
        w.I32(r, 24, 12);
        // One value feeds four reference columns, so a row refers either to row 0 of all four
        // target tables or to none of them.
        w.Ref(r, 28, b.refs);
        w.RefList(r, 36, {});
        w.I32(r, 52, 1);
        w.Ref(r, 56, b.refs);
        w.Ref(r, 64, b.refs);
        // Links within the table are plain 4-byte row numbers, hence U32List. References to other
        // tables take 8 bytes per entry and go through RefList.
        w.U32List(r, 72, b.types1);
        const std::vector<uint32_t> values = {7, 8};
        w.U32List(r, 80, values);
        w.U32List(r, 88, {});
        w.U32List(r, 96, {});
        w.RefList(r, 104, {});
        w.Ref(r, 116, b.refs);
        w.U32(r, 124, b.itemKey);
    }
    return w;
}

TEST(BaseItemTypes, ColumnsPointersAndReferencesLoadFromTheirOffsets)
{
    Tables tables;
    // The four target tables are put in place before the base types, whose references are resolved
    // while they load. Each holds a single row, which the refs value 0 selects.
    tables.Put<DropPool_Row>(Testing::IdRows(8, {L"pool"}));
    tables.Put<FlavourText_Row>(Testing::IdRows(12, {L"flavour"}));
    tables.Put<SoundEffects_Row>(Testing::IdRows(8, {L"sound"}));
    tables.Put<ItemVisualIdentity_Row>(Testing::IdRows(84, {L"identity"}));
    const auto types = tables.Put<BaseItemTypes_Row>(BaseRows({
        {L"Metadata/Items/A", L"Metadata/Items/Base", 1, {3, NoRowIndex, 0}},
        {L"Metadata/Items/B", L"Metadata/Items/Base", 2, {}, 0},
        {L"Metadata/Items/C", L"", 3},
        {L"Metadata/Items/D", L"", 4},
    }));
    const auto rows = types->Rows();
    EXPECT_EQ(rows[0].Width, 2);
    EXPECT_EQ(rows[0].Height, 3);
    EXPECT_EQ(rows[0].Name, L"Name Metadata/Items/A");
    ASSERT_EQ(rows[0].Types1.size(), 3u);
    // Row 0 points at row 3, so links to later rows must work too. The result is a plain pointer
    // into the table's own rows and not a counted reference.
    EXPECT_EQ(rows[0].Types1[0], &rows[3]);
    EXPECT_EQ(rows[0].Types1[1], nullptr);
    EXPECT_EQ(rows[0].Types1[2], &rows[0]);
    EXPECT_EQ(std::vector<uint32_t>(rows[0].Values1.begin(), rows[0].Values1.end()), (std::vector<uint32_t>{7, 8}));
    EXPECT_FALSE(rows[0].FlavourText);
    EXPECT_FALSE(rows[0].SoundEffect);
    EXPECT_FALSE(rows[0].DropPool);
    EXPECT_FALSE(rows[0].ItemVisualIdentity);
    EXPECT_EQ(rows[1].FlavourText->Id, L"flavour");
    EXPECT_EQ(rows[1].SoundEffect->Id, L"sound");
    EXPECT_EQ(rows[1].DropPool->Id, L"pool");
    EXPECT_EQ(rows[1].ItemVisualIdentity->Id, L"identity");
}

TEST(BaseItemTypes, SharedItemKeysAreAllKeptInRowOrder)
{
    Tables tables;
    const auto types = tables.Put<BaseItemTypes_Row>(BaseRows({{L"a", L"", 9}, {L"b", L"", 5}, {L"c", L"", 9}}));
    // Index 0 is the item key. It keeps rows with equal keys, in row order: key 9 gives "a" and
    // then "c", while FindByKey32 gives just the first of them.
    const std::vector<RowRef<BaseItemTypes_Row>> nine = types->AllInIndex<0>(9u);
    ASSERT_EQ(nine.size(), 2u);
    EXPECT_EQ(nine[0]->Id, L"a");
    EXPECT_EQ(nine[1]->Id, L"c");
    EXPECT_EQ(types->FindByKey32(9)->Id, L"a");
}

TEST(ItemTypeRegister, LaterIdReplacesAndEntriesAreSortedByKey)
{
    Tables tables;
    // "Ring" appears twice with different parents. Three rows give two entries, and the entry for
    // "Ring" takes its parent from the last row.
    tables.Put<BaseItemTypes_Row>(BaseRows({
        {L"Metadata/Items/Ring", L"Metadata/Items/Jewel", 1},
        {L"Metadata/Items/Amulet", L"Metadata/Items/Jewel", 2},
        {L"Metadata/Items/Ring", L"Metadata/Items/Other", 3},
    }));
    {
        // The inner block ends the handle before the collection below, which could not free the
        // register while it is held.
        const Resource::Handle<ItemTypeRegister> reg = GetItemTypeRegister();
        ASSERT_EQ(reg->Entries().size(), 2u);
        EXPECT_LT(reg->Entries()[0].key, reg->Entries()[1].key);
        // Entries are keyed by a hash of the id, so a lookup needs the hash made by this same
        // function.
        const uint32_t ring = Utility::MurmurHash2OfLowBytes(L"Metadata/Items/Ring");
        const ItemTypeRegister::Entry* entry = reg->Find(ring);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->path, L"Metadata/Items/Ring");
        EXPECT_EQ(entry->parentPath, L"Metadata/Items/Other");
        EXPECT_EQ(reg->Find(ring ^ 1), nullptr);
        // Asking again while a handle is held gives the same register instead of building a second
        // one.
        EXPECT_EQ(GetItemTypeRegister().Get(), reg.Get());
    }
    // Drops the released register here, so that the next test cannot be handed one built from this
    // test's rows.
    Resource::CollectGarbage(0);
}

TEST(ItemTypeRegister, EmptyTableGivesAnEmptyRegisterThatKeepsTheTable)
{
    Tables tables;
    const TableHandle<BaseItemTypes_Row> empty = tables.Get<BaseItemTypes_Row>();
    // Not const, because the handle is emptied below before the collection.
    Resource::Handle<ItemTypeRegister> reg = GetItemTypeRegister();
    EXPECT_TRUE(reg->Entries().empty());
    // The register holds on to the table it was built from, even when there are no rows to take
    // entries from.
    EXPECT_EQ(reg->Table().Get(), empty.Get());
    EXPECT_EQ(reg->Find(Utility::MurmurHash2OfLowBytes(L"")), nullptr);
    reg = {};
    Resource::CollectGarbage(0);
}

TEST(Pet, FurtherIndexesKeepEveryRowIncludingTheNullBaseType)
{
    Tables tables;
    const auto types = tables.Put<BaseItemTypes_Row>(BaseRows({{L"a", L"", 1}, {L"b", L"", 2}}));
    // A row is 16 bytes: the id at 0, an 8-byte reference at 4 and the number at 12.
    TableWriter w(16);
    const struct {
        const wchar_t* id;
        uint32_t base;
        uint32_t key;
    } rows[] = {{L"p0", 1, 40}, {L"p1", NoRowIndex, 41}, {L"p2", 1, 40}, {L"p3", NoRowIndex, 42}};
    for (const auto& row : rows) {
        const uint32_t r = w.AddRow();
        w.String(r, 0, row.id);
        w.Ref(r, 4, row.base);
        w.U32(r, 12, row.key);
    }
    const auto pets = tables.Put<Pet_Row>(w);
    const auto byB = pets->AllInIndex<0>(types->RowAt(1));
    ASSERT_EQ(byB.size(), 2u);
    EXPECT_EQ(byB[0]->Id, L"p0");
    EXPECT_EQ(byB[1]->Id, L"p2");
    // An empty reference is a key like any other: it finds the rows whose base type is missing,
    // here p1 and p3.
    const auto byNone = pets->AllInIndex<0>(RowRef<BaseItemTypes_Row>{});
    ASSERT_EQ(byNone.size(), 2u);
    EXPECT_EQ(byNone[0]->Id, L"p1");
    // Key 40 belongs to p0 and p2, and the single lookup gives the earlier one.
    EXPECT_EQ(pets->FindByKey32(40)->Id, L"p0");
    // Index 1 is the number column; index 0 is the base type.
    EXPECT_EQ(pets->AllInIndex<1>(42u).size(), 1u);
}

}  // namespace
}  // namespace Data
