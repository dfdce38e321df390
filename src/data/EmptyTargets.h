// For benchmarks and fuzzing: the tables a row type refers to, and theirs, loaded empty
// into a manager (the default one unless named) unless already there, so that a
// hand-written table of that row type can be loaded without the game's files.
#pragma once

#include "data/TableWriter.h"
#include "data/Tables.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Data {

template <class Row>
void LoadEmptyTargets(std::vector<Resource::ResourceHandle>& held, Resource::ResourceManager& manager)
{
    Row probe{};
    probe.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto&) {
        using T = typename Detail::RefTarget<K>::Type;
        if constexpr (!std::is_void_v<T>) {
            if (manager.Find(std::wstring(T::FilePath)) != nullptr) return;
            LoadEmptyTargets<T>(held, manager);
            held.emplace_back(GetTableFromBytes<T>(manager, TableWriter(T::RowBytes).Bytes()).Get());
        }
    });
}

template <class Row> void LoadEmptyTargets(std::vector<Resource::ResourceHandle>& held)
{
    LoadEmptyTargets<Row>(held, Resource::GetDefaultResourceManager());
}

}  // namespace Data
