// The text shown for a server's one-byte error code.
#pragma once

#include <cstdint>
#include <string>

namespace Data {

// Code = the low 8 bits of the argument. 0 is no error: the empty text, and no table
// is touched. Code n is the Text of row n - 1 of the default manager's table; a code
// past the table's rows names itself ("Error code n") rather than reading a row that
// does not exist. A table that fails to load throws, reported through ErrorCallback.
std::wstring GetBackendErrorText(uint32_t code);

}  // namespace Data
