// Clocks, process facts, the documents folder, the user's number format and the classic C
// library generator.
#pragma once

#include <cstdint>
#include <locale>
#include <string>

namespace Platform {

// Milliseconds from a fixed point, never going back.
uint64_t MonotonicMilliseconds();
// Milliseconds since start-up as 32 bits: wraps after about 49.7 days, as callers expect.
uint32_t TickCount();

struct LocalTime {
    int year = 0, month = 0, day = 0;   // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// The wall clock in the process's time zone (TZ is honoured).
LocalTime LocalTimeNow();

uint32_t ProcessId();
// A number that tells this thread from the others of the process.
uint32_t ThreadId();

// The user's documents folder: $DUSKREACH_DOCUMENTS, else `xdg-user-dir DOCUMENTS`,
// else $HOME/Documents, else $HOME, else the current directory. Never empty.
std::wstring DocumentsFolder();
// "<documents>/My Games/Duskreach".
std::wstring GameDocumentsFolder();
// The folder that holds the running executable (absolute, no trailing '/').
std::wstring ExecutableFolder();

// The user's regional settings for numbers (from the environment's locale; the classic
// locale when that names none this system has), read once.
const std::locale& UserLocale();
// An integer as the user's settings write it, with their digit grouping.
std::wstring FormatGroupedNumber(int64_t value, const std::locale& locale = UserLocale());

// The classic 15-bit C library generator (state x 214013 + 2531011, bits 16-30),
// one state per thread, starting at 1, so sequences match on every platform.
int ClassicRand();
void ClassicSrand(uint32_t seed);
constexpr int kClassicRandMax = 0x7FFF;

}  // namespace Platform
