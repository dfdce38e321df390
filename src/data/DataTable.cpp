// The non-template parts of the table loader: its errors and the unit conversion.
#include "data/DataTable.h"

#include "app/Strings.h"

namespace Data::Detail {

void FailTooSmall(const std::wstring& path, uint64_t, const std::string&)
{
    Resource::Exception error(path);
    error << TooSmallMessage;
    throw error;
}

void FailBadColumn(const std::wstring& rowType, uint64_t offset, const std::string& problem)
{
    Resource::Exception error(rowType);
    error << Utility::WidenString(problem) << L" (offset " << offset << L")";
    throw error;
}

void FailOutOfDate(std::wstring_view rowType)
{
    Resource::Exception error{std::wstring(rowType)};
    error << OutOfDateMessage;
    throw error;
}

void AddWhere(Resource::Exception& error, std::string_view column, uint32_t row)
{
    error << L" in column " << Utility::WidenString(column) << L" of row " << row;
}

std::wstring UnitsFrom(std::span<const uint8_t> block, unsigned parity)
{
    std::wstring units;
    if (block.size() <= parity) return units;
    const size_t count = (block.size() - parity) / 2;
    units.resize(count);
    const uint8_t* p = block.data() + parity;
    for (size_t i = 0; i < count; ++i) units[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return units;
}

}  // namespace Data::Detail
