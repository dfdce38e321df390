// Chests and buffs.
#include "data/ObjectRules.h"

#include <algorithm>
#include <numeric>

namespace Data {

ChestPlacement ChestPlacementOf(const Chests_Row& row)
{
    ChestPlacement placement;
    placement.scale = static_cast<float>(row.Scale) * 0.01f;
    // Wraps like the 32-bit arithmetic it stands for instead of overflowing on the
    // smallest value that a corrupt row can hold.
    placement.objectSize = static_cast<int32_t>(static_cast<uint32_t>(row.ObjectSize) - 1u);
    return placement;
}

bool SameBuffDefinition(const BuffDefinitions_Row& a, const BuffDefinitions_Row& b)
{
    return &a == &b || (a.ReplaceGroup == b.ReplaceGroup && a.ReplaceGroup != 2);
}

float ShownBuffTimeLeft(uint32_t stackingKind, float ownTimeLeft, std::span<const float> definitionTimesLeft)
{
    if (stackingKind == StackingSumOfTimes)
        return std::accumulate(definitionTimesLeft.begin(), definitionTimesLeft.end(), 0.0f);
    if (stackingKind == StackingLongestTime && !definitionTimesLeft.empty())
        return *std::max_element(definitionTimesLeft.begin(), definitionTimesLeft.end());
    return ownTimeLeft;
}

}  // namespace Data
