#include "ingameui/FormatNumber.h"

#include <cwchar>

namespace UI {

std::wstring FormatNumber(long double value)
{
    // Room for any long double in %Lg; the bounded call never writes past it.
    wchar_t text[108] = {};
    const int written = std::swprintf(text, std::size(text), L"%Lg", value);
    return written > 0 ? std::wstring(text, static_cast<size_t>(written)) : std::wstring();
}

std::wstring FormatGroupedNumber(uint32_t value)
{
    const std::wstring digits = std::to_wstring(value);
    std::wstring grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += L',';
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace UI
