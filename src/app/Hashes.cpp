// MurmurHash2 and the keys built on it.
#include "app/Hashes.h"

#include <vector>

namespace Utility {

uint32_t MurmurHash2(const void* data, uint32_t length, uint32_t seed)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return Detail::MurmurHash2Over(length, seed, [p](uint32_t i) { return p[i]; });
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

uint32_t FoldHash(std::wstring_view text)
{
    uint32_t hash = 0;
    for (const wchar_t unit : text) hash = (hash << 1) ^ (static_cast<uint32_t>(unit) & 0xFFFFu);
    return hash;
}

uint32_t CombineHash(std::span<const uint32_t> values)
{
    uint32_t sum = 0;
    for (size_t k = 0; k < values.size(); ++k) sum += values[k] << (k % 32);
    return sum;
}

}  // namespace Utility
