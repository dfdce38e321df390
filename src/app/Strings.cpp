// String helpers.
#include "app/Strings.h"

namespace Utility {

std::string NarrowString(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const auto unit = static_cast<uint32_t>(c);
        if (unit <= 0xFF) out.push_back(static_cast<char>(unit));
    }
    return out;
}

std::wstring WidenString(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

wchar_t ToLower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

wchar_t ToUpper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

std::wstring ToLower(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out) c = ToLower(c);
    return out;
}

std::wstring ToUpper(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out) c = ToUpper(c);
    return out;
}

}  // namespace Utility
