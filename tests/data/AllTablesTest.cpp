// Every table of the table list is declared with the list's file, row type, row size
// and referenced tables, and loads from a file written for it.
#include "data/AllTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "LoadHelpers.h"
#include "TableFixtures.h"
#include "app/Strings.h"
#include "data/TableList.h"

namespace Data {
namespace {

template <class Row> std::set<std::wstring> DeclaredTargets()
{
    std::set<std::wstring> names;
    Row probe{};
    probe.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto&) {
        using T = typename Detail::RefTarget<K>::Type;
        if constexpr (!std::is_void_v<T>) names.insert(Utility::WidenString(std::string(T::TableName)));
    });
    return names;
}

template <class Row> void CheckAgainstListing(std::set<std::wstring>& seen)
{
    SCOPED_TRACE(std::string(Row::TableName));
    const TableListing* listing = FindTableListing(Row::FilePath);
    ASSERT_NE(listing, nullptr) << "declared but not listed";
    EXPECT_EQ(listing->rowType, Row::RowTypeName);
    EXPECT_EQ(listing->rowBytes, Row::RowBytes);
    const std::vector<std::wstring> listed = EngineTesting::ListedNames(listing->refersTo);
    EXPECT_EQ(DeclaredTargets<Row>(), std::set<std::wstring>(listed.begin(), listed.end()));
    EXPECT_TRUE(seen.insert(std::wstring(Row::FilePath)).second) << "declared twice";
}

template <class... Rows> void CheckAll(RowList<Rows...>, std::set<std::wstring>& seen)
{
    (CheckAgainstListing<Rows>(seen), ...);
}

// Two rows of zero bytes whose references all say none: the loader must read every
// column of the declared layout without leaving the file.
template <class Row> void LoadsTwoRows()
{
    SCOPED_TRACE(std::string(Row::TableName));
    Testing::Tables tables;
    TableWriter w(Row::RowBytes);
    const uint32_t text = w.AddText(L"x");
    for (uint32_t r = 0; r < 2; ++r) {
        w.AddRow();
        for (const ColumnInfo& c : Row::Columns) {
            if (c.kind == ColumnKind::String) w.U32(r, c.offset, text);
            if (c.kind == ColumnKind::Ref) w.Ref(r, c.offset, NoRowIndex);
            if (c.kind == ColumnKind::Ptr) w.U32(r, c.offset, NoRowIndex);
            if (c.kind == ColumnKind::List) w.ListAt(r, c.offset, 0, 8);
        }
    }
    const TableHandle<Row> table = tables.Put<Row>(w);
    ASSERT_EQ(table->RowCount(), 2u);
    EXPECT_TRUE(table->RowAt(1));
    EXPECT_FALSE(table->RowAt(2));
}

template <class... Rows> void LoadAll(RowList<Rows...>)
{
    (LoadsTwoRows<Rows>(), ...);
}

TEST(AllTables, EveryListedTableIsDeclaredOnceAsListed)
{
    std::set<std::wstring> seen;
    CheckAll(AllDeclaredTables{}, seen);
    std::set<std::wstring> listed;
    for (const TableListing& t : AllTables()) listed.emplace(t.file);
    EXPECT_EQ(seen, listed);
}

TEST(AllTables, EveryDeclaredTableLoadsFromItsOwnLayout)
{
    LoadAll(AllDeclaredTables{});
}

}  // namespace
}  // namespace Data
