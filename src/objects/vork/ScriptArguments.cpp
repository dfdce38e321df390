// Argument readers of the script functions. They never consult the process locale.
#include "objects/vork/ScriptArguments.h"

#include "app/Strings.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Game {

namespace {

bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Sign and digits after white space; the magnitude saturates at 2^64 - 1 so that any
// length of digits stays defined.
struct Digits {
    bool negative = false;
    bool any = false;
    uint64_t magnitude = 0;
    bool overflow = false;  // past 2^32 - 1
};

Digits ReadDigits(std::wstring_view text)
{
    Digits digits;
    size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) digits.negative = text[at++] == L'-';
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        digits.any = true;
        if (digits.magnitude <= 0xffffffffu) digits.magnitude = digits.magnitude * 10 + uint64_t(text[at] - L'0');
        if (digits.magnitude > 0xffffffffu) digits.overflow = true;
    }
    return digits;
}

uint32_t Negated(uint64_t magnitude) { return static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude)); }

// The stream's own float reading under the classic locale: the grammar it accepts is
// the one scripts were written against.
bool StreamFloat(std::wstring_view text, float& value)
{
    std::wistringstream stream{std::wstring(text)};
    stream.imbue(std::locale::classic());
    stream >> value;
    return !stream.fail();
}

}  // namespace

std::optional<uint32_t> ParseScriptUnsigned(std::wstring_view argument)
{
    const Digits digits = ReadDigits(argument);
    if (!digits.any || digits.overflow) return std::nullopt;
    return digits.negative ? Negated(digits.magnitude) : static_cast<uint32_t>(digits.magnitude);
}

std::optional<float> ParseScriptFloat(std::wstring_view argument)
{
    float value = 0.0f;
    if (!StreamFloat(argument, value) || !std::isfinite(value)) return std::nullopt;
    return value;
}

uint32_t ParseScriptDecimal(std::wstring_view argument)
{
    const std::wstring_view upToZero = argument.substr(0, argument.find(L'\0'));
    // The narrowed bytes, widened back unit for unit: the digits and signs are ASCII.
    const std::wstring bytes = Utility::WidenString(Utility::NarrowString(upToZero));
    const Digits digits = ReadDigits(bytes);
    if (!digits.any) throw std::invalid_argument("invalid stol argument");
    if (digits.overflow) throw std::out_of_range("stol argument out of range");
    return digits.negative ? Negated(digits.magnitude) : static_cast<uint32_t>(digits.magnitude);
}

int32_t ParseIntArgument(std::wstring_view argument)
{
    const Digits digits = ReadDigits(argument);
    if (!digits.any) return 0;
    const int64_t limit = digits.negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    const int64_t magnitude = digits.overflow ? limit : std::min<int64_t>(int64_t(digits.magnitude), limit);
    return static_cast<int32_t>(digits.negative ? -magnitude : magnitude);
}

float ParseFloatArgument(std::wstring_view argument)
{
    float value = 0.0f;
    StreamFloat(argument, value);
    if (std::isnan(value)) return 0.0f;
    if (std::isinf(value)) return value > 0 ? FLT_MAX : -FLT_MAX;
    return value;
}

}  // namespace Game
