// The program's hash functions: MurmurHash2 for 32-bit keys of names and paths, SHA-256
// for digests, and the fold and combine of the area hashes that client and server compare.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Utility {

namespace Detail {

// The published 32-bit MurmurHash2 (multiplier 0x5bd1e995, shift 24, initial value
// seed xor length, little-endian 4-byte blocks) over `length` bytes that byteAt(i)
// gives, so that keys of literal names can be made while compiling.
template <class ByteAt> constexpr uint32_t MurmurHash2Over(uint32_t length, uint32_t seed, ByteAt byteAt)
{
    constexpr uint32_t m = 0x5bd1e995;
    constexpr int r = 24;
    uint32_t h = seed ^ length;
    uint32_t i = 0;
    for (; length - i >= 4; i += 4) {
        uint32_t k = static_cast<uint32_t>(byteAt(i)) | (static_cast<uint32_t>(byteAt(i + 1)) << 8) |
                     (static_cast<uint32_t>(byteAt(i + 2)) << 16) | (static_cast<uint32_t>(byteAt(i + 3)) << 24);
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
    }
    switch (length - i) {
    case 3: h ^= static_cast<uint32_t>(byteAt(i + 2)) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint32_t>(byteAt(i + 1)) << 8; [[fallthrough]];
    case 1: h ^= static_cast<uint32_t>(byteAt(i)); h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

}  // namespace Detail

// MurmurHash2 over the bytes.
uint32_t MurmurHash2(const void* data, uint32_t length, uint32_t seed);
// The same with seed 0.
uint32_t MurmurHash2(const void* data, uint32_t length);

// The key of a metadata path: the low byte of each UTF-16 unit, seed 0, no case folding.
uint32_t MurmurHash2OfLowBytes(std::wstring_view text);

// MurmurHash2 (seed 0) of the text's UTF-16LE bytes, two per unit, no terminator.
constexpr uint32_t MurmurHash2OfUtf16Le(std::wstring_view text)
{
    return Detail::MurmurHash2Over(static_cast<uint32_t>(text.size() * 2), 0, [text](uint32_t i) {
        const uint32_t unit = static_cast<uint32_t>(text[i / 2]);
        return static_cast<uint8_t>(i % 2 == 0 ? unit : unit >> 8);
    });
}

// The fold of a name: h := (h << 1) xor u over its UTF-16 units, wrapping in 32 bits.
uint32_t FoldHash(std::wstring_view text);
// The combination of a list: the sum over k of values[k] << (k mod 32), wrapping in 32
// bits (the 33rd value is shifted by 0 again).
uint32_t CombineHash(std::span<const uint32_t> values);

}  // namespace Utility
