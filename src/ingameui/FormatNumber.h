// How the in-game interface writes a plain number into a text: the shortest of fixed
// and exponent notation with six significant digits ("68", "0.5", "1.23457e+06").
#pragma once

#include <string>

namespace UI {

std::wstring FormatNumber(long double value);

}  // namespace UI
