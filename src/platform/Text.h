// Wide text and its byte forms. A std::wstring holds one UTF-16 code unit per
// element everywhere in the program; these are the only conversions to bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// UTF-16LE bytes -> wide text, one unit per two bytes. An odd trailing byte is ignored.
std::wstring WideFromUtf16Le(std::span<const uint8_t> bytes);
// The same into storage the caller holds (apart from the bytes): writes bytes.size() / 2
// units at `out`.
void WidenUtf16Le(std::span<const uint8_t> bytes, wchar_t* out);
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

}  // namespace Platform
