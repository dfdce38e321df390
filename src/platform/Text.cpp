// UTF-16LE and UTF-8 conversions of wide text.
#include "platform/Text.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Platform {

// Converts between wide strings and UTF-16LE, UTF-8 or hexadecimal bytes. Each wide character
// holds one UTF-16 unit, even where wchar_t is wider, so a code point above U+FFFF takes two
// characters, a surrogate pair. The UTF-8 functions join and split such pairs and put U+FFFD in
// place of malformed input instead of failing. The UTF-16LE functions that write bytes copy units
// without checking pairs. Only the hexadecimal parser can refuse its input.
std::wstring WideFromUtf16Le(std::span<const uint8_t> bytes)
{
    // Rounds down, so an odd last byte gets no character: 5 bytes make 2.
    std::wstring out(bytes.size() / 2, L'\0');
    WidenUtf16Le(bytes, out.data());
    return out;
}

// The caller provides two bytes per character at `out`; no terminator is written. Only the low 16
// bits of a character are kept.
void NarrowUtf16Le(std::wstring_view text, uint8_t* out)
{
    for (wchar_t c : text) {
        const auto unit = static_cast<uint16_t>(c);
        *out++ = static_cast<uint8_t>(unit & 0xFF);
        *out++ = static_cast<uint8_t>(unit >> 8);
    }
}

void AppendUtf16Le(std::vector<uint8_t>& out, std::wstring_view text)
{
    // The old size is noted before the resize, because it is where the new bytes start; what was
    // in the vector stays.
    const size_t at = out.size();
    out.resize(at + text.size() * 2);
    NarrowUtf16Le(text, out.data() + at);
}

std::vector<uint8_t> Utf16LeFromWide(std::wstring_view text)
{
    std::vector<uint8_t> out;
    AppendUtf16Le(out, text);
    return out;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendCodePoint(std::wstring& out, char32_t cp)
{
    if (cp >= 0x10000) {
        // The 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600, which
        // gives D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

// Picks the shortest form, one to four bytes. It does not check the code point; Utf8FromWide
// replaces lone surrogates before calling.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // The smallest code point that needs this many bytes; a lower result means an overlong
        // form, such as C0 80 for zero.
        char32_t minimum = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1; cp = lead & 0x1F; minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2; cp = lead & 0x0F; minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3; cp = lead & 0x07; minimum = 0x10000;
        } else {
            // A stray continuation byte or an impossible lead costs one replacement, and decoding
            // resumes at the next byte.
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            // Covers both text that ends inside a sequence and a byte that does not continue it;
            // `j` then stays on the offending position.
            if (j >= text.size() || (static_cast<uint8_t>(text[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC, the
            // euro sign.
            cp = (cp << 6) | (static_cast<uint8_t>(text[j]) & 0x3F);
        }
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(static_cast<wchar_t>(kReplacement));
            // A complete but forbidden sequence is skipped whole. A broken one is skipped only up
            // to the byte that broke it, so in E2 82 41 the letter A is still decoded.
            i = ok ? j : std::max(j, i + 1);
            continue;
        }
        AppendCodePoint(out, cp);
        i = j;
    }
    return out;
}

std::string Utf8FromWide(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = static_cast<uint16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Reverses the split in AppendCodePoint: D83D and DE00 give 0x10000 + 0xF400 +
                // 0x200, which is U+1F600.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // The loop's own step passes the high half, this one the low half.
                ++i;
                continue;
            }
        }
        // A surrogate that reaches this line has no partner and is replaced, since UTF-8 may not
        // encode one.
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
    }
    return out;
}

std::string HexFromBytes(std::span<const uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

bool BytesFromHex(std::string_view text, std::vector<uint8_t>& out)
{
    // Cleared before the length check, so every refusal leaves `out` empty; an empty text succeeds
    // with no bytes.
    out.clear();
    if (text.size() % 2 != 0) return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            out.clear();
            return false;
        }
        // The first digit is the upper half of the byte: "1F" gives 1 and 15, so 31.
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

}  // namespace Platform
