// Feeds arbitrary stat values (the server sends them) through every derived-stat
// formula: as contributions to a set, which recalculates what they reach, and then every
// registered calculator once over the result. No formula may overflow, divide by zero
// or convert an out-of-range float in a way the sanitizers stop on.
#include "Resource/ResourceManager.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "stats/StatSet.h"
#include "stats/calculators/Registrations.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The monster values per level that the formulas read (levels 1 to 100), loaded once and
// held: a formula whose table is not loaded looks for its file on disk at every call,
// which took most of each input's time.
Data::TableHandle<Data::DefaultMonsterStats_Row> MonsterLevels()
{
    Data::TableWriter rows(Data::DefaultMonsterStats_Row::RowBytes);
    for (int32_t level = 1; level <= 100; ++level) {
        const uint32_t row = rows.AddRow();
        rows.String(row, 0, L"Level" + std::to_wstring(level));
        for (uint32_t column = 4; column < Data::DefaultMonsterStats_Row::RowBytes; column += 4)
            rows.I32(row, column, level * static_cast<int32_t>(column));
    }
    return Data::GetTableFromBytes<Data::DefaultMonsterStats_Row>(Resource::GetDefaultResourceManager(), rows.Bytes());
}

// Made once, before the first input: its time is no input's (nor under -timeout).
const Data::TableHandle<Data::DefaultMonsterStats_Row>& HeldMonsterLevels()
{
    static const Data::TableHandle<Data::DefaultMonsterStats_Row> levels = MonsterLevels();
    return levels;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HeldMonsterLevels();
    Stats::StatCalculatorTable::Global();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HeldMonsterLevels();
    const Stats::StatCalculatorTable& table = Stats::StatCalculatorTable::Global();
    Stats::StatSet set({}, table);
    // Each record: a 16-bit stat id (wrapped into the table) and a 32-bit value.
    constexpr size_t Record = 6;
    for (size_t at = 0; at + Record <= size; at += Record) {
        uint16_t id = 0;
        int32_t value = 0;
        std::memcpy(&id, data + at, sizeof id);
        std::memcpy(&value, data + at + sizeof id, sizeof value);
        set.AddContribution(static_cast<Stats::StatId>(id % Stats::StatTableSize), Stats::BaseStatSource, value);
    }
    for (const auto& r : Stats::Calculators::Registrations())
        if (const Stats::StatCalculator calculate = table.CalculatorOf(r.output)) (void)calculate(set);
    return 0;
}
