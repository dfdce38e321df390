// Wide text and its byte forms. A std::wstring holds one UTF-16 code unit per
// element everywhere in the program; these are the only conversions to bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// UTF-16LE bytes -> wide text, one unit per two bytes. An odd trailing byte is ignored.
std::wstring WideFromUtf16Le(std::span<const uint8_t> bytes);
// The same into storage the caller holds (apart from the bytes): writes bytes.size() / 2
// units at `out`. Inline: message texts are widened by the thousand a second, most a
// few units long.
inline void WidenUtf16Le(std::span<const uint8_t> bytes, wchar_t* out);
// Wide text -> UTF-16LE bytes (the low 16 bits of each element).
std::vector<uint8_t> Utf16LeFromWide(std::wstring_view text);
// The same into storage the caller holds: writes text.size() * 2 bytes at `out`.
void NarrowUtf16Le(std::wstring_view text, uint8_t* out);
void AppendUtf16Le(std::vector<uint8_t>& out, std::wstring_view text);

// UTF-8 (paths given to the OS, terminals, command lines) <-> wide text. Malformed
// UTF-8 becomes U+FFFD; code points above U+FFFF become surrogate pairs, and a lone
// surrogate is written to UTF-8 as U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// Bytes as lower-case hexadecimal text, two digits per byte.
std::string HexFromBytes(std::span<const uint8_t> bytes);
// Hexadecimal text (either case, two digits per byte) -> bytes; false (and `out` left
// empty) for an odd count or any other character.
bool BytesFromHex(std::string_view text, std::vector<uint8_t>& out);

// Widens N whole units from one load of their bytes: the compiler turns it into a few
// vector instructions.
template <size_t N> [[gnu::always_inline]] inline void WidenUtf16LeUnits(const uint8_t* p, wchar_t* out)
{
    uint16_t units[N];
    std::memcpy(units, p, sizeof units);
    if constexpr (std::endian::native == std::endian::big)
        for (uint16_t& unit : units) unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
    for (size_t j = 0; j < N; ++j) out[j] = static_cast<wchar_t>(units[j]);
}

[[gnu::always_inline]] inline void WidenUtf16Le(std::span<const uint8_t> bytes, wchar_t* out)
{
    const size_t count = bytes.size() / 2;
    const uint8_t* p = bytes.data();
    // Whole groups, and the last group placed over the end of the one before it (its
    // units are written twice with the same values), so no text ends in a unit-by-unit
    // loop unless it is shorter than four units.
    if (count >= 8) {
        size_t i = 0;
        for (; i + 8 <= count; i += 8) WidenUtf16LeUnits<8>(p + 2 * i, out + i);
        if (i != count) WidenUtf16LeUnits<8>(p + 2 * (count - 8), out + count - 8);
        return;
    }
    if (count >= 4) {
        WidenUtf16LeUnits<4>(p, out);
        WidenUtf16LeUnits<4>(p + 2 * (count - 4), out + count - 4);
        return;
    }
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
}

}  // namespace Platform
