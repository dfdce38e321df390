// Command-line words of the tools.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace Tools {

// A whole decimal number within [low, high]; nothing for any other word.
inline std::optional<long long> WholeNumber(const std::string& text, long long low, long long high)
{
    size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace Tools
