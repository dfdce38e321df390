// What chest object types take from their rows, how buffs of one definition combine,
// and the 1-based row numbers by which skills and servers name rows.
#pragma once

#include <cstdint>
#include <span>

#include "data/Tables.h"

namespace Data {

// The values a chest's Positioned component takes from its row.
struct ChestPlacement {
    float scale = 1.0f;      // Scale percent x 0.01
    int32_t objectSize = 0;  // ObjectSize - 1
};
ChestPlacement ChestPlacementOf(const Chests_Row& row);

// Whether an active buff of definition `b` counts as one of definition `a` when a buff
// is added or removed: the same row, or the same ReplaceGroup other than 2.
bool SameBuffDefinition(const BuffDefinitions_Row& a, const BuffDefinitions_Row& b);

inline constexpr uint32_t StackingSumOfTimes = 5;
inline constexpr uint32_t StackingLongestTime = 3;

// The time left shown for a buff: with StackingKind 5 the sum over every active buff of
// its definition, with 3 the largest of them, otherwise the buff's own.
float ShownBuffTimeLeft(uint32_t stackingKind, float ownTimeLeft, std::span<const float> definitionTimesLeft);

// Row number n (counted from 1) of a numbered table; 0 and numbers past the end name no row.
template <class Row> RowRef<Row> RowByNumber(const DataTable<Row>& table, uint32_t number)
{
    return number == 0 ? RowRef<Row>() : table.RowAt(number - 1);
}

}  // namespace Data
