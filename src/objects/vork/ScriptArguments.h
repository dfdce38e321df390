// How the script functions read their arguments: the checked readers whose failures
// the creators turn into their own messages, the decimal reader that raises the
// standard library's errors, and the unchecked readers of the client functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Game {

// An unsigned 32-bit number at the start of the text (white space skipped, the rest
// ignored: "12abc" reads 12); none when there are no digits or the value does not fit.
// A leading '-' negates modulo 2^32, as reading an unsigned number from a stream does.
std::optional<uint32_t> ParseScriptUnsigned(std::wstring_view argument);
// The same with a single-precision number; none also when it is out of float range.
std::optional<float> ParseScriptFloat(std::wstring_view argument);
// Each unit narrowed to one byte up to the first zero unit, then read as an unsigned
// 32-bit decimal number (white space and a sign accepted, trailing text ignored).
// Raises std::invalid_argument "invalid stol argument" without digits and
// std::out_of_range "stol argument out of range" past 32 bits.
uint32_t ParseScriptDecimal(std::wstring_view argument);
// A signed 32-bit number at the start of the text ("1.5" reads 1); never fails: text
// without a number reads 0 and a value past the range its nearest limit.
int32_t ParseIntArgument(std::wstring_view argument);
// A single-precision number at the start of the text; never fails: text without a
// number reads 0 and a value past the float range the largest float of its sign.
float ParseFloatArgument(std::wstring_view argument);

}  // namespace Game
