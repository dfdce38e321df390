// Feeds arbitrary stat values (the server sends them) through every derived-stat
// formula: as contributions to a set, which recalculates what they reach, and then every
// registered calculator once over the result. No formula may overflow, divide by zero
// or convert an out-of-range float in a way the sanitizers stop on.
#include "stats/StatSet.h"
#include "stats/calculators/Registrations.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
