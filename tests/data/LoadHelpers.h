// Helpers of the engine's own tests: loading written tables into the default manager
// and leaving the manager empty after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Resource/ResourceManager.h"
#include "data/DataTable.h"
#include "data/TableWriter.h"

namespace Data::EngineTesting {

inline Resource::ResourceManager& Default()
{
    return Resource::GetDefaultResourceManager();
}

template <class Row> TableHandle<Row> LoadInto(Resource::ResourceManager& manager, const TableWriter& writer)
{
    const std::vector<uint8_t> bytes = writer.Bytes();
    return GetTableFromBytes<Row>(manager, bytes);
}

template <class Row> TableHandle<Row> Load(const TableWriter& writer)
{
    return LoadInto<Row>(Default(), writer);
}

// Every test leaves the default manager as it found it: empty once parked tables go.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override { Resource::CollectGarbage(0); }
    void TearDown() override
    {
        Resource::CollectGarbage(0);
        EXPECT_EQ(Default().ResourceCount(), 0u) << "a test kept a table alive";
    }
};

// The details of the Resource::Exception that `load` throws (and its name).
inline std::wstring ExceptionDetails(const std::function<void()>& load, std::wstring* name = nullptr)
{
    try {
        load();
    } catch (const Resource::Exception& e) {
        if (name) *name = e.Name();
        return e.Details();
    }
    ADD_FAILURE() << "no Resource::Exception";
    return {};
}

// The names of a table list's comma-separated field ("A, B"), in their order.
inline std::vector<std::wstring> ListedNames(std::wstring_view list)
{
    std::vector<std::wstring> names;
    while (!list.empty()) {
        const size_t comma = list.find(L", ");
        names.emplace_back(list.substr(0, comma));
        list = comma == std::wstring_view::npos ? std::wstring_view{} : list.substr(comma + 2);
    }
    return names;
}

}  // namespace Data::EngineTesting
