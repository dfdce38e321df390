// The printer of field lists.
#include "network/Fields.h"

#include "platform/Text.h"

#include <charconv>
#include <cmath>

namespace Network {

void FieldPrinter::Number(uint64_t value)
{
    Separate();
    body_ += std::to_string(value);
}

void FieldPrinter::Float(float value)
{
    Separate();
    if (!std::isfinite(value)) {
        // JSON has no number for these.
        body_ += "null";
        return;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    body_.append(text, result.ptr);
}

void FieldPrinter::String(std::wstring_view text)
{
    Separate();
    body_ += '"';
    for (const wchar_t unit : text) {
        const uint32_t code = uint32_t(unit);
        if (code == '"' || code == '\\') {
            body_ += '\\';
            body_ += char(code);
        } else if (code >= 0x20 && code < 0x7F) {
            body_ += char(code);
        } else {
            // Every other unit as its escape, so that the text is ASCII and each UTF-16
            // unit (a lone surrogate too) reads back unchanged.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(code & 0xFFFF));
            body_ += escape;
        }
    }
    body_ += '"';
}

void FieldPrinter::Hex(std::span<const uint8_t> bytes)
{
    Separate();
    body_ += '"';
    body_ += Platform::HexFromBytes(bytes);
    body_ += '"';
}

}  // namespace Network
