// Loads hand-written game data files into the default resource manager for tests:
// every table a row type refers to is loaded first (empty unless the test wrote it).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data/AllTables.h"
#include "data/TableWriter.h"

namespace Data::Testing {

// Holds every table it loads; the default manager is empty again once it goes.
class Tables {
public:
    Tables() { Resource::CollectGarbage(0); }
    ~Tables()
    {
        held_.clear();
        Resource::CollectGarbage(0);
        EXPECT_EQ(Resource::GetDefaultResourceManager().ResourceCount(), 0u) << "a table was kept alive";
    }

    // Loads the writer's file as the table of Row, after the tables it refers to.
    template <class Row> TableHandle<Row> Put(const TableWriter& writer)
    {
        LoadTargets<Row>();
        // A table loaded earlier (empty, as the target of another) would be returned instead.
        EXPECT_EQ(Resource::GetDefaultResourceManager().Find(std::wstring(Row::FilePath)), nullptr)
            << Row::TableName << " was already loaded: put it before the tables that refer to it";
        const std::vector<uint8_t> bytes = writer.Bytes();
        TableHandle<Row> table = GetTableFromBytes<Row>(Resource::GetDefaultResourceManager(), bytes);
        held_.emplace_back(table.Get());
        return table;
    }
    // The table of Row: the one already loaded, else an empty one.
    template <class Row> TableHandle<Row> Get()
    {
        Resource::LoadedResource* found = Resource::GetDefaultResourceManager().Find(std::wstring(Row::FilePath));
        if (found) return TableHandle<Row>(static_cast<DataTable<Row>*>(found));
        return Put<Row>(TableWriter(Row::RowBytes));
    }

private:
    template <class Row> void LoadTargets()
    {
        Row probe{};
        probe.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto&) {
            using T = typename Detail::RefTarget<K>::Type;
            if constexpr (!std::is_void_v<T>) Get<T>();
        });
    }

    std::vector<Resource::ResourceHandle> held_;
};

// A quest flag set with the given flags set.
inline std::array<uint8_t, QuestFlagSetBytes> FlagsWith(std::initializer_list<uint32_t> ids)
{
    std::array<uint8_t, QuestFlagSetBytes> set{};
    for (uint32_t id : ids) set[(id - 1) / 8] = static_cast<uint8_t>(set[(id - 1) / 8] | (1u << ((id - 1) % 8)));
    return set;
}

// Rows with a string Id at byte 0 and nothing else set.
inline TableWriter IdRows(uint32_t rowBytes, std::initializer_list<const wchar_t*> ids)
{
    TableWriter w(rowBytes);
    for (const wchar_t* id : ids) w.String(w.AddRow(), 0, id);
    return w;
}

}  // namespace Data::Testing
