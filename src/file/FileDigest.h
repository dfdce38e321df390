// The SHA-256 digest of a whole file on disk, read as it is at the moment.
#pragma once

#include "app/Sha256.h"

#include <cstdint>
#include <string_view>

namespace File {

// Digests the file into `out` and returns its size in bytes. Returns 0 and leaves
// `out` as it was on any failure: a missing, unreadable or empty file, or a file of
// 4 GiB or more (whose size the result cannot carry).
uint32_t DigestFile(std::wstring_view path, Utility::Sha256Digest& out);

}  // namespace File
