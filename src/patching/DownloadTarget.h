// What one download writes into: a new record in the pack, or (with the transfers) a
// file on disk beside the program.
#pragma once

#include "file/MappedFile.h"

#include <cstdint>
#include <string>

namespace Patching {

// Owned by its transfer while the bytes arrive, then by the digest queue. Destroying
// it releases the record view. The loose-file writer joins it with the transfers.
struct DownloadTarget {
    std::string backupUrl;
    // The FILE record being filled; none for a loose file.
    File::PackChunkRef record;
    uint32_t expectedSize = 0;
    uint32_t written = 0;   // bytes stored in this attempt
};

}  // namespace Patching
