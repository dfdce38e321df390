// The JSON values the dkrnet verbs print their signals and events with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace Dkrnet {

// JSON texts: quotes, backslashes and control characters escaped; the rest as UTF-8.
inline std::string Json(std::wstring_view text)
{
    std::string out = "\"";
    for (const char c : Platform::Utf8FromWide(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

inline std::string Json(bool flag) { return flag ? "true" : "false"; }
inline std::string Json(uint32_t value) { return std::to_string(value); }

template <class T, class F> std::string JsonList(const std::vector<T>& items, F each)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + each(items[i]);
    return out + "]";
}

}  // namespace Dkrnet
