// How the in-game interface writes a plain number into a text: the shortest of fixed
// and exponent notation with six significant digits ("68", "0.5", "1.23457e+06"), and a
// count with its thousands grouped.
#pragma once

#include <cstdint>
#include <string>

namespace UI {

std::wstring FormatNumber(long double value);
// The decimal digits grouped in threes by commas ("1,234,567"), whatever the process
// locale, so that every machine shows the same text.
std::wstring FormatGroupedNumber(uint32_t value);

}  // namespace UI
