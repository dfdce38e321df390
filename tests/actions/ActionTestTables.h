// The tables the actions tests read, in the default manager for the whole run: the
// objects tests' stat table and buff definitions: two aura rows and another row, then the
// lasting effects' rows and the three counters (row numbers follow BuffRows).
#pragma once

#include "data/TableWriter.h"
#include "data/Tables.h"
#include "objects/StatsTableFixture.h"

#include <span>
#include <string_view>
#include <vector>

namespace ActionTests {

inline constexpr const wchar_t* BuffRows[] = {
    L"player_aura_speed", L"player_aura_armour",   L"flask_effect_life",    L"fire_shield",
    L"ice_shield",        L"lightning_shield",     L"righteous_fire",       L"demon_righteous_fire",
    L"phase_run",         L"endurance_counter",    L"frenzy_counter",       L"charge_counter"};

// A "Data/BuffDefinitions.dat" of one row per Id (the counters of the spendable kind),
// held in the default manager while the handle lives.
inline Resource::ResourceHandle HoldBuffTable(std::span<const wchar_t* const> ids)
{
    Data::TableWriter buffs(75);
    for (const wchar_t* id : ids) {
        const uint32_t row = buffs.AddRow();
        buffs.String(row, 0, id);
        buffs.String(row, 10, id);
        buffs.RefList(row, 18, {});
        buffs.Ref(row, 37, Data::NoRowIndex);
        buffs.Ref(row, 45, Data::NoRowIndex);
        buffs.Ref(row, 54, Data::NoRowIndex);
        // The counters are the spendable kind.
        if (std::wstring_view(id).ends_with(L"_counter")) buffs.U32(row, 31, 4);
    }
    return Data::GetTableFromBytes<Data::BuffDefinitions_Row>(Resource::GetDefaultResourceManager(), buffs.Bytes());
}

inline void RegisterTables()
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    static std::vector<Resource::ResourceHandle> keep;
    if (!keep.empty()) return;
    TestObjects::RegisterStatsTable();
    Data::TableWriter misc(8);
    keep.push_back(Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, misc.Bytes()));
    keep.push_back(HoldBuffTable(BuffRows));
}

}  // namespace ActionTests
