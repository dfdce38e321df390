// 32-bit wrapping arithmetic as terrain generation does it: a result is taken modulo
// 2^32 (two's complement), and a signed step divides the wrapped value.
#pragma once

#include <cstdint>

namespace Utility {

constexpr int32_t Wrap32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace Utility
