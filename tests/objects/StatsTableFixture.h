// The objects tests' "Data/Stats.dat": stats 1 to 1234 named "stat_<id>", every row
// flagged (so the shared Stats component's listeners hear every change), registered
// once in the default manager for the whole run.
#pragma once

#include "data/TableWriter.h"
#include "data/Tables.h"
#include "objects/Stats.h"

#include <string>
#include <vector>

namespace TestObjects {

inline void RegisterStatsTable()
{
    // The manager first: the handle kept here must go before it does at exit.
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    static std::vector<Resource::ResourceHandle> keep;
    if (!keep.empty()) return;
    Data::TableWriter stats(28);
    for (uint32_t i = 0; i < 1234; ++i) {
        const uint32_t row = stats.AddRow();
        stats.String(row, 0, L"stat_" + std::to_wstring(i + 1));
        stats.U8(row, 4, 1);
    }
    keep.push_back(Data::GetTableFromBytes<Data::Stats_Row>(manager, stats.Bytes()));
}

// Makes the base stat of the component's type exactly the value.
inline void SetBaseStat(Game::StatsComponent& stats, Stats::StatId id, int32_t value)
{
    Stats::StatSet& base = stats.Type().BaseStats();
    base.RemoveContributions(Stats::BaseStatSource, id);
    base.AddContribution(id, Stats::BaseStatSource, value);
}

}  // namespace TestObjects
