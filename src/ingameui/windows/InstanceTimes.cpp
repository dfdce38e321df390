/*
 * Turns seconds and timestamps into short texts for display, keeping no state between calls. One
 * function splits a duration into units from the largest down; the other converts two times to
 * local calendar fields and picks a pattern by how much of the date they share.
 */
#include "ingameui/windows/InstanceTimes.h"

#include "app/MathHelpers.h"

#include <array>
#include <cmath>
#include <ctime>
#include <cwchar>

namespace UI {

namespace {

constexpr wchar_t kNoBreakSpace = L'\u00A0';

struct TimeUnit {
    const wchar_t* word;
    double seconds;
};
// Must stay sorted from largest to smallest, as each step works on what the one before left over.
constexpr std::array<TimeUnit, 3> kUnits{{{L"day", 86400.0}, {L"hour", 3600.0}, {L"minute", 60.0}}};

bool LocalTime(int64_t when, std::tm& out)
{
    const std::time_t t = static_cast<std::time_t>(when);
    const std::tm* converted = std::localtime(&t);
    if (converted == nullptr) return false;
    // std::localtime returns a pointer to shared storage, so the result is copied before the next
    // conversion overwrites it.
    out = *converted;
    return true;
}

}  // namespace

std::wstring FormatTimeLeft(double seconds)
{
    std::wstring text;
    double remaining = seconds;
    int32_t units = 2;
    for (const TimeUnit& unit : kUnits) {
        // A skipped unit does not use up one of the two places. 3725 gives 1 hour and 2 minutes
        // and drops the last 5 seconds, while exactly 60 is not above a minute and stays 60
        // seconds.
        if (!(remaining > unit.seconds) || units <= 0) continue;
        const uint32_t count = Utility::CheckedFloatToInt<uint32_t>(std::trunc(remaining / unit.seconds));
        remaining -= static_cast<double>(count) * unit.seconds;
        text += std::to_wstring(count);
        text += kNoBreakSpace;
        text += unit.word;
        text += count == 1 ? L" " : L"s ";
        --units;
    }
    if (units > 0) {
        const uint32_t count = Utility::CheckedFloatToInt<uint32_t>(remaining);
        text += std::to_wstring(count);
        text += kNoBreakSpace;
        text += count == 1 ? L"second" : L"seconds";
    }
    return text;
}

std::wstring FormatCreationTime(int64_t created, int64_t now)
{
    std::tm then{}, today{};
    if (!LocalTime(created, then) || !LocalTime(now, today)) return {};
    std::wstring pattern;
    if (then.tm_year == today.tm_year && then.tm_mon == today.tm_mon && then.tm_mday == today.tm_mday)
        pattern = L"Today at %H:%M:%S";
    else if (then.tm_year == today.tm_year && then.tm_mon == today.tm_mon)
        pattern = L"%a at %H:%M:%S";
    else
        pattern = then.tm_year != today.tm_year ? L"%d %B %Y, %H:%M:%S" : L"%d %B, %H:%M:%S";
    std::array<wchar_t, 64> buffer{};
    // Returns the length without the terminator, or 0 if the text does not fit, which gives an
    // empty string.
    const size_t written = std::wcsftime(buffer.data(), buffer.size(), pattern.c_str(), &then);
    return std::wstring(buffer.data(), written);
}

}  // namespace UI
