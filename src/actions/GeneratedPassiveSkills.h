// For benchmarks, fuzzing and tests that make passive skill graphs of their own: the
// class table and the passive skill table such a graph is read against, written in
// code and loaded without the game's files.
#pragma once

#include "data/CharacterTables.h"
#include "data/EmptyTargets.h"
#include "data/TableWriter.h"

#include <cstdint>
#include <vector>

namespace Actions {

// "Data/Characters.dat": `count` classes named "class", numbered 0 up.
inline Data::TableWriter GeneratedClasses(uint32_t count)
{
    Data::TableWriter classes(100);
    for (uint32_t c = 0; c < count; ++c) {
        const uint32_t r = classes.AddRow();
        classes.String(r, 0, L"class");
        classes.I32(r, 44, int32_t(c));
        classes.RefList(r, 60, {});
        classes.Ref(r, 72, Data::NoRowIndex);
        classes.Ref(r, 80, Data::NoRowIndex);
    }
    return classes;
}

// "Data/PassiveSkills.dat": ROOT, then the nodes of graph ids 1 to `last`, without
// stats or texts; the node `classStarts[c]` starts class c.
inline Data::TableWriter GeneratedPassiveSkills(uint32_t last, const std::vector<uint32_t>& classStarts)
{
    Data::TableWriter rows(55);
    for (uint32_t id = 0; id <= last; ++id) {
        const uint32_t r = rows.AddRow();
        rows.String(r, 0, id == 0 ? L"ROOT" : L"node");
        rows.String(r, 4, L"");
        rows.RefList(r, 8, {});
        rows.U32(r, 32, id);
        rows.String(r, 36, L"");
        std::vector<uint32_t> starts;
        for (uint32_t c = 0; c < classStarts.size(); ++c)
            if (id != 0 && classStarts[c] == id) starts.push_back(c);
        rows.RefList(r, 40, starts);
        rows.String(r, 50, L"");
    }
    return rows;
}

// Both tables (as above, one class per start) loaded into the manager after the empty
// tables they refer to; `held` keeps them all.
inline void LoadGeneratedPassiveTables(std::vector<Resource::ResourceHandle>& held, Resource::ResourceManager& manager,
                                       uint32_t last, const std::vector<uint32_t>& classStarts)
{
    Data::LoadEmptyTargets<Data::Characters_Row>(held, manager);
    held.emplace_back(
        Data::GetTableFromBytes<Data::Characters_Row>(manager, GeneratedClasses(uint32_t(classStarts.size())).Bytes())
            .Get());
    Data::LoadEmptyTargets<Data::PassiveSkills_Row>(held, manager);
    held.emplace_back(
        Data::GetTableFromBytes<Data::PassiveSkills_Row>(manager, GeneratedPassiveSkills(last, classStarts).Bytes()).Get());
}

}  // namespace Actions
