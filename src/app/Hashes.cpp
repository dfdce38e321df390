// MurmurHash2 and the keys built on it.
#include "app/Hashes.h"

#include <vector>

namespace Utility {

uint32_t MurmurHash2(const void* data, uint32_t length, uint32_t seed)
{
    constexpr uint32_t m = 0x5bd1e995;
    constexpr int r = 24;
    uint32_t h = seed ^ length;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t left = length;
    while (left >= 4) {
        uint32_t k = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        p += 4;
        left -= 4;
    }
    switch (left) {
    case 3: h ^= static_cast<uint32_t>(p[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint32_t>(p[1]) << 8; [[fallthrough]];
    case 1: h ^= p[0]; h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint32_t MurmurHash2(const void* data, uint32_t length)
{
    return MurmurHash2(data, length, 0);
}

uint32_t MurmurHash2OfLowBytes(std::wstring_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size());
    for (wchar_t c : text) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(c) & 0xFF));
    return MurmurHash2(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
}

}  // namespace Utility
