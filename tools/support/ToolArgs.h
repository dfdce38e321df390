// Command-line words of the tools.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// "ID=VALUE": a whole id within [0, maxId] and a signed 32-bit value; nothing otherwise.
inline std::optional<std::pair<uint32_t, int32_t>> IdAndValue(const std::string& text, long long maxId)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const auto id = WholeNumber(text.substr(0, equals), 0, maxId);
    const auto value = WholeNumber(text.substr(equals + 1), INT32_MIN, INT32_MAX);
    if (!id || !value) return std::nullopt;
    return std::pair{static_cast<uint32_t>(*id), static_cast<int32_t>(*value)};
}

// A finite decimal number; nothing for any other word.
inline std::optional<float> FiniteNumber(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "0" or "1"; nothing for any other word.
inline std::optional<bool> ZeroOrOne(const std::string& text)
{
    if (text == "0") return false;
    if (text == "1") return true;
    return std::nullopt;
}

// Comma-separated whole numbers within [low, high], at least one; nothing otherwise.
inline std::optional<std::vector<long long>> WholeNumberList(const std::string& text, long long low, long long high)
{
    std::vector<long long> values;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        const auto value =
            WholeNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), low, high);
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string::npos) return values;
        start = comma + 1;
    }
}

// The tab-separated fields of a script line (one empty field for an empty line).
inline std::vector<std::string> TabFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace Tools
