// Truncation toward zero for the controls' pixel and unit arithmetic: saturates at the
// int32 limits (and gives 0 for NaN) instead of overflowing.
#pragma once

#include <cstdint>
#include <limits>

namespace UI {

inline int32_t TruncateToInt(double value)
{
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace UI
