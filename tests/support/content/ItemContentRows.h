// The item content rows that item tests and benchmarks share: a Stats table of every
// stat id from 1 ("s1", "s2", ...) and one mod per stat (named "m<id>", keyed by the
// stat id, its one value that stat, no other references and no name words).
#pragma once

#include "data/TableWriter.h"
#include "data/Columns.h"

#include <string>

namespace TestContent {

// Stats 1 to count; those for which `local` holds act on the item itself.
template <class Local> Data::TableWriter StatRows(uint32_t count, Local&& local)
{
    Data::TableWriter stats(28);
    for (uint32_t id = 1; id <= count; ++id) {
        const uint32_t r = stats.AddRow();
        stats.String(r, 0, L"s" + std::to_wstring(id));
        stats.String(r, 12, L"");
        if (local(id)) stats.U8(r, 5, 1);
    }
    return stats;
}

// Mods 1 to count, row id - 1 for stat id.
inline Data::TableWriter ModRows(uint32_t count)
{
    Data::TableWriter mods(140);
    for (uint32_t id = 1; id <= count; ++id) {
        const uint32_t r = mods.AddRow();
        mods.String(r, 0, L"m" + std::to_wstring(id));
        mods.U32(r, 4, id);
        mods.Ref(r, 48, id - 1);
        for (uint32_t at : {56u, 64u, 72u, 112u, 132u}) mods.Ref(r, at, Data::NoRowIndex);
        mods.String(r, 84, L"");
        mods.String(r, 92, L"");
        mods.RefList(r, 96, {});
        mods.RefList(r, 124, {});
    }
    return mods;
}

}  // namespace TestContent
