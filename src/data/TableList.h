// The list of every game data table of the client: file, row type, row size, key,
// further indexes and the tables its rows refer to (in the order they are loaded).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Data {

struct TableListing {
    std::wstring_view file;
    std::wstring_view rowType;
    uint32_t rowBytes;
    std::wstring_view key;           // "Id", "RowRef", "RowRef and number" or the composite's columns
    std::wstring_view furtherIndex;  // empty: none
    std::wstring_view refersTo;      // table names separated by ", "
};

// Sorted by file name.
std::span<const TableListing> AllTables();
// The listing of a file ("Data/X.dat"), or null.
const TableListing* FindTableListing(std::wstring_view file);

}  // namespace Data
