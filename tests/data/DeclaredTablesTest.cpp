// Every declared table against the list of all tables: size, row type, key and
// further index, the tables it refers to, and that an empty file loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/Strings.h"
#include "data/TableList.h"
#include "data/Tables.h"
#include "LoadHelpers.h"

namespace Data {
namespace {

using namespace EngineTesting;

std::vector<uint8_t> EmptyFile()
{
    return TableWriter(1).Bytes();
}

// The tables a row type refers to, by name, in loading order.
template <class Row> std::vector<std::wstring> ReferencedNames()
{
    std::set<std::wstring> names;
    for (const ColumnInfo& c : Row::Columns)
        if (!c.target.empty()) names.insert(Utility::WidenString(c.target));
    return {names.begin(), names.end()};
}

// Loads an empty table of every type that Row refers to, so Row can load alone.
template <class Row> std::vector<Resource::ResourceHandle> LoadEmptyTargets()
{
    std::vector<Resource::ResourceHandle> held;
    const std::vector<uint8_t> empty = EmptyFile();
    Row probe{};
    probe.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto&) {
        using T = typename Detail::RefTarget<K>::Type;
        if constexpr (!std::is_void_v<T>) held.push_back(GetTableFromBytes<T>(Default(), empty));
    });
    return held;
}

// One well-formed row from the declaration: strings point at text, lists are empty,
// references and row pointers are none; the u32 at `keyOffset` (if any) is `key`.
template <class Row> void WriteRow(TableWriter& w, uint32_t row, uint32_t keyOffset, uint32_t key)
{
    for (const ColumnInfo& c : Row::Columns) {
        switch (c.kind) {
        case ColumnKind::String: w.String(row, c.offset, L"row" + std::to_wstring(row)); break;
        case ColumnKind::Ref: w.Ref(row, c.offset, NoRowIndex); break;
        case ColumnKind::Ptr: w.U32(row, c.offset, NoRowIndex); break;
        default: break;
        }
    }
    if (keyOffset != NoRowIndex) w.U32(row, keyOffset, key);
}

template <class Row> class DeclaredTable : public TableTest {};

template <class List> struct ToTypes;
template <class... Rows> struct ToTypes<RowList<Rows...>> {
    using Type = ::testing::Types<Rows...>;
};
using AllDeclared = ToTypes<DeclaredTables>::Type;
TYPED_TEST_SUITE(DeclaredTable, AllDeclared);

TYPED_TEST(DeclaredTable, MatchesTheListOfAllTables)
{
    using Row = TypeParam;
    const TableListing* listing = FindTableListing(Row::FilePath);
    ASSERT_NE(listing, nullptr) << Utility::NarrowString(Row::FilePath);
    EXPECT_EQ(listing->rowType, Row::RowTypeName);
    EXPECT_EQ(listing->rowBytes, Row::RowBytes);
    EXPECT_EQ(ListedNames(listing->refersTo), ReferencedNames<Row>());
    // Every table declared here is keyed by its Id in column 0.
    ASSERT_EQ(listing->key, L"Id");
    EXPECT_EQ(TableKeys<Row>::Key::Kind, KeyKind::Id);
    ASSERT_FALSE(Row::Columns[0].name.empty());
    EXPECT_EQ(Row::Columns[0].name, "Id");
    EXPECT_EQ(Row::Columns[0].kind, ColumnKind::String);
    EXPECT_EQ(listing->furtherIndex.empty(), std::tuple_size_v<typename TableKeys<Row>::Further> == 0);
}

TYPED_TEST(DeclaredTable, EmptyFileLoads)
{
    using Row = TypeParam;
    const auto targets = LoadEmptyTargets<Row>();
    const TableHandle<Row> table = GetTableFromBytes<Row>(Default(), EmptyFile());
    EXPECT_EQ(table->RowCount(), 0u);
    EXPECT_FALSE(table->RowAt(0));
    EXPECT_FALSE(table->FindById(L"row0"));
    EXPECT_EQ(table->Name(), Row::FilePath);
}

TYPED_TEST(DeclaredTable, KeysRowsAsTheListSays)
{
    using Row = TypeParam;
    const TableListing* listing = FindTableListing(Row::FilePath);
    ASSERT_NE(listing, nullptr);
    uint32_t keyOffset = NoRowIndex;
    if (!listing->furtherIndex.empty()) {
        const std::wstring prefix = L"u32 at offset ";
        ASSERT_EQ(listing->furtherIndex.rfind(prefix, 0), 0u);
        keyOffset = static_cast<uint32_t>(std::stoul(std::wstring(listing->furtherIndex.substr(prefix.size()))));
    }
    const auto targets = LoadEmptyTargets<Row>();
    TableWriter w(Row::RowBytes);
    for (uint32_t i = 0; i < 3; ++i) {
        w.AddRow();
        WriteRow<Row>(w, i, keyOffset, 700 + i % 2);
    }
    // A fourth row repeats the Id of the first.
    w.AddRow();
    WriteRow<Row>(w, 3, keyOffset, 900);
    w.String(3, 0, L"row0");
    const TableHandle<Row> table = GetTableFromBytes<Row>(Default(), w.Bytes());
    ASSERT_EQ(table->RowCount(), 4u);
    EXPECT_EQ(table->FindById(L"row1").Index(), 1u);
    EXPECT_EQ(table->FindById(L"row0").Index(), 3u);  // a later duplicate Id wins
    if constexpr (std::tuple_size_v<typename TableKeys<Row>::Further> > 0) {
        EXPECT_EQ(table->FindByKey32(700).Index(), 0u);  // the first row with the key
        EXPECT_EQ(table->FindByKey32(701).Index(), 1u);
        EXPECT_EQ(table->FindByKey32(900).Index(), 3u);
        EXPECT_FALSE(table->FindByKey32(702));
    }
}

TEST(TableList, ListsEveryTableOnceSortedWithItsRowType)
{
    const auto tables = AllTables();
    EXPECT_EQ(tables.size(), 58u);
    for (size_t i = 0; i < tables.size(); ++i) {
        const TableListing& t = tables[i];
        SCOPED_TRACE(Utility::NarrowString(t.file));
        if (i > 0) {
            EXPECT_LT(Utility::ToLower(tables[i - 1].file), Utility::ToLower(t.file));
        }
        // "Data/X.dat" has the row type "X_Row".
        ASSERT_EQ(t.file.rfind(L"Data/", 0), 0u);
        ASSERT_TRUE(t.file.ends_with(L".dat"));
        EXPECT_EQ(std::wstring(t.file.substr(5, t.file.size() - 9)) + L"_Row", t.rowType);
        EXPECT_GT(t.rowBytes, 0u);
        for (const std::wstring& target : ListedNames(t.refersTo))
            EXPECT_NE(FindTableListing(L"Data/" + target + L".dat"), nullptr) << Utility::NarrowString(target);
    }
    EXPECT_EQ(FindTableListing(L"Data/WorldAreas.dat")->rowBytes, 128u);
    EXPECT_EQ(FindTableListing(L"Data/Nope.dat"), nullptr);
}

}  // namespace
}  // namespace Data
