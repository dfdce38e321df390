// The tables the actions tests read, in the default manager for the whole run: the
// objects tests' stat table and buff definitions with two aura rows and another row.
#pragma once

#include "data/TableWriter.h"
#include "data/Tables.h"
#include "objects/StatsTableFixture.h"

#include <vector>

namespace ActionTests {

inline void RegisterTables()
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    static std::vector<Resource::ResourceHandle> keep;
    if (!keep.empty()) return;
    TestObjects::RegisterStatsTable();
    Data::TableWriter misc(8);
    keep.push_back(Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, misc.Bytes()));
    Data::TableWriter buffs(75);
    for (const wchar_t* id : {L"player_aura_speed", L"player_aura_armour", L"flask_effect_life"}) {
        const uint32_t row = buffs.AddRow();
        buffs.String(row, 0, id);
        buffs.String(row, 10, id);
        buffs.RefList(row, 18, {});
        buffs.Ref(row, 37, Data::NoRowIndex);
        buffs.Ref(row, 45, Data::NoRowIndex);
        buffs.Ref(row, 54, Data::NoRowIndex);
    }
    keep.push_back(Data::GetTableFromBytes<Data::BuffDefinitions_Row>(manager, buffs.Bytes()));
}

}  // namespace ActionTests
