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

}  // namespace Utility
