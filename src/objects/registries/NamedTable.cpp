// Named tables.
#include "objects/registries/NamedTable.h"

#include <algorithm>
#include <cstdint>

namespace Game {

namespace {

// Keeps name and value pairs in a vector sorted by 16-bit units, so lookup, insertion and removal
// all start from the same binary search. Equal names may coexist: a new one goes in front and
// hides the older ones until it is removed. ScopedNamedEntry pairs an insertion with a removal on
// this basis, so scopes that share a table and a name must end in the reverse order of their
// start.
bool UnitLess(const std::wstring& a, const std::wstring& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return static_cast<uint16_t>(x) < static_cast<uint16_t>(y);
    });
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>>::const_iterator NamedTable::LowerBound(const std::wstring& name) const
{
    return std::partition_point(entries_.begin(), entries_.end(),
                                [&](const auto& entry) { return UnitLess(entry.first, name); });
}

void NamedTable::Insert(const std::wstring& name, const std::wstring& value)
{
    entries_.emplace(LowerBound(name), name, value);
}

void NamedTable::Remove(const std::wstring& name)
{
    // With no equal name the bound is the end or the next greater name, so both checks come before
    // the erase.
    const auto at = LowerBound(name);
    if (at != entries_.end() && at->first == name) entries_.erase(at);
}

std::optional<std::wstring> NamedTable::Find(const std::wstring& name) const
{
    const auto at = LowerBound(name);
    if (at == entries_.end() || at->first != name) return std::nullopt;
    return at->second;
}

NamedTableHandle GetNamedTable(const std::wstring& name)
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    return Resource::GetOrLoad<NamedTable>(manager, name, [&] { return std::make_unique<NamedTable>(name, &manager); });
}

std::optional<std::wstring> FindNamedEntry(const std::wstring& name, const NamedTable& table)
{
    return table.Find(name);
}

// If the insertion throws, the destructor does not run, so an older entry of the same name is not
// removed by mistake.
ScopedNamedEntry::ScopedNamedEntry(const std::wstring& table, std::wstring name, const std::wstring& value)
    : table_(GetNamedTable(table)), name_(std::move(name))
{
    table_->Insert(name_, value);
}

ScopedNamedEntry::~ScopedNamedEntry()
{
    table_->Remove(name_);
}

}  // namespace Game
