// The program's two hash functions: MurmurHash2 for 32-bit keys of names and paths,
// SHA-256 for digests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Utility {

// The published 32-bit MurmurHash2 (multiplier 0x5bd1e995, shift 24, initial value
// seed xor length, little-endian 4-byte blocks).
uint32_t MurmurHash2(const void* data, uint32_t length, uint32_t seed);
// The same with seed 0.
uint32_t MurmurHash2(const void* data, uint32_t length);

// The key of a metadata path: the low byte of each UTF-16 unit, seed 0, no case folding.
uint32_t MurmurHash2OfLowBytes(std::wstring_view text);

}  // namespace Utility
