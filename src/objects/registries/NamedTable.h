// Named tables: resources made in memory (no file behind them) that map a name to a
// value, both wide strings. The mesh-only animated object types tell their components
// which mesh files to use through them ("fmt_table", "ast_table", "amd_table",
// "sm_table"), keyed by the type's path without its extension.
#pragma once

#include "Resource/ResourceManager.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Game {

class NamedTable : public Resource::LoadedResource {
public:
    using LoadedResource::LoadedResource;

    // Before the first entry whose name is not less: the newest of equal names first.
    // The table keeps its own copies of both strings.
    void Insert(const std::wstring& name, const std::wstring& value);
    // Removes the first entry whose name is not less than `name`, which must be the
    // one its caller inserted; nothing when no entry has that name.
    void Remove(const std::wstring& name);
    // The value of the first entry with exactly that name.
    std::optional<std::wstring> Find(const std::wstring& name) const;
    size_t Size() const { return entries_.size(); }

private:
    std::vector<std::pair<std::wstring, std::wstring>>::const_iterator LowerBound(const std::wstring& name) const;

    // Sorted by name, unit by unit.
    std::vector<std::pair<std::wstring, std::wstring>> entries_;
};

using NamedTableHandle = Resource::Handle<NamedTable>;

// The table of that name in the default resource manager, made empty when absent.
NamedTableHandle GetNamedTable(const std::wstring& name);
// The value under exactly that name in the named table, or none.
std::optional<std::wstring> FindNamedEntry(const std::wstring& name, const NamedTable& table);

// An entry for the life of one load: inserted now, removed at the end of the scope
// whatever happens meanwhile.
class ScopedNamedEntry {
public:
    ScopedNamedEntry(const std::wstring& table, std::wstring name, const std::wstring& value);
    ~ScopedNamedEntry();
    ScopedNamedEntry(const ScopedNamedEntry&) = delete;
    ScopedNamedEntry& operator=(const ScopedNamedEntry&) = delete;

private:
    NamedTableHandle table_;
    std::wstring name_;
};

}  // namespace Game
