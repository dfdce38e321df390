// A counted reference to one row of a loaded table: it keeps the whole table alive.
#pragma once

#include <cstdint>
#include <utility>

#include "Resource/ResourceManager.h"

namespace Data {

template <class Row> class DataTable;

// {counted handle to the table, pointer to one of its rows}; null when both are null.
// Copies add a reference to the table; two RowRefs are equal when their rows are.
template <class Row> class RowRef {
public:
    RowRef() = default;
    RowRef(Resource::Handle<DataTable<Row>> table, const Row* row) : table_(std::move(table)), row_(row)
    {
        if (!row_) table_.Release();
    }

    const Row* Get() const { return row_; }
    const Row* operator->() const { return row_; }
    const Row& operator*() const { return *row_; }
    explicit operator bool() const { return row_ != nullptr; }
    const Resource::Handle<DataTable<Row>>& Table() const { return table_; }
    // The row's position in its table (null: NoRowIndex).
    uint32_t Index() const;

    void Release()
    {
        table_.Release();
        row_ = nullptr;
    }

    friend bool operator==(const RowRef& a, const RowRef& b) { return a.row_ == b.row_; }

private:
    Resource::Handle<DataTable<Row>> table_;
    const Row* row_ = nullptr;
};

}  // namespace Data
