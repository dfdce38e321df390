// The game data the stat formulas read: tables from the default resource manager, each
// handle released before the formula returns. A formula cannot fail, so a table that
// cannot be read counts as one without the row (the formula's result for that is 0).
#pragma once

#include "Resource/ResourceManager.h"
#include "data/DataTable.h"
#include "data/MonsterRules.h"

#include <cstdint>
#include <exception>

namespace Stats::Calculators {

// read(table) for the named table, or 0 when the table cannot be read.
template <class Row, class Read> int32_t ReadTable(Read read)
{
    Data::TableHandle<Row> table;
    try {
        table = Data::GetTable<Row>(Resource::GetDefaultResourceManager());
    } catch (const std::exception&) {
        return 0;
    }
    return table.Get() != nullptr ? read(*table) : 0;
}

// The default monster values of a level (0 for a level without a row).
inline int32_t MonsterEvasionAtLevel(int32_t level)
{
    return ReadTable<Data::DefaultMonsterStats_Row>(
        [&](const auto& table) { return Data::DefaultMonsterEvasionAtLevel(table, level); });
}
inline int32_t MonsterAccuracyAtLevel(int32_t level)
{
    return ReadTable<Data::DefaultMonsterStats_Row>(
        [&](const auto& table) { return Data::DefaultMonsterAccuracyAtLevel(table, level); });
}
inline int32_t MonsterDamageAtLevel(int32_t level)
{
    return ReadTable<Data::DefaultMonsterStats_Row>(
        [&](const auto& table) { return Data::DefaultMonsterDamageAtLevel(table, level); });
}

}  // namespace Stats::Calculators
