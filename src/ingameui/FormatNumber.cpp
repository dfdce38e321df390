#include "ingameui/FormatNumber.h"

#include <cwchar>

namespace UI {

std::wstring FormatNumber(long double value)
{
    wchar_t text[64] = {};
    const int written = std::swprintf(text, std::size(text), L"%Lg", value);
    return written > 0 ? std::wstring(text, static_cast<size_t>(written)) : std::wstring();
}

}  // namespace UI
